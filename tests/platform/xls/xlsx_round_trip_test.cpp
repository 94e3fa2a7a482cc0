// Workbooks written by the .xlsx writer and read back through the readers.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/text/encoding.h"
#include "platform/xls/number_formats.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "platform/xls/xlsx_writer.h"
#include "platform/zip/zip_archive.h"
#include "support/heap_settings.h"
#include "support/temp_root.h"
#include "support/xlsx_parts.h"

namespace xls {
namespace {

class XlsxTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::filesystem::create_directories(root() + "/c/out");
  }
};

// Heap settings are the program's: writing a workbook changes none of them.
using XlsxHostHeap = XlsxTest;
TEST_F(XlsxHostHeap, NoHeapSettingIsChanged) {
  Workbook book;
  Sheet& sheet = book.AddSheet("Sheet1");
  for (int row = 0; row < 2000; ++row) sheet.SetNumber(row, 0, row + 0.5);
  WriteXlsx(book, "c:\\out\\heap.xlsx");
  EXPECT_EQ(tw::testing::HeapSettingsChanged(), 0);
}

TEST_F(XlsxTest, ValuesFormatsMergesAndSizesComeBack) {
  Workbook book;
  Font font;
  font.name = "宋体";
  font.size = 12;
  font.bold = true;
  font.underline = true;
  font.color = 0xFF0000;
  font.charset = 134;
  CellFormat f;
  f.font = book.AddFont(font);
  f.left = {1, 0x000000};
  f.top = {2, 0x0000FF};
  f.right = {11, 0x808080};
  f.bottom = {5, 0x00FF00};
  f.solidFill = true;
  f.fillColor = 0xFFFF99;
  f.hAlign = HAlign::kRight;
  f.vAlign = VAlign::kCenter;
  f.wrap = true;
  f.numberFormat = "#,##0.00_ ";
  const int styled = book.AddFormat(f);
  CellFormat shrink;
  shrink.shrink = true;
  shrink.hAlign = HAlign::kCenter;
  shrink.vAlign = VAlign::kTop;
  const int shrunk = book.AddFormat(shrink);

  Sheet& sheet = book.AddSheet("报表一");
  sheet.SetNumber(0, 0, 1234.5, styled);
  sheet.SetText(0, 1, "单位名称", shrunk);
  sheet.SetText(1, 0, "");
  sheet.SetNumber(1, 1, -0.125);
  sheet.SetEmpty(2, 2, styled);
  sheet.AddMerge({3, 0, 4, 2});
  sheet.SetText(3, 0, "合并", shrunk);
  sheet.SetRowHeight(0, 375);
  sheet.SetRowHeight(3, 600);
  sheet.SetColWidth(0, 2560);
  sheet.SetColWidth(1, 3913);  // 107 pixels
  book.AddSheet("Second").SetText(0, 0, "b");
  WriteXlsx(book, "c:\\out\\book.xls");

  const Workbook back = ReadWorkbook("c:\\out\\book.xls");
  EXPECT_EQ(back.SourceFormat(), FileFormat::kXlsx);
  ASSERT_EQ(back.SheetCount(), 2);
  const Sheet& s = back.GetSheet(0);
  EXPECT_EQ(s.Name(), "报表一");
  EXPECT_EQ(back.GetSheet(1).TextAt(0, 0), "b");
  ASSERT_NE(s.At(0, 0), nullptr);
  EXPECT_EQ(s.At(0, 0)->kind, Cell::Kind::kNumber);
  EXPECT_EQ(s.At(0, 0)->number, 1234.5);
  EXPECT_EQ(s.At(1, 1)->number, -0.125);
  EXPECT_EQ(s.At(0, 1)->kind, Cell::Kind::kText);
  EXPECT_EQ(s.TextAt(0, 1), "单位名称");
  EXPECT_TRUE(s.At(1, 0) == nullptr || s.At(1, 0)->kind == Cell::Kind::kEmpty);  // '' is empty
  EXPECT_EQ(s.At(2, 2)->kind, Cell::Kind::kEmpty);
  EXPECT_EQ(back.GetFormat(s.At(2, 2)->format), back.GetFormat(s.At(0, 0)->format));

  const CellFormat& g = back.GetFormat(s.At(0, 0)->format);
  EXPECT_EQ(g.left, f.left);
  EXPECT_EQ(g.top, f.top);
  EXPECT_EQ(g.right, f.right);
  EXPECT_EQ(g.bottom, f.bottom);
  EXPECT_TRUE(g.solidFill);
  EXPECT_EQ(g.fillColor, 0xFFFF99u);
  EXPECT_EQ(g.hAlign, HAlign::kRight);
  EXPECT_EQ(g.vAlign, VAlign::kCenter);
  EXPECT_TRUE(g.wrap);
  EXPECT_FALSE(g.shrink);
  EXPECT_EQ(g.numberFormat, "#,##0.00_ ");
  Font withoutCharset = font;
  withoutCharset.charset = 0;  // the file keeps no character set
  EXPECT_EQ(back.GetFont(g.font), withoutCharset);
  const CellFormat& h = back.GetFormat(s.At(0, 1)->format);
  EXPECT_TRUE(h.shrink);
  EXPECT_EQ(h.hAlign, HAlign::kCenter);
  EXPECT_EQ(h.vAlign, VAlign::kTop);
  EXPECT_FALSE(h.solidFill);

  ASSERT_EQ(s.Merges().size(), 1u);
  EXPECT_EQ(s.Merges()[0], (MergedArea{3, 0, 4, 2}));
  EXPECT_EQ(s.TextAt(3, 0), "合并");
  EXPECT_EQ(s.RowHeight(0), 375);
  EXPECT_EQ(s.RowHeight(3), 600);
  EXPECT_EQ(s.RowHeight(1), -1);
  EXPECT_EQ(s.ColWidth(0), 2560);
  EXPECT_EQ(s.ColWidth(1), 3913);
  EXPECT_EQ(s.ColWidth(2), -1);
}

TEST_F(XlsxTest, ASheetPastTheOldRowLimitComesBack) {
  Workbook book;
  Sheet& sheet = book.AddSheet("Rows");
  const int rows = kXlsMaxRows + 10;
  for (int row = 0; row < rows; ++row) {
    sheet.SetNumber(row, 0, row);
    if (row % 1000 == 0) sheet.SetText(row, 1, "r" + std::to_string(row));
  }
  WriteXlsx(book, "c:\\big.xlsx");
  const Workbook back = ReadWorkbook("c:\\big.xlsx");
  const Sheet& s = back.GetSheet(0);
  ASSERT_EQ(s.RowCount(), rows);
  EXPECT_EQ(s.At(rows - 1, 0)->number, rows - 1);
  EXPECT_EQ(s.TextAt(65000, 1), "r65000");
  EXPECT_EQ(back.MaxRows(), kXlsxMaxRows);
}

// A book with one sheet whose cells are given as the sheet part's <sheetData> content.
void WriteSheetXml(const char* path, const std::string& rows) {
  tw::testing::WriteXlsxParts(path, {{"<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}});
}

TEST_F(XlsxTest, SheetNamesTheFileCannotHoldAreWrittenMendedAndTheOldFileStaysOnFailure) {
  // What a reader accepts (an .xls or .xlsx of another writer) must be writable again.
  Workbook book;
  const char* names[] = {"", "a/b", "a[1]?", "x:y", "1234567890123456789012345678901x", "Data", "DATA",
                         "Sheet", "ok"};
  for (const char* name : names) book.AddSheet(name).SetText(0, 0, name);
  WriteXlsx(book, "c:\\out\\names.xlsx");
  const Workbook back = ReadWorkbook("c:\\out\\names.xlsx");
  const char* written[] = {"Sheet_1", "a_b", "a_1__", "x_y", "1234567890123456789012345678901", "Data",
                           "DATA_1", "Sheet", "ok"};
  ASSERT_EQ(back.SheetCount(), static_cast<int>(std::size(written)));
  for (int i = 0; i < back.SheetCount(); ++i) {
    EXPECT_EQ(back.GetSheet(i).Name(), written[i]);
    EXPECT_EQ(back.GetSheet(i).TextAt(0, 0), names[i]);
  }

  WriteLocal("c/keep.xlsx", "old");
  Workbook missingFolder;
  missingFolder.AddSheet("ok");
  EXPECT_THROW(WriteXlsx(missingFolder, "c:\\nofolder\\x.xlsx"), WorkbookError);
  EXPECT_EQ(ReadLocal("c/keep.xlsx"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root() + "/c"), {}), 2);  // out, keep
}

TEST_F(XlsxTest, NumbersComeBackWithEveryDigit) {
  const double numbers[] = {0.1 + 0.2, 1.0 / 3, 123456789012345.67, -2.5e-300, 9007199254740993.0, 42};
  Workbook book;
  Sheet& sheet = book.AddSheet("N");
  for (int i = 0; i < static_cast<int>(std::size(numbers)); ++i) sheet.SetNumber(i, 0, numbers[i]);
  sheet.SetText(0, 1, "kept");
  WriteXlsx(book, "c:\\out\\numbers.xlsx");
  const Workbook back = ReadWorkbook("c:\\out\\numbers.xlsx");
  for (int i = 0; i < static_cast<int>(std::size(numbers)); ++i) {
    ASSERT_NE(back.GetSheet(0).At(i, 0), nullptr);
    EXPECT_EQ(back.GetSheet(0).At(i, 0)->number, numbers[i]) << i;
  }
  EXPECT_EQ(back.GetSheet(0).TextAt(0, 1), "kept");
}

TEST_F(XlsxTest, EscapedCharactersOfTextsAreDecodedAndWritten) {
  WriteSheetXml("c:\\escapes.xlsx",
                "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_b_x000a_c</t></is></c>"
                "<c r=\"B1\" t=\"inlineStr\"><is><t>_x005F_x0041_ _X0041_ _x41_ _x4E2D_</t></is></c>"
                "<c r=\"C1\" t=\"str\"><f>x</f><v>tab_x0009_</v></c></row>");
  const Workbook read = ReadWorkbook("c:\\escapes.xlsx");
  EXPECT_EQ(read.GetSheet(0).TextAt(0, 0), "a\rb\nc");
  EXPECT_EQ(read.GetSheet(0).TextAt(0, 1), "_x0041_ _X0041_ _x41_ 中");
  EXPECT_EQ(read.GetSheet(0).TextAt(0, 2), "tab\t");

  const std::string texts[] = {"line\r\nend", "bell\x07 one\x01", "_x0041_ stays", "中_x000D_文",
                               "x_x005F_y"};
  Workbook book;
  Sheet& sheet = book.AddSheet("T");
  for (int i = 0; i < static_cast<int>(std::size(texts)); ++i) sheet.SetText(i, 0, texts[i]);
  WriteXlsx(book, "c:\\out\\texts.xlsx");
  const Workbook back = ReadWorkbook("c:\\out\\texts.xlsx");
  for (int i = 0; i < static_cast<int>(std::size(texts)); ++i) EXPECT_EQ(back.GetSheet(0).TextAt(i, 0), texts[i]);
}

TEST_F(XlsxTest, AFormulaWithoutAStoredResultIsAnEmptyCellNotedSo) {
  // As openpyxl and other writers leave formulas: the result is computed when the book opens.
  // An empty text result (C1, F1) is a value; no value (A1, E1) is noted as unknown.
  WriteSheetXml("c:\\formulas.xlsx",
                "<row r=\"1\"><c r=\"A1\"><f>B1*2</f><v></v></c><c r=\"B1\"><v>2</v></c>"
                "<c r=\"C1\" t=\"str\"><f>\"a\"</f><v/></c><c r=\"D1\" t=\"s\"><v></v></c>"
                "<c r=\"E1\"><f>1</f></c><c r=\"F1\" t=\"str\"><f>\"\"</f><v></v></c></row>");
  const Workbook book = ReadWorkbook("c:\\formulas.xlsx");
  const Sheet& sheet = book.GetSheet(0);
  for (int col : {0, 2, 3, 4, 5}) {
    ASSERT_NE(sheet.At(0, col), nullptr) << col;
    EXPECT_EQ(sheet.At(0, col)->kind, Cell::Kind::kEmpty) << col;
    EXPECT_EQ(sheet.At(0, col)->note, col == 0 || col == 4 ? CellNote::kNoResult : CellNote::kNone) << col;
  }
  EXPECT_EQ(sheet.At(0, 1)->number, 2);
}

TEST_F(XlsxTest, DamagedWorkbooksAreRefused) {
  Workbook book;
  book.AddSheet("S").SetText(0, 0, "t");
  WriteXlsx(book, "c:\\good.xlsx");
  const std::string good = ReadLocal("c/good.xlsx");

  WriteLocal("c/cut.xlsx", good.substr(0, good.size() / 2));
  WriteLocal("c/text.xlsx", "just text, no workbook");
  {
    zipfile::ZipWriter noWorkbook("c:\\noworkbook.xlsx");
    noWorkbook.AddBytes("xl/other.xml", "<a/>");
    noWorkbook.Close();
    tw::testing::WriteXlsxParts("c:\\badxml.xlsx", {{}, "", "<workbook><sheets><sheet name="});
    WriteSheetXml("c:\\badstring.xlsx", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>");
    // Cells without a reference go on to the next column, never past the last one.
    std::string cells;
    for (int i = 0; i <= kXlsxMaxCols; ++i) cells += "<c><v>1</v></c>";
    // A row number at the edge of an int is refused, not wrapped into a valid one.
    WriteSheetXml("c:\\edgerow.xlsx", "<row r=\"-2147483648\"><c><v>1</v></c></row>");
    WriteSheetXml("c:\\toowide.xlsx", "<row r=\"1\">" + cells + "</row>");
  }
  for (const char* path : {"c:\\cut.xlsx", "c:\\text.xlsx", "c:\\noworkbook.xlsx",
                           "c:\\badxml.xlsx", "c:\\badstring.xlsx", "c:\\toowide.xlsx", "c:\\edgerow.xlsx",
                           "c:\\missing.xlsx"})
    EXPECT_THROW(ReadWorkbook(path), WorkbookError) << path;
  EXPECT_THROW(ReadXls("c:\\good.xlsx"), WorkbookError);
}

// A damaged file's widths and heights (not a number, negative, far past what a workbook holds)
// are taken as the nearest a workbook can hold, never overflowing the sizes.
TEST_F(XlsxTest, WidthsAndHeightsPastTheirRangeAreHeldToIt) {
  struct Case {
    const char* figure;
    int width, height;  // units and twips read back
  } cases[] = {
      {"1e300", 255 * 256, 409 * 20},
      {"-1e300", 0, 0},
      {"nan", 0, 0},
      {"-9.2233720368547758e18", 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.figure);
    const std::string figure = k.figure;
    tw::testing::WriteXlsxParts(
        "c:\\sizes.xlsx",
        {{"<worksheet><cols><col min=\"1\" max=\"1\" width=\"" + figure + "\" customWidth=\"1\"/></cols>"
          "<sheetData><row r=\"1\" ht=\"" + figure + "\"><c r=\"A1\"><v>1</v></c></row></sheetData></worksheet>"}});
    const Workbook book = ReadXlsx("c:\\sizes.xlsx");
    EXPECT_NEAR(book.GetSheet(0).ColWidth(0), k.width, 256);
    EXPECT_EQ(book.GetSheet(0).RowHeight(0), k.height);
  }
}

TEST_F(XlsxTest, CellsBeyondTheBoundAreRefused) {
  // Three rows with one cell each in the last column: every row holds all cells up to it.
  std::string rows;
  for (int r = 1; r <= 3; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"XFD" + n + "\"><v>" + n + "</v></c></row>";
  }
  WriteSheetXml("c:\\far.xlsx", rows);
  // The bound takes the three full rows and the row slots.
  const size_t held = ReadXlsx("c:\\far.xlsx").GetSheet(0).Reserved();
  EXPECT_GE(held, 3 * size_t{kXlsxMaxCols});
  EXPECT_LE(held, 3 * size_t{kXlsxMaxCols} + 4);
  EXPECT_THROW(ReadXlsx("c:\\far.xlsx", held - 1), WorkbookError);
  const Workbook book = ReadXlsx("c:\\far.xlsx", held);
  ASSERT_NE(book.GetSheet(0).At(2, kXlsxMaxCols - 1), nullptr);
  EXPECT_EQ(book.GetSheet(0).At(2, kXlsxMaxCols - 1)->number, 3);
}

// What a cell stores comes in as a spreadsheet shows it: a formula result in a workbook that asks
// for calculation on opening is no result (the cell reads empty, noted as of unknown value), but
// for an error value, which was stored as one; booleans show as TRUE and FALSE, and a value that
// is no number is the text it is.
TEST_F(XlsxTest, StoredValuesComeInAsASpreadsheetShowsThem) {
  const std::string rows =
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><f>4*2.5</f><v>10</v></c>"
      "<c r=\"B1\" t=\"b\"><v>1</v></c><c r=\"C1\" t=\"b\"><v>0</v></c><c r=\"D1\"><v>TRUE</v></c>"
      "<c r=\"E1\" t=\"str\"><f>\"x\"</f><v>x</v></c><c r=\"F1\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
      "</sheetData></worksheet>";
  for (const bool calculate : {false, true}) {
    SCOPED_TRACE(calculate ? "fullCalcOnLoad" : "results kept");
    const std::string workbook =
        std::string("<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">") +
        (calculate ? "<calcPr fullCalcOnLoad=\"1\"/>" : "") +
        "<sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    tw::testing::WriteXlsxParts("c:\\calc.xlsx", {{rows}, "", workbook});
    const Workbook book = ReadWorkbook("c:\\calc.xlsx");
    const Sheet& sheet = book.GetSheet(0);
    for (int col : {0, 4}) {
      EXPECT_EQ(sheet.At(0, col)->kind, calculate ? Cell::Kind::kEmpty : col ? Cell::Kind::kText : Cell::Kind::kNumber);
      EXPECT_EQ(sheet.At(0, col)->note, calculate ? CellNote::kNoResult : CellNote::kNone);
    }
    if (!calculate) {
      EXPECT_EQ(sheet.TextAt(0, 0), "10");
      EXPECT_EQ(sheet.TextAt(0, 4), "x");
    }
    for (int col : {1, 2}) {
      const Cell* cell = sheet.At(0, col);
      EXPECT_EQ(FormatNumber(cell->number, book.GetFormat(cell->format).numberFormat), col == 1 ? "TRUE" : "FALSE");
    }
    EXPECT_EQ(sheet.At(0, 3)->kind, Cell::Kind::kText);
    EXPECT_EQ(sheet.TextAt(0, 3), "TRUE");
    EXPECT_EQ(sheet.TextAt(0, 5), "#DIV/0!");
    EXPECT_EQ(sheet.At(0, 5)->note, CellNote::kNone);
  }
}

// A date cell (t="d") holds its date as ISO 8601 text: it is that date's serial under the cell's
// own format, as LibreOffice shows it (in the general format the number the workbook counts for
// it, 1462 less in the 1904 date system), in a workbook of either date system; a text that is no
// date reads empty, noted, and is not taken as text.
TEST_F(XlsxTest, DateCellsAreTheDatesTheyHold) {
  const std::string styles =
      "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts>"
      "<numFmt numFmtId=\"164\" formatCode=\"yyyy&quot;\xE5\xB9\xB4&quot;m&quot;\xE6\x9C\x88&quot;d&quot;\xE6\x97\xA5&quot;\"/>"
      "</numFmts><cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"49\"/><xf numFmtId=\"2\"/>"
      "<xf numFmtId=\"22\"/></cellXfs></styleSheet>";
  struct Case {
    const char* value;
    int style;
    const char* shown;  // "" for no date
    const char* shown1904 = nullptr;  // where a 1904 workbook shows another number
  } cases[] = {{"2024-12-05T00:00:00", 0, "45631", "44169"}, {"2024-12-05T13:30:00", 0, "45631.5625", "44169.5625"},
               {"2024-12-05", 1, "2024年12月5日"},          {"2024-12-05T13:30:00", 1, "2024年12月5日"},
               {"2024-12-05T00:00:00", 2, "45631", "44169"}, {"2024-12-05T00:00:00", 3, "45631.00", "44169.00"},
               {"2024-12-05T13:30:15.5Z", 4, "2024-12-5 13:30"}, {"1899-12-30T06:00:00", 0, "0.25", "-1461.75"},
               {"2024-02-29T00:00", 1, "2024年2月29日"},   {"2024-13-45", 0, ""}, {"2023-02-29", 1, ""},
               {"2024-12-05T25:00:00", 0, ""},            {"hello", 1, ""}, {"45631", 0, ""},
               // LibreOffice shows a time with a zone as that instant in UTC, and a time before
               // 1899-12-30 on its own day.
               {"2024-12-05T23:30:00-05:00", 4, "2024-12-6 4:30"}, {"2024-12-06T01:15:00+08:00", 4, "2024-12-5 17:15"},
               {"1899-12-29T12:00:00", 4, "1899-12-29 12:00"},    {"1899-12-29T18:00:00", 0, "-0.25", "-1462.25"},
               {"1800-01-01T06:00:00Z", 4, "1800-1-1 6:00"}};
  std::string rows;
  for (size_t i = 0; i < std::size(cases); ++i)
    rows += "<row r=\"" + std::to_string(i + 1) + "\"><c r=\"A" + std::to_string(i + 1) + "\" s=\"" +
            std::to_string(cases[i].style) + "\" t=\"d\"><v>" + cases[i].value + "</v></c></row>";
  for (const bool date1904 : {false, true}) {
    SCOPED_TRACE(date1904 ? "1904" : "1900");
    const std::string workbook =
        std::string("<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">") +
        (date1904 ? "<workbookPr date1904=\"1\"/>" : "") + "<sheets><sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    tw::testing::WriteXlsxParts("c:\\dates.xlsx", {{"<worksheet><sheetData>" + rows + "</sheetData></worksheet>"}, "", workbook, styles});
    const Workbook book = ReadWorkbook("c:\\dates.xlsx");
    const Sheet& sheet = book.GetSheet(0);
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Cell* cell = sheet.At(static_cast<int>(i), 0);
      ASSERT_NE(cell, nullptr) << cases[i].value;
      if (*cases[i].shown == '\0') {
        EXPECT_EQ(cell->kind, Cell::Kind::kEmpty) << cases[i].value;
        EXPECT_EQ(cell->note, CellNote::kBadDate) << cases[i].value;
        continue;
      }
      ASSERT_EQ(cell->kind, Cell::Kind::kNumber) << cases[i].value;
      const char* shown = date1904 && cases[i].shown1904 ? cases[i].shown1904 : cases[i].shown;
      EXPECT_EQ(FormatNumber(cell->number, book.GetFormat(cell->format).numberFormat), shown) << cases[i].value;
    }
  }
}

// A refusal names the sheet and the cell whose value cannot be read.
TEST_F(XlsxTest, ARefusalNamesTheSheetAndTheCell) {
  WriteSheetXml("c:\\badstring.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"C2\" t=\"s\"><v>7</v></c></row>");
  try {
    ReadWorkbook("c:\\badstring.xlsx");
    ADD_FAILURE() << "read";
  } catch (const WorkbookError& e) {
    EXPECT_NE(std::string(e.what()).find("工作表 S1 单元格 C2: 共享字符串索引错误 7"), std::string::npos) << e.what();
  }
}

// A sheet sent only through the workbook's relationships: one whose relationship is gone is
// listed and empty, though its part is there under the usual name; shared strings without a
// relationship are not read either.
TEST_F(XlsxTest, PartsAreReachedThroughTheRelationshipsOnly) {
  const std::string sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>15</v></c></row></sheetData></worksheet>";
  tw::testing::WriteXlsxParts(
      "c:\\rels.xlsx",
      {{sheet, sheet}, "",
       "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
       "<sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/><sheet name=\"S2\" sheetId=\"2\" r:id=\"rId9\"/>"
       "</sheets></workbook>"});
  const Workbook book = ReadWorkbook("c:\\rels.xlsx");
  ASSERT_EQ(book.SheetCount(), 2);
  EXPECT_EQ(book.GetSheet(0).TextAt(0, 0), "15");
  EXPECT_EQ(book.GetSheet(1).Name(), "S2");
  EXPECT_EQ(book.GetSheet(1).RowCount(), 0);
}

// Rows come in alike whether the sheet's rows can be read a run at a time or, with comments or
// CDATA among them that could hold a row's end tag as text, the part is read whole.
TEST_F(XlsxTest, RowsReadTheSameWhateverMarkupIsAmongThem) {
  std::string plain;
  for (int r = 1; r <= 30000; ++r)
    plain += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" + std::to_string(r) +
             "</v></c><c r=\"B" + std::to_string(r) + "\" t=\"inlineStr\"><is><t>&lt;/row&gt; " + std::to_string(r) +
             "</t></is></c></row>";
  const std::string cdata = "<row r=\"30001\"><c r=\"B30001\" t=\"inlineStr\"><is><t><![CDATA[</row></sheetData>]]></t></is></c></row>";
  // Before the rows: an instruction and a comment that hold the rows' start tag as text.
  const std::string head = "<?note <sheetData>?><!-- <sheetData> -->";
  struct Case {
    const char* name;
    std::string rows;
    int count;
  } cases[] = {{"runs", plain, 30000}, {"comment", "<!-- </row> -->" + plain, 30000}, {"cdata", plain + cdata, 30001},
               {"none", "", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteSheetXml("c:\\runs.xlsx", c.rows);
    if (c.count == 30000) {  // the same rows behind markup before the sheet's rows
      tw::testing::WriteXlsxParts("c:\\head.xlsx", {{"<worksheet>" + head + "<sheetData>" + c.rows + "</sheetData></worksheet>"}});
      EXPECT_EQ(ReadWorkbook("c:\\head.xlsx").GetSheet(0).TextAt(29999, 1), "</row> 30000");
    }
    const Workbook book = ReadWorkbook("c:\\runs.xlsx");
    const Sheet& sheet = book.GetSheet(0);
    ASSERT_EQ(sheet.RowCount(), c.count);
    if (c.count == 0) continue;
    for (int r : {0, 9999, 29999}) {
      EXPECT_EQ(sheet.TextAt(r, 0), std::to_string(r + 1));
      EXPECT_EQ(sheet.TextAt(r, 1), "</row> " + std::to_string(r + 1));
    }
    if (c.count == 30001) {
      EXPECT_EQ(sheet.TextAt(30000, 1), "</row></sheetData>");
    }
  }
  tw::testing::WriteXlsxParts("c:\\empty.xlsx", {{"<worksheet><sheetData/><mergeCells><mergeCell ref=\"A1:B2\"/></mergeCells></worksheet>"}});
  const Workbook empty = ReadWorkbook("c:\\empty.xlsx");
  EXPECT_EQ(empty.GetSheet(0).RowCount(), 0);
  EXPECT_EQ(empty.GetSheet(0).Merges().size(), 1u);
}

// A large sheet part is read a run of rows at a time and cut only between the sheet's rows: not
// at the end of an element of the same name inside a row (an extension's), nor at the rows of a
// part whose elements carry a prefix, which are read as rows all the same.
TEST_F(XlsxTest, ALargePartIsCutOnlyBetweenTheSheetsRows) {
  const std::string kMain = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
  struct Case {
    const char* name;
    std::string prefix;  // of the spreadsheet's elements
  } cases[] = {{"plain", ""}, {"prefixed", "x:"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& p = c.prefix;
    std::string rows;
    for (int r = 1; r <= 20000; ++r) {
      const std::string n = std::to_string(r);
      rows += "<" + p + "row r=\"" + n + "\"><" + p + "c r=\"A" + n + "\"><" + p + "v>" + n + "</" + p + "v></" + p + "c>" +
              "<" + p + "extLst><" + p + "ext uri=\"{7}\"><row xmlns=\"urn:other\" a=\">\"><c>no</c></row></" + p +
              "ext></" + p + "extLst></" + p + "row>";
    }
    const std::string declare = p.empty() ? "xmlns=\"" + kMain + "\"" : "xmlns:x=\"" + kMain + "\"";
    tw::testing::WriteXlsxParts("c:\\nested.xlsx", {{"<" + p + "worksheet " + declare + "><" + p + "sheetData>" + rows + "</" + p +
                                                    "sheetData><" + p + "mergeCells><" + p + "mergeCell ref=\"A1:B2\"/></" + p +
                                                    "mergeCells></" + p + "worksheet>"}});
    const Workbook book = ReadWorkbook("c:\\nested.xlsx");
    const Sheet& sheet = book.GetSheet(0);
    ASSERT_EQ(sheet.RowCount(), 20000);
    for (int r : {0, 4999, 19999}) EXPECT_EQ(sheet.TextAt(r, 0), std::to_string(r + 1));
    EXPECT_EQ(sheet.Row(0).size(), 1u) << "the extension's own elements are no cells";
    EXPECT_EQ(sheet.Merges().size(), 1u);
  }
}

// A part's XML with the spreadsheet's namespace bound to prefix ("" for the default one): "@"
// stands for the prefix of its elements, "XMLNS" for the declaration.
std::string Named(const std::string& xml, const std::string& prefix) {
  std::string out;
  for (char ch : xml) out += ch == '@' ? (prefix.empty() ? "" : prefix + ":") : std::string(1, ch);
  const std::string declare = (prefix.empty() ? "xmlns" : "xmlns:" + prefix) +
                              "=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"";
  for (size_t at = out.find("XMLNS"); at != std::string::npos; at = out.find("XMLNS", at)) out.replace(at, 5, declare);
  return out;
}

// The prefix each part binds the spreadsheet's namespace to: "o" is another vocabulary's in the
// shared strings (bound on their root) and in the sheet's extensions (bound on the extension).
struct Naming {
  const char* name;
  std::string workbook, strings, styles, sheet;
};

// One book whatever its parts' prefixes: two shared strings after a foreign item,
// a style, a sheet whose extension before the rows holds a foreign sheetData and whose rows (in
// more than one run) hold an extension with a foreign cell.
tw::testing::XlsxParts NamedBook(const Naming& n) {
  std::string rows = "<@row r=\"1\"><@c r=\"A1\" t=\"s\"><@v>0</@v></@c><@c r=\"B1\" s=\"1\"><@v>12.5</@v></@c>"
                     "<@c r=\"C1\" t=\"inlineStr\"><@is><@t>gamma</@t></@is></@c></@row>"
                     "<@row r=\"2\"><@c r=\"A2\" t=\"s\"><@v>1</@v></@c><@c r=\"B2\"><@f>B1*2</@f><@v>25</@v></@c></@row>";
  for (int r = 3; r <= 6000; ++r) {
    const std::string at = std::to_string(r);
    rows += "<@row r=\"" + at + "\"><@c r=\"A" + at + "\"><@v>" + at + "</@v></@c>";
    if (r == 4000) rows += "<@extLst><@ext uri=\"{2}\" xmlns:o=\"urn:other\"><o:c r=\"B4000\"><o:v>1</o:v></o:c></@ext></@extLst>";
    rows += "</@row>";
  }
  tw::testing::XlsxParts parts;
  parts.sheets = {Named("<@worksheet XMLNS><@extLst><@ext uri=\"{1}\" xmlns:o=\"urn:other\"><o:sheetData><o:row r=\"1\">"
                        "<o:c r=\"A1\"><o:v>99</o:v></o:c></o:row></o:sheetData></@ext></@extLst><@sheetData>" +
                            rows + "</@sheetData></@worksheet>",
                        n.sheet)};
  parts.sharedStrings = Named("<@sst XMLNS xmlns:o=\"urn:other\"><o:si><o:t>foreign</o:t></o:si><@si><@t>alpha</@t></@si>"
                              "<@si><@r><@t>be</@t></@r><@r><@t>ta</@t></@r></@si></@sst>",
                              n.strings);
  parts.styles = Named("<@styleSheet XMLNS><@numFmts><@numFmt numFmtId=\"164\" formatCode=\"0.000\"/></@numFmts>"
                       "<@cellXfs><@xf numFmtId=\"0\"/><@xf numFmtId=\"164\"/></@cellXfs></@styleSheet>",
                       n.styles);
  parts.workbook = Named("<@workbook XMLNS xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                         "<@sheets><@sheet name=\"S1\" sheetId=\"1\" r:id=\"rId1\"/></@sheets></@workbook>",
                         n.workbook);
  return parts;
}

// A book reads alike whatever prefix each part binds the spreadsheet's namespace to, the same
// in every part or not, and when one part binds a prefix to it that another part (or an element
// of the same part) binds to another vocabulary: what is not the spreadsheet's is passed over.
TEST_F(XlsxTest, ABookReadsAlikeWhateverPrefixesItsPartsBind) {
  const Naming namings[] = {{"default", "", "", "", ""},
                            {"prefixed", "x", "x", "x", "x"},
                            {"each part its own", "a", "", "c", "d"},
                            {"one prefix rebound", "o", "", "o", "o"}};
  for (const Naming& n : namings) {
    SCOPED_TRACE(n.name);
    tw::testing::WriteXlsxParts("c:\\named.xlsx", NamedBook(n));
    const Workbook book = ReadWorkbook("c:\\named.xlsx");
    ASSERT_EQ(book.SheetCount(), 1);
    const Sheet& sheet = book.GetSheet(0);
    EXPECT_EQ(sheet.Name(), "S1");
    EXPECT_EQ(sheet.TextAt(0, 0), "alpha");
    ASSERT_NE(sheet.At(0, 1), nullptr);
    EXPECT_EQ(FormatNumber(sheet.At(0, 1)->number, book.GetFormat(sheet.At(0, 1)->format).numberFormat), "12.500");
    EXPECT_EQ(sheet.TextAt(0, 2), "gamma");
    EXPECT_EQ(sheet.TextAt(1, 0), "beta");
    EXPECT_EQ(sheet.TextAt(1, 1), "25");
    EXPECT_EQ(sheet.Row(0).size(), 3u);
    EXPECT_EQ(sheet.RowCount(), 6000);
    EXPECT_EQ(sheet.TextAt(3999, 0), "4000");
    EXPECT_EQ(sheet.Row(3999).size(), 1u) << "the extension's cell is no cell of the sheet";
    EXPECT_EQ(sheet.TextAt(5999, 0), "6000");
  }
}

// The rows are the spreadsheet's sheetData's: another vocabulary's element of that name before
// it, in an extension list or beside it (its prefix bound there or rebound on it), is passed
// over, whether the part is cut into runs of rows or read whole (a comment before the rows).
TEST_F(XlsxTest, AForeignSheetDataBeforeTheRowsIsPassedOver) {
  const std::string foreignRows = "<o:row r=\"1\"><o:c r=\"A1\"><o:v>99</o:v></o:c></o:row>";
  struct Case {
    const char* name;
    std::string root, before, rows;  // the root's own declarations, what precedes the rows, their element
  } cases[] = {
      {"in an extension list", "", "<extLst><ext uri=\"{1}\"><o:sheetData xmlns:o=\"urn:other\">" + foreignRows +
                                                   "</o:sheetData></ext></extLst>", "sheetData"},
      {"beside it, empty", "", "<o:sheetData xmlns:o=\"urn:other\"/>", "sheetData"},
      {"beside it", "xmlns:o=\"urn:other\"", "<o:sheetData>" + foreignRows + "</o:sheetData>", "sheetData"},
      {"its prefix rebound", "xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"",
       "<x:sheetData xmlns:x=\"urn:other\"><x:row r=\"1\"><x:c r=\"A1\"><x:v>99</x:v></x:c></x:row></x:sheetData>",
       "x:sheetData"},
  };
  for (const Case& c : cases) {
    for (const char* comment : {"", "<!-- read whole -->"}) {
      SCOPED_TRACE(std::string(c.name) + (*comment ? ", read whole" : ""));
      const std::string rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>";
      std::string plain = rows;
      if (c.rows != "sheetData") {
        for (size_t at = plain.find('<'); at != std::string::npos; at = plain.find('<', at + 1))
          plain.insert(at + 1 + (plain[at + 1] == '/'), "x:");
      }
      tw::testing::WriteXlsxParts("c:\\foreign.xlsx", {{"<worksheet " + c.root + ">" + comment + c.before + "<" + c.rows + ">" +
                                                        plain + "</" + c.rows + "></worksheet>"}});
      const Workbook book = ReadWorkbook("c:\\foreign.xlsx");
      const Sheet& sheet = book.GetSheet(0);
      EXPECT_EQ(sheet.RowCount(), 2);
      EXPECT_EQ(sheet.TextAt(0, 0), "1");
      EXPECT_EQ(sheet.TextAt(1, 0), "2");
    }
  }
}

// A part in another encoding than UTF-8 reads its rows as a whole parse reads them.
TEST_F(XlsxTest, RowsOfAPartInAnotherEncodingReadInIt) {
  const std::string row = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>caf\xE9</t></is></c></row>";
  for (const char* declaration : {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "<?xml version='1.0' encoding='latin1'?>"}) {
    SCOPED_TRACE(declaration);
    tw::testing::WriteXlsxParts("c:\\latin.xlsx", {{std::string(declaration) + "<worksheet><sheetData>" + row + "</sheetData></worksheet>"}});
    EXPECT_EQ(ReadWorkbook("c:\\latin.xlsx").GetSheet(0).TextAt(0, 0), text::Utf8ToGbk("caf\xC3\xA9"));
  }
}

}  // namespace
}  // namespace xls
