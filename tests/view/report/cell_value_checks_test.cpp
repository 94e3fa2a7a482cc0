// The type checks of typed texts: each data type's acceptance while typing and the message that
// refuses it when the edit ends.
#include "view/report/cell_value_checks.h"

#include <gtest/gtest.h>

#include "model/cell.h"
#include "model/report/data_report.h"

namespace tw::view {
namespace {

TEST(CellValueChecks, EachTypeAcceptsAndRefuses) {
  model::TDataReport report;
  report.SetRowCount(1);
  report.SetColCount(1);
  auto& cell = static_cast<model::TDataCell&>(report.PlaceNewCell("N", 0, 0));
  struct Case {
    char type;
    int len, dec, shown;
    const char* text;
    bool ok;
    const char* message;  // when refused
  };
  const Case cases[] = {
      {'C', 4, 0, 0, "abcd", true, ""},
      // GBK bytes, as the cell keeps them: a Chinese character takes two.
      {'C', 4, 0, 0, "中文", true, ""},
      {'C', 4, 0, 0, "中文字", false, "表元:A1的值:中文字不合法,超过表元定义的长度!"},
      {'C', 4, 0, 0, "abcde", false, "表元:A1的值:abcde不合法,超过表元定义的长度!"},
      {'C', 20, 0, 0, "一二三四五六七八九十", true, ""},
      {'C', 20, 0, 0, "一二三四五六七八九十一", false, "表元:A1的值:一二三四五六七八九十一不合法,超过表元定义的长度!"},
      {'C', 20, 0, 0, "ab一二三四五六七八九", true, ""},
      {'C', 20, 0, 0, "abc一二三四五六七八九", false, "表元:A1的值:abc一二三四五六七八九不合法,超过表元定义的长度!"},
      {'C', 0, 0, 0, "a text of a cell without a length", true, ""},
      {'D', 8, 0, 0, "", true, ""},
      {'D', 8, 0, 0, "2008-1-2", true, ""},
      {'I', 4, 0, 0, "-", true, ""},
      {'I', 4, 0, 0, "1,234", true, ""},
      {'I', 4, 0, 0, "-1234", true, ""},
      {'I', 4, 0, 0, "12345", false, "表元:A1的值:12345不是合法的整型数!"},
      {'I', 4, 0, 0, "1.5", false, "表元:A1的值:1.5不是合法的整型数!"},
      {'N', 8, 2, 2, "-", true, ""},
      {'N', 8, 2, 2, "12345.6", true, ""},
      {'N', 8, 2, 2, "1.2E3", true, ""},
      {'N', 8, 2, 2, "123456.7", false, "表元:A1的值:123456.7不是合法的浮点数!"},
      {'N', 8, 2, 2, "1.234", false, "表元:A1的值:1.234不是合法的浮点数!"},
      {'N', 8, 2, 2, "abc", false, "表元:A1的值:abc不是合法的浮点数!"},
      {'N', 8, 0, 0, "12345678", true, ""},
      {'N', 8, 0, 0, "1.5", false, "表元:A1的值:1.5不是合法的浮点数!"},
      {'M', 1, 0, 0, "any long text", true, ""},
  };
  for (const Case& c : cases) {
    cell.SetDataType(c.type);
    cell.SetDataLen(c.len);
    cell.SetDecLen(c.dec);
    TNumberLimits limits;
    limits.Decimals = c.shown;
    EXPECT_EQ(CheckCellText(cell, c.text, limits), c.ok) << c.type << " " << c.text;
    EXPECT_EQ(CellTextMessage(cell, "A1", c.text, limits), c.ok ? "" : c.message) << c.text;
  }
  // Rounding balance with "swphExcept" takes the decimals off the length.
  cell.SetDataType('N');
  cell.SetDataLen(8);
  cell.SetDecLen(2);
  TNumberLimits balance{2, true};
  EXPECT_TRUE(CheckCellText(cell, "123.45", balance));
  EXPECT_FALSE(CheckCellText(cell, "12345.6", balance));
}

}  // namespace
}  // namespace tw::view
