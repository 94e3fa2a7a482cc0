#pragma once
// GBK character helpers. A GBK text mixes single bytes (ASCII) with double-byte characters whose
// lead byte is 0x81-0xFE and whose trail byte is 0x40-0xFE; a trail byte can look like ASCII
// ('\\', '{', letters), so byte scans must step over whole characters.
#include <cstddef>
#include <string>
#include <string_view>

namespace text {

// True for a byte that starts a double-byte character (0x81-0xFE).
inline bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// True for a byte that can end a double-byte character (0x40-0xFE except 0x7F). Bytes below
// 0x40 (control bytes, blank, digits, '"', ';', '=') never are, so a lone lead byte before
// them stands alone instead of swallowing them.
inline bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }

// Length in bytes of the character that starts at pos: 2 for a lead byte followed by a trail
// byte, else 1. pos must be inside s. Every scan for separators steps with this.
inline size_t CharLengthAt(std::string_view s, size_t pos) {
  return pos + 1 < s.size() && IsLeadByte(static_cast<unsigned char>(s[pos])) &&
                 IsTrailByte(static_cast<unsigned char>(s[pos + 1]))
             ? 2
             : 1;
}

// True when the byte at pos is the trail byte of a double-byte character (scans from the start).
bool IsTrailByteAt(std::string_view s, size_t pos);

// The first place at or after `from` where `part` stands as whole characters: never from the
// trail byte of a double-byte character (trail bytes may be ASCII letters); npos when none.
size_t FindChars(std::string_view s, std::string_view part, size_t from = 0);

// Upper or lower case of the ASCII letters of single-byte characters; double-byte characters
// (whose trail bytes may be ASCII letters) are left as they are.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);

// Case-insensitive comparison with the same folding; <0, 0, >0.
int AnsiCompareText(std::string_view a, std::string_view b);
inline bool AnsiSameText(std::string_view a, std::string_view b) {
  return AnsiCompareText(a, b) == 0;
}

// AnsiSameText(s, ascii) for an ascii text of single-byte characters, without folding both
// texts: a byte of a double-byte character never equals an ASCII letter or sign.
inline bool AnsiSameAscii(std::string_view s, std::string_view ascii) {
  if (s.size() != ascii.size()) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char a = s[i], b = ascii[i];
    if (a != b && ((a | 0x20) != (b | 0x20) || (b | 0x20) < 'a' || (b | 0x20) > 'z')) return false;
  }
  return true;
}

// Number of characters (a double-byte character counts once).
size_t CharCount(std::string_view s);

}  // namespace text
