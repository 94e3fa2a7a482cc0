// .xls files made by the test's BIFF8 writer, read through the workbook readers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>
#include <string>

#include "platform/xls/number_formats.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "support/biff8_writer.h"
#include "support/deep_names_book.h"
#include "support/temp_root.h"

namespace xls {
namespace {

using tw::testing::Biff8Writer;

// The start of every cell record: row, column, cell format (1: general).
std::string At(int row, int col) { return Biff8Writer::Le(row, 2) + Biff8Writer::Le(col, 2) + Biff8Writer::Le(1, 2); }
std::string Double(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return Biff8Writer::Le(bits, 8);
}
// A FORMULA record with its stored result (8 bytes) and a one-token formula.
std::string Formula(int row, int col, const std::string& result) {
  return At(row, col) + result + Biff8Writer::Le(0, 2) + Biff8Writer::Le(0, 4) + Biff8Writer::Le(1, 2) + "\x17";
}
// A FORMULA record whose writer asks for calculation on opening (option 0x0002; Spreadsheet::
// WriteExcel sets 0x0003 with the result 0).
std::string FormulaToCalculate(int row, int col, const std::string& result) {
  return At(row, col) + result + Biff8Writer::Le(3, 2) + Biff8Writer::Le(0, 4) + Biff8Writer::Le(1, 2) + "\x17";
}
// A special formula result: 0 text, 1 boolean, 2 error, 3 empty text.
std::string Special(uint8_t type, uint8_t value = 0) {
  return std::string{static_cast<char>(type), 0, static_cast<char>(value), 0, 0, 0, '\xFF', '\xFF'};
}
// A string of 8-bit characters with a two-byte count.
std::string Latin(const std::string& s) { return Biff8Writer::Le(s.size(), 2) + '\0' + s; }
constexpr uint16_t kFormula = 0x0006, kString = 0x0207, kShrFmla = 0x04BC, kRk = 0x027E, kMulRk = 0x00BD,
                   kBoolErr = 0x0205, kLabel = 0x0204, kLabelSst = 0x00FD, kNumber = 0x0203,
                   kMergeCells = 0x00E5, kContinue = 0x003C, kSaveRecalc = 0x005F;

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
  } dates[] = {{0, 45413, "yyyy-m-d"}, {1, 45413.5, "yyyy-m-d h:mm"}, {2, 0.25, "h:mm:ss"}};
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

TEST_F(XlsReaderTest, FormulaResultsAndEveryKindOfCellRecordAreRead) {
  Biff8Writer xls;
  const int s = xls.AddSheet("数据");
  xls.Raw(s, kFormula, Formula(4, 7, Double(2468)));  // H5
  xls.Raw(s, kFormula, Formula(5, 0, Special(0)));
  xls.Raw(s, kShrFmla, std::string(10, '\0'));
  xls.Raw(s, kString, Biff8Writer::Le(5, 2) + '\0' + "ab");  // the text goes on in a CONTINUE
  xls.Raw(s, kContinue, std::string("\x01" "c\0d\0e\0", 7));  // ... there in two-byte characters
  xls.Raw(s, kFormula, Formula(5, 1, Special(1, 1)));
  xls.Raw(s, kFormula, Formula(5, 2, Special(2, 0x07)));
  xls.Raw(s, kFormula, Formula(5, 3, Special(3)));
  xls.Raw(s, kRk, At(6, 0) + Biff8Writer::Le(static_cast<uint32_t>(-25) << 2 | 2, 4));  // integer
  xls.Raw(s, kRk, At(6, 1) + Biff8Writer::Le(static_cast<uint32_t>(12345) << 2 | 3, 4));  // 123.45
  xls.Raw(s, kMulRk, At(7, 1).substr(0, 4) + Biff8Writer::Le(1, 2) + Biff8Writer::Le(7 << 2 | 2, 4) +
                         Biff8Writer::Le(1, 2) + Biff8Writer::Le(0x3FF00000, 4) + Biff8Writer::Le(2, 2));
  xls.Raw(s, kBoolErr, At(8, 0) + std::string(2, '\0'));
  xls.Raw(s, kBoolErr, At(8, 1) + "\x2A\x01");
  xls.Raw(s, kLabel, At(8, 2) + Latin("label"));
  xls.Raw(s, kMergeCells, Biff8Writer::Le(1, 2) + Biff8Writer::Le(9, 2) + Biff8Writer::Le(10, 2) +
                              Biff8Writer::Le(0, 2) + Biff8Writer::Le(2, 2));
  xls.Save(root() + "/c/formulas.xls");
  const Workbook book = ReadWorkbook("c:\\formulas.xls");
  const Sheet& sheet = book.GetSheet(0);
  ASSERT_NE(sheet.At(4, 7), nullptr);
  EXPECT_EQ(sheet.At(4, 7)->number, 2468);
  EXPECT_EQ(sheet.TextAt(5, 0), "abcde");
  EXPECT_EQ(sheet.TextAt(5, 1), "1");
  EXPECT_EQ(sheet.TextAt(5, 2), "#DIV/0!");
  ASSERT_NE(sheet.At(5, 3), nullptr);
  EXPECT_EQ(sheet.At(5, 3)->kind, Cell::Kind::kEmpty);
  EXPECT_EQ(sheet.At(5, 3)->note, CellNote::kNoResult);
  EXPECT_EQ(sheet.TextAt(6, 0), "-25");
  EXPECT_DOUBLE_EQ(sheet.At(6, 1)->number, 123.45);
  EXPECT_EQ(sheet.TextAt(7, 1), "7");
  EXPECT_EQ(sheet.TextAt(7, 2), "1");
  EXPECT_EQ(sheet.TextAt(8, 0), "0");
  EXPECT_EQ(sheet.TextAt(8, 1), "#N/A");
  EXPECT_EQ(sheet.TextAt(8, 2), "label");
  ASSERT_EQ(sheet.Merges().size(), 1u);
  EXPECT_EQ(sheet.Merges()[0], (MergedArea{9, 0, 10, 2}));
}

TEST_F(XlsReaderTest, ARecordThatCannotBeReadRefusesTheWorkbookNamingSheetAndCell) {
  struct Case {
    std::vector<std::pair<uint16_t, std::string>> records;
    const char* where;
  } cases[] = {
      {{{kFormula, Formula(1, 1, Special(0))}, {kNumber, At(1, 2) + Double(1)}}, "单元格 B2"},
      {{{kFormula, Formula(2, 0, Special(9))}}, "单元格 A3"},
      {{{kLabelSst, At(2, 2) + Biff8Writer::Le(99, 4)}}, "单元格 C3"},
      {{{kNumber, At(3, 3) + "\x01\x02"}}, "单元格 D4"},
      {{{kNumber, At(3, 300) + Double(1)}}, "单元格 KO4"},
      {{{kNumber, At(4, 0) + Double(std::numeric_limits<double>::quiet_NaN())}}, "单元格 A5"},
      {{{kBoolErr, At(4, 1) + "\x55\x01"}}, "单元格 B5"},
      {{{kLabel, At(5, 0) + Biff8Writer::Le(40, 2) + '\0' + "short"}}, "单元格 A6"},
      {{{kMulRk, At(6, 0).substr(0, 4) + Biff8Writer::Le(1, 2) + Biff8Writer::Le(2, 4) + Biff8Writer::Le(5, 2)}},
       "单元格 A7"},
      {{{kMergeCells, Biff8Writer::Le(2, 2) + std::string(8, '\0')}}, "工作表 数据: "},
      {{{kFormula, Formula(7, 0, Special(0))}}, "单元格 A8"},  // the sheet ends before the text
  };
  for (const Case& c : cases) {
    Biff8Writer xls;
    const int s = xls.AddSheet("数据");
    xls.Text(s, 0, 0, "x");
    for (const auto& [type, data] : c.records) xls.Raw(s, type, data);
    xls.Save(root() + "/c/bad.xls");
    try {
      ReadWorkbook("c:\\bad.xls");
      ADD_FAILURE() << c.where;
    } catch (const WorkbookError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("工作表 数据"), std::string::npos) << message;
      EXPECT_NE(message.find(c.where), std::string::npos) << message;
    }
  }
}

TEST_F(XlsReaderTest, DamagedBytesGiveAClearErrorAndNeverAMemoryFault) {
  // Every third byte of the file changed in turn (one change per file), as a fuzzer does.
  const std::string good = Fixture().Bytes();
  const size_t padding = good.find(std::string("\x34\x12\x00\x10", 4)) + 4;  // the filler record's data
  int refused = 0;
  for (size_t at = 0; at < good.size(); at += 3) {
    if (at >= padding && at < padding + 4096) continue;
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0xA5);
    WriteLocal("c/fuzzed.xls", bytes);
    try {
      ReadWorkbook("c:\\fuzzed.xls");
    } catch (const WorkbookError& e) {
      EXPECT_EQ(std::string(e.what()).rfind("无法读取工作簿 c:\\fuzzed.xls: ", 0), 0u) << e.what();
      ++refused;
    }
  }
  EXPECT_GT(refused, 0);
}

// A result its writer marked as not calculated is no result: the cell reads empty, noted as of
// unknown value, and a text result after it is passed over. So is the empty text a writer that
// calculates nothing (Python's xlwt) stores for every formula without asking for calculation:
// LibreOffice calculates such a book afresh and shows the formula's value (100000 where the
// balance sheet's C9 adds up its column), never an empty cell. Booleans show as TRUE and FALSE.
TEST_F(XlsReaderTest, AResultToBeCalculatedOnOpeningIsNoResultAndBooleansShowByName) {
  Biff8Writer xls;
  const int s = xls.AddSheet("数据");
  xls.Raw(s, kSaveRecalc, Biff8Writer::Le(0, 2));  // xlwt's word: not calculated before saving
  xls.Raw(s, kFormula, FormulaToCalculate(0, 0, Double(0)));
  xls.Raw(s, kFormula, FormulaToCalculate(0, 1, Special(0)));
  xls.Raw(s, kString, Latin("stale"));
  xls.Raw(s, kFormula, FormulaToCalculate(0, 2, Special(1, 1)));
  xls.Raw(s, kFormula, Formula(0, 3, Special(3)));
  xls.Raw(s, kFormula, Formula(1, 0, Double(100000)));
  xls.Raw(s, kFormula, Formula(1, 1, Special(1, 1)));
  xls.Raw(s, kBoolErr, At(1, 2) + std::string(2, '\0'));
  xls.Save(root() + "/c/calc.xls");
  const Workbook book = ReadWorkbook("c:\\calc.xls");
  const Sheet& sheet = book.GetSheet(0);
  for (int col = 0; col < 4; ++col) {
    ASSERT_NE(sheet.At(0, col), nullptr) << col;
    EXPECT_EQ(sheet.At(0, col)->kind, Cell::Kind::kEmpty) << col;
    EXPECT_EQ(sheet.At(0, col)->note, CellNote::kNoResult) << col;
  }
  EXPECT_EQ(sheet.At(1, 0)->number, 100000);
  EXPECT_EQ(sheet.At(1, 0)->note, CellNote::kNone);
  const Cell* yes = sheet.At(1, 1);
  const Cell* no = sheet.At(1, 2);
  EXPECT_EQ(FormatNumber(yes->number, book.GetFormat(yes->format).numberFormat), "TRUE");
  EXPECT_EQ(FormatNumber(no->number, book.GetFormat(no->format).numberFormat), "FALSE");
}

// An empty text result (="", IF(...,"",...)) is a value, read as LibreOffice reads it, where the
// sheet says its writer calculated the formulas before saving (LibreOffice, Excel and Gnumeric
// say so); where the writer says it did not, or says nothing, it is no result.
TEST_F(XlsReaderTest, AnEmptyTextResultIsAValueWhereItsWriterCalculatedBeforeSaving) {
  struct Case {
    int saveRecalc;  // -1: no SAVERECALC record
    CellNote note;
  } cases[] = {{1, CellNote::kNone}, {0, CellNote::kNoResult}, {-1, CellNote::kNoResult}};
  for (const Case& c : cases) {
    Biff8Writer xls;
    const int s = xls.AddSheet("数据");
    if (c.saveRecalc >= 0) xls.Raw(s, kSaveRecalc, Biff8Writer::Le(c.saveRecalc, 2));
    xls.Raw(s, kFormula, Formula(0, 0, Special(3)));
    xls.Raw(s, kFormula, Formula(0, 1, Double(7)));
    xls.Save(root() + "/c/empty.xls");
    const Workbook book = ReadWorkbook("c:\\empty.xls");
    const Sheet& sheet = book.GetSheet(0);
    ASSERT_NE(sheet.At(0, 0), nullptr) << c.saveRecalc;
    EXPECT_EQ(sheet.At(0, 0)->kind, Cell::Kind::kEmpty) << c.saveRecalc;
    EXPECT_EQ(sheet.At(0, 0)->note, c.note) << c.saveRecalc;
    EXPECT_EQ(sheet.TextAt(0, 1), "7") << c.saveRecalc;
  }
}

// Made books (as a fuzzer makes them) whose formulas would take minutes and gigabytes if every
// text were built in full and every name worked out at each use: a text's length is bounded
// before it is made, a name is worked out once, and a name that uses itself gives no value.
// Each stored result is 0, as a writer that did not calculate stores for a text.
std::string FormulaOf(int row, int col, const std::string& tokens) {
  return At(row, col) + Double(0) + Biff8Writer::Le(0, 2) + Biff8Writer::Le(0, 4) + Biff8Writer::Le(tokens.size(), 2) +
         tokens;
}
std::string RefToken(int row, int col) { return "\x44" + Biff8Writer::Le(row, 2) + Biff8Writer::Le(col, 2); }
std::string NameToken(int number) { return "\x43" + Biff8Writer::Le(number, 2) + Biff8Writer::Le(0, 2); }
std::string NameRecord(const std::string& name, const std::string& tokens) {
  return Biff8Writer::Le(0, 2) + '\0' + static_cast<char>(name.size()) + Biff8Writer::Le(tokens.size(), 2) +
         std::string(8, '\0') + '\0' + name + tokens;
}
constexpr uint16_t kDefinedName = 0x0018;
const std::string kConcatToken = "\x08";
// CHOOSE of its count of arguments less one (the first, 1, among them).
std::string ChooseToken(int args) { return "\x42" + std::string(1, static_cast<char>(args)) + Biff8Writer::Le(100, 2); }

TEST_F(XlsReaderTest, MadeBooksAreWorkedOutInBoundedTimeAndRoom) {
  Biff8Writer xls;
  const int s = xls.AddSheet("数据");
  // Row 1: a chain of doubling joins, each cell its left neighbour twice.
  xls.Text(s, 0, 0, "abcdefghij");
  for (int col = 1; col <= 22; ++col)
    xls.Raw(s, kFormula, FormulaOf(0, col, RefToken(0, col - 1) + RefToken(0, col - 1) + kConcatToken));
  // N1 is A2; each further name is CHOOSE(1, the one before three times), down to N16; N17 is
  // N17&N17&N17&N17.
  xls.Text(s, 1, 0, "x");
  xls.GlobalRaw(kDefinedName, NameRecord("N1", RefToken(1, 0)));
  for (int n = 2; n <= 16; ++n)
    xls.GlobalRaw(kDefinedName, NameRecord("N" + std::to_string(n), "\x1E" + Biff8Writer::Le(1, 2) + NameToken(n - 1) +
                                                                       NameToken(n - 1) + NameToken(n - 1) + ChooseToken(4)));
  xls.GlobalRaw(kDefinedName, NameRecord("N17", NameToken(17) + NameToken(17) + kConcatToken + NameToken(17) +
                                                    kConcatToken + NameToken(17) + kConcatToken));
  xls.Raw(s, kFormula, FormulaOf(1, 1, NameToken(16)));
  xls.Raw(s, kFormula, FormulaOf(1, 2, NameToken(17)));
  xls.Save(root() + "/c/made.xls");
  const Workbook book = ReadWorkbook("c:\\made.xls");
  const Sheet& sheet = book.GetSheet(0);
  // Up to the longest text a cell holds (10 * 2^11 bytes); past it no value, noted.
  for (int col = 1; col <= 22; ++col) {
    ASSERT_NE(sheet.At(0, col), nullptr) << col;
    if (col <= 11) {
      EXPECT_EQ(sheet.TextAt(0, col).size(), size_t{10} << col) << col;
      EXPECT_EQ(sheet.At(0, col)->note, CellNote::kNone) << col;
    } else {
      EXPECT_EQ(sheet.At(0, col)->note, CellNote::kNoResult) << col;
    }
  }
  EXPECT_EQ(sheet.TextAt(1, 1), "x");
  ASSERT_NE(sheet.At(1, 2), nullptr);
  EXPECT_EQ(sheet.At(1, 2)->note, CellNote::kNoResult);
}

// Formulas built on formulas through chains of names, as deep as a book nests them (255 formulas
// of 63 names each): each is worked out without nesting on the program's stack, and B6, stored
// stale, comes in as the chain gives it.
TEST_F(XlsReaderTest, FormulasBuiltOnOneAnotherThroughDeepChainsOfNamesAreWorkedOut) {
  tw::testing::DeepNamesBook("数据").Save(root() + "/c/deep.xls");
  const Workbook book = ReadWorkbook("c:\\deep.xls");
  const Sheet& sheet = book.GetSheet(0);
  ASSERT_NE(sheet.At(5, 1), nullptr);
  EXPECT_EQ(sheet.At(5, 1)->number, tw::testing::kDeepChains + 1);
  EXPECT_EQ(sheet.At(5, 1)->note, CellNote::kStoredDiffers);
  for (int row = 0; row < tw::testing::kDeepChains; ++row) EXPECT_EQ(sheet.At(row, 7)->note, CellNote::kNone) << row;
}

}  // namespace
}  // namespace xls
