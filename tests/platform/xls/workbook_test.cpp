#include "platform/xls/number_formats.h"
#include "platform/xls/workbook.h"

#include <gtest/gtest.h>

#include "platform/xls/palette.h"

namespace xls {
namespace {

TEST(Workbook, UsedRangeFollowsTheWrittenCells) {
  Workbook book;
  Sheet& sheet = book.AddSheet("S");
  EXPECT_EQ(sheet.RowCount(), 0);
  sheet.SetNumber(4, 2, 1.5);
  sheet.SetText(1, 6, "文本");
  EXPECT_EQ(sheet.RowCount(), 5);
  EXPECT_EQ(sheet.ColCount(), 7);
  EXPECT_EQ(sheet.At(3, 3), nullptr);
  EXPECT_EQ(sheet.TextAt(4, 2), "1.5");
  EXPECT_EQ(sheet.TextAt(1, 6), "文本");
  sheet.SetText(4, 2, "x");
  EXPECT_EQ(sheet.At(4, 2)->kind, Cell::Kind::kText);
  EXPECT_THROW(sheet.SetNumber(-1, 0, 1), WorkbookError);
  EXPECT_THROW(sheet.SetNumber(kXlsxMaxRows, 0, 1), WorkbookError);
}

// A number reads as the shortest digits that give it back, written out in full where the
// general format shows it so (100000, not 1e+05).
TEST(Workbook, ANumberReadsInFullWhereTheGeneralFormatShowsItSo) {
  Workbook book;
  Sheet& sheet = book.AddSheet("S");
  const std::pair<double, const char*> cases[] = {{100000, "100000"}, {-120000, "-120000"}, {1e14, "100000000000000"},
                                                  {0.1 + 0.2, "0.30000000000000004"}, {0.00012, "0.00012"},
                                                  {1e20, "1e+20"}, {1e-7, "1e-07"}, {0, "0"}};
  for (const auto& [number, text] : cases) {
    sheet.SetNumber(0, 0, number, 0);
    EXPECT_EQ(sheet.TextAt(0, 0), text);
  }
}

TEST(Workbook, EqualFormatsAreSharedAndSheetsFoundInAnyCase) {
  Workbook book;
  CellFormat f;
  f.numberFormat = "0.00_ ";
  f.left = {1, 0xFF0000};
  const int first = book.FindOrAddFormat(f);
  EXPECT_EQ(book.FindOrAddFormat(f), first);
  f.left.style = 2;
  EXPECT_NE(book.FindOrAddFormat(f), first);
  EXPECT_EQ(book.FindOrAddFormat(CellFormat()), 0);
  book.AddSheet("Data");
  book.AddSheet("资产负债表 ");
  EXPECT_NE(book.FindSheet("DATA"), nullptr);
  EXPECT_EQ(book.FindSheet("资产负债表"), &book.GetSheet(1));  // a blank typed after a name is not seen
  EXPECT_EQ(book.FindSheet("Other"), nullptr);
}

// A name finds the sheet of that very name; else the one sheet alike to it (blanks around either
// name and ASCII case passed over); several alike and none exact find none, and say so.
TEST(Workbook, ANameFindsItsOwnSheetElseTheOneAlikeToIt) {
  Workbook book;
  for (const char* name : {"资产负债表 ", "资产负债表", "Data", " 单位基本情况", "Notes ", "NOTES", "利润表 ", " 利润表"})
    book.AddSheet(name);
  struct Case {
    const char* name;
    int sheet;  // -1 none
    bool unclear;
  } cases[] = {
      {"资产负债表", 1, false},    {"资产负债表 ", 0, false},  // exact, though an alike one comes first
      {" 资产负债表", -1, true},   {"Data", 2, false},          // trimmed: two alike
      {"DATA", 2, false},         {" data ", 2, false},        // case-folded, and trimmed too
      {"单位基本情况", 3, false},  {"notes", -1, true},         // trimmed; case-folded: two alike
      {"NOTES", 5, false},        {"利润表", -1, true},         // exact; trimmed: two alike
      {"Other", -1, false},       {"", -1, false},             // missing
  };
  for (const Case& c : cases) {
    bool unclear = !c.unclear;
    const Sheet* found = book.FindSheet(c.name, &unclear);
    EXPECT_EQ(found, c.sheet < 0 ? nullptr : &book.GetSheet(c.sheet)) << c.name;
    EXPECT_EQ(unclear, c.unclear) << c.name;
  }
}

TEST(Workbook, DateFormatsAreRecognised) {
  struct Case {
    const char* format;
    bool date;
  } cases[] = {{"yyyy-mm-dd", true}, {"h:mm:ss", true},       {"[h]:mm", true},
               {"m/d/yy", true},     {"0.00_ ", false},       {"#,##0", false},
               {"General", false},   {"\"day\"0", false},     {"[Red]0.0", false},
               {"", false},          {"0.00E+00", false},     {"@", false},
               {"[Magenta]0.00", false}, {"[mm]:ss", true}};
  for (const Case& c : cases) EXPECT_EQ(IsDateFormat(c.format), c.date) << c.format;
}

// Serials as the formats show them, as LibreOffice shows them on a Chinese system (2024-12-05
// is 45631).
TEST(Workbook, DatesAndTimesShowAsTheirFormatShowsThem) {
  struct Case {
    double serial;
    const char* format;
    const char* shown;
  } cases[] = {{45631, "yyyy-mm-dd", "2024-12-05"},
               {0.604166666666667, "hh:mm:ss", "14:30:00"},
               {0.604166666666667, "h:mm AM/PM", "2:30 下午"},
               {0.604166666666667, "[$-409]h:mm AM/PM", "2:30 PM"},
               {45657.3369097222, "yyyy\\-mm\\-dd\\ hh:mm:ss", "2024-12-31 08:05:09"},
               {45631, "yyyy\"年\"m\"月\"d\"日\"", "2024年12月5日"},
               {45631, "yyyy年m月d日", "2024年12月5日"},
               {45631, "d-mmm-yy", "5-12月-24"},
               {45631, "dddd, mmmm d", "星期四, 十二月 5"},
               {45631, "[$-409]dddd, mmmm d", "Thursday, December 5"},
               {45631, "m/d/yy;@", "12/5/24"},
               {1.5, "[h]:mm", "36:00"},
               {0.000011574, "mm:ss.00", "00:01.00"},
               // A clock shows the second begun, an elapsed time the nearest; a date with its time
               // the next day where the time rounds to a whole day.
               {45631.99999999, "yyyy-mm-dd hh:mm", "2024-12-06 00:00"},
               {0.99999999, "[h]:mm", "24:00"},
               {45631, "[$-804]yyyy/mm/dd;[Red]0", "2024/12/05"},
               {0.5000058, "ss.0 ss.000", "00.5 00.501"},
               // Beyond the calendar (past 9999, before year 1, not a number): the plain number.
               {4.5e33, "yyyy-mm-dd hh:mm:ss", "4.5E+33"},
               {-1e300, "yyyy-mm-dd", "-1E+300"},
               {2958466, "yyyy-mm-dd", "2958466"}};
  for (const Case& c : cases) EXPECT_EQ(FormatSerial(c.serial, c.format), c.shown) << c.format;
}

TEST(Palette, NearestEntryByTheSumOfDifferences) {
  struct Case {
    uint32_t rgb;
    int index;
  } cases[] = {{0x000000, 8},  {0xFFFFFF, 9},  {0xFF0000, 10}, {0xC0C0C0, 22},
               {0xFE0101, 10}, {0x808081, 23}, {0x333333, 63}, {0x0000FF, 12}};
  for (const Case& c : cases) EXPECT_EQ(NearestPaletteIndex(c.rgb), c.index) << std::hex << c.rgb;
  EXPECT_EQ(PaletteColor(63), 0x333333u);
  EXPECT_EQ(PaletteColor(2), 0xFF0000u);
  EXPECT_EQ(PaletteColor(64), 0u);
}

}  // namespace
}  // namespace xls
