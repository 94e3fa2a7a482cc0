// Workbooks written by the workbook layer imported into the road fixture's reports through
// import scripts: periods, units, conversions, rows, keys, serial numbers and the error log.
#include "output/excel/excel_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "core/string_map.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/cell.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/report/data_report.h"
#include "model/report/report.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "output/excel/excel_script_check.h"
#include "output/excel/excel_script_item.h"
#include "output/excel/export_excel.h"
#include "output/excel/road_task_test.h"
#include "platform/win/answers.h"
#include "platform/vcl/string_list.h"
#include "platform/win/constants.h"
#include "platform/win/dialogs/dialogs.h"
#include "support/biff8_writer.h"
#include "platform/xls/xlsx_writer.h"

namespace tw::output {
namespace {

using testing::Lines;

class ExcelImportTest : public testing::ScriptTaskTest {
 protected:
  void SetUp() override {
    ScriptTaskTest::SetUp();
    // Every question is noted; message boxes take their default, the log is not opened.
    old_ = win::SetAnswerProvider([this](win::Question& q) {
      questions_.push_back(q.kind + ":" + q.text);
      if (q.kind == "ShellOpen") return win::IDCANCEL;
      if (q.text == "有部分表元未导入，要查看错误日志吗？") return yes_ ? win::IDYES : win::IDNO;
      if (q.kind == "Dialog" && q.text == "8809" && presses_ != nullptr && !presses_->empty()) {
        const int next = presses_->front();
        presses_->pop_front();
        return next;
      }
      return 0;
    });
  }
  void TearDown() override {
    win::SetAnswerProvider(old_);
    ScriptTaskTest::TearDown();
  }

  void WriteScript(const std::string& name, const std::string& text) {
    WriteLocal("c/tasks/road/_resource/exceldata/" + name + ".spt", text);
  }
  core::Ref<model::ITask> Task() { return task_.GetITask(false); }
  std::string JbValue(const std::string& cell) {
    const core::Ref<model::IReportData> data = Task()->getReportByName("JB")->getData();
    data->seekBbh(testing::kRoadBbq, "U1", "0");
    return data->getStringByName(cell);
  }
  // The unit's rows as the report's record set holds them (the import writes there).
  std::vector<std::string> BbRows() {
    const core::Ref<model::IReportData2> data = Task()->getReportByName("BB")->getData2();
    std::vector<std::string> rows;
    data->seekBbh(testing::kRoadBbq, "U1", "0", false);
    for (bool more = data->First(); more; more = data->next())
      rows.push_back(data->getStringByName("A2") + "|" + data->getStringByName("B2") + "|" +
                     data->getStringByName("C2"));
    return rows;
  }
  // A row written straight into the record set, as an import finds it.
  void AddDatasetRow(const char* code, const char* amount) {
    const core::Ref<model::IReportData2> data = Task()->getReportByName("BB")->getData2();
    data->addBbh(testing::kRoadBbq, "U1", "0", "一号单位");
    data->setStringByName("A2", code);
    data->setStringByName("B2", amount);
    data->post(true);
  }
  // A sheet "rows" of c:\out\202405.xlsx with the texts (empty ones left out) and a script that
  // appends its rows from the second one on to report BB, with the section's further lines.
  std::vector<std::string> Script(const std::vector<std::vector<const char*>>& rows, const char* section) {
    xls::Workbook book;
    xls::Sheet& sheet = book.AddSheet("rows");
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c)
        if (*rows[r][c]) sheet.SetText(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
    xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
    return Lines(std::string("[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\noverwrite=false\n[id]\n[BB=rows]\n"
                             "A2:B2=A2:B2\n") + section);
  }
  // The log's entries as row:kind.
  static std::vector<std::string> LoggedKinds(const TExcelScriptItem& item) {
    std::vector<std::string> kinds;
    for (const TImportExcelErrorItem& e : item.Errors().Items())
      kinds.push_back(std::to_string(e.row) + ":" + std::to_string(e.kind));
    return kinds;
  }
  // BB's rows keyed by A2 (unique) with the unit holding the row held|9; the item imports the
  // sheet rows code|row number (an empty code left out) from the second row on, appending.
  void ImportKeyedRows(TExcelScriptItem& item, const std::vector<const char*>& codes, const char* held) {
    xls::Workbook book;
    xls::Sheet& sheet = book.AddSheet("rows");
    for (int r = 0; r < static_cast<int>(codes.size()); ++r) {
      if (*codes[r]) sheet.SetText(r + 1, 0, codes[r]);
      sheet.SetNumber(r + 1, 1, r + 1);
    }
    xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
    AddDatasetRow(held, "9");
    core::TStringMap& props = task_.FindReportProxy("BB")->GetReport()->Properties();
    props.setValue("D2KeyUnique", "true");
    props.setValue("D2KeyCells", "A2");
    const std::string script =
        "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\noverwrite=false\n[id]\n[BB=rows]\nA2:B2=A2:B2\n";
    item.OpenFirst("c:\\out\\202405.xlsx", Lines(script));
    EXPECT_EQ(item.Execute(), 1);
  }
  void AddBbRow(const char* code, const char* amount) {
    model::IRpData2& data = *task_.FindReportProxy("BB")->GetPlanarData();
    data.AppendRow();
    data.SetStringByName("A2", code);
    data.SetStringByName("B2", amount);
    data.Post();
  }

  win::AnswerProvider old_;
  std::vector<std::string> questions_;
  std::deque<int>* presses_ = nullptr;  // controls pressed in the choice box
  bool yes_ = false;
};

constexpr const char* kRoadScript =
    "[task]\n"
    "bbq=LEFT($fn,6)\n"
    "userid=\"U1\"\n"
    "btype=\"0\"\n"
    "[id]\n"
    "[JB=JB]\n"
    "A1:D1=A1:D1\n"
    "[BB=bb]\n"
    "A2:C2=A2:C2\n";

TEST_F(ExcelImportTest, ExportedReportsComeBackThroughAScript) {
  model::TReport& jb = *task_.FindReportProxy("JB")->GetReport();
  jb.FindDataCell("A1")->SetValue("10");
  jb.FindDataCell("B1")->SetValue("30");
  jb.FindDataCell("D1")->SetValue("说明\"引号\"");
  task_.FindReportProxy("JB")->SaveCurrentData();
  AddBbRow("01", "5");
  AddBbRow("02", "-3");
  const core::Ref<model::IReport> jbRef = Task()->getReportByName("JB"), bbRef = Task()->getReportByName("BB");
  for (const core::Ref<model::IReport>& report : {jbRef, bbRef}) {
    model::IReportDraw& draw = *report->getDraw();
    for (int row = 0; row < draw.getRowCount(); ++row) draw.SetRowHeight(row, 22);
    for (int col = 0; col < draw.getColCount(); ++col) draw.SetColWidth(col, 70);
  }
  ExportReportsToExcel({jbRef, bbRef}, "c:\\out\\202405.xlsx", nullptr);
  const std::vector<std::string> before = BbRows();
  const std::string a1 = JbValue("A1"), b1 = JbValue("B1"), d1 = JbValue("D1");

  bbRef->getData2()->seekBbh(testing::kRoadBbq, "U1", "0", false);
  bbRef->getData2()->clear();
  jbRef->getData()->seekBbh(testing::kRoadBbq, "U1", "0");
  for (const char* cell : {"A1", "B1", "D1"}) jbRef->getData()->setStringByName(cell, "");
  ASSERT_TRUE(BbRows().empty());

  WriteScript("road", kRoadScript);
  std::vector<std::string> changed;
  EXPECT_EQ(ImportExcelFiles(Task(), "road", {"c:\\out\\202405.xlsx"}, nullptr, &changed, nullptr), 1);
  EXPECT_EQ(JbValue("A1"), a1);
  EXPECT_EQ(JbValue("B1"), b1);
  EXPECT_EQ(JbValue("D1"), d1);
  EXPECT_EQ(BbRows(), before);
  EXPECT_EQ(changed, (std::vector<std::string>{"JB", "BB"}));
}

TEST_F(ExcelImportTest, AnotherPeriodIsRefused) {
  xls::Workbook book;
  book.AddSheet("JB").SetNumber(0, 0, 1);
  book.AddSheet("BB");
  xls::WriteXlsx(book, "c:\\out\\202406.xlsx");
  WriteScript("road", kRoadScript);
  EXPECT_EQ(ImportExcelFiles(Task(), "road", {"c:\\out\\202406.xlsx"}, nullptr, nullptr, nullptr), 2);
  ASSERT_FALSE(questions_.empty());
  EXPECT_NE(questions_.back().find("不是当前报表期"), std::string::npos);
  EXPECT_EQ(ImportExcelFiles(Task(), "", {"c:\\out\\202406.xlsx"}, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ImportExcelFiles(Task(), "road", {}, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(ImportExcelFiles(Task(), "..\\road", {"c:\\out\\202406.xlsx"}, nullptr, nullptr, nullptr), 0);
}

TEST_F(ExcelImportTest, AScriptWithoutBbqIsRefusedAndAnEmptyBbqIsTheCurrentPeriod) {
  xls::Workbook book;
  book.AddSheet("JB").SetNumber(0, 0, 77);
  xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
  struct Case {
    const char* definitions;
    int result;
  } cases[] = {
      {"userid=\"U1\"\nbtype=\"0\"\nusername=\"单位\"\n", 2},
      {"bbq=\nuserid=\"U1\"\nbtype=\"0\"\n", 1},
  };
  for (const Case& c : cases) {
    questions_.clear();
    TExcelScriptItem item(Task());
    item.OpenFirst("c:\\out\\202405.xlsx", Lines(std::string("[task]\n") + c.definitions + "[id]\n[JB=JB]\nA1=A1\n"));
    EXPECT_EQ(item.Execute(), c.result) << c.definitions;
    EXPECT_EQ(JbValue("A1"), c.result == 1 ? "77" : "") << c.definitions;
    if (c.result == 2) {
      ASSERT_FALSE(questions_.empty());
      EXPECT_NE(questions_.back().find("Excel文件名中报表期串不符合"), std::string::npos) << questions_.back();
    }
  }
}

TEST_F(ExcelImportTest, CellsNotTakenAreLogged) {
  xls::Workbook book;
  xls::Sheet& sheet = book.AddSheet("Data");
  sheet.SetText(0, 0, "1,234");
  sheet.SetText(0, 1, "abc");
  sheet.SetText(0, 2, "7");
  xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
  const std::string script =
      "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[JB=data]\nA1:C1=A1:C1\nZ9=D1\n[JB=nosheet]\nA1=A1\n";
  task_.FindReportProxy("JB")->GetReport()->FindDataCell("B1")->SetValue("55");
  task_.FindReportProxy("JB")->SaveCurrentData();
  TExcelScriptItem item(Task());
  item.OpenFirst("c:\\out\\202405.xlsx", Lines(script));
  EXPECT_EQ(item.Execute(), 1);
  EXPECT_EQ(JbValue("A1"), "1234");
  EXPECT_EQ(JbValue("B1"), "55");  // no number: the cell keeps its value
  EXPECT_EQ(JbValue("C1"), "7");
  const std::vector<std::string> lines = item.Errors().WriteLines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "EXCEL表名\tEXCEL表元名\t行号\t列号\t表元值\t错误名\t错误说明");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], std::string(52, '-') + "c:\\out\\202405.xlsx" + std::string(52, '-'));
  EXPECT_EQ(lines[3], "data\tB1\t1\t2\tabc\t数值错误\t该EXCEL表元所对应的的报表表元是一个数值表元，但其值不是一个合法的数值或超出表元所能表达的数值范围");
  EXPECT_EQ(lines[4], "data\tD1\t1\t4\t\t报表表元不存在\t该EXCEL表元所对应的报表表元不存在");
  // A report whose sheet the workbook lacks keeps its values, and the log says so.
  EXPECT_EQ(lines[5], "nosheet\t\t-1\t-1\t\t工作表不存在\tExcel文件中没有名为nosheet的工作表，报表JB未导入");
}

TEST_F(ExcelImportTest, RowsAreFilteredKeyedAndNumbered) {
  const std::vector<std::string> script = Script(
      {{"代码", "金额", ""}, {"01", "1,5", ""}, {"", "0", ""}, {"03", "", "x"}, {"04", "1e3", ""}, {"", "8", ""}},
      "keyrowcol=A|C\n");
  AddBbRow("00", "9");
  TExcelScriptItem item(Task());
  item.OpenFirst("c:\\out\\202405.xlsx", script);
  EXPECT_EQ(item.Execute(), 1);
  EXPECT_EQ(BbRows(), (std::vector<std::string>{"00|9|", "01|15|", "03||", "04|1000|"}));
  // The sheet's own row numbers: row 3 holds only a zero, row 6 no key term.
  EXPECT_EQ(LoggedKinds(item), (std::vector<std::string>{"3:0", "6:1"}));
}

// Rows holding values only right of the mapped columns (a note "（以下空白）" and a filler down
// the sheet) are left out as empty: each run of them is one line of the log, named by the
// sheet's own row numbers; a data row between two runs comes in and parts them.
TEST_F(ExcelImportTest, RowsLeftOutOneAfterAnotherAreOneLineNamedAsTheSheetCountsThem) {
  std::vector<std::vector<const char*>> rows = {{"代码", "金额"}, {"01", "1"}, {"02", "2"}};
  rows.push_back({"", "", "", "", "", "", "（以下空白）"});
  rows.insert(rows.end(), 2000, {"", "", "", "", "", "", "-"});
  rows.push_back({"03", "3"});
  rows.insert(rows.end(), 2, {"", "", "", "", "", "", "-"});
  const std::vector<std::string> script = Script(rows, "");
  TExcelScriptItem item(Task());
  item.OpenFirst("c:\\out\\202405.xlsx", script);
  EXPECT_EQ(item.Execute(), 1);
  EXPECT_EQ(BbRows(), (std::vector<std::string>{"01|1|", "02|2|", "03|3|"}));
  std::vector<std::string> lines;
  for (const TImportExcelErrorItem& e : item.Errors().Items()) lines.push_back(TImportExcelError::FormatLine(e));
  EXPECT_EQ(lines, (std::vector<std::string>{"rows\t\t4\t-1\t\t关键列为空\t第4至2004行",
                                             "rows\t\t2006\t-1\t\t关键列为空\t第2006至2007行"}));
}

// Rows after 60 empty ones come in; the empty rows are a gap, not records: nothing is logged
// and the import ends as complete.
TEST_F(ExcelImportTest, ARowAfterALongGapComesInAndTheGapIsNotLogged) {
  std::vector<std::vector<const char*>> rows = {{"代码", "金额"}, {"01", "1"}};
  rows.insert(rows.end(), 60, {"", ""});
  rows.push_back({"02", "2"});
  std::string text;
  for (const std::string& line : Script(rows, "")) text += line + "\n";
  WriteScript("gap", text);
  EXPECT_EQ(ImportExcelFiles(Task(), "gap", {"c:\\out\\202405.xlsx"}, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(BbRows(), (std::vector<std::string>{"01|1|", "02|2|"}));
  EXPECT_EQ(questions_, (std::vector<std::string>{"MessageBox:导入数据完成！"}));
}

TEST_F(ExcelImportTest, ARowWhoseOnlyValueIsZeroWithGroupCommasIsNoEmptyRow) {
  // "0,000" is no number (group commas are not read there): the row holds a value.
  const std::vector<std::string> script = Script({{"代码", "金额"}, {"", "0,000"}, {"", "0"}, {"05", "1"}}, "");
  AddBbRow("00", "9");
  TExcelScriptItem item(Task());
  item.OpenFirst("c:\\out\\202405.xlsx", script);
  EXPECT_EQ(item.Execute(), 1);
  EXPECT_EQ(BbRows(), (std::vector<std::string>{"|0|", "00|9|", "05|1|"}));
  EXPECT_EQ(LoggedKinds(item), (std::vector<std::string>{"3:0"}));
}

TEST_F(ExcelImportTest, ExistingRowsFollowTheDecision) {
  xls::Workbook book;
  xls::Sheet& sheet = book.AddSheet("rows");
  sheet.SetText(1, 0, "11");
  sheet.SetNumber(1, 1, 4);
  xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
  struct Case {
    const char* options;  // the script's options and the section's own lines
    std::deque<int> presses;
    std::vector<std::string> rows;
  } cases[] = {
      {"", {}, {"11|4|"}},                                  // overwrite true: replaced
      {"overwrite=false\n", {}, {"00|9|", "11|4|"}},        // appended
      {"overwrite=ask\n", {1}, {"11|4|"}},                  // 替换
      {"overwrite=ask\n", {2}, {"00|9|", "11|4|"}},         // 追加
      {"overwrite=ask\n", {4}, {"00|9|"}},                  // 取消: the section is left out
      {"overwrite=ask\n", {win::kAnswerCloseBox}, {"00|9|"}},  // the close box (and Escape) cancel
  };
  for (const Case& c : cases) {
    const core::Ref<model::IReportData2> data = Task()->getReportByName("BB")->getData2();
    data->seekBbh(testing::kRoadBbq, "U1", "0", false);
    data->clear();
    AddDatasetRow("00", "9");
    std::deque<int> presses = c.presses;
    presses_ = &presses;
    const std::string script = std::string("[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n") + c.options +
                               "[id]\n[BB=rows]\nA2:B2=A2:B2\n";
    TExcelScriptItem item(Task());
    item.OpenFirst("c:\\out\\202405.xlsx", Lines(script));
    EXPECT_EQ(item.Execute(), 1);
    EXPECT_EQ(BbRows(), c.rows) << c.options << (c.presses.empty() ? 0 : c.presses.front());
    EXPECT_TRUE(presses.empty());
    presses_ = nullptr;
  }
}

TEST_F(ExcelImportTest, NoMoreAskingKeepsTheAnswer) {
  xls::Workbook book;
  book.AddSheet("rows").SetText(1, 0, "11");
  xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
  AddDatasetRow("00", "9");
  std::deque<int> presses = {1000, 2};  // "不再询问" ticked, then 追加
  presses_ = &presses;
  const std::string script =
      "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\noverwrite=?\n[id]\n[BB=rows]\nA2=A2\n[BB=0]\nA2=A2\n";
  TExcelScriptItem item(Task());
  item.OpenFirst("c:\\out\\202405.xlsx", Lines(script));
  EXPECT_EQ(item.Execute(), 1);
  EXPECT_TRUE(presses.empty());
  EXPECT_EQ(BbRows(), (std::vector<std::string>{"00|9|", "11||", "11||"}));
  presses_ = nullptr;
}

TEST_F(ExcelImportTest, TheLogIsShownOnlyWhenTheUserAgrees) {
  TImportExcelError log;
  log.Add({"c:\\a.xlsx", "S1", "B2", 2, 3, "x", 4, "说明"});
  log.Add({"c:\\a.xlsx", "S1", "", 5, -1, "", 0, ""});
  log.Add({"c:\\b.xlsx", "S2", "", 1, -1, "", 1, ""});
  const std::vector<std::string> lines = log.WriteLines();
  const std::string dashes(52, '-');
  EXPECT_EQ(lines, (std::vector<std::string>{"EXCEL表名\tEXCEL表元名\t行号\t列号\t表元值\t错误名\t错误说明", "",
                                             dashes + "c:\\a.xlsx" + dashes, "S1\tB2\t2\t3\tx\t未定义错误\t说明",
                                             "S1\t\t5\t-1\t\t关键列为空\t", "", dashes + "c:\\b.xlsx" + dashes,
                                             "S2\t\t1\t-1\t\t关键字为空\t"}));
  yes_ = false;
  EXPECT_EQ(log.ShowLog(), "");
  yes_ = true;
  const std::string file = log.ShowLog();
  ASSERT_FALSE(file.empty());
  EXPECT_NE(file.find("zorvTemp\\tempError"), std::string::npos);
  EXPECT_EQ(file.substr(file.size() - 4), ".txt");
  vcl::TStringList saved;
  saved.LoadFromFile(file);
  ASSERT_EQ(saved.Count(), 8);
  EXPECT_EQ(saved[3], "S1\tB2\t2\t3\tx\t未定义错误\t说明");
  EXPECT_EQ(questions_.back(), "ShellOpen:" + file);
}

TEST_F(ExcelImportTest, UniqueKeysAndSerialNumbers) {
  TExcelScriptItem item(Task());
  ImportKeyedRows(item, {"01", "02", "01", "", "03"}, "03");
  EXPECT_EQ(BbRows(), (std::vector<std::string>{"01|1|", "02|2|", "03|9|"}));
  std::vector<std::string> kinds;
  for (const TImportExcelErrorItem& e : item.Errors().Items())
    kinds.push_back(std::to_string(e.row) + ":" + std::to_string(e.kind));
  // A key seen before, an empty key cell and a key the unit already holds.
  EXPECT_EQ(kinds, (std::vector<std::string>{"4:2", "5:2", "6:2"}));
}

// A key longer than its cell (A2 keeps 4 bytes) is cut where the stored value is cut, on a whole
// character: "abc汉" is the key "abc" the unit already holds, and "ab汉" the one a row just took.
TEST_F(ExcelImportTest, AKeyCutInsideACharacterMatchesTheRowItsValueBecomes) {
  TExcelScriptItem item(Task());
  ImportKeyedRows(item, {"abc汉", "ab汉字", "ab汉"}, "abc");
  std::vector<std::string> rows = BbRows();
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"abc|9|", "ab汉|2|"}));
  // Left out: the key the unit holds and the key the second row took; the second row's cut is
  // logged as well.
  std::vector<std::string> keys;
  int cuts = 0;
  for (const TImportExcelErrorItem& e : item.Errors().Items()) {
    if (e.kind == 2) keys.push_back(std::to_string(e.row));
    cuts += e.kind == kTextCut && e.explanation.find("只保存了:ab汉") != std::string::npos;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"2", "4"}));
  EXPECT_EQ(cuts, 1);
}

TEST_F(ExcelImportTest, SerialNumbersFollowTheLastOne) {
  TExcelScriptItem item(Task());
  const core::Ref<model::IReportData2> data = Task()->getReportByName("BB")->getData2();
  data->addBbh(testing::kRoadBbq, "U1", "0", "一号单位");
  EXPECT_EQ(item.NextSerial("C2", *data), "0000000000200000");
  EXPECT_EQ(item.NextSerial("C2", *data), "0000050000199999");
  data->setStringByName("A2", "05");
  EXPECT_EQ(item.NextSerial("A2", *data), "");  // the row holds one already
}

TEST_F(ExcelImportTest, NumbersFitTheirCell) {
  const core::Ref<model::IContextCell> cell = Task()->getReportByName("BB")->getICellByName("B2");
  ASSERT_TRUE(cell);
  const int length = cell->getDataLen(), decimals = cell->getDecLen();
  const std::string fits(static_cast<size_t>(decimals > 0 ? length - decimals - 1 : length), '9');
  struct Case {
    std::string text;
    bool kept;
  } cases[] = {{"1,234", true}, {"1，234", true}, {" 1e3 ", true}, {"-12", true}, {fits, true},
               {fits + "9", false}, {"abc", false}, {"", false}, {"12元", false}};
  for (const Case& c : cases) {
    const std::string normal = TExcelScriptItem::NormalizeNumber(c.text, *cell);
    EXPECT_EQ(!normal.empty(), c.kept) << c.text << " -> " << normal;
    if (c.text == " 1e3 ") {
      EXPECT_EQ(normal, decimals > 0 ? "1000." + std::string(static_cast<size_t>(decimals), '0') : "1000");
    }
  }
}

TEST_F(ExcelImportTest, CodesWithChildrenMarkSummaryRows) {
  WriteLocal("c/tasks/road/_resource/AREA.COD", "2\t2\r\n01\t北京\r\n0101\t东城\r\n02\t天津\r\n");
  Task()->getCodeMgr()->LoadFolder(std::string(testing::kRoadDir) + "\\_Resource");
  auto& bb = dynamic_cast<model::TReport2&>(*task_.FindReportProxy("BB")->GetReport());
  bb.CodeCellName = "A2";
  bb.Properties().setValue("D2SubHJ", "true");
  bb.FindDataCell("A2")->SetPropText("id=5\r\ninput.type=code\r\ninput.CodeName=AREA\r\ninput.codeDisplayFormat=1");
  xls::Workbook book;
  xls::Sheet& sheet = book.AddSheet("rows");
  const char* codes[] = {"01", "0101", "02", "09", "东城"};
  for (int r = 0; r < 5; ++r) sheet.SetText(r + 1, 0, codes[r]);
  xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
  const std::string script = "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[BB=rows]\nA2=A2\n";
  TExcelScriptItem item(Task());
  item.OpenFirst("c:\\out\\202405.xlsx", Lines(script));
  EXPECT_EQ(item.Execute(), 1);
  const core::Ref<model::IReportData2> data = Task()->getReportByName("BB")->getData2();
  std::vector<std::string> rows;
  data->seekBbh(testing::kRoadBbq, "U1", "0", false);
  for (bool more = data->First(); more; more = data->next())
    rows.push_back(data->getStringByName("A2") + ":" + data->getOption());
  // 01 has a child; 0101 and 02 have none; 09 is no code of the group: logged and not taken, its
  // row has no code. A code's text with display format 1 is taken as its code.
  EXPECT_EQ(rows, (std::vector<std::string>{":", "01:1", "0101:", "0101:", "02:"}));
}

// A report that sums its codes computes the row of a code with children itself: a workbook row of
// such a code (as an export writes it) is not taken as data.
TEST_F(ExcelImportTest, RowsOfCodesTheReportSumsAreLeftToTheReport) {
  WriteLocal("c/tasks/road/_resource/AREA.COD", "2\t2\r\n01\t北京\r\n0101\t东城\r\n02\t天津\r\n");
  Task()->getCodeMgr()->LoadFolder(std::string(testing::kRoadDir) + "\\_Resource");
  auto& bb = dynamic_cast<model::TReport2&>(*task_.FindReportProxy("BB")->GetReport());
  bb.CodeCellName = "A2";
  bb.SubTotals = true;
  bb.FindDataCell("A2")->SetPropText("id=5\r\ninput.type=code\r\ninput.CodeName=AREA");
  xls::Workbook book;
  xls::Sheet& sheet = book.AddSheet("rows");
  const char* codes[] = {"01", "0101", "02"};
  for (int r = 0; r < 3; ++r) {
    sheet.SetText(r + 1, 0, codes[r]);
    sheet.SetNumber(r + 1, 1, 5);
  }
  xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
  TExcelScriptItem item(Task());
  item.OpenFirst("c:\\out\\202405.xlsx", Lines("[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[BB=rows]\nA2:B2=A2:B2\n"));
  EXPECT_EQ(item.Execute(), 1);
  const core::Ref<model::IReportData2> data = Task()->getReportByName("BB")->getData2();
  std::vector<std::string> rows;
  data->seekBbh(testing::kRoadBbq, "U1", "0", false);
  for (bool more = data->First(); more; more = data->next()) rows.push_back(data->getStringByName("A2"));
  EXPECT_EQ(rows, (std::vector<std::string>{"0101", "02"}));
  EXPECT_EQ(item.Errors().Count(), 0);
}

// A workbook text longer than the cell keeps (D1: C(20), GBK bytes) is cut on a whole character
// and the log names the whole value read and what was kept; a text at the limit logs nothing.
TEST_F(ExcelImportTest, ATextLongerThanTheCellKeepsIsCutAndLogged) {
  struct Case {
    const char* read;
    const char* kept;
  } cases[] = {
      {"ab一二三四五六七八九", ""},
      {"一二三四五六七八九十一", "一二三四五六七八九十"},
      {"abc一二三四五六七八九", "abc一二三四五六七八"},
  };
  for (const Case& c : cases) {
    xls::Workbook book;
    book.AddSheet("JB").SetText(0, 3, c.read);
    xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
    TExcelScriptItem item(Task());
    item.OpenFirst("c:\\out\\202405.xlsx",
                   Lines("[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[JB=JB]\nD1=D1\n"));
    EXPECT_EQ(item.Execute(), 1) << c.read;
    EXPECT_EQ(JbValue("D1"), *c.kept ? c.kept : c.read);
    if (!*c.kept) {
      EXPECT_EQ(item.Errors().Count(), 0) << c.read;
      continue;
    }
    ASSERT_EQ(item.Errors().Count(), 1) << c.read;
    const TImportExcelErrorItem& e = item.Errors().Items()[0];
    EXPECT_EQ(e.kind, kTextCut);
    EXPECT_EQ(e.value, c.read);
    EXPECT_EQ(e.explanation, std::string("该EXCEL表元所对应的报表表元是一个字符表元，但其值超过表元定义的长度，只保存了:") + c.kept);
  }
}

TEST_F(ExcelImportTest, AHorizontalSectionReadsRecordsAlongColumns) {
  xls::Workbook book;
  xls::Sheet& sheet = book.AddSheet("cols");
  sheet.SetText(0, 1, "01");
  sheet.SetNumber(1, 1, 5);
  sheet.SetText(0, 2, "02");
  sheet.SetNumber(1, 2, 6);
  sheet.SetNumber(1, 3, 0);
  xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
  const std::string script =
      "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[BB=cols]\nhorz=true\nA2:B2=B1:B2\n";
  std::string message;
  int line = 0;
  ASSERT_TRUE(ValidateExcelScript(*Task(), Lines(script), &message, &line)) << message;
  TExcelScriptItem item(Task());
  item.OpenFirst("c:\\out\\202405.xlsx", Lines(script));
  EXPECT_EQ(item.Execute(), 1);
  EXPECT_EQ(BbRows(), (std::vector<std::string>{"01|5|", "02|6|"}));
  ASSERT_EQ(item.Errors().Count(), 1);
  EXPECT_EQ(item.Errors().Items()[0].row, -1);
  EXPECT_EQ(item.Errors().Items()[0].column, 4);  // the empty column D, as the sheet counts it
  EXPECT_EQ(item.Errors().Items()[0].kind, 0);
}

// A sheet as wide and as tall as a workbook goes (a value in its last column and one in its last
// row): the section's empty columns are passed over without scanning every row for each.
TEST_F(ExcelImportTest, AHorizontalSectionOverTheWholeSheetPassesItsEmptyColumnsQuickly) {
  xls::Workbook book;
  xls::Sheet& sheet = book.AddSheet("cols");
  sheet.SetText(0, 1, "01");
  sheet.SetNumber(1, 1, 5);
  sheet.SetText(2, xls::kXlsxMaxCols - 1, "far");
  sheet.SetText(xls::kXlsxMaxRows - 1, 0, "end");
  xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
  const std::string script =
      "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[BB=cols]\nhorz=true\nA2:B2=B1:B2\n";
  TExcelScriptItem item(Task());
  item.OpenFirst("c:\\out\\202405.xlsx", Lines(script));
  EXPECT_EQ(item.Execute(), 1);
  EXPECT_EQ(BbRows(), (std::vector<std::string>{"01|5|"}));
  ASSERT_EQ(item.Errors().Count(), 1);  // the far column holds nothing where the section reads
  EXPECT_EQ(item.Errors().Items()[0].column, xls::kXlsxMaxCols);
}

TEST_F(ExcelImportTest, AnXlsWorkbookIsImportedLikeAnXlsxOne) {
  tw::testing::Biff8Writer xls;
  const int sheet = xls.AddSheet("基本表");
  xls.Number(sheet, 2, 1, 12);
  xls.Text(sheet, 2, 2, "3,500");
  xls.Text(sheet, 2, 3, "说明");
  xls.Save(root() + "/c/out/202405.xls");
  const std::string script = "[task]\nbbq=$excel[基本表][A1]\nuserid=\"\"\nbtype=\"\"\n[id]\n[JB=基本表]\nA1:C1=B3:D3\n";
  WriteScript("xls", script);
  EXPECT_EQ(ImportExcelFiles(Task(), "xls", {"c:\\out\\202405.xls"}, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(JbValue("A1"), "12");
  EXPECT_EQ(JbValue("B1"), "3500");
}

// The sheet a script names is the one of that very name, though a sheet alike to it (a blank
// after the name) comes first; where only alike sheets are, several of them, none is taken and
// the log says so, for a section and for a "$excel" reference alike.
TEST_F(ExcelImportTest, ASheetNameSeveralSheetsAreAlikeToTakesNoneAndIsLogged) {
  struct Case {
    std::vector<std::string> sheets;  // each with 11 * (its place + 1) in B2
    const char* a1;
    std::vector<std::string> logged;
  } cases[] = {
      {{"资产负债表 ", "资产负债表", "单位基本情况"}, "22", {}},
      {{"资产负债表 ", " 资产负债表", "单位基本情况 ", " 单位基本情况"}, "5", {"单位基本情况", "资产负债表"}},
  };
  for (const Case& c : cases) {
    task_.FindReportProxy("JB")->GetReport()->FindDataCell("A1")->SetValue("5");
    task_.FindReportProxy("JB")->SaveCurrentData();
    tw::testing::Biff8Writer xls;
    for (size_t i = 0; i < c.sheets.size(); ++i)
      xls.Number(xls.AddSheet(c.sheets[i]), 1, 1, 11.0 * static_cast<double>(i + 1));
    xls.Save(root() + "/c/out/202405.xls");
    TExcelScriptItem item(Task());
    item.OpenFirst("c:\\out\\202405.xls",
                   Lines("[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\";username=$excel[单位基本情况][B2]\n"
                         "[id]\n[JB=资产负债表]\nA1=B2\n"));
    EXPECT_EQ(item.Execute(), 1);
    EXPECT_EQ(JbValue("A1"), c.a1) << c.sheets.size();
    std::vector<std::string> logged;
    for (const TImportExcelErrorItem& e : item.Errors().Items()) {
      EXPECT_EQ(e.kind, kSheetUnclear) << e.explanation;
      logged.push_back(e.sheet);
    }
    std::sort(logged.begin(), logged.end());
    EXPECT_EQ(logged, c.logged) << c.sheets.size();
  }
}

// A formula whose result is an empty text empties the report's cell where its writer calculated
// it before saving (LibreOffice says so); where the writer says it did not (xlwt), the cell
// keeps its value and the log says the result is unknown.
TEST_F(ExcelImportTest, AFormulasEmptyTextResultIsTakenWhereItsWriterCalculatedIt) {
  struct Case {
    int saveRecalc;
    const char* d1;
    size_t logged;
  } cases[] = {{1, "", 0}, {0, "旧说明", 1}};
  using W = tw::testing::Biff8Writer;
  for (const Case& c : cases) {
    task_.FindReportProxy("JB")->GetReport()->FindDataCell("D1")->SetValue("旧说明");
    task_.FindReportProxy("JB")->SaveCurrentData();
    W xls;
    const int sheet = xls.AddSheet("基本表");
    xls.Raw(sheet, 0x005F, W::Le(static_cast<uint64_t>(c.saveRecalc), 2));  // SAVERECALC
    // A FORMULA in B1 whose stored result is an empty text (type 3).
    xls.Raw(sheet, 0x0006, W::Le(0, 2) + W::Le(1, 2) + W::Le(1, 2) + std::string("\x03\0\0\0\0\0\xFF\xFF", 8) +
                               W::Le(0, 2) + W::Le(0, 4) + W::Le(1, 2) + "\x17");
    xls.Save(root() + "/c/out/202405.xls");
    TExcelScriptItem item(Task());
    item.OpenFirst("c:\\out\\202405.xls",
                   Lines("[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\n[id]\n[JB=基本表]\nD1=B1\n"));
    EXPECT_EQ(item.Execute(), 1);
    EXPECT_EQ(JbValue("D1"), c.d1) << c.saveRecalc;
    ASSERT_EQ(item.Errors().Items().size(), c.logged) << c.saveRecalc;
    if (c.logged != 0) {
      EXPECT_EQ(item.Errors().Items()[0].kind, kNoStoredResult);
    }
  }
}

// Every used row counts, however many empty rows come before it (a scan that gave up after 51
// empty rows dropped the rows after a gap).
TEST(CountUsedRows, ReachesTheLastUsedRow) {
  struct Case {
    std::vector<int> used;
    int maxRows, count;
  } cases[] = {{{}, 100, 1}, {{0, 39}, 200, 40}, {{0, 39, 90}, 200, 91}, {{0, 39, 91, 119}, 200, 120},
               {{5, 70000}, xls::kXlsMaxRows, 6}, {{0, 10}, 5, 1}};
  for (const Case& c : cases) {
    xls::Sheet sheet("S");
    for (int row : c.used) sheet.SetText(row, 3, "x");
    EXPECT_EQ(CountUsedRows(sheet, c.maxRows), c.count) << c.used.size();
  }
}

}  // namespace
}  // namespace tw::output
