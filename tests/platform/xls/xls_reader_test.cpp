// .xls files made by the test's BIFF8 writer, read through the workbook readers.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "support/biff8_writer.h"
#include "support/temp_root.h"

namespace xls {
namespace {

using tw::testing::Biff8Writer;

class XlsReaderTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::filesystem::create_directories(root() + "/c");
  }
  static Biff8Writer Fixture() {
    Biff8Writer xls;
    const int first = xls.AddSheet("数据表");
    xls.Text(first, 0, 0, "单位");
    xls.Text(first, 0, 1, "Amount");
    xls.Number(first, 1, 1, 1234.5);
    xls.Number(first, 2, 1, -7);
    xls.Text(first, 2, 0, "单位");  // the same shared string again
    xls.Number(first, 3, 0, 45413, Biff8Writer::kDate);          // 2024-05-01
    xls.Number(first, 3, 1, 45413.5, Biff8Writer::kDateTime);    // 12:00
    xls.Number(first, 3, 2, 0.25, Biff8Writer::kTime);           // 06:00
    const int second = xls.AddSheet("Sheet2");
    xls.Text(second, 4, 3, "last");
    return xls;
  }
};

TEST_F(XlsReaderTest, SheetNamesTextsNumbersAndDatesAreRead) {
  Fixture().Save(root() + "/c/book.bin");
  EXPECT_EQ(DetectFormat("c:\\book.bin"), FileFormat::kXls);
  const Workbook book = ReadWorkbook("c:\\book.bin");
  EXPECT_EQ(book.SourceFormat(), FileFormat::kXls);
  EXPECT_EQ(book.MaxRows(), kXlsMaxRows);
  ASSERT_EQ(book.SheetCount(), 2);
  const Sheet& s = book.GetSheet(0);
  EXPECT_EQ(s.Name(), "数据表");
  EXPECT_EQ(book.GetSheet(1).Name(), "Sheet2");
  EXPECT_EQ(s.TextAt(0, 0), "单位");
  EXPECT_EQ(s.TextAt(2, 0), "单位");
  EXPECT_EQ(s.TextAt(0, 1), "Amount");
  EXPECT_EQ(s.At(1, 1)->kind, Cell::Kind::kNumber);
  EXPECT_EQ(s.At(1, 1)->number, 1234.5);
  EXPECT_EQ(s.At(2, 1)->number, -7);
  EXPECT_EQ(s.At(1, 0) == nullptr || s.At(1, 0)->kind == Cell::Kind::kEmpty, true);
  struct Date {
    int col;
    double serial;
    const char* format;
  } dates[] = {{0, 45413, "yyyy-mm-dd"}, {1, 45413.5, "yyyy-mm-dd hh:mm:ss"}, {2, 0.25, "hh:mm:ss"}};
  for (const Date& d : dates) {
    const Cell* cell = s.At(3, d.col);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->kind, Cell::Kind::kNumber);
    EXPECT_DOUBLE_EQ(cell->number, d.serial);
    EXPECT_EQ(book.GetFormat(cell->format).numberFormat, d.format);
    EXPECT_TRUE(IsDateFormat(book.GetFormat(cell->format).numberFormat));
  }
  EXPECT_EQ(book.GetSheet(1).TextAt(4, 3), "last");
}

TEST_F(XlsReaderTest, CutAndDamagedFilesAreRefused) {
  const std::string bytes = Fixture().Bytes();
  WriteLocal("c/cut.xls", bytes.substr(0, bytes.size() - 700));
  WriteLocal("c/header.xls", bytes.substr(0, 600));
  std::string badFat = bytes;
  for (size_t i = 0; i < 64; ++i) badFat[bytes.size() - 1024 + i] = '\x7F';  // FAT sector
  WriteLocal("c/badfat.xls", badFat);
  std::string badRecord = bytes;
  badRecord[512 + 2] = '\xFF';  // the first BOF record's length
  badRecord[512 + 3] = '\x7F';
  WriteLocal("c/badrecord.xls", badRecord);
  for (const char* path : {"c:\\cut.xls", "c:\\header.xls", "c:\\badfat.xls", "c:\\badrecord.xls"})
    EXPECT_THROW(ReadWorkbook(path), WorkbookError) << path;
  EXPECT_THROW(ReadXlsx("c:\\cut.xls"), WorkbookError);
}

}  // namespace
}  // namespace xls
