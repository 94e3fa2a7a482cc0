/*
 * Converts cell text between its escaped and plain forms. Both directions recognise an escape
 * through EscapeAt, so what one writes the other reads back. Text without "_x" is returned as it
 * is.
 */
#include "platform/xls/cell_text_escapes.h"

#include <cctype>

namespace xls {
namespace {

// The code unit of an escape at pos, or -1 when none starts there.
long EscapeAt(std::string_view s, size_t pos) {
  // The length test comes first and also covers a pos at or past the end, which the look-ahead for
  // a low surrogate can pass.
  if (pos + 7 > s.size() || s[pos] != '_' || s[pos + 1] != 'x' || s[pos + 6] != '_') return -1;
  long unit = 0;
  for (size_t i = pos + 2; i < pos + 6; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (!std::isxdigit(c)) return -1;
    unit = unit * 16 + (std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  return unit;
}

void AppendUtf8(std::string& out, unsigned long cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::string DecodeCellEscapes(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const long unit = EscapeAt(s, i);
    if (unit < 0) {
      out += s[i++];
      continue;
    }
    if (unit >= 0xD800 && unit < 0xDC00) {
      const long low = EscapeAt(s, i + 7);
      if (low >= 0xDC00 && low < 0xE000) {
        // "_xD83D__xDE00_" gives 0x10000 + 0xF400 + 0x200 = 0x1F600; both 7-byte escapes are
        // consumed.
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 14;
        continue;
      }
    }
    if (unit >= 0xD800 && unit < 0xE000) {  // a lone surrogate is no character
      out.append(s.substr(i, 7));
    } else {
      AppendUtf8(out, static_cast<unsigned long>(unit));
    }
    // Decoded output is not scanned again, so "_x005F_x000D_" ends as the literal "_x000D_".
    i += 7;
  }
  return out;
}

std::string EscapeLiteralEscapes(std::string_view s) {
  if (s.find("_x") == std::string_view::npos) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < s.size(); ++i) {
    // The text's own underscore closes the added escape. Advancing by one byte matters because
    // escapes can share an underscore: in "_x0041_x0042_" both the first and the middle one need
    // escaping.
    if (EscapeAt(s, i) >= 0) out += "_x005F";
    out += s[i];
  }
  return out;
}

}  // namespace xls
