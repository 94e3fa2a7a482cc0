#pragma once
// Host names, addresses and URL texts.
#include <string>
#include <string_view>

namespace tw::core {

// The first IPv4 address of the host as "a.b.c.d"; empty when it does not resolve.
std::string HostToIPv4(std::string_view hostName);
// This computer's name (at most 15 characters).
std::string GetComputerNameText();
// True when the host resolves to 127.0.0.1, or to an address whose first three numbers equal
// those of this computer's address; false when either does not resolve.
bool IsLocalHost(std::string_view hostName);
// Form encoding: blank to "+", ASCII letters and digits kept, every other byte "%XX".
std::string UrlParamsEncode(std::string_view text);
// A URL holding "://" unchanged; else base with one "/" between it and the URL; without a
// base the URL unchanged.
std::string CombineUrl(std::string_view baseUrl, std::string_view url);

}  // namespace tw::core
