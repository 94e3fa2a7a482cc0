/*
 * Tests the text helpers under the Excel scripts: cell ranges, range sizes, integer texts and the
 * replacement of workbook references in expressions. Ranges are added as text and then addressed
 * by one running position across them, while workbook values are turned into expression text
 * before they are put in.
 */
#include "output/excel/excel_script_text.h"

#include <gtest/gtest.h>

#include "platform/xls/workbook.h"

namespace tw::output {
namespace {

using Cells = std::vector<std::string>;

// Every cell name of a side, in order.
Cells Names(const char* text) {
  TCellRanges cells;
  cells.Add(text);
  Cells names;
  for (int64_t k = 0; k < cells.Count(); ++k) names.push_back(cells.At(k));
  return names;
}

TEST(ExcelScriptText, RangesExpandRowByRow) {
  // A text that is no proper range adds no cells: two different reports in one range, a corner
  // without a row, or the row before the column.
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
  for (const Case& c : cases) EXPECT_EQ(Names(c.text), c.cells) << c.text;
}

// A range costs its corners: the largest workbook's cells are walked by position, and a cell
// is found in the range by arithmetic.
TEST(ExcelScriptText, RangesAreWalkedNotListed) {
  TCellRanges cells;
  // These four cells take positions 0 to 3, so the next range starts at 4.
  cells.Add("B2:C3");
  cells.Add("A1:XFD1048576");
  cells.Add("A1:A1048577");  // beyond the largest workbook: no cells
  // The total is 17179869188, which does not fit in 32 bits; positions have to stay int64_t.
  ASSERT_EQ(cells.Count(), 4 + int64_t{1048576} * 16384);
  EXPECT_EQ(cells.At(3), "C3");
  EXPECT_EQ(cells.At(4), "A1");
  EXPECT_EQ(cells.At(cells.Count() - 1), "XFD1048576");
  // From the start at 4, one full row of 16384 columns and then two columns on: C2.
  EXPECT_EQ(cells.At(4 + 16384 + 2), "C2");
  // C3 lies in both ranges; the one added first wins.
  EXPECT_EQ(cells.IndexOf("c3"), 3);
  EXPECT_EQ(cells.IndexOf("D2"), 4 + 16384 + 3);
  EXPECT_EQ(cells.IndexOf("JB->XFD1048576"), cells.Count() - 1);
  EXPECT_EQ(cells.IndexOf("A1:B2"), -1);
  EXPECT_EQ(cells.MaxRow(0), 1048575);
  EXPECT_EQ(cells.MinCol(255), 0);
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
  // An empty text counts as an integer and blanks around the digits are accepted, but a plus sign
  // is not.
  for (const char* yes : {"-1", "", "3", " 12 "}) EXPECT_TRUE(IsIntegerText(yes)) << yes;
  for (const char* no : {"+1", "1.5", "-", "1a"}) EXPECT_FALSE(IsIntegerText(no)) << no;
}

TEST(ExcelScriptText, WorkbookTextsEnterExpressionsAsValues) {
  EXPECT_EQ(FormulaTextValue("abc"), "\"abc\"");
  // A quote would end the literal early, so the text is cut there and joined again with CHAR(34),
  // the code of the quote.
  EXPECT_EQ(FormulaTextValue("a\"b"), "STRCAT(\"a\",CHAR(34),\"b\")");
  EXPECT_EQ(FormulaTextValue("\""), "STRCAT(\"\",CHAR(34),\"\")");
  xls::Workbook book;
  xls::Sheet& sheet = book.AddSheet("Sheet1");
  sheet.SetText(1, 1, "U\"1");
  sheet.SetNumber(0, 0, 7);
  EXPECT_EQ(ReplaceExcelRef(&book, "$excel[SHEET1][B2]+$excel[SHEET1][B2]"),
            "STRCAT(\"U\",CHAR(34),\"1\")+STRCAT(\"U\",CHAR(34),\"1\")");
  // One call replaces one reference wherever it occurs: A1 is filled in, while B2 stays and needs
  // a further call.
  EXPECT_EQ(ReplaceExcelRef(&book, "$excel[sheet1][A1]&$excel[sheet1][B2]"), "\"7\"&$excel[sheet1][B2]");
  EXPECT_EQ(ReplaceExcelRef(&book, "$excel[sheet1][C9]"), "\"\"");
  // A missing sheet or a null workbook gives 000000, unlike a missing cell, which gives an empty
  // text.
  EXPECT_EQ(ReplaceExcelRef(&book, "$excel[other][A1]"), "\"000000\"");
  EXPECT_EQ(ReplaceExcelRef(nullptr, "x=$excel[Sheet1][A1]"), "x=\"000000\"");
  EXPECT_EQ(ReplaceTokenNoCase("LEFT($FN,4)+$fn", "$fn", "2024年"), "LEFT(\"2024年\",4)+\"2024年\"");
}

}  // namespace
}  // namespace tw::output
