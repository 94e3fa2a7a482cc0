#include "output/excel/excel_script_text.h"

#include <gtest/gtest.h>

#include "platform/xls/workbook.h"

namespace tw::output {
namespace {

using Cells = std::vector<std::string>;

TEST(ExcelScriptText, RangesExpandRowByRow) {
  struct Case {
    const char* text;
    Cells cells;
  } cases[] = {{"B3", {"B3"}},
               {"b3:c4", {"B3", "C3", "B4", "C4"}},
               {"C4:B3", {"B3", "C3", "B4", "C4"}},  // reversed: normal order
               {"JB->A1:JB->B1", {"A1", "B1"}},
               {"JB->A1:BB->B1", {}},
               {"A1:B", {}},
               {"3A", {}},
               {"", {}}};
  for (const Case& c : cases) EXPECT_EQ(ExpandCellRange(c.text), c.cells) << c.text;
}

TEST(ExcelScriptText, RangeSizesAndIntegers) {
  struct Case {
    const char* left;
    const char* right;
    bool horizontal, same;
  } cases[] = {{"A1:B2", "C1:D2", false, true}, {"A1:B2", "C1:C4", false, false},
               {"A1:A3", "B1:D1", true, true},  {"A1:A3", "B1:B3", true, false},
               {"A1", "B7", false, true},       {"A1", "B1:B2", false, false},
               {"A1", "xx", false, false},      {"JB->A1:JB->A2", "C3:C4", false, true}};
  for (const Case& c : cases)
    EXPECT_EQ(SameRangeSize(c.left, c.right, c.horizontal), c.same) << c.left << "=" << c.right;
  for (const char* yes : {"-1", "", "3", " 12 "}) EXPECT_TRUE(IsIntegerText(yes)) << yes;
  for (const char* no : {"+1", "1.5", "-", "1a"}) EXPECT_FALSE(IsIntegerText(no)) << no;
}

TEST(ExcelScriptText, WorkbookTextsEnterExpressionsAsValues) {
  EXPECT_EQ(FormulaTextValue("abc"), "\"abc\"");
  EXPECT_EQ(FormulaTextValue("a\"b"), "STRCAT(\"a\",CHAR(34),\"b\")");
  EXPECT_EQ(FormulaTextValue("\""), "STRCAT(\"\",CHAR(34),\"\")");
  xls::Workbook book;
  xls::Sheet& sheet = book.AddSheet("Sheet1");
  sheet.SetText(1, 1, "U\"1");
  sheet.SetNumber(0, 0, 7);
  EXPECT_EQ(ReplaceExcelRef(&book, "$excel[SHEET1][B2]+$excel[SHEET1][B2]"),
            "STRCAT(\"U\",CHAR(34),\"1\")+STRCAT(\"U\",CHAR(34),\"1\")");
  EXPECT_EQ(ReplaceExcelRef(&book, "$excel[sheet1][A1]&$excel[sheet1][B2]"), "\"7\"&$excel[sheet1][B2]");
  EXPECT_EQ(ReplaceExcelRef(&book, "$excel[sheet1][C9]"), "\"\"");
  EXPECT_EQ(ReplaceExcelRef(&book, "$excel[other][A1]"), "\"000000\"");
  EXPECT_EQ(ReplaceExcelRef(nullptr, "x=$excel[Sheet1][A1]"), "x=\"000000\"");
  EXPECT_EQ(ReplaceTokenNoCase("LEFT($FN,4)+$fn", "$fn", "2024年"), "LEFT(\"2024年\",4)+\"2024年\"");
}

}  // namespace
}  // namespace tw::output
