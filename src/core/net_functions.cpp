/*
 * Resolves host names to IPv4 text, judges whether a host is near this computer, and builds URL
 * texts. IsLocalHost resolves the given host first, then this computer's own name, and compares
 * the two results; an empty string stands for failure throughout the lookups. The URL functions
 * work on their arguments alone.
 */
#include "core/net_functions.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

namespace tw::core {
namespace {

// The address's first three numbers, as the text before the last ".".
std::string NetworkPart(const std::string& ip) { return ip.substr(0, ip.rfind('.')); }

}  // namespace

std::string HostToIPv4(std::string_view hostName) {
  if (hostName.empty()) return std::string();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(std::string(hostName).c_str(), nullptr, &hints, &found) != 0 || !found)
    return std::string();
  std::string result;
  for (addrinfo* a = found; a; a = a->ai_next) {
    if (a->ai_family != AF_INET) continue;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(
        &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr);
    char text[16];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
    result = text;
    // Leaves the loop instead of returning, so the address list is still freed.
    break;
  }
  ::freeaddrinfo(found);
  return result;
}

std::string GetComputerNameText() {
  char name[256] = {};
  // The last byte stays zero, so a cut name is still terminated.
  if (::gethostname(name, sizeof name - 1) != 0) return std::string();
  std::string s(name);
  return s.substr(0, 15);
}

bool IsLocalHost(std::string_view hostName) {
  std::string ip = HostToIPv4(hostName);
  if (ip.empty()) return false;
  if (ip == "127.0.0.1") return true;
  std::string own = HostToIPv4(GetComputerNameText());
  if (own.empty()) return false;
  return NetworkPart(ip) == NetworkPart(own);
}

std::string UrlParamsEncode(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  // Unsigned keeps the table index in range: byte 0xD6 gives 13 and 6, written %D6.
  for (unsigned char c : text) {
    if (c == ' ') {
      out += '+';
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

std::string CombineUrl(std::string_view baseUrl, std::string_view url) {
  if (url.find("://") != std::string_view::npos || baseUrl.empty()) return std::string(url);
  std::string out(baseUrl);
  if (out.back() != '/') out += '/';
  if (!url.empty() && url[0] == '/') url.remove_prefix(1);
  return out + std::string(url);
}

}  // namespace tw::core
