#pragma once
// Cell texts of a workbook file (UTF-8 or UTF-16) as the system's GBK texts, telling whether a
// character GBK cannot hold became "?".
#include <string>
#include <string_view>

namespace xls {

struct GbkCellText {
  std::string text;
  bool replaced = false;  // some character became "?"
};

GbkCellText GbkOfUtf8(std::string_view utf8);
GbkCellText GbkOfWide(std::u16string_view wide);

// A number format's code as GBK, each character GBK cannot hold (the yen sign "¥") written as
// kForeignFormatChar: never a digit place "?", never dropped.
inline constexpr char kForeignFormatChar = '\x01';
std::string GbkFormatOfUtf8(std::string_view utf8);
std::string GbkFormatOfWide(std::u16string_view wide);

}  // namespace xls
