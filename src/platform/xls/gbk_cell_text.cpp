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

}  // namespace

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
