// What a read workbook holds against the reader's bound: every room a sheet takes is counted
// (cells, the room a new row reserves, row slots, long texts), and sheets that would read one
// part or one stream of records again and again are refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "platform/xls/xlsx_writer.h"
#include "platform/zip/zip_archive.h"
#include "support/biff8_writer.h"
#include "support/temp_root.h"
#include "support/xlsx_parts.h"
#include "support/zip_entry_patch.h"
#include "support/test_paths.h"

namespace xls {
namespace {

using tw::testing::Biff8Writer;

constexpr int kRows = 40000;

std::string ReadLocalFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class WorkbookRoomTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::filesystem::create_directories(root() + "/c");
  }
  // An .xlsx of one sheet with the given <sheetData> rows, and sheets more sheets naming the
  // same part.
  static void WriteXlsx(const std::string& path, const std::string& rows, int sheets = 1) {
    std::string list, rels;
    for (int i = 1; i <= sheets; ++i)
      list += "<sheet name=\"S" + std::to_string(i) + "\" sheetId=\"" + std::to_string(i) + "\" r:id=\"rId1\"/>";
    zipfile::ZipWriter zip(path);
    zip.AddBytes("_rels/.rels",
                 "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                 "officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    zip.AddBytes("xl/workbook.xml",
                 "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                 "<sheets>" + list + "</sheets></workbook>");
    zip.AddBytes("xl/_rels/workbook.xml.rels",
                 "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
                 "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    zip.AddBytes("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>");
    zip.Close();
  }
  // One cell at IV1, then one cell in column A on each of kRows rows.
  static std::string WideThenNarrowRows() {
    std::string rows = "<row r=\"1\"><c r=\"IV1\"><v>1</v></c></row>";
    for (int r = 2; r <= kRows + 1; ++r)
      rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>2</v></c></row>";
    return rows;
  }
  static Biff8Writer WideThenNarrowXls() {
    Biff8Writer xls;
    const int sheet = xls.AddSheet("S");
    xls.Number(sheet, 0, 255, 1);
    for (int r = 1; r <= kRows; ++r) xls.Number(sheet, r, 0, 2);
    return xls;
  }
};

// The figures: what the sheets reserve is what the budget counted, exactly; a budget one cell
// smaller refuses the workbook. A row no longer takes room for 256 cells because another row
// reached column 256 (that held 40,000 x 256 cells, about 470 MiB).
TEST_F(WorkbookRoomTest, EveryReservationIsCountedAgainstTheBudget) {
  WriteXlsx("c:\\wide.xlsx", WideThenNarrowRows());
  WideThenNarrowXls().Save(root() + "/c/wide.xls");
  for (const char* path : {"c:\\wide.xlsx", "c:\\wide.xls"}) {
    const bool isXls = std::string(path).back() == 's';
    const Workbook book = isXls ? ReadXls(path) : ReadXlsx(path);
    const size_t reserved = book.GetSheet(0).Reserved();
    // The cells, one row of 256, the row slots (at most twice the rows).
    EXPECT_GE(reserved, size_t{kRows} + 256) << path;
    EXPECT_LE(reserved, size_t{kRows} + 256 + 2 * (kRows + 1)) << path;
    EXPECT_THROW(isXls ? ReadXls(path, reserved - 1) : ReadXlsx(path, reserved - 1), WorkbookError) << path;
    EXPECT_NO_THROW(isXls ? ReadXls(path, reserved) : ReadXlsx(path, reserved)) << path;
  }
}

// A long text referenced by many cells counts once per cell: 2,000 copies of a 64 KiB shared
// string would hold 128 MiB.
TEST_F(WorkbookRoomTest, LongTextsCountByTheirBytes) {
  std::string rows;
  for (int r = 1; r <= 2000; ++r)
    rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>0</v></c></row>";
  tw::testing::WriteXlsxParts("c:\\long.xlsx", {{"<worksheet><sheetData>" + rows + "</sheetData></worksheet>"},
                                                 "<sst><si><t>" + std::string(65536, 'x') + "</t></si></sst>"});
  const size_t perText = 65536 / sizeof(Cell) + 1;
  EXPECT_THROW(ReadXlsx("c:\\long.xlsx", 1000 * perText), WorkbookError);
  EXPECT_NO_THROW(ReadXlsx("c:\\long.xlsx", 2000 * perText + 8192));
}

// Sheets naming one part of an .xlsx, or one stream of records of an .xls, are refused rather
// than read once per sheet (40 sheets over one part took 992 MB).
TEST_F(WorkbookRoomTest, SheetsThatShareTheirDataAreRefused) {
  WriteXlsx("c:\\shared.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", 40);
  Biff8Writer xls;
  const int first = xls.AddSheet("S1");
  xls.Number(first, 0, 0, 1);
  for (int i = 2; i <= 40; ++i) xls.AddSheetOver("S" + std::to_string(i), first);
  xls.Save(root() + "/c/shared.xls");
  for (const char* path : {"c:\\shared.xlsx", "c:\\shared.xls"}) {
    try {
      ReadWorkbook(path);
      ADD_FAILURE() << path << " was read";
    } catch (const WorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find("共用"), std::string::npos) << e.what();
    }
  }
  // One sheet over the part is read as before.
  WriteXlsx("c:\\one.xlsx", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>", 1);
  EXPECT_EQ(ReadWorkbook("c:\\one.xlsx").GetSheet(0).TextAt(0, 0), "1");
}

// Reading damaged .xls files writes nothing on the console: the reader's error says it all.
TEST_F(WorkbookRoomTest, DamagedXlsFilesPrintNothing) {
  const std::string dir = std::string(TW_FIXTURES_DIR) + "/workbooks/import/";
  const std::string good = ReadLocalFile(dir + "202412_libreoffice.xls");
  std::vector<std::string> damaged = {good.substr(0, good.size() / 2), good.substr(0, 1536)};
  for (size_t at = 512; at < good.size(); at += 509) {
    std::string bytes = good;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    damaged.push_back(bytes);
  }
  const std::string err = root() + "/stderr.txt";
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  close(file);
  int refused = 0;
  for (size_t i = 0; i < damaged.size(); ++i) {
    WriteLocal("c/damaged.xls", damaged[i]);
    try {
      ReadWorkbook("c:\\damaged.xls");
    } catch (const WorkbookError&) {
      ++refused;
    }
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  EXPECT_GT(refused, 2);
  EXPECT_EQ(ReadLocalFile(err), "");
}

// A figure of /proc/self/status in kB ("VmRSS:", "VmHWM:").
long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  return -1;
}

// How far above what it held before the process's resident memory rose while fn ran, in kB:
// measured in a child process, so that no other test's memory counts.
long PeakGrowthKb(const std::function<void()>& fn) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts from what is held now
    const long before = StatusKb("VmRSS:");
    try {
      fn();
    } catch (...) {
    }
    const long growth = StatusKb("VmHWM:") - before;
    const ssize_t written = write(pipeEnds[1], &growth, sizeof growth);
    _exit(written == sizeof growth ? 0 : 1);
  }
  close(pipeEnds[1]);
  long growth = -1;
  if (read(pipeEnds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return growth;
}

// A workbook whose parts claim 64 MiB each (or only its sheet does) takes memory for the bytes
// that arrive, not for what they claim, and is refused as damaged, naming the part: eight such
// parts of a 72 KB workbook once took 136 MB.
TEST_F(WorkbookRoomTest, SizesThePartsClaimCommitNoMemory) {
  Workbook book;
  Sheet& sheet = book.AddSheet("S");
  for (int row = 0; row < 20000; ++row)
    for (int col = 0; col < 5; ++col) col % 2 ? sheet.SetNumber(row, col, row * 7 + col) : sheet.SetText(row, col, "t" + std::to_string(row % 97));
  xls::WriteXlsx(book, "c:\\true.xlsx");
  const std::string honest = ReadLocal("c/true.xlsx");
  ASSERT_GT(honest.size() * zipfile::ZipReader::kMaxInflateRatio, size_t{64} << 20);
  const long honestKb = PeakGrowthKb([] { ReadWorkbook("c:\\true.xlsx"); });
  for (const char* liar : {"", "xl/worksheets/sheet1.xml"}) {
    SCOPED_TRACE(*liar ? liar : "every part");
    std::string lying = honest;
    tw::testing::SetZipEntrySize(lying, liar, 64u << 20);
    WriteLocal("c/lying.xlsx", lying);
    try {
      ReadWorkbook("c:\\lying.xlsx");
      ADD_FAILURE() << "read";
    } catch (const WorkbookError& e) {
      EXPECT_NE(std::string(e.what()).find(*liar ? liar : "_rels/.rels"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("大小与目录不符"), std::string::npos) << e.what();
    }
    const long lyingKb = PeakGrowthKb([] { ReadWorkbook("c:\\lying.xlsx"); });
    ASSERT_GE(lyingKb, 0);
    EXPECT_LT(lyingKb, honestKb + 8 * 1024) << "honest " << honestKb << " kB";
    EXPECT_LT(lyingKb, 32 * 1024);
  }
}

}  // namespace
}  // namespace xls
