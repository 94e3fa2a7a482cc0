// Workbooks written by the workbook layer imported into the road fixture's reports through
// import scripts: periods, units, conversions, rows, keys, serial numbers and the error log.
#include "output/excel/excel_import.h"

#include <gtest/gtest.h>

#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/task/report_proxy.h"
#include "output/excel/excel_script_item.h"
#include "output/excel/export_excel.h"
#include "output/excel/road_task_test.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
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
      return q.kind == "ShellOpen" ? win::IDCANCEL : 0;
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
  void AddBbRow(const char* code, const char* amount) {
    model::IRpData2& data = *task_.FindReportProxy("BB")->GetPlanarData();
    data.AppendRow();
    data.SetStringByName("A2", code);
    data.SetStringByName("B2", amount);
    data.Post();
  }

  win::AnswerProvider old_;
  std::vector<std::string> questions_;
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
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "EXCEL表名\tEXCEL表元名\t行号\t列号\t表元值\t错误名\t错误说明");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], std::string(52, '-') + "c:\\out\\202405.xlsx" + std::string(52, '-'));
  EXPECT_EQ(lines[3], "data\tB1\t1\t2\tabc\t未定义错误\t该EXCEL表元所对应的的报表表元是一个数值表元，但其值不是一个合法的数值或超出表元所能表达的数值范围");
  EXPECT_EQ(lines[4], "data\tD1\t1\t4\t\t未定义错误\t该EXCEL表元所对应的报表表元不存在");
}

TEST_F(ExcelImportTest, RowsAreFilteredKeyedAndNumbered) {
  xls::Workbook book;
  xls::Sheet& sheet = book.AddSheet("rows");
  const char* rows[][3] = {{"代码", "金额", ""}, {"01", "1,5", ""}, {"", "0", ""}, {"03", "", "x"},
                           {"04", "1e3", ""},    {"", "8", ""}};
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 3; ++c)
      if (*rows[r][c]) sheet.SetText(r, c, rows[r][c]);
  xls::WriteXlsx(book, "c:\\out\\202405.xlsx");
  AddBbRow("00", "9");
  const std::string script =
      "[task]\nbbq=\"202405\"\nuserid=\"U1\"\nbtype=\"0\"\noverwrite=false\n[id]\n[BB=rows]\nA2:B2=A2:B2\nkeyrowcol=A|C\n";
  TExcelScriptItem item(Task());
  item.OpenFirst("c:\\out\\202405.xlsx", Lines(script));
  EXPECT_EQ(item.Execute(), 1);
  EXPECT_EQ(BbRows(), (std::vector<std::string>{"00|9|", "01|15|", "03||", "04|1000|"}));
  std::vector<std::string> kinds;
  for (const TImportExcelErrorItem& e : item.Errors().Items())
    kinds.push_back(std::to_string(e.row) + ":" + std::to_string(e.kind));
  EXPECT_EQ(kinds, (std::vector<std::string>{"2:0", "5:1"}));
}

TEST(CountUsedRows, GivesUpAfterFiftyOneEmptyRows) {
  struct Case {
    std::vector<int> used;
    int maxRows, count;
  } cases[] = {{{}, 100, 1}, {{0, 39}, 200, 40}, {{0, 39, 90}, 200, 91}, {{0, 39, 91, 119}, 200, 40},
               {{5, 70000}, xls::kXlsMaxRows, 6}, {{0, 10}, 5, 1}};
  for (const Case& c : cases) {
    xls::Sheet sheet("S");
    for (int row : c.used) sheet.SetText(row, 3, "x");
    EXPECT_EQ(CountUsedRows(sheet, c.maxRows), c.count) << c.used.size();
  }
}

}  // namespace
}  // namespace tw::output
