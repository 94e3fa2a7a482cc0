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

}  // namespace xls
