#pragma once
// Interface identifiers: the 128-bit GUID record, made from its registry text
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" at compile time, compared and written back as text.
#include <cstdint>
#include <string>
#include <string_view>

namespace tw::core {

struct TGUID {
  uint32_t D1 = 0;
  uint16_t D2 = 0;
  uint16_t D3 = 0;
  uint8_t D4[8] = {};
  constexpr bool operator==(const TGUID&) const = default;
};

namespace guid_detail {
constexpr int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
// The value of count hex digits at text[pos]; -1 when one of them is no hex digit.
constexpr int64_t HexRun(std::string_view text, size_t pos, size_t count) {
  int64_t v = 0;
  for (size_t i = 0; i < count; ++i) {
    int d = HexDigit(text[pos + i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}
}  // namespace guid_detail

// True and *guid set when text is a braced GUID text (hex digits of either case); false and
// *guid unchanged otherwise.
constexpr bool TryParseGuid(std::string_view text, TGUID* guid) {
  using guid_detail::HexRun;
  if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
      text[14] != '-' || text[19] != '-' || text[24] != '-')
    return false;
  TGUID g;
  int64_t a = HexRun(text, 1, 8), b = HexRun(text, 10, 4), c = HexRun(text, 15, 4);
  if (a < 0 || b < 0 || c < 0) return false;
  g.D1 = static_cast<uint32_t>(a);
  g.D2 = static_cast<uint16_t>(b);
  g.D3 = static_cast<uint16_t>(c);
  constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    int64_t v = HexRun(text, kBytePos[i], 2);
    if (v < 0) return false;
    g.D4[i] = static_cast<uint8_t>(v);
  }
  *guid = g;
  return true;
}

// The GUID of a literal text; a malformed literal does not compile where a constant is made.
consteval TGUID MakeGuid(std::string_view text) {
  TGUID g;
  if (!TryParseGuid(text, &g)) throw "malformed GUID text";
  return g;
}

// The braced registry text with upper-case hex digits.
std::string GuidToString(const TGUID& guid);
// A new random GUID (version 4, variant 1).
TGUID NewGuid();

}  // namespace tw::core
