/*
 * Reduces differently spelled addresses to one text, so that they can be compared as strings.
 * ServerIdentity builds on AddressOrigin and adds the path.
 */
#include "server/packages/server_address.h"

#include <algorithm>
#include <cctype>

#include "platform/inet/wininet.h"

namespace tw::server {

std::string AddressOrigin(const std::string& address) {
  const size_t authority = address.find("://");
  if (authority == std::string::npos) return {};
  const std::string parts = address.substr(authority + 3, address.find_first_of("/?#", authority + 3) - authority - 3);
  // What an authority may hold at all: user, host and port.
  if (parts.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~%!$&'()*+,;=:@[]") !=
      std::string::npos)
    return {};
  char host[256] = "";
  inet::URL_COMPONENTSA url;
  url.lpszHostName = host;
  url.dwHostNameLength = sizeof host;
  if (!inet::InternetCrackUrlA(address.c_str(), 0, 0, &url) || url.nScheme == inet::INTERNET_SCHEME_UNKNOWN) return {};
  std::string name = host;
  // The brackets are put back on return, as otherwise the address's colons would run into the
  // port's.
  const bool literal = name.find(':') != std::string::npos;  // an IPv6 address, written in brackets
  const char* allowed = literal ? "0123456789abcdefABCDEF:." : "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._";
  if (name.empty() || name.find_first_not_of(allowed) != std::string::npos) return {};
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return std::string(url.nScheme == inet::INTERNET_SCHEME_HTTPS ? "https://" : "http://") +
         (literal ? "[" + name + "]" : name) + ":" + std::to_string(url.nPort);
}

std::string ServerIdentity(const std::string& address) {
  const std::string origin = AddressOrigin(address);
  if (origin.empty()) return address;
  const size_t authority = address.find("://") + 3;
  // The bound turns "not found" into the end of the text, which substr accepts as a start and
  // answers with an empty path.
  const size_t pathStart = std::min(address.find_first_of("/?#", authority), address.size());
  std::string path = address.substr(pathStart, address.find_first_of("?#", pathStart) - pathStart);
  while (!path.empty() && path.back() == '/') path.pop_back();
  return origin + path;
}

}  // namespace tw::server
