// URL cracking and combining.
#include <cstring>
#include <string>
#include <vector>

#include "platform/inet/handles.h"

namespace inet {
namespace {

// The incoming *length is the buffer's capacity and must leave room for the NUL: "http" needs 5
// and comes back as 4. A null buffer succeeds and still stores the part's length. On failure
// *length keeps its old value.
bool CopyPart(const std::string& part, char* buffer, DWORD* length) {
  if (!buffer) {
    *length = static_cast<DWORD>(part.size());
    return true;
  }
  if (*length <= part.size()) return false;
  std::memcpy(buffer, part.c_str(), part.size() + 1);
  *length = static_cast<DWORD>(part.size());
  return true;
}

// The flags tell an empty component from an absent one: "p?" has a query that is empty, "p" has
// none. Join writes the delimiters from these flags, so the two stay different in the result.
struct Parts {
  std::string scheme, authority, path, query, fragment;
  bool hasAuthority = false, hasQuery = false, hasFragment = false;
};

// RFC 3986 split of a reference.
Parts Split(const std::string& url) {
  Parts p;
  std::string rest = url;
  size_t colon = rest.find(':');
  size_t firstDelim = rest.find_first_of("/?#");
  // A colon ends a scheme only when something precedes it and no "/", "?" or "#" comes earlier;
  // "a/b:c" is therefore all path.
  if (colon != std::string::npos && colon > 0 && (firstDelim == std::string::npos || colon < firstDelim)) {
    p.scheme = rest.substr(0, colon);
    rest = rest.substr(colon + 1);
  }
  if (rest.compare(0, 2, "//") == 0) {
    p.hasAuthority = true;
    size_t end = rest.find_first_of("/?#", 2);
    p.authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
    rest = end == std::string::npos ? "" : rest.substr(end);
  }
  // The fragment is cut off before the query is looked for, because a "?" after "#" belongs to the
  // fragment.
  size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    p.hasFragment = true;
    p.fragment = rest.substr(hash + 1);
    rest.resize(hash);
  }
  size_t q = rest.find('?');
  if (q != std::string::npos) {
    p.hasQuery = true;
    p.query = rest.substr(q + 1);
    rest.resize(q);
  }
  p.path = rest;
  return p;
}

// Resolves "." and ".." with a stack of segments: "/a/b/../c" pushes a and b, pops b, pushes c and
// gives "/a/c". A ".." with nothing left to pop is dropped, so an absolute path never climbs above
// its root.
std::string RemoveDotSegments(const std::string& path) {
  std::vector<std::string> out;
  size_t pos = 0;
  bool absolute = !path.empty() && path[0] == '/';
  if (absolute) pos = 1;
  bool trailing = false;
  // The <= allows one more pass after a final slash. It pushes an empty segment, which keeps the
  // slash: "/a/" stays "/a/".
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string seg = path.substr(pos, end - pos);
    trailing = end == path.size() && (seg == "." || seg == "..");
    if (seg == "..") {
      if (!out.empty()) out.pop_back();
    } else if (seg != ".") {
      out.push_back(seg);
    }
    pos = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (size_t i = 0; i < out.size(); ++i) result += (i ? "/" : "") + out[i];
  // A last "." or ".." names a directory, so "/a/b/.." becomes "/a/". With no segments left, "/.."
  // is already "/" and a second slash would make it "//".
  if (trailing && !out.empty()) result += '/';
  return result;
}

std::string Join(const Parts& p) {
  std::string s;
  if (!p.scheme.empty()) s += p.scheme + ":";
  if (p.hasAuthority) s += "//" + p.authority;
  s += p.path;
  if (p.hasQuery) s += "?" + p.query;
  if (p.hasFragment) s += "#" + p.fragment;
  return s;
}

}  // namespace

namespace detail {

// ICU_NO_ENCODE wins over ICU_ENCODE_SPACES_ONLY. A "%" passes unchanged, so escapes already in
// the text are not encoded twice.
std::string EncodeUrl(const std::string& s, DWORD flags) {
  if (flags & ICU_NO_ENCODE) return s;
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes must be unsigned: 0xE9 has to compare as above 0x7F and index kHex with 14 and 9,
  // giving "%E9".
  for (unsigned char ch : s) {
    bool encode = (flags & ICU_ENCODE_SPACES_ONLY) ? ch == ' ' : (ch <= 0x20 || ch >= 0x7F);
    if (encode) {
      out += '%';
      out += kHex[ch >> 4];
      out += kHex[ch & 15];
    } else {
      out += static_cast<char>(ch);
    }
  }
  return out;
}

}  // namespace detail

// Splits the text by position and decodes no percent escapes. A urlLength of 0 means the text ends
// at its NUL. nScheme and nPort are set before the parts are copied, so a failed call may leave
// the structure partly filled.
BOOL InternetCrackUrlA(const char* url, DWORD urlLength, DWORD /*flags*/,
                       URL_COMPONENTSA* c) {
  if (!url || !c) return detail::Fail(ERROR_INVALID_PARAMETER);
  std::string text = urlLength ? std::string(url, urlLength) : std::string(url);
  size_t sep = text.find("://");
  if (sep == std::string::npos || sep == 0) return detail::Fail(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  std::string scheme = text.substr(0, sep);
  std::string lower = scheme;
  for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  c->nScheme = lower == "http" ? INTERNET_SCHEME_HTTP
             : lower == "https" ? INTERNET_SCHEME_HTTPS : INTERNET_SCHEME_UNKNOWN;
  std::string rest = text.substr(sep + 3);
  size_t end = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, end);
  std::string tail = end == std::string::npos ? "" : rest.substr(end);
  std::string user, password;
  // The last "@" ends the credentials and the first colon inside them ends the user name, so
  // "u:p:q@r@host" gives user "u" and password "p:q@r".
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    std::string info = authority.substr(0, at);
    authority = authority.substr(at + 1);
    size_t colon = info.find(':');
    user = info.substr(0, colon);
    if (colon != std::string::npos) password = info.substr(colon + 1);
  }
  std::string host = authority, port;
  // A bracketed IPv6 host has colons of its own, so its port is sought only after the "]":
  // "[::1]:8080" gives host "::1", without brackets, and port 8080.
  if (!host.empty() && host[0] == '[') {
    size_t close = host.find(']');
    if (close == std::string::npos) return detail::Fail(ERROR_INTERNET_INVALID_URL);
    if (close + 1 < host.size() && host[close + 1] == ':') port = host.substr(close + 2);
    host = host.substr(1, close - 1);
  } else if (size_t colon = host.rfind(':'); colon != std::string::npos) {
    port = host.substr(colon + 1);
    host.resize(colon);
  }
  if (host.empty()) return detail::Fail(ERROR_INTERNET_INVALID_URL);
  unsigned long portNumber = c->nScheme == INTERNET_SCHEME_HTTPS ? 443 : 80;
  // An empty port, as in "host:", keeps the scheme's default.
  if (!port.empty()) {
    char* stop = nullptr;
    portNumber = std::strtoul(port.c_str(), &stop, 10);
    if (*stop || portNumber == 0 || portNumber > 65535)
      return detail::Fail(ERROR_INTERNET_INVALID_URL);
  }
  c->nPort = static_cast<INTERNET_PORT>(portNumber);
  size_t extraStart = tail.find_first_of("?#");
  std::string path = tail.substr(0, extraStart);
  std::string extra = extraStart == std::string::npos ? "" : tail.substr(extraStart);
  // Copying stops at the first part that does not fit; the parts before it are already written.
  if (!CopyPart(scheme, c->lpszScheme, &c->dwSchemeLength) ||
      !CopyPart(host, c->lpszHostName, &c->dwHostNameLength) ||
      !CopyPart(user, c->lpszUserName, &c->dwUserNameLength) ||
      !CopyPart(password, c->lpszPassword, &c->dwPasswordLength) ||
      !CopyPart(path, c->lpszUrlPath, &c->dwUrlPathLength) ||
      !CopyPart(extra, c->lpszExtraInfo, &c->dwExtraInfoLength))
    return detail::Fail(ERROR_INSUFFICIENT_BUFFER);
  return 1;
}

BOOL InternetCombineUrlA(const char* baseUrl, const char* relativeUrl, char* buffer,
                         DWORD* length, DWORD flags) {
  if (!baseUrl || !relativeUrl || !length) return detail::Fail(ERROR_INVALID_PARAMETER);
  Parts base = Split(baseUrl);
  Parts rel = Split(relativeUrl);
  Parts target;
  if (!rel.scheme.empty()) {
    target = rel;
    target.path = RemoveDotSegments(rel.path);
  } else {
    target.scheme = base.scheme;
    if (rel.hasAuthority) {
      target.hasAuthority = true;
      target.authority = rel.authority;
      target.path = RemoveDotSegments(rel.path);
      target.hasQuery = rel.hasQuery;
      target.query = rel.query;
    } else {
      target.hasAuthority = base.hasAuthority;
      target.authority = base.authority;
      if (rel.path.empty()) {
        target.path = base.path;
        target.hasQuery = rel.hasQuery || base.hasQuery;
        target.query = rel.hasQuery ? rel.query : base.query;
      } else {
        if (rel.path[0] == '/') {
          target.path = RemoveDotSegments(rel.path);
        } else {
          // The relative path replaces what follows the last slash of the base path: "c" against
          // "/a/b" gives "/a/c". Without any slash rfind gives npos, and npos + 1 wraps to 0, so
          // nothing of the base is kept. An empty base path after an authority needs the added
          // "/", or "x" would run into the host name.
          std::string merged = base.hasAuthority && base.path.empty()
                                   ? "/" + rel.path
                                   : base.path.substr(0, base.path.rfind('/') + 1) + rel.path;
          target.path = RemoveDotSegments(merged);
        }
        target.hasQuery = rel.hasQuery;
        target.query = rel.query;
      }
    }
    // The base's fragment is never inherited.
    target.hasFragment = rel.hasFragment;
    target.fragment = rel.fragment;
  }
  std::string result = detail::EncodeUrl(Join(target), flags);
  // The size is checked after encoding, since each escape turns one byte into three. On failure
  // *length is the size needed with the NUL; on success it is the text length without it.
  if (!buffer || *length <= result.size()) {
    *length = static_cast<DWORD>(result.size() + 1);
    return detail::Fail(ERROR_INSUFFICIENT_BUFFER);
  }
  std::memcpy(buffer, result.c_str(), result.size() + 1);
  *length = static_cast<DWORD>(result.size());
  return 1;
}

}  // namespace inet
