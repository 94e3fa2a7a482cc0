// ImportExcel over the sample task with workbooks that other programs wrote (openpyxl,
// xlsxwriter, LibreOffice .xlsx and .xls; tests/fixtures/workbooks/import): every mapped cell
// comes in as LibreOffice shows it, and what cannot come in keeps its value and is logged. Damaged
// and foreign files stop the import with the reader's error, shown and answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/folder_funcs.h"
#include "host/commands/startup_fixture.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "output/excel/excel_script_files.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "platform/win/constants.h"
#include "platform/xls/workbook.h"
#include "platform/xls/xlsx_writer.h"
#include "platform/zip/zip_archive.h"
#include "support/biff8_writer.h"
#include "support/deep_names_book.h"

namespace tw::host::testing {
namespace {

constexpr const char* kSampleNrp = "C:\\tasks\\sample.NRP";
const std::string kBooks = std::string(TW_FIXTURES_DIR) + "/workbooks/import/";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::vector<std::string> Split(const std::string& text, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, by)) {
    if (!part.empty() && part.back() == '\r') part.pop_back();
    parts.push_back(part);
  }
  return parts;
}

// The cells LibreOffice shows of one sheet (its CSV export, UTF-8; a field in double quotes may
// hold commas and doubled quotes), by "B12" (GBK texts).
std::map<std::string, std::string> Shown(const std::string& csv) {
  std::map<std::string, std::string> cells;
  int row = 0;
  for (const std::string& line : Split(ReadFile(csv), '\n')) {
    ++row;
    std::string field;
    bool quoted = false;
    char col = 'A';
    auto put = [&] {
      if (!field.empty()) cells[std::string(1, col) + std::to_string(row)] = text::Utf8ToGbk(field);
      field.clear();
      ++col;
    };
    for (size_t i = 0; i < line.size(); ++i) {
      const char ch = line[i];
      if (ch == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') field += line[++i];
      else if (ch == '"') quoted = !quoted;
      else if (ch == ',' && !quoted) put();
      else field += ch;
    }
    put();
  }
  return cells;
}

// XML whose elements without a prefix are given one, bound to the namespace the root declared
// as the default one: what writers that always bind a prefix leave.
std::string WithPrefix(const std::string& xml, const std::string& prefix) {
  std::string out;
  for (size_t i = 0; i < xml.size(); ++i) {
    out += xml[i];
    if (xml[i] != '<' || i + 1 == xml.size()) continue;
    const size_t at = i + 1 + (xml[i + 1] == '/');
    const size_t end = xml.find_first_of(" \t\r\n/>", at);
    if (!std::isalpha(static_cast<unsigned char>(xml[at])) || xml.substr(at, end - at).find(':') != std::string::npos) continue;
    out += xml.substr(i + 1, at - i - 1) + prefix + ":";
    i = at - 1;
  }
  const size_t declared = out.find(" xmlns=\"");
  if (declared != std::string::npos) out.replace(declared, 7, " xmlns:" + prefix + "=");
  return out;
}

// Which parts of a book carry a prefix on their elements: none, the sheets' and the shared
// strings' (beside a plain workbook part), or every part.
enum class Prefixed { kNone, kSheets, kEvery };

std::string PrefixedPart(Prefixed prefixed, const std::string& name, const std::string& xml) {
  const bool sheetPart = name.rfind("xl/worksheets/", 0) == 0 || name == "xl/sharedStrings.xml";
  const bool xmlPart = name.size() > 4 && (name.substr(name.size() - 4) == ".xml" || name.substr(name.size() - 5) == ".rels");
  if (prefixed == Prefixed::kEvery ? xmlPart : prefixed == Prefixed::kSheets && sheetPart) return WithPrefix(xml, "x");
  return xml;
}

// Equal numbers, up to the cells' two decimals (how a third decimal rounds is not this test's).
bool SameNumber(const std::string& a, const std::string& b) {
  char* endA = nullptr;
  char* endB = nullptr;
  const double x = std::strtod(a.c_str(), &endA), y = std::strtod(b.c_str(), &endB);
  return endA != a.c_str() && endB != b.c_str() && *endA == '\0' && *endB == '\0' && std::fabs(x - y) < 0.0051;
}

class ImportWorkbooksTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    ASSERT_TRUE(core::ShellCopyOrMove(std::string(TW_SOURCE_DIR) + "/apps/tallyweir/sample-task/task", kSampleNrp, false));
    control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kSampleNrp) + "\\;" +
                        "bbq=202412--;userid=U1;btype=0;username=东方机械有限公司;upid=G01");
    ASSERT_NE(c->Task(), nullptr);
    std::filesystem::create_directories(root() + "/c/books");
    // The open dialog takes the workbook, the log is looked at and its file noted, not opened.
    win::SetAnswerProvider([this](win::Question& q) {
      if (q.kind == "OpenFile") {
        q.input = book;
        return win::IDOK;
      }
      if (q.kind == "ShellOpen") {
        logFile = q.text;
        return win::IDCANCEL;
      }
      shown.push_back(q.text);
      captions.push_back(q.caption);
      return q.text == "有部分表元未导入，要查看错误日志吗？" ? win::IDYES : 0;
    });
    // Values the unit held before: what the workbook cannot give must stay.
    for (const char* set : {"rpt=XXB;cell=B2;value=旧名称", "rpt=XXB;cell=B6;value=86", "rpt=ZCFZ;cell=C4;value=1",
                            "rpt=ZCFZ;cell=C5;value=3", "rpt=ZCFZ;cell=C7;value=450000", "rpt=ZCFZ;cell=C9;value=7",
                            "rpt=LR;cell=C4;value=2", "rpt=LR;cell=C7;value=5"})
      Run(std::string("SetCellValue ") + set);
  }
  void TearDown() override {
    if (c->Workspace()) c->Workspace()->CloseTask();
    StartUpTest::TearDown();
  }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  // Imports the fixture file through the command with the sample task's script; edit, when
  // given, rewrites each part of it first (the part's name, its bytes).
  using PartEdit = std::function<std::string(const std::string&, const std::string&)>;
  std::string Import(const std::string& file, const PartEdit& edit = nullptr) {
    std::filesystem::copy_file(kBooks + file, root() + "/c/books/" + file,
                               std::filesystem::copy_options::overwrite_existing);
    book = "c:\\books\\" + file;
    if (edit) {
      const zipfile::ZipReader in(book);
      book = "c:\\books\\202412_rewritten.xlsx";
      zipfile::ZipWriter out(book);
      for (int i = 0; i < in.Count(); ++i) out.AddBytes(in.Name(i), edit(in.Name(i), in.Read(i)));
      out.Close();
    }
    shown.clear();
    captions.clear();
    logFile.clear();
    return Run("ImportExcel monthly");
  }
  std::string Stored(const std::string& report, const std::string& cell) {
    return c->Task()->FindReportProxy(report)->GetReport()->FindDataCell(cell)->GetValue();
  }
  // The sales list's rows of the unit: the five columns joined by "|".
  std::vector<std::string> SalesRows() {
    const core::Ref<model::IReportData2> data = c->Task()->GetITask(true)->getReportByName("SRMX")->getData2();
    std::vector<std::string> rows;
    data->seekBbh("202412--", "U1", "0", false);
    for (bool more = data->First(); more; more = data->next()) {
      std::string row;
      for (const char* col : {"A3", "B3", "C3", "D3", "E3"}) row += data->getStringByName(col) + "|";
      rows.push_back(row);
    }
    return rows;
  }
  // The log's entries as "sheet!cell: kind explanation".
  std::set<std::string> Logged() {
    std::set<std::string> entries;
    if (logFile.empty()) return entries;
    for (const std::string& line : Split(ReadFile(text::LocalPath(logFile)), '\n')) {
      const std::vector<std::string> f = Split(line, '\t');
      if (f.size() == 7 && f[0] != "EXCEL表名") entries.insert(f[0] + "!" + f[1] + ": " + f[5]);
    }
    return entries;
  }

  std::string book, logFile;
  std::vector<std::string> shown;
  std::vector<std::string> captions;  // of the boxes shown, in the same order
};

struct Book {
  const char* file;
  // Cells that keep the unit's value: formulas whose writer stored no calculated result (none,
  // or one it asks to be calculated on opening), a value that is no number in a number cell.
  std::set<std::string> kept;
  // Beside those, the cells in the log: characters outside GBK.
  std::set<std::string> logged;
  const char* keptAs = "公式无计算结果";  // the log's name for why the kept cells were kept
  Prefixed prefixed = Prefixed::kNone;
  std::set<std::string> alsoLogged = {};  // further entries, as "sheet!cell: kind"
  // Cells that come in as the book stored them though LibreOffice shows another figure: results
  // nothing here confirms, in a book that shows it was not calculated (logged as such).
  std::map<std::string, std::string> asStored = {};
};

void PrintTo(const Book& b, std::ostream* out) { *out << b.file << " prefixed " << static_cast<int>(b.prefixed); }

class OutsideBooksTest : public ImportWorkbooksTest, public ::testing::WithParamInterface<Book> {};

TEST_P(OutsideBooksTest, EveryCellComesInAsLibreOfficeShowsItAndWhatCannotIsLogged) {
  const Book& b = GetParam();
  const Prefixed prefixed = b.prefixed;
  EXPECT_EQ(Import(b.file, prefixed == Prefixed::kNone ? PartEdit()
                                                         : [prefixed](const std::string& name, const std::string& xml) {
                                                             return PrefixedPart(prefixed, name, xml);
                                                           }),
            "");
  std::string csv = kBooks + b.file;
  csv.replace(csv.rfind('.'), 1, "_");
  // The fixed reports, cell by cell (the cells the task calculates left out).
  struct Section {
    const char* report;
    int sheet;
    std::vector<std::string> cells;
  } sections[] = {{"XXB", 1, {"B2", "B3", "B4", "B5", "B6"}},
                  {"ZCFZ", 2, {"C4", "C5", "C6", "C7", "C9", "C10", "C11", "C12", "D4", "D5", "D6", "D7",
                               "D9", "D10", "D11"}},
                  {"LR", 3, {"C4", "C5", "C6", "C7"}}};
  const std::map<std::string, std::string> before = {{"XXB!B2", "旧名称"}, {"XXB!B3", ""},      {"XXB!B4", ""},
                                                     {"XXB!B6", "86"},     {"ZCFZ!C5", "3"},   {"ZCFZ!C7", "450000"},
                                                     {"ZCFZ!C9", "7"},     {"LR!C7", "5"}};
  // A book its producer recalculated itself shows its first sheet as that producer does (Gnumeric's
  // export beside it); the others as LibreOffice does after a hard recalculation.
  const bool ownFirst = std::filesystem::exists(csv + "-gnumeric1.csv");
  for (const Section& s : sections) {
    const std::map<std::string, std::string> expected =
        Shown(csv + (ownFirst && s.sheet == 1 ? "-gnumeric1" : "-sheet" + std::to_string(s.sheet)) + ".csv");
    for (const std::string& cell : s.cells) {
      const std::string key = std::string(s.report) + "!" + cell;
      const std::string value = Stored(s.report, cell);
      if (b.kept.count(key)) {
        EXPECT_TRUE(value == before.at(key) || SameNumber(value, before.at(key))) << key << " " << value;
        continue;
      }
      if (b.asStored.count(key)) {
        EXPECT_TRUE(SameNumber(value, b.asStored.at(key))) << key << " " << value;
        continue;
      }
      const std::string want = expected.count(cell) ? expected.at(cell) : "";
      EXPECT_TRUE(value == want || SameNumber(value, want)) << key << ": " << value << " / " << want;
    }
  }
  // The sales list: every row, the one after 60 empty rows too; dates and times as shown.
  const std::map<std::string, std::string> sales = Shown(csv + "-sheet4.csv");
  std::vector<std::string> expectedRows;
  for (int row = 3; row <= 80; ++row) {
    if (!sales.count("A" + std::to_string(row))) continue;
    std::string line;
    for (char col : std::string("ABCDE")) {
      std::string v = sales.at(std::string(1, col) + std::to_string(row));
      if (col >= 'B' && col <= 'D') v += ".00";  // numbers in the cells' two decimals
      line += v + "|";
    }
    expectedRows.push_back(line);
  }
  ASSERT_EQ(expectedRows.size(), 4u);
  EXPECT_EQ(SalesRows(), expectedRows);
  // Each cell not taken as it stands, and nothing else, is in the log the user was offered.
  const std::map<std::string, std::string> sheets = {{"XXB", "单位基本情况"}, {"ZCFZ", "资产负债表"}, {"LR", "利润表"}};
  std::set<std::string> logged;
  for (const std::string& cell : b.logged) logged.insert(cell + ": 字符已替换");
  logged.insert(b.alsoLogged.begin(), b.alsoLogged.end());
  for (const std::string& key : b.kept)
    logged.insert(sheets.at(key.substr(0, key.find('!'))) + key.substr(key.find('!')) + ": " + b.keptAs);
  EXPECT_EQ(Logged(), logged);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "有部分表元未导入，要查看错误日志吗？");
}

// openpyxl stores no formula results; xlsxwriter and Excel::Writer::XLSX store 0 and ask for
// calculation on opening (fullCalcOnLoad), Spreadsheet::WriteExcel with the formula's flags.
// By hand: booleans in text cells, the text TRUE in a number cell, a sheet no relationship
// reaches (LibreOffice lists it empty). The LibreOffice book again with its elements prefixed,
// in the sheets' and shared strings' parts only or in every part; with its structure protected
// (saved encrypted under the default password); said to be Excel's, its contact
// "钱"&"晓东" and the income statement's C7 A7&"" (a text in a number cell), saved as .xls
// by LibreOffice without calculating it (every text result stored as 0); so saved, its facts
// formulas filled down a column, reading the balance sheet and looking cells up.
const std::set<std::string> kNonGbk = {"单位基本情况!B4", "销售明细表!E66"};
INSTANTIATE_TEST_SUITE_P(
    Writers, OutsideBooksTest,
    ::testing::Values(Book{"202412_openpyxl.xlsx", {"XXB!B6", "ZCFZ!C7"}, kNonGbk},
                      Book{"202412_xlsxwriter.xlsx", {"XXB!B6", "ZCFZ!C7"}, kNonGbk},
                      Book{"202412_libreoffice.xlsx", {}, kNonGbk}, Book{"202412_libreoffice.xls", {}, kNonGbk},
                      Book{"202412_writeexcel.xls", {"XXB!B6", "ZCFZ!C7", "ZCFZ!C9"}, kNonGbk},
                      Book{"202412_writerxlsx.xlsx", {"XXB!B6", "ZCFZ!C7", "ZCFZ!C9"}, {"销售明细表!E66"}},
                      Book{"202412_booleans.xlsx", {"ZCFZ!C5"}, {"销售明细表!E66"}, "数值错误"},
                      Book{"202412_norel.xlsx", {}, kNonGbk},
                      Book{"202412_protected.xls", {}, kNonGbk},
                      Book{"202412_uncalculated.xls", {"LR!C7"}, {"销售明细表!E66"}, "数值错误"},
                      Book{"202412_uncalculated_sheets.xls", {}, {"销售明细表!E66"}},
                      // Its facts' B2-B5 Greek folded, looked up case aside, INDEX of MATCH and a
                      // blank joined; B6 a LOOKUP, not worked out here (make_uncalculated_cases.py).
                      Book{"202412_uncalculated_cases.xls", {"XXB!B6"}, {"销售明细表!E66"}},
                      // The facts' B2-B5 a name whose row is relative, seen from each row
                      // (make_round_books.py).
                      Book{"202412_relative_names.xls", {}, {"销售明细表!E66"}},
                      // B2 and B3 read a number formula's stale stored 0 (D1 H7*2), worked out
                      // as 2: a lookup finds nothing, the join gives v2; B4 joins an error after
                      // a part not worked out: kept; B5 joins -0 as 0; B6 is worked out to 128
                      // where 0 was stored: taken, and the log holds both.
                      Book{"202412_stored_results.xls", {"XXB!B4"}, {"销售明细表!E66"},
                           "公式无计算结果", Prefixed::kNone, {"单位基本情况!B6: 结果与保存的不同"}},
                      // Stale stored numbers other than 0: B6 (D1*100+28, D1 H7+1 stored as 5)
                      // worked out to 228 where 100 was stored: taken, and the log holds both.
                      Book{"202412_stale_results.xls", {}, {"销售明细表!E66"}, "", Prefixed::kNone,
                           {"单位基本情况!B6: 结果与保存的不同"}},
                      // The facts' B6 (单价*64) reads the name its sheet keeps for itself (its H1,
                      // 2), not the book's name of the same text (1): 128 as stored, nothing logged.
                      Book{"202412_sheet_names.xlsx", {}, {"销售明细表!E66"}},
                      Book{"202412_sheet_names.xls", {}, {"销售明细表!E66"}},
                      // A book that calculates with numbers as shown: the facts' B6 (H1*300, H1
                      // 1/3 under "0.00") is 99 as stored, not 100, and nothing is logged.
                      Book{"202412_shown_precision.xls", {}, {"销售明细表!E66"}},
                      // A book in the 1904 date system: the facts look its date up, join it and
                      // compare it as the book's own number.
                      Book{"202412_dates1904.xls", {}, {"销售明细表!E66"}},
                      // Read, changed and written back by exceljs, which keeps the formulas' old
                      // results: the income statement's C6 (through a name) and the balance
                      // sheet's D4 and D5 (one formula shared down D4:D7) and the income
                      // statement's C8 that reads C6 come in worked out, the log holds both
                      // (make_exceljs_books.py).
                      Book{"202412_exceljs.xlsx", {}, kNonGbk, "", Prefixed::kNone,
                           {"利润表!C6: 结果与保存的不同", "利润表!C8: 结果与保存的不同", "资产负债表!D4: 结果与保存的不同",
                            "资产负债表!D5: 结果与保存的不同"}},
                      // That book saved again by Gnumeric without recalculating it, as .xlsx and
                      // as .xls (make_gnumeric_books.py): the same.
                      Book{"202412_exceljs_gnumeric.xlsx", {}, kNonGbk, "", Prefixed::kNone,
                           {"利润表!C6: 结果与保存的不同", "利润表!C8: 结果与保存的不同", "资产负债表!D4: 结果与保存的不同",
                            "资产负债表!D5: 结果与保存的不同"}},
                      Book{"202412_exceljs_gnumeric.xls", {}, kNonGbk, "", Prefixed::kNone,
                           {"利润表!C6: 结果与保存的不同", "利润表!C8: 结果与保存的不同", "资产负债表!D4: 结果与保存的不同",
                            "资产负债表!D5: 结果与保存的不同"}},
                      // Stored results that stand where the reader cannot be sure of its own
                      // figure, in books LibreOffice and Gnumeric saved after their own
                      // recalculation (make_standing_books.py): a name built on a relative name
                      // seen from each row; positions that are a text, a truth value or below 1
                      // and a referenced truth value summed; texts GBK cannot hold compared,
                      // results read again from their stored 15 digits, numbers one producer
                      // takes for equal and another not; a circle of formulas the book lets
                      // iterate, and Gnumeric's infinity in .xls. Nothing is logged of them, an
                      // .xls stored 0 of a lookup at a position not sure (B3) included: nothing
                      // shows these books were not calculated.
                      Book{"202412_name_rows.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_name_rows.xlsx", {}, {"销售明细表!E66"}},
                      Book{"202412_name_rows_gnumeric.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_name_rows_gnumeric.xlsx", {}, {"销售明细表!E66"}},
                      Book{"202412_positions.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_positions.xlsx", {}, {"销售明细表!E66"}},
                      Book{"202412_positions_gnumeric.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_positions_gnumeric.xlsx", {}, {"销售明细表!E66"}},
                      Book{"202412_near_numbers.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_near_numbers.xlsx", {}, {"销售明细表!E66"}},
                      Book{"202412_near_numbers_gnumeric.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_near_numbers_gnumeric.xlsx", {}, {"销售明细表!E66"}},
                      Book{"202412_circle.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_circle.xlsx", {}, {"销售明细表!E66"}},
                      Book{"202412_circle_gnumeric.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_circle_gnumeric.xlsx", {}, {"销售明细表!E66"}},
                      // Sums and differences that cancel (money, tenths, 1E16+1-1E16): 0 to
                      // LibreOffice, what is left to Gnumeric; each producer's figures stand.
                      Book{"202412_cancelling_sums.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_cancelling_sums.xlsx", {}, {"销售明细表!E66"}},
                      Book{"202412_cancelling_sums_gnumeric.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_cancelling_sums_gnumeric.xlsx", {}, {"销售明细表!E66"}},
                      // A formula's empty text compared to 0 (Gnumeric's .xls stores it as an
                      // empty STRING record); texts that differ only in width, equal to Gnumeric
                      // and not to LibreOffice.
                      Book{"202412_texts.xls", {}, {"销售明细表!E66"}}, Book{"202412_texts.xlsx", {}, {"销售明细表!E66"}},
                      Book{"202412_texts_gnumeric.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_texts_gnumeric.xlsx", {}, {"销售明细表!E66"}},
                      // Texts of 4,200 and 4,500 characters, longer than a record: Gnumeric's
                      // .xls goes on with them byte for byte, a character cut between records.
                      Book{"202412_long_texts.xls", {}, {"销售明细表!E66"}},
                      Book{"202412_long_texts_gnumeric.xls", {}, {"销售明细表!E66"}},
                      // Formulas whose writer stored a placeholder 0 (exceljs, SheetJS: neither
                      // calculates; make_stale_books.py): the facts' B2 H1&"机械" comes in as the
                      // text it gives, which shows the book uncalculated; the income statement's
                      // C5 ROUND(C4*0.7,2) and C6 C5/10, not worked out here, come in as stored
                      // and logged so.
                      Book{"202412_placeholder_exceljs.xlsx", {}, kNonGbk, "", Prefixed::kNone,
                           {"利润表!C5: 结果未经核实", "利润表!C6: 结果未经核实"}, {{"LR!C5", "0"}, {"LR!C6", "0"}}},
                      Book{"202412_placeholder_sheetjs.xlsx", {}, kNonGbk, "", Prefixed::kNone,
                           {"利润表!C5: 结果未经核实", "利润表!C6: 结果未经核实"}, {{"LR!C5", "0"}, {"LR!C6", "0"}}},
                      // Saved by LibreOffice with its calculation turned off after the income and
                      // the facts' H1 changed: the facts' B2 H1&"机械" comes in as the text it
                      // gives now; C6 C4*0.02 worked out, both logged; C5 ROUND(C4*0.7,2) and C8
                      // C4-C5-C6-C7, which reads it, as stored, logged so.
                      Book{"202412_stale_libreoffice.xlsx", {}, kNonGbk, "", Prefixed::kNone,
                           {"利润表!C5: 结果未经核实", "利润表!C6: 结果与保存的不同", "利润表!C8: 结果未经核实"},
                           {{"LR!C5", "406000"}}},
                      Book{"202412_stale_libreoffice.xls", {}, kNonGbk, "", Prefixed::kNone,
                           {"利润表!C5: 结果未经核实", "利润表!C6: 结果与保存的不同", "利润表!C8: 结果未经核实"},
                           {{"LR!C5", "406000"}}},
                      Book{"202412_libreoffice.xlsx", {}, kNonGbk, "", Prefixed::kSheets},
                      Book{"202412_libreoffice.xlsx", {}, kNonGbk, "", Prefixed::kEvery}));

// A formula the reader cannot work out (LOOKUP, in the facts' B6 of the book of formula cases)
// is logged with its sheet, cell and formula, and the report keeps its value.
TEST_F(ImportWorkbooksTest, AFormulaNotWorkedOutIsLoggedWithItsFormula) {
  EXPECT_EQ(Import("202412_uncalculated_cases.xls"), "");
  EXPECT_EQ(Stored("XXB", "B6"), "86");
  ASSERT_FALSE(logFile.empty());
  std::vector<std::string> entries;
  for (const std::string& line : Split(ReadFile(text::LocalPath(logFile)), '\n')) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() == 7 && f[1] == "B6") entries.push_back(f[0] + "|" + f[2] + "|" + f[3] + "|" + f[4] + "|" + f[5]);
  }
  EXPECT_EQ(entries, std::vector<std::string>{"单位基本情况|6|2|=LOOKUP(2,H14:H15,H10:H11)|公式无计算结果"});
}

// A formula worked out here to another number than the one its book stored comes in as worked
// out, and the log holds both: B6 of the stored results' facts (IF(H7=1,128,0) stored as 0), of
// the stale results' facts (D1*100+28 stored as 100, D1 itself stale), the
// income statement's C6 of the book exceljs wrote back (a name the book defines, stored as 50).
TEST_F(ImportWorkbooksTest, AFormulaWorkedOutToAnotherNumberThanStoredComesInAndBothAreLogged) {
  const struct {
    const char* file;
    const char* report;
    const char* sheet;
    const char* cell;
    const char* value;
    const char* logged;
  } cases[] = {{"202412_stored_results.xls", "XXB", "单位基本情况", "B6", "128",
                "=IF(H7=1,128,0)|结果与保存的不同|该EXCEL表元的公式算出的结果为128，文件中保存的结果为0，已导入算出的结果"},
               {"202412_stale_results.xls", "XXB", "单位基本情况", "B6", "228",
                "=D1*100+28|结果与保存的不同|该EXCEL表元的公式算出的结果为228，文件中保存的结果为100，已导入算出的结果"},
               {"202412_exceljs.xlsx", "LR", "利润表", "C6", "950.00",
                "=(营业收入-C5)/200+100|结果与保存的不同|该EXCEL表元的公式算出的结果为950，文件中保存的结果为50，"
                "已导入算出的结果"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Import(c.file), "");
    EXPECT_EQ(Stored(c.report, c.cell), c.value);
    ASSERT_FALSE(logFile.empty());
    std::vector<std::string> entries;
    for (const std::string& line : Split(ReadFile(text::LocalPath(logFile)), '\n')) {
      const std::vector<std::string> f = Split(line, '\t');
      if (f.size() == 7 && f[0] == c.sheet && f[1] == c.cell) entries.push_back(f[4] + "|" + f[5] + "|" + f[6]);
    }
    EXPECT_EQ(entries, std::vector<std::string>{c.logged});
  }
}

// Numbers in text cells come in as the workbook shows them: product codes under "0000" find
// their codes, a phone number its area code, remarks their decimals, percent and group commas
// (less the blanks that align them). Numbers in number cells stay the numbers they are.
class FormattedBooksTest : public ImportWorkbooksTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FormattedBooksTest, NumbersInTextCellsComeInAsTheWorkbookShowsThem) {
  const std::string file = GetParam();
  EXPECT_EQ(Import(file), "");
  std::string csv = kBooks + file;
  csv.replace(csv.rfind('.'), 1, "_");
  const std::map<std::string, std::string> facts = Shown(csv + "-shown1.csv");
  EXPECT_EQ(facts.at("B5"), "0571-88886666");
  EXPECT_EQ(Stored("XXB", "B5"), facts.at("B5"));
  EXPECT_EQ(facts.at("B6"), "128人");
  EXPECT_TRUE(SameNumber(Stored("XXB", "B6"), "128")) << Stored("XXB", "B6");
  const std::map<std::string, std::string> balance = Shown(csv + "-shown2.csv");
  EXPECT_EQ(balance.at("C4") + " " + balance.at("D4"), "120,000.50 (15,000.00)");
  EXPECT_TRUE(SameNumber(Stored("ZCFZ", "C4"), "120000.5")) << Stored("ZCFZ", "C4");
  EXPECT_TRUE(SameNumber(Stored("ZCFZ", "D4"), "-15000")) << Stored("ZCFZ", "D4");
  EXPECT_EQ(Shown(csv + "-shown3.csv").at("C4"), "5.80E+05");
  EXPECT_TRUE(SameNumber(Stored("LR", "C4"), "580000")) << Stored("LR", "C4");
  // The sales list: codes and remarks as shown, the numbers as they are (in two decimals).
  const std::map<std::string, std::string> sales = Shown(csv + "-shown4.csv");
  std::vector<std::string> expected;
  for (int row = 3; sales.count("A" + std::to_string(row)); ++row) {
    const std::string at = std::to_string(row);
    std::string line = sales.at("A" + at) + "|";
    for (const char* col : {"B", "C", "D"}) {
      std::string number = sales.at(col + at);
      number.erase(std::remove(number.begin(), number.end(), ','), number.end());
      char two[40];
      std::snprintf(two, sizeof two, "%.2f|", std::strtod(number.c_str(), nullptr));
      line += two;
    }
    std::string remark = sales.at("E" + at);
    remark.erase(0, remark.find_first_not_of(' '));
    remark.erase(remark.find_last_not_of(' ') + 1);
    expected.push_back(line + remark + "|");
  }
  ASSERT_EQ(expected.size(), 6u);
  EXPECT_EQ(expected.front(), "0101|2.00|150000.00|300000.00|12.50|");
  EXPECT_EQ(SalesRows(), expected);
  EXPECT_EQ(Logged(), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Writers, FormattedBooksTest,
                         ::testing::Values("202412_formats_openpyxl.xlsx", "202412_formats_libreoffice.xlsx",
                                           "202412_formats_libreoffice.xls"));

// A book in the 1904 date system whose workbook, strings, styles and sheets are found through
// the package's relationships (the workbook at xl/book.xml), its sales notes dates and times
// under Chinese formats, and the same book as LibreOffice and Gnumeric save it: every value comes
// in as LibreOffice shows it, and nothing is logged.
struct DatesBook {
  const char* file;
  bool keepsMarker;  // the note under a format's own "上午/下午", which LibreOffice shows as the bare number
  Prefixed prefixed = Prefixed::kNone;
  bool isoDates = false;  // the notes' dates written as ISO 8601 date cells (t="d")
};

void PrintTo(const DatesBook& b, std::ostream* out) {
  *out << b.file << " prefixed " << static_cast<int>(b.prefixed) << (b.isoDates ? " ISO dates" : "");
}

// The sales notes of the LibreOffice dates book (1904 date system) that are dates, as date
// cells: the dates they are, whatever day the book counts from.
std::string IsoDateNotes(const std::string& name, std::string xml) {
  if (name != "xl/worksheets/sheet4.xml") return xml;
  const char* const notes[][2] = {{"E3\" s=\"2", "2024-12-05T09:05:03.25"}, {"E4\" s=\"3", "2024-12-05T09:05:03.25"},
                                  {"E6\" s=\"2", "2024-03-01T21:45:59.875"}, {"E7\" s=\"5", "2024-12-05T09:05:03.25"},
                                  {"E8\" s=\"6", "2024-03-01T21:45:59.875"}};
  for (const auto& note : notes) {
    const std::string cell = std::string("<c r=\"") + note[0] + "\" t=\"";
    const size_t at = xml.find(cell + "n\"><v>");
    EXPECT_NE(at, std::string::npos) << note[0];
    if (at == std::string::npos) continue;
    const size_t value = at + cell.size() + 6, end = xml.find("</v>", value);
    xml.replace(value, end - value, note[1]);
    xml[at + cell.size()] = 'd';
  }
  return xml;
}

class DatesBooksTest : public ImportWorkbooksTest, public ::testing::WithParamInterface<DatesBook> {};

TEST_P(DatesBooksTest, DatesComeInAsLibreOfficeShowsThem) {
  const DatesBook& b = GetParam();
  const DatesBook variant = b;
  EXPECT_EQ(Import(b.file, variant.prefixed == Prefixed::kNone && !variant.isoDates
                               ? PartEdit()
                               : [variant](const std::string& name, const std::string& xml) {
                                   const std::string part = PrefixedPart(variant.prefixed, name, xml);
                                   return variant.isoDates ? IsoDateNotes(name, part) : part;
                                 }),
            "");
  std::string csv = kBooks + b.file;
  csv.replace(csv.rfind('.'), 1, "_");
  const std::map<std::string, std::string> facts = Shown(csv + "-shown1.csv");
  for (const char* cell : {"B2", "B3", "B4", "B5"}) EXPECT_EQ(Stored("XXB", cell), facts.at(cell)) << cell;
  EXPECT_TRUE(SameNumber(Stored("XXB", "B6"), facts.at("B6")));
  const std::map<std::string, std::string> sales = Shown(csv + "-shown4.csv");
  std::vector<std::string> expected;
  for (int row = 3; sales.count("A" + std::to_string(row)); ++row) {
    const std::string at = std::to_string(row);
    std::string line = sales.at("A" + at) + "|";
    for (const char* col : {"B", "C", "D"}) line += sales.at(col + at) + ".00|";
    const std::string note = sales.at("E" + at);
    line += (b.keepsMarker && sales.at("A" + at) == "0103" ? std::string("下午9时45分") : note) + "|";
    expected.push_back(line);
  }
  ASSERT_EQ(expected.size(), 7u);
  EXPECT_EQ(expected[0], "0101|1.00|100.00|100.00|2024年12月5日|");
  std::vector<std::string> rows = SalesRows();  // in the order of their keys
  std::sort(rows.begin(), rows.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(Logged(), std::set<std::string>{});
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "导入数据完成！");
}

INSTANTIATE_TEST_SUITE_P(Writers, DatesBooksTest,
                         ::testing::Values(DatesBook{"202412_dates_handmade.xlsx", true},
                                           DatesBook{"202412_dates_libreoffice.xlsx", false},
                                           DatesBook{"202412_dates_libreoffice.xls", false},
                                           DatesBook{"202412_dates_gnumeric.xlsx", true},
                                           DatesBook{"202412_dates_gnumeric.xls", true},
                                           DatesBook{"202412_dates_libreoffice.xlsx", false, Prefixed::kEvery},
                                           DatesBook{"202412_dates_libreoffice.xlsx", false, Prefixed::kNone, true}));

// Numbers under formats come into text cells as LibreOffice shows them: a condition, a fraction,
// Chinese capital digits, a date-time a moment before midnight (the next day), the general
// format in E notation (LibreOffice writes its exponent in three digits, 1E+020, where Excel and
// Gnumeric show 1E+20); a format holding the yen sign, outside GBK, is not shown in another
// form: the row's note stays empty and the log says which cell, which format and why
// (make_round_books.py).
class ShownFormatsBooksTest : public ImportWorkbooksTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShownFormatsBooksTest, NumbersComeInAsShownOrTheLogSaysWhyNot) {
  const std::string file = GetParam();
  EXPECT_EQ(Import(file), "");
  std::string csv = kBooks + file;
  csv.replace(csv.rfind('.'), 1, "_");
  auto trimmed = [](std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  const std::map<std::string, std::string> facts = Shown(csv + "-shown1.csv");
  const std::map<std::string, std::string> expected = {
      {"B2", "大"}, {"B3", "1/2"}, {"B4", "壹万贰仟叁佰肆拾伍"}, {"B5", "2024-12-02 00:00:00"}};
  for (const auto& [cell, value] : expected) {
    EXPECT_EQ(trimmed(facts.at(cell)), value) << cell;
    EXPECT_EQ(Stored("XXB", cell), value) << cell;
  }
  const std::map<std::string, std::string> sales = Shown(csv + "-shown4.csv");
  EXPECT_EQ(sales.at("E3"), "?1,234.50");  // the yen sign, which GBK cannot hold
  EXPECT_EQ(sales.at("E4"), "1E+020");
  EXPECT_EQ(sales.at("E5"), "2024-12-02 00:00:00");
  std::vector<std::string> rows = SalesRows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"0101|2.00|150000.00|300000.00||", "0102|3.00|60000.00|180000.00|1E+20|",
                                            "0201|10.00|8000.00|80000.00|2024-12-02 00:00:00|",
                                            "0202|4.00|5000.00|20000.00|跨过空行?|"}));
  std::vector<std::string> entries;
  for (const std::string& line : Split(ReadFile(text::LocalPath(logFile)), '\n')) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() == 7 && f[5] == "格式无法显示") entries.push_back(f[0] + "|" + f[1] + "|" + f[4] + "|" + f[6]);
  }
  EXPECT_EQ(entries, std::vector<std::string>{"销售明细表|E3|1234.5|该EXCEL表元的数值格式\"\\?#,##0.00\"无法按原样显示为文字("
                                              "数值格式含有GBK编码以外的字符)，报表表元保留原值"});
}

INSTANTIATE_TEST_SUITE_P(Writers, ShownFormatsBooksTest,
                         ::testing::Values("202412_shown_formats.xlsx", "202412_shown_formats.xls"));

// Numbers under Chinese numeral formats come into the facts' text cells as LibreOffice shows
// them: [DBNum1] 一万二千三百四十五 and 一万〇一十, [DBNum3] full-width digits (make_round_books.py),
// and nothing is logged of them.
class ChineseNumeralsBooksTest : public ImportWorkbooksTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ChineseNumeralsBooksTest, NumbersComeInAsTheBookShowsThem) {
  const std::string file = GetParam();
  EXPECT_EQ(Import(file), "");
  std::string csv = kBooks + file;
  csv.replace(csv.rfind('.'), 1, "_");
  const std::map<std::string, std::string> facts = Shown(csv + "-shown1.csv");
  const std::map<std::string, std::string> expected = {{"B3", "一万二千三百四十五"}, {"B4", "１２３４５"}, {"B5", "一万〇一十"}};
  for (const auto& [cell, value] : expected) {
    EXPECT_EQ(facts.at(cell), value) << cell;
    EXPECT_EQ(Stored("XXB", cell), value) << cell;
  }
  for (const std::string& entry : Logged()) EXPECT_EQ(entry.find("单位基本情况!"), std::string::npos) << entry;
}

INSTANTIATE_TEST_SUITE_P(Writers, ChineseNumeralsBooksTest,
                         ::testing::Values("202412_chinese_numerals.xlsx", "202412_chinese_numerals.xls"));

// A product code the code list lacks is logged as not taken, and so it is not taken: the row
// comes in without it, beside a row whose code is known.
TEST_F(ImportWorkbooksTest, ACodeTheCodeListLacksIsNotTaken) {
  xls::Workbook workbook;
  xls::Sheet& sales = workbook.AddSheet("销售明细表");
  const char* rows[][4] = {
      {"销售明细表", "", "", ""}, {"产品代码", "数量", "单价", "销售额"}, {"0101", "2", "3", "6"}, {"9999", "4", "5", "20"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) sales.SetText(r, c, rows[r][c]);
  xls::WriteXlsx(workbook, "c:\\books\\202412.xlsx");
  book = "c:\\books\\202412.xlsx";
  EXPECT_EQ(Run("ImportExcel monthly"), "");
  EXPECT_EQ(SalesRows(), (std::vector<std::string>{"|4.00|5.00|20.00||", "0101|2.00|3.00|6.00||"}));
  EXPECT_EQ(Logged().count("销售明细表!A4: 代码错误"), 1u);
}

// A date cell whose text is no date is logged by that name, and its report cell keeps the value
// it had: the text is not taken as a name.
TEST_F(ImportWorkbooksTest, ADateCellWhoseTextIsNoDateIsLoggedAndLeftOut) {
  EXPECT_EQ(Import("202412_libreoffice.xlsx",
                   [](const std::string& name, std::string xml) {
                     const std::string cell = "<c r=\"B2\" s=\"0\" t=\"s\"><v>2</v></c>";
                     const size_t at = xml.find(cell);
                     if (name == "xl/worksheets/sheet1.xml" && at != std::string::npos)
                       xml.replace(at, cell.size(), "<c r=\"B2\" s=\"0\" t=\"d\"><v>2024-12-45</v></c>");
                     return xml;
                   }),
            "");
  EXPECT_EQ(Stored("XXB", "B2"), "旧名称");
  EXPECT_EQ(Stored("XXB", "B3"), "91330100MA2B3C4D5E");
  EXPECT_EQ(Logged().count("单位基本情况!B2: 日期错误"), 1u);
}

// An .xls whose writer calculates nothing (Python's xlwt) stores an empty text as every
// formula's result and does not ask for calculation: LibreOffice calculates the book afresh and
// shows 100000 in the balance sheet's C9. The result is none: the cell keeps its value and is
// logged, beside a number that comes in.
TEST_F(ImportWorkbooksTest, AFormulaResultOfAnXlsWriterThatCalculatesNothingIsLoggedAndLeftOut) {
  tw::testing::Biff8Writer xls;
  const int balance = xls.AddSheet("资产负债表");
  xls.Number(balance, 3, 2, 150000);  // C4
  const std::string emptyText("\x03\0\0\0\0\0\xFF\xFF", 8);
  using W = tw::testing::Biff8Writer;
  // FORMULA at C9 (format 1), no options, one token.
  xls.Raw(balance, 0x0006, W::Le(8, 2) + W::Le(2, 2) + W::Le(1, 2) + emptyText + W::Le(0, 2) + W::Le(0, 4) +
                               W::Le(1, 2) + "\x17");
  xls.Save(root() + "/c/books/202412_xlwt.xls");
  book = "c:\\books\\202412_xlwt.xls";
  EXPECT_EQ(Run("ImportExcel monthly"), "");
  EXPECT_TRUE(SameNumber(Stored("ZCFZ", "C4"), "150000")) << Stored("ZCFZ", "C4");
  EXPECT_TRUE(SameNumber(Stored("ZCFZ", "C9"), "7")) << Stored("ZCFZ", "C9");
  EXPECT_EQ(Logged().count("资产负债表!C9: 公式无计算结果"), 1u);
}

// A book whose facts' B6 reads formulas built on one another through chains of names as deep as
// a book nests them (255 formulas of 63 names each), its stored result stale: the import works it
// out without ending the program, takes 256 and logs both.
TEST_F(ImportWorkbooksTest, FormulasBuiltOnDeepChainsOfNamesComeInWorkedOut) {
  tw::testing::Biff8Writer deep = tw::testing::DeepNamesBook("单位基本情况");
  deep.Text(0, 1, 1, "东方机械有限公司");
  deep.Save(root() + "/c/books/202412_deep.xls");
  book = "c:\\books\\202412_deep.xls";
  EXPECT_EQ(Run("ImportExcel monthly"), "");
  EXPECT_EQ(Stored("XXB", "B6"), "256");
  EXPECT_EQ(Logged().count("单位基本情况!B6: 结果与保存的不同"), 1u);
}

// A book xlsxwriter wrote with its calculation set to manual stores 0 for every formula and asks
// for no calculation on opening: the facts' B2 H1&"机械" comes in as the text it gives; the
// income statement's C5 ROUND(C4*0.7,2) and C6 C5/10 come in as stored, and the log says each
// was kept unconfirmed, with its formula.
TEST_F(ImportWorkbooksTest, PlaceholdersOfABookCalculatedOnlyWhenAskedAreWorkedOutOrSaid) {
  EXPECT_EQ(Import("202412_placeholder_xlsxwriter.xlsx"), "");
  EXPECT_EQ(Stored("XXB", "B2"), "西山机械");
  EXPECT_TRUE(SameNumber(Stored("LR", "C5"), "0")) << Stored("LR", "C5");
  std::vector<std::string> entries;
  for (const std::string& line : Split(ReadFile(text::LocalPath(logFile)), '\n')) {
    const std::vector<std::string> f = Split(line, '\t');
    if (f.size() == 7 && f[0] == "利润表") entries.push_back(f[1] + "|" + f[4] + "|" + f[5] + "|" + f[6]);
  }
  const std::string why = "结果未经核实|该EXCEL表元的公式结果无法在此核实，而该文件有修改后未重新计算的迹象，已导入文件中保存的结果";
  EXPECT_EQ(entries, (std::vector<std::string>{"C5|=ROUND(C4*0.7,2)|" + why, "C6|=C5/10|" + why}));
}

// Books one after another, a refused one between them: the book LibreOffice saved uncalculated
// brings the contact worked out from its formula and keeps the income statement's C7 (a text
// there); the book with a password of its own changes nothing; the structure-protected book then
// brings C7 and its own contact.
TEST_F(ImportWorkbooksTest, BooksOneAfterAnotherWithARefusedOneBetweenBringWhatTheyShow) {
  EXPECT_EQ(Import("202412_uncalculated.xls"), "");
  EXPECT_EQ(Stored("XXB", "B4"), "钱晓东");
  EXPECT_TRUE(SameNumber(Stored("LR", "C7"), "5")) << Stored("LR", "C7");
  EXPECT_EQ(Logged().count("利润表!C7: 数值错误"), 1u);
  EXPECT_EQ(Import("202412_password.xls").rfind("EXCEPTION ", 0), 0u);
  EXPECT_EQ(Stored("XXB", "B4"), "钱晓东");
  EXPECT_TRUE(SameNumber(Stored("LR", "C7"), "5")) << Stored("LR", "C7");
  EXPECT_EQ(Import("202412_protected.xls"), "");
  EXPECT_EQ(Stored("XXB", "B4"), Shown(kBooks + "202412_protected_xls-sheet1.csv").at("B4"));
  EXPECT_TRUE(SameNumber(Stored("LR", "C7"), "63000.125")) << Stored("LR", "C7");
  EXPECT_EQ(Logged().count("利润表!C7: 数值错误"), 0u);
}

// A section whose sheet the workbook lacks leaves its report as it was, and says so: the import
// no longer looks complete.
TEST_F(ImportWorkbooksTest, AReportWhoseSheetIsMissingIsLogged) {
  const std::string dir = text::LocalPath(output::GetExcelScriptDir(*c->Task()->GetITask(true)));
  std::ofstream(dir + "/other.spt") << "[task]\nbbq=LEFT($fn,6)\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[LR=损益表]\nC4:C8=C4:C8\n";
  std::filesystem::copy_file(kBooks + "202412_libreoffice.xlsx", root() + "/c/books/202412_libreoffice.xlsx");
  book = "c:\\books\\202412_libreoffice.xlsx";
  EXPECT_EQ(Run("ImportExcel other"), "");
  EXPECT_TRUE(SameNumber(Stored("LR", "C4"), "2"));
  EXPECT_EQ(Logged(), (std::set<std::string>{"损益表!: 工作表不存在"}));
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "导入数据完成！"), 0);
}

// Nothing comes in from a damaged or foreign file, and the reader's error is shown in a box
// and answered to the host.
TEST_F(ImportWorkbooksTest, DamagedAndForeignFilesShowTheReadersError) {
  struct Case {
    const char* file;
    const char* says;
  } cases[] = {{"202412_cut.xlsx", "无法读取工作簿"},
               {"202412_badsheet.xlsx", "xl/worksheets/sheet2.xml"},
               {"202412_cut.xls", "无法读取工作簿"},
               {"202412_password.xls", "工作簿设有打开密码，请先取消密码再导入"},
               // A binary workbook, by either name, is not read: it is to be saved as .xlsx.
               {"202412_binary.xlsb", "这是Excel二进制工作簿（.xlsb），不能读取，请在Excel中另存为.xlsx格式再导入"},
               {"202412_binary.xlsx", "这是Excel二进制工作簿（.xlsb），不能读取，请在Excel中另存为.xlsx格式再导入"},
               {"202412_ods.xlsx", "OpenDocument"},
               {"202412_csv.xlsx", "不是Excel工作簿文件"},
               // Entities (one of them an external file, one an expansion bomb) are never read.
               {"202412_doctype.xlsx", "xl/tabs/t4.xml: 含有文档类型声明（DOCTYPE），不予读取"},
               // An entry whose size or CRC is not the directory's is damaged, whatever parts
               // were read before it.
               {"202412_badsize.xlsx", "xl/worksheets/sheet4.xml: 大小与目录不符（文件已损坏）"},
               {"202412_badcrc.xlsx", "xl/worksheets/sheet3.xml: CRC校验错误（文件已损坏）"}};
  for (const Case& k : cases) {
    const std::string answer = Import(k.file);
    EXPECT_EQ(answer.rfind("EXCEPTION 导入数据错误！无法读取工作簿 c:\\books\\" + std::string(k.file), 0), 0u) << answer;
    EXPECT_NE(answer.find(k.says), std::string::npos) << answer;
    // Said in the system's words: no library's English beside the file's and parts' names.
    std::istringstream words(answer);
    for (std::string word; words >> word;) {
      if (word.find_first_of("/.\\") != std::string::npos) continue;
      // A run of Latin letters that starts in lower case and is a word long ("Excel" is a name).
      auto letter = [](char ch) { return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'); };
      for (size_t i = 0; i < word.size(); ++i) {
        if (!letter(word[i]) || (i > 0 && letter(word[i - 1]))) continue;
        size_t end = i;
        while (end < word.size() && letter(word[end])) ++end;
        EXPECT_FALSE(word[i] >= 'a' && end - i >= 4) << word << " in " << answer;
      }
    }
    const auto box = std::find(shown.begin(), shown.end(), answer.substr(10));
    ASSERT_NE(box, shown.end()) << k.file;
    EXPECT_EQ(captions[static_cast<size_t>(box - shown.begin())], "错误") << "an error box has its caption";
    EXPECT_EQ(Stored("XXB", "B2"), "旧名称") << k.file;
    EXPECT_TRUE(SameNumber(Stored("LR", "C4"), "2")) << k.file;
  }
}

}  // namespace
}  // namespace tw::host::testing
