// TC and TASK_CELL over the road task, logged in on the loopback server: the current unit's
// other periods, rows of variable-length reports, the summary unit, another unit and a related
// task, and the previous period the server finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_funcs.h"
#include "host/commands/server_fixture.h"
#include "model/defs/dataset.h"
#include "platform/text/encoding.h"

namespace tw::host::testing {
namespace {

class TaskCellTest : public TaskOnServerTest {
 protected:
  void SetUp() override {
    TaskOnServerTest::SetUp();
    if (HasFatalFailure()) return;
    task = c->Task();
    ASSERT_EQ(task->GetTaskId(), kRoadId);
    WriteAnswers("cellvalues",
                 "cl=JB->A1;userid=U1;btype=0;bbq=202404--\t41\r\n"
                 "cl=JB->A1;userid=U1;btype=0;bbq=202403--\t33\r\n"
                 "cl=JB->A1;userid=U1;btype=9;bbq=202405--\t900\r\n"
                 "cl=JB->A1;userid=U2;btype=0;bbq=202405--\t7\r\n"
                 "cl=JB->D1;userid=U2;btype=0;bbq=202405--\t乙单位\r\n"
                 "cl=JB->A1;taskid={R}.1;userid=U2;btype=0;dataset=\t9\r\n");
    WriteAnswers("xxb", "findprebbq;202404--;U1;0\t202403--\r\n");
    // The start-up asked for the previous period already: the page empties the caches.
    ASSERT_EQ(Run("clearExpCache bbq=202405--"), "");
    Cell("JB", "A1").SetValue("5");
    task->FindReportProxy("JB")->SaveCurrentData();
  }
  void WriteAnswers(const std::string& kind, const std::string& gbk, const std::string& taskId = kRoadId) {
    std::filesystem::create_directories(serverRoot + "/" + kind);
    core::str2file(gbk, text::Utf8ToGbk(serverRoot + "/" + kind + "/" + taskId + ".txt"));
  }
  model::TDataCell& Cell(const std::string& report, const std::string& cell) {
    return *task->FindReportProxy(report)->GetReport()->FindDataCell(cell);
  }
  // A row of a variable-length report for U1 in the current period.
  void AppendRow(const std::string& report, bool total,
                 std::initializer_list<std::pair<const char*, const char*>> values) {
    model::IDataset& rows = *task->FindReportProxy(report)->Dataset();
    task->AppendBbhRow(rows, "202405--", "U1", "0", total, false);
    for (const auto& [field, value] : values) rows.SetStringByName(field, value);
    rows.Post(false);
  }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  std::string Eval(const std::string& formula) { return task->FindReportProxy("JB")->EvaluateExp(formula); }

  // Requests the server logged whose path holds the text (a line is written before its answer).
  int Requests(const std::string& path) {
    const std::string log = server->Log();
    int n = 0;
    for (size_t at = log.find(path); at != std::string::npos; at = log.find(path, at + 1)) ++n;
    return n;
  }

  model::TTask* task = nullptr;
};

TEST_F(TaskCellTest, PeriodsAndUnitsOfTheTasksOwnData) {
  struct Case {
    const char* formula;
    const char* value;
  } cases[] = {
      {"TC(\":JB:A1\",\"@-1\",\"\")", "41"},
      {"TC(\":JB:A1\",\"@x\",\"\")", "5"},  // no number: the current period, from the task
      {"TC(\":JB:A1\",\"\",\"\")", "5"},
      {"TC(\":JB:A1\",\"PRE\",\"\")", "33"},
      {"TASK_CELL(\"\",\"JB\",\"PRE\",\"\",\"BBQ\")", "202403--"},
      {"TC(\":JB:A1\",\"\",\"*\")", "900"},
      {"TC(\":JB:A1\",\"\",\"U2\")", "7"},
      {"TASK_CELL(\"\",\"JB\",\"\",\"U2\",\"D1\")", "乙单位"},
      {"TASK_CELL(\"last@\",\"JB\",\"\",\"U2\",\"A1\")", "9"},
  };
  for (const Case& k : cases) EXPECT_EQ(Eval(k.formula), k.value) << k.formula;
  // Answers are kept: asking again sends nothing more.
  const std::string log = server->Log();
  EXPECT_EQ(Eval("TC(\":JB:A1\",\"@-1\",\"\")"), "41");
  EXPECT_EQ(server->Log(), log);
}

TEST_F(TaskCellTest, RowsOfAVariableLengthReport) {
  AppendRow("BB", false, {{"A2", "0001"}, {"B2", "10"}});
  AppendRow("BB", false, {{"A2", "0002"}, {"B2", "20"}});
  AppendRow("BB", true, {{"B2", "30"}});
  struct Case {
    const char* formula;
    const char* value;
  } cases[] = {
      {"TC(\":ROW2@BB:B2\",\"\",\"\")", "20"},
      {"TC(\":row1@BB:B2\",\"\",\"\")", "10"},
      {"TC(\":ROW3@BB:B2\",\"\",\"\")", ""},
      {"TC(\":HJH@BB:B2\",\"\",\"\")", "30"},
      {"TC(\":0002@BB:B2\",\"\",\"\")", "20"},
      {"TC(\":2@BB:B2\",\"\",\"\")", ""},
      {"TC(\":0001@BB:B2*10\",\"\",\"\")", "100"},  // longer than 4: a formula on the row
      {"TC(\":0001@BB:B2*3\",\"\",\"\")", ""},      // a field name: no such field
      {"TASK_CELL(\"\",\"0002@BB\",\"\",\"\",\"A2\")", "0002"},
  };
  for (const Case& k : cases) EXPECT_EQ(Eval(k.formula), k.value) << k.formula;
}

TEST_F(TaskCellTest, TwoPartKeysArePaddedToTheirFields) {
  // SHMX's key: RPNAME (10), PLANARKEY (20), AUDITTAG (20).
  AppendRow("SHMX", false, {{"RPNAME", "JB"}, {"PLANARKEY", "K1"}, {"AUDITTAG", "T9"}, {"AUDITINFO", "信息"}});
  EXPECT_EQ(Eval("TASK_CELL(\"\",\"JB|K1|T9@SHMX\",\"\",\"\",\"TRIM(E2)\")"), "信息");
  EXPECT_EQ(Eval("TASK_CELL(\"\",\"JB|K2|T9@SHMX\",\"\",\"\",\"TRIM(E2)\")"), "");
}

TEST_F(TaskCellTest, PreviousPeriodTheCommandGave) {
  Run("SetPrebbq prebbq=202401--;bbq=202405--;userid=U1;btype=0");
  EXPECT_EQ(Eval("TASK_CELL(\"\",\"JB\",\"PRE\",\"\",\"BBQ\")"), "202401--");
  Run("SetPrebbq prebbq=#;bbq=202405--;userid=U1;btype=0");
  EXPECT_EQ(Eval("TASK_CELL(\"\",\"JB\",\"PRE\",\"\",\"BBQ\")"), "");
  EXPECT_EQ(Eval("TC(\":JB:A1\",\"PRE\",\"\")"), "");  // no previous period: null
  EXPECT_EQ(Requests("queryxxb"), 1);                        // the start-up's only
}

TEST_F(TaskCellTest, ValuesFetchedAheadInOneRequest) {
  // The request goes as the related task's (its first item names one).
  WriteAnswers("cellvalues",
               "cl=JB->A1;taskid=" + kRoadId + ";userid=U3;btype=0;bbq=202402--\t12\r\n"
               "cl=JB->A1;taskid={R}.1;userid=U2;btype=0\t13\r\n",
               "{R}.1");
  const int before = Requests("listcellvalue");
  Run("inittc ,202402,U3,0,JB->A1,;last,,U2,0,JB->A1,;nosuch,,U2,0,JB->A1,");
  EXPECT_EQ(Requests("listcellvalue"), before + 1);
  EXPECT_EQ(Eval("TC(\":JB:A1\",\"202402\",\"U3\")"), "12");
  EXPECT_EQ(Eval("TASK_CELL(\"last@\",\"JB\",\"\",\"U2\",\"A1\")"), "13");
  // Kept values are neither fetched nor asked again.
  Run("inittc ,202402,U3,0,JB->A1,");
  EXPECT_EQ(Requests("listcellvalue"), before + 1);
}

}  // namespace
}  // namespace tw::host::testing
