/*
 * Makes ids from OpenSSL's random bytes, as plain hexadecimal or in GUID form, and checks texts
 * for that form. Both makers draw through RandomBytes, which throws when the generator fails, so
 * no id is built from unfilled bytes.
 */
#include "random_ids.h"

#include <openssl/rand.h>

#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace report_server {
namespace {

std::vector<unsigned char> RandomBytes(size_t n) {
  std::vector<unsigned char> b(n);
  if (RAND_bytes(b.data(), static_cast<int>(n)) != 1) throw std::runtime_error("no random bytes");
  return b;
}

}  // namespace

std::string RandomHex(size_t bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : RandomBytes(bytes)) {
    s += kHex[c >> 4];
    s += kHex[c & 15];
  }
  return s;
}

std::string RandomGuid() {
  const std::vector<unsigned char> b = RandomBytes(16);
  // The text takes 38 characters and its ending zero, which fits.
  char guid[40];
  std::snprintf(guid, sizeof guid,
                "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return guid;
}

bool IsGuid(const std::string& text) {
  const bool braced = !text.empty() && text.front() == '{';
  // This also turns away a lone "{", so the text cut below has at least two characters and its
  // length cannot wrap.
  if (braced && text.back() != '}') return false;
  const std::string bare = braced ? text.substr(1, text.size() - 2) : text;
  static const char kShape[] = "hhhhhhhh-hhhh-hhhh-hhhh-hhhhhhhhhhhh";
  if (bare.size() != sizeof kShape - 1) return false;
  for (size_t i = 0; i < bare.size(); ++i)
    if (kShape[i] == '-' ? bare[i] != '-' : !std::isxdigit(static_cast<unsigned char>(bare[i]))) return false;
  return true;
}

}  // namespace report_server
