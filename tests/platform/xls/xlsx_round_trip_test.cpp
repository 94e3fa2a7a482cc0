// Workbooks written by the .xlsx writer and read back through the readers.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "platform/xls/xlsx_writer.h"
#include "platform/zip/zip_archive.h"
#include "support/temp_root.h"

namespace xls {
namespace {

class XlsxTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::filesystem::create_directories(root() + "/c/out");
  }
};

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

TEST_F(XlsxTest, BadSheetNamesAreRefusedAndTheOldFileStays) {
  WriteLocal("c/keep.xlsx", "old");
  const char* names[] = {"", "a/b", "a[1]", "x:y", "1234567890123456789012345678901x"};
  for (const char* name : names) {
    Workbook book;
    book.AddSheet(name);
    EXPECT_THROW(WriteXlsx(book, "c:\\keep.xlsx"), WorkbookError) << name;
  }
  Workbook twice;
  twice.AddSheet("Data");
  twice.AddSheet("DATA");
  EXPECT_THROW(WriteXlsx(twice, "c:\\keep.xlsx"), WorkbookError);
  Workbook missingFolder;
  missingFolder.AddSheet("ok");
  EXPECT_THROW(WriteXlsx(missingFolder, "c:\\nofolder\\x.xlsx"), WorkbookError);
  EXPECT_EQ(ReadLocal("c/keep.xlsx"), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root() + "/c"), {}), 2);  // out, keep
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
    zipfile::ZipWriter badXml("c:\\badxml.xlsx");
    badXml.AddBytes("xl/workbook.xml", "<workbook><sheets><sheet name=");
    badXml.Close();
    zipfile::ZipWriter badString("c:\\badstring.xlsx");
    badString.AddBytes("xl/workbook.xml",
                       "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>");
    badString.AddBytes("xl/worksheets/sheet1.xml",
                       "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"
                       "</sheetData></worksheet>");
    badString.Close();
    // Cells without a reference go on to the next column, never past the last one.
    std::string cells;
    for (int i = 0; i <= kXlsxMaxCols; ++i) cells += "<c><v>1</v></c>";
    zipfile::ZipWriter tooWide("c:\\toowide.xlsx");
    tooWide.AddBytes("xl/workbook.xml",
                     "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>");
    tooWide.AddBytes("xl/worksheets/sheet1.xml",
                     "<worksheet><sheetData><row r=\"1\">" + cells + "</row></sheetData></worksheet>");
    tooWide.Close();
  }
  for (const char* path : {"c:\\cut.xlsx", "c:\\text.xlsx", "c:\\noworkbook.xlsx",
                           "c:\\badxml.xlsx", "c:\\badstring.xlsx", "c:\\toowide.xlsx",
                           "c:\\missing.xlsx"})
    EXPECT_THROW(ReadWorkbook(path), WorkbookError) << path;
  EXPECT_THROW(ReadXls("c:\\good.xlsx"), WorkbookError);
}

TEST_F(XlsxTest, CellsBeyondTheBoundAreRefused) {
  // Three rows with one cell each in the last column: every row holds all cells up to it.
  std::string rows;
  for (int r = 1; r <= 3; ++r) {
    const std::string n = std::to_string(r);
    rows += "<row r=\"" + n + "\"><c r=\"XFD" + n + "\"><v>" + n + "</v></c></row>";
  }
  {
    zipfile::ZipWriter far("c:\\far.xlsx");
    far.AddBytes("xl/workbook.xml",
                 "<workbook><sheets><sheet name=\"S\" sheetId=\"1\"/></sheets></workbook>");
    far.AddBytes("xl/worksheets/sheet1.xml",
                 "<worksheet><sheetData>" + rows + "</sheetData></worksheet>");
    far.Close();
  }
  EXPECT_THROW(ReadXlsx("c:\\far.xlsx", 3 * size_t{kXlsxMaxCols} - 1), WorkbookError);
  const Workbook book = ReadXlsx("c:\\far.xlsx", 3 * size_t{kXlsxMaxCols});
  ASSERT_NE(book.GetSheet(0).At(2, kXlsxMaxCols - 1), nullptr);
  EXPECT_EQ(book.GetSheet(0).At(2, kXlsxMaxCols - 1)->number, 3);
}

}  // namespace
}  // namespace xls
