#include "platform/xls/gbk_cell_text.h"

#include <algorithm>

#include "platform/text/encoding.h"

namespace xls {
namespace {

// A "?" of a GBK text is always the ASCII one (no trail byte is 0x3F), so more of them after
// the conversion than before means replaced characters.
template <typename Source>
GbkCellText Checked(const Source& source, std::string text) {
  const auto before = std::count(source.begin(), source.end(), '?');
  const auto after = std::count(text.begin(), text.end(), '?');
  return {std::move(text), after > before};
}

// The characters of a text one by one (the pieces of source that make each), each converted
// alone: one GBK cannot hold is kForeignFormatChar.
template <typename Source, typename Convert, typename Length>
std::string MarkedForeign(const Source& source, const Convert& convert, const Length& length) {
  std::string out;
  for (size_t i = 0; i < source.size();) {
    const size_t n = std::min(length(source, i), source.size() - i);
    const auto piece = source.substr(i, n);
    const std::string gbk = convert(piece);
    out += gbk == "?" && !(n == 1 && piece[0] == '?') ? std::string(1, kForeignFormatChar) : gbk;
    i += n;
  }
  return out;
}

}  // namespace

std::string GbkFormatOfUtf8(std::string_view utf8) {
  GbkCellText whole = GbkOfUtf8(utf8);
  if (!whole.replaced) return std::move(whole.text);
  return MarkedForeign(utf8, [](std::string_view piece) { return text::Utf8ToGbk(piece); },
                       [](std::string_view s, size_t i) -> size_t {
                         const unsigned char lead = static_cast<unsigned char>(s[i]);
                         return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
                       });
}

std::string GbkFormatOfWide(std::u16string_view wide) {
  GbkCellText whole = GbkOfWide(wide);
  if (!whole.replaced) return std::move(whole.text);
  return MarkedForeign(wide, [](std::u16string_view piece) { return GbkOfWide(piece).replaced ? std::string("?") : text::WideToGbk(piece); },
                       [](std::u16string_view s, size_t i) -> size_t {
                         return s[i] >= 0xD800 && s[i] < 0xDC00 && i + 1 < s.size() ? 2 : 1;
                       });
}

GbkCellText GbkOfUtf8(std::string_view utf8) { return Checked(utf8, text::Utf8ToGbk(utf8)); }

GbkCellText GbkOfWide(std::u16string_view wide) {
  // A character beyond the first 65536 (two code units) is one character GBK cannot hold: one
  // "?", as from UTF-8.
  std::u16string chars;
  chars.reserve(wide.size());
  for (size_t i = 0; i < wide.size(); ++i) {
    const bool pair = wide[i] >= 0xD800 && wide[i] < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
                      wide[i + 1] < 0xE000;
    chars += pair ? u'\uFFFD' : wide[i];
    if (pair) ++i;
  }
  return Checked(wide, text::WideToGbk(chars));
}

}  // namespace xls
