// TExcel and TSheet: a workbook made by a script (mode 65535), named sheets, texts that stay
// texts, saved as .xlsx whatever the name and read back by its first bytes; an .xls made by
// the tests; names found by the same case rule on both sides; the true range numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/file_funcs.h"
#include "core/logger.h"
#include "core/plugin_folder.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/xls/workbook.h"
#include "platform/xls/workbook_reader.h"
#include "platform/xls/xlsx_writer.h"
#include "support/biff8_writer.h"
#include "support/deep_names_book.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "../unit_script.h"

namespace tw::script {
namespace {

using testing::NotesOf;
using testing::RunUnitScript;
using Notes = std::vector<std::string>;

class ExcelClassesTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    std::filesystem::create_directories(text::LocalPath("c:\\books"));
  }
};

TEST_F(ExcelClassesTest, MakeNameWriteSaveAndReadBack) {
  EXPECT_EQ(NotesOf("var x: TExcel; s: TSheet;\n"
                    "begin\n"
                    "  x := TExcel.create('c:\\books\\made.xls', 65535);\n"
                    "  Note(IntToStr(x.SheetsCount));\n"
                    "  s := x.SheetAdd; Note(s.Name); s.Name := '数据Ａ';\n"
                    "  s.Cells[0, 0] := '007'; s.Cells[1, 2] := '12'; s.SetCells(3, 1, '末');\n"
                    "  s := x.SheetAdd; Note(s.Name + ' ' + IntToStr(x.SheetsCount));\n"
                    "  x.save;\n"
                    "  x := TExcel.create('c:\\books\\made.xls', 0);\n"
                    "  s := x.SheetByName('数据ａ'); if s = nil then Note('full-width letters keep their case');\n"
                    "  s := x.SheetByName('数据Ａ'); Note(s.Cells[0, 0] + ' ' + s.GetCells(1, 2) + ' ' + s.Cells[3, 1] + '[' + s.Cells[9, 9] + ']');\n"
                    "  Note(Format('%d %d %d %d', [s.FirstRow, s.LastRow, s.FirstCol, s.LastCol]));\n"
                    "  if x.SheetByName('SHEET2') <> nil then Note(x.Items[1].Name);\n"
                    "  if x.SheetByName('none') = nil then Note('none');\n"
                    "  try x.GetSheet(5); except on E: Exception do Note(E.Message); end;\n"
                    "  x.Read; try Note(s.Name); except on E: Exception do Note(E.Message); end;\n"
                    "end."),
            (Notes{"0", "Sheet1", "Sheet2 2", "full-width letters keep their case", "007 12 末[]", "0 3 0 2", "Sheet2",
                   "none", "List index out of bounds (5)", "The native object of this TSheet has been freed"}));
  // The file is an .xlsx whatever its name, and "007" is a text cell.
  xls::Workbook book = xls::ReadWorkbook("c:\\books\\made.xls");
  EXPECT_EQ(book.SourceFormat(), xls::FileFormat::kXlsx);
  ASSERT_NE(book.GetSheet(0).At(0, 0), nullptr);
  EXPECT_EQ(book.GetSheet(0).At(0, 0)->kind, xls::Cell::Kind::kText);
  EXPECT_EQ(book.GetSheet(0).At(1, 2)->kind, xls::Cell::Kind::kText);
}

// A task script reads the books saved without calculating them cell by cell as LibreOffice
// shows them after a hard recalculation (their CSV beside them): in the facts, a name whose row
// is relative, seen from each row; a book in the 1904 date system; a formula reading a stale
// stored 0 or another stale number worked out, one joining an error after a part not worked out
// reads empty (no result), never a stale value. The income statement exceljs wrote back with its old results
// reads what its formulas give; so do the facts' B2 whose writer stored a placeholder 0 (exceljs,
// SheetJS, xlsxwriter) and the income statement's C6 and the facts' B2, an old text, LibreOffice
// saved with calculation off.
TEST_F(ExcelClassesTest, ATaskScriptReadsTheBooksFactsAsLibreOfficeShowsThem) {
  const struct {
    const char* file;
    int sheet, col, first, last;     // the cells read: of a column, rows first to last (1-based)
    std::vector<int> withoutResult;  // rows
  } books[] = {{"202412_relative_names.xls", 0, 1, 2, 5, {}},
               {"202412_dates1904.xls", 0, 1, 2, 5, {}},
               {"202412_stored_results.xls", 0, 1, 2, 5, {4}},
               {"202412_stale_results.xls", 0, 1, 2, 6, {}},
               {"202412_exceljs.xlsx", 2, 2, 4, 8, {}},
               {"202412_placeholder_exceljs.xlsx", 0, 1, 2, 3, {}},
               {"202412_placeholder_sheetjs.xlsx", 0, 1, 2, 3, {}},
               {"202412_placeholder_xlsxwriter.xlsx", 0, 1, 2, 2, {}},
               {"202412_stale_libreoffice.xls", 2, 2, 6, 6, {}},
               {"202412_stale_libreoffice.xls", 0, 1, 2, 2, {}},
               {"202412_stale_libreoffice.xlsx", 2, 2, 6, 6, {}}};
  for (const auto& b : books) {
    const std::string dir = std::string(TW_FIXTURES_DIR) + "/workbooks/import/";
    std::filesystem::copy_file(dir + b.file, text::LocalPath(std::string("c:\\books\\") + b.file),
                               std::filesystem::copy_options::overwrite_existing);
    std::string csv = b.file;
    csv.replace(csv.rfind('.'), 1, "_");
    std::ifstream lines(dir + csv + "-sheet" + std::to_string(b.sheet + 1) + ".csv");
    Notes expected;
    std::string line;
    for (int row = 1; std::getline(lines, line) && row <= b.last; ++row) {
      if (row < b.first) continue;
      std::string field = line;
      for (int c = 0; c < b.col; ++c) field = field.substr(field.find(',') + 1);
      field = field.substr(0, field.find(','));
      const bool none = std::find(b.withoutResult.begin(), b.withoutResult.end(), row) != b.withoutResult.end();
      expected.push_back(std::to_string(row) + "=" + (none ? std::string() : text::Utf8ToGbk(field)));
    }
    EXPECT_EQ(NotesOf(std::string("var x: TExcel; s: TSheet; i: integer; begin x := TExcel.create('c:\\books\\") +
                      b.file + "', 0);\n" + "s := x.Items[" + std::to_string(b.sheet) + "]; for i := " +
                      std::to_string(b.first - 1) + " to " + std::to_string(b.last - 1) +
                      " do Note(IntToStr(i + 1) + '=' + s.Cells[i, " + std::to_string(b.col) + "]); end."),
              expected)
        << b.file;
  }
}

// A task script reads what the producer of each book of stored results that stand shows after
// its own recalculation (make_standing_books.py: LibreOffice's export, Gnumeric's for its books)
// in the facts' B1:C8, numbers to the digits the export shows.
TEST_F(ExcelClassesTest, ATaskScriptReadsTheStoredResultsThatStand) {
  const std::string dir = std::string(TW_FIXTURES_DIR) + "/workbooks/import/";
  for (const char* stem :
       {"202412_name_rows", "202412_positions", "202412_near_numbers", "202412_circle", "202412_cancelling_sums",
        "202412_texts", "202412_long_texts"})
    for (const char* kind : {".xls", ".xlsx", "_gnumeric.xls", "_gnumeric.xlsx"}) {
      const std::string file = std::string(stem) + kind;
      SCOPED_TRACE(file);
      std::filesystem::copy_file(dir + file, text::LocalPath("c:\\books\\" + file),
                                 std::filesystem::copy_options::overwrite_existing);
      std::string csv = file;
      csv.replace(csv.rfind('.'), 1, "_");
      std::ifstream lines(dir + csv + (file.find("_gnumeric") != std::string::npos ? "-gnumeric1.csv" : "-sheet1.csv"));
      Notes expected;
      std::string line;
      for (int row = 1; row <= 8 && std::getline(lines, line); ++row) {
        line += ",,,";
        const size_t b = line.find(',') + 1, c = line.find(',', b) + 1;
        for (const std::string& field : {line.substr(b, c - 1 - b), line.substr(c, line.find(',', c) - c)})
          expected.push_back(text::Utf8ToGbk(field == "TRUE" ? "1" : field));
      }
      const Notes read = NotesOf("var x: TExcel; s: TSheet; i, j: integer; begin x := TExcel.create('c:\\books\\" + file +
                                 "', 0);\ns := x.Items[0]; for i := 0 to " + std::to_string(expected.size() / 2 - 1) +
                                 " do for j := 1 to 2 do Note(s.Cells[i, j]); end.");
      ASSERT_EQ(read.size(), expected.size());
      for (size_t i = 0; i < read.size(); ++i) {
        char* end = nullptr;
        const double want = std::strtod(expected[i].c_str(), &end);
        if (expected[i].empty() || *end != '\0' || std::isinf(want)) {
          EXPECT_EQ(read[i], std::isinf(want) ? "#NUM!" : expected[i]) << i;
        } else {
          EXPECT_NEAR(std::strtod(read[i].c_str(), nullptr), want, std::fabs(want) * 1e-14) << i << " " << read[i];
        }
      }
    }
}

// A task script reading a book whose stored result the reader replaced or found missing leaves
// in the program's log the import log's line for that cell, under the file's name.
TEST_F(ExcelClassesTest, ATaskScriptLogsTheCellsNotReadAsStoredAsTheImportDoes) {
  const struct {
    const char* file;
    const char* line;  // as the import's log holds it
  } books[] = {{"202412_stored_results.xls",
                "单位基本情况\tB6\t6\t2\t=IF(H7=1,128,0)\t结果与保存的不同\t该EXCEL表元的公式算出的结果为128，文件中保存的结果为0，"
                "已导入算出的结果"},
               {"202412_stale_results.xls",
                "单位基本情况\tB6\t6\t2\t=D1*100+28\t结果与保存的不同\t该EXCEL表元的公式算出的结果为228，文件中保存的结果为100，"
                "已导入算出的结果"},
               {"202412_placeholder_exceljs.xlsx",
                "利润表\tC5\t5\t3\t=ROUND(C4*0.7,2)\t结果未经核实\t该EXCEL表元的公式结果无法在此核实，而该文件有修改后未重新"
                "计算的迹象，已导入文件中保存的结果"},
               {"202412_stale_libreoffice.xls",
                "利润表\tC5\t5\t3\t=ROUND(C4*0.7,2)\t结果未经核实\t该EXCEL表元的公式结果无法在此核实，而该文件有修改后未重新"
                "计算的迹象，已导入文件中保存的结果"},
               {"202412_uncalculated_cases.xls",
                "单位基本情况\tB6\t6\t2\t=LOOKUP(2,H14:H15,H10:H11)\t公式无计算结果\t该EXCEL表元是公式，但文件中没有保存其"
                "计算结果，报表表元保留原值"}};
  for (const auto& b : books) {
    SCOPED_TRACE(b.file);
    core::ReleaseLogger();
    std::filesystem::remove(text::LocalPath(core::GetPluginFolder() + "log.txt"));
    std::filesystem::copy_file(std::string(TW_FIXTURES_DIR) + "/workbooks/import/" + b.file,
                               text::LocalPath(std::string("c:\\books\\") + b.file),
                               std::filesystem::copy_options::overwrite_existing);
    NotesOf(std::string("var x: TExcel; begin x := TExcel.create('c:\\books\\") + b.file + "', 0); end.");
    core::ReleaseLogger();
    const std::string log = core::file2str(core::GetPluginFolder() + "log.txt");
    EXPECT_NE(log.find(std::string("任务脚本读入的Excel文件c:\\books\\") + b.file + "中有表元未按原样读入:\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(std::string(":") + b.line + "\r\n"), std::string::npos) << log;
  }
}

// A task script reads a book whose formulas are built on one another through chains of names as
// deep as a book nests them: the script goes on, and reads each as worked out.
TEST_F(ExcelClassesTest, ATaskScriptReadsFormulasBuiltOnDeepChainsOfNames) {
  tw::testing::DeepNamesBook("数据").Save(text::LocalPath("c:\\books\\deep.xls"));
  EXPECT_EQ(NotesOf("var x: TExcel; s: TSheet; begin x := TExcel.create('c:\\books\\deep.xls', 0);\n"
                    "s := x.Items[0]; Note(s.Cells[5, 1]); Note(s.Cells[0, 7]); Note(s.Cells[254, 7]); end."),
            (Notes{"256", "256", "2"}));
}

TEST_F(ExcelClassesTest, ReadsAnXlsMadeByTheTests) {
  tw::testing::Biff8Writer writer;
  const int sheet = writer.AddSheet("报表");
  writer.Text(sheet, 0, 0, "单位");
  writer.Number(sheet, 2, 3, 42.5);
  writer.Save(text::LocalPath("c:\\books\\old.xls"));
  EXPECT_EQ(NotesOf("var x: TExcel; s: TSheet; begin x := TExcel.create('c:\\books\\old.xls', 0);\n"
                    "s := x.Items[0]; Note(s.Name + ' ' + s.Cells[0, 0] + ' ' + s.Cells[2, 3]);\n"
                    "Note(Format('%d %d %d %d', [s.FirstRow, s.LastRow, s.FirstCol, s.LastCol])); end."),
            (Notes{"报表 单位 42.5", "0 2 0 3"}));
}

TEST_F(ExcelClassesTest, RangesPastTheOldRowLimitAndEdgeCases) {
  xls::Workbook book;
  xls::Sheet& big = book.AddSheet("Big");
  big.SetText(70000, 300, "far");
  big.SetText(0, 0, "A1");
  book.AddSheet("One").SetText(0, 0, "only");
  xls::WriteXlsx(book, "c:\\books\\big.xlsx");
  EXPECT_EQ(NotesOf("var x: TExcel; s: TSheet; begin x := TExcel.create('c:\\books\\big.xlsx', 1);\n"
                    "s := x.Items[0]; Note(Format('%d %d %d', [s.LastRow, s.LastCol, s.FirstRow]));\n"
                    "s := x.Items[1]; Note(IntToStr(s.LastRow) + ' ' + IntToStr(s.LastCol));\n"
                    "x := TExcel.create('c:\\books\\new.xlsx', 65535); s := x.SheetAdd; Note(IntToStr(s.LastRow)); end."),
            (Notes{"70000 300 0", "0 0", "0"}));
  struct Case {
    const char* script;
    const char* message;
  } errors[] = {{"TExcel.create('c:\\books\\missing.xlsx', 0)", "missing"},
                {"TExcel.create('c:\\books\\damaged.xlsx', 0)", "damaged"}};
  WriteLocal("c/books/damaged.xlsx", "PK\x03\x04 not really a zip");
  for (const Case& c : errors) {
    auto run = RunUnitScript(std::string("var x: TExcel; begin try x := ") + c.script +
                             "; except on E: Exception do Note(E.Message); end; end.");
    ASSERT_EQ(run.notes.size(), 1u) << run.messages;
    EXPECT_NE(run.notes[0].find(c.message), std::string::npos) << run.notes[0];
  }
  // A failed save (a text longer than a cell holds; a bad sheet name is written mended) keeps the
  // old file.
  const std::string before = ReadLocal("c/books/big.xlsx");
  auto run = RunUnitScript("var x: TExcel; t: String; i: integer; begin x := TExcel.create('c:\\books\\big.xlsx', 0);\n"
                           "t := 'xxxxxxxxxx'; for i := 1 to 12 do t := t + t; x.Items[0].Cells[0, 0] := t;\n"
                           "try x.save; except on E: Exception do Note('refused'); end; end.");
  EXPECT_EQ(run.notes, Notes{"refused"}) << run.messages;
  EXPECT_EQ(ReadLocal("c/books/big.xlsx"), before);
}

}  // namespace
}  // namespace tw::script
