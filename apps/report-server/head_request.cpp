/*
 * Cuts a request head at each CRLF and fills an httplib::Request from the pieces: method and
 * target from the first, one header from each later one. No error is reported: a first line
 * without a space becomes the method whole, leaving target and path untouched, and a header line
 * without a colon is skipped.
 */
#include "head_request.h"

#include <httplib.h>

#include <cctype>
#include <string>

namespace report_server {

namespace {

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded; a '+' stays itself, as in a path.
std::string DecodePath(std::string_view path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    // Both hex digits must be there: "%41" becomes 4 * 16 + 1 = 65, 'A', while "%4" and "%zz" are
    // copied as they stand.
    if (path[i] == '%' && i + 2 < path.size() && HexDigit(path[i + 1]) >= 0 && HexDigit(path[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(path[i + 1]) * 16 + HexDigit(path[i + 2]));
      i += 2;
    } else {
      out += path[i];
    }
  }
  return out;
}

}  // namespace

void ParseHead(std::string_view head, httplib::Request* req) {
  size_t eol = head.find("\r\n");
  const std::string_view line = head.substr(0, eol);
  const size_t space = line.find(' ');
  req->method = std::string(line.substr(0, space));
  if (space != std::string_view::npos) {
    std::string_view target = line.substr(space + 1);
    target = target.substr(0, target.find(' '));
    req->target = std::string(target);
    // The query is cut off before decoding, so an escaped question mark stays in the path:
    // "/a%3Fb?c=1" gives "/a?b".
    req->path = DecodePath(target.substr(0, target.find('?')));
  }
  while (eol != std::string_view::npos) {
    const size_t start = eol + 2;
    eol = head.find("\r\n", start);
    const std::string_view header = head.substr(start, eol == std::string_view::npos ? std::string_view::npos : eol - start);
    const size_t colon = header.find(':');
    if (header.empty() || colon == std::string_view::npos) continue;
    req->headers.emplace(std::string(Trimmed(header.substr(0, colon))), std::string(Trimmed(header.substr(colon + 1))));
  }
}

}  // namespace report_server
