// The other-table plan: rows of a report of another unit of the open task, and of a related
// task's report through the loopback server (its keys padded to the text data set's 100).
#include "server/plans/othertable_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/key_value.h"
#include "core/memo_grid.h"
#include "engine/calc/task_calc_engine.h"
#include "model/api/task_interfaces.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "platform/vcl/string_list.h"
#include "server/plans/other_table_fetch.h"
#include "server/plans/plan_classes.h"
#include "server/rp_server.h"
#include "server/plans/server_command_host.h"
#include "server/server_fixture.h"

namespace tw::server {
namespace {

constexpr const char* kOtherDir = "C:\\tasks\\other";
constexpr const char* kOtherPeriod = "202405--";

class OtherTablePlanTest : public testing::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    engine::RegisterCalcEngine();
    RegisterInitDataPlans();
    model::testing::WriteTaskFolderTo(kOtherDir);
    task.LoadFromFolder(kOtherDir, nullptr, true, true);
    for (const char* unit : {"U&1", "U2"}) task.AddBbhFields(kOtherPeriod, unit, "0", unit, "");
    task.SelectBbh(kOtherPeriod, "U&1", "0");
    LoginU1();
    host = std::make_unique<testing::ServerCommandHost>(*client);
    task.SetCommandHost(host.get());
  }
  void TearDown() override {
    task.SetCommandHost(nullptr);
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
    ServerTest::TearDown();
  }
  void AddRow(const char* unit, const char* code, const char* amount, const char* option = "") {
    model::IDataset& rows = *task.FindReportProxy("BB")->Dataset();
    task.AppendBbhRow(rows, kOtherPeriod, unit, "0", false, false);
    rows.SetStringByName("A2", code);
    rows.SetStringByName("B2", amount);
    if (*option) rows.SetStringByName("OPTION", option);
    rows.Post(true);
  }
  std::vector<std::string> Rows(const char* unit) {
    std::vector<std::string> out;
    model::IDataset& data = *task.FindReportProxy("BB")->Dataset();
    data.setTag("MAININDEX");
    for (data.First(); !data.Eof(); data.Next())
      if (model::TrimText(data.GetStringByName("USERID")) == unit)
        out.push_back(model::TrimText(data.GetStringByName("A2")) + "|" + data.GetStringByName("B2"));
    return out;
  }
  int Run(const std::string& text) {
    TinitplaDataPlan_othertable plan;
    plan.SetText(text);
    plan.AttachReport(task.GetITask(false)->getReportByName("BB"));
    const int count = plan.Execute(kOtherPeriod, "U&1", "U&1", "0");
    plan.AttachReport(nullptr);
    return count;
  }

  // A fetch of the related task's BB rows of U&1, key A2 and B2, through the server.
  TPlanFetch ServerFetch() {
    TPlanFetch fetch;
    fetch.task = &task;
    fetch.otherTask = "last";
    fetch.report = "BB";
    fetch.period = kOtherPeriod;
    fetch.unitId = "U&1";
    fetch.unitType = "0";
    fetch.cells = {"*A2", "B2"};
    return fetch;
  }

  model::TTask task;
  std::unique_ptr<testing::ServerCommandHost> host;
};

TEST_F(OtherTablePlanTest, TextsNameTheSourceAndThePeriod) {
  TinitplaDataPlan_othertable plan;
  plan.SetText("type=outtable\r\nwhen=,WManual\r\nothertask=last\r\notherrpt=BB\r\n"
               "frombbq.zzexp=-1\r\ncells=*A2,B2>B2");
  EXPECT_EQ(plan.Description(), "从关联任务:last报表:BB的上1期数据添加.");
  EXPECT_EQ(plan.Cells, (std::vector<std::string>{"*A2", "B2>B2"}));
  TinitplaDataPlan_othertable copy;
  plan.AssignTo(copy);
  EXPECT_EQ(copy.GetText(), plan.GetText());
  plan.SetText("type=outtable\r\nwhen=,WManual");
  EXPECT_EQ(plan.Description(), "从本任务本表的本期数据添加.");
}

TEST_F(OtherTablePlanTest, RowsOfAnotherUnitAreCopiedWithoutSummaryRowsAndBySelection) {
  AddRow("U2", "01", "10");
  AddRow("U2", "02", "20");
  AddRow("U2", "03", "30", "1");  // a summary row: never copied
  std::string plan = "type=outtable\r\nwhen=,WManual\r\notherrpt=BB\r\ncells=*A2,B2";
  core::setValue(&plan, "srcid", "\"U2\"");  // the formula "U2", quoted for the text
  EXPECT_EQ(Run(plan), 2);
  EXPECT_EQ(Rows("U&1"), (std::vector<std::string>{"01|10", "02|20"}));
  EXPECT_EQ(Run(plan + "\r\nsltexp.zzexp=B2>15"), 1);
  EXPECT_EQ(Rows("U&1").back(), "02|20");
}

TEST_F(OtherTablePlanTest, ARelatedTasksRowsComeFromTheServer) {
  WriteLocal("server/listdata/{R}.1/BB.txt",
             "bbq\tbbhid\tbtype\tA2\tB2\r\n"
             "202405--\tU&1\t0\t07\t70\r\n"
             "202405--\tU&1\t0\t08\t80\r\n"
             "202405--\tU9\t0\t09\t90\r\n");
  EXPECT_EQ(Run("type=outtable\r\nwhen=,WManual\r\nothertask=last\r\notherrpt=BB\r\ncells=*A2,B2"), 2);
  EXPECT_EQ(Rows("U&1"), (std::vector<std::string>{"07|70", "08|80"}));
  EXPECT_EQ(host->commands.back(),
            "listserverData client/listdata.do?taskid={R}.1&rpt=BB&cells=A2,B2&bbq=202405--"
            "&bbh=U\\u261&btype=0");

  // The server's fields are text fields of 100 characters: key values are padded to it.
  core::TMemoGrid grid;
  TPlanFetch fetch = ServerFetch();
  TRpGetplanaroutCells().Fetch(fetch, grid);
  ASSERT_EQ(grid.RowCount(), 2);
  EXPECT_EQ(grid.GetRowName(0), "07" + std::string(98, ' '));
  // An alias the task does not relate asks nothing.
  const size_t asked = host->commands.size();
  fetch.otherTask = "nosuch";
  TRpGetplanaroutCells().Fetch(fetch, grid);
  EXPECT_EQ(grid.RowCount(), 0);
  EXPECT_EQ(host->commands.size(), asked);
}

// A key value longer than the server's text field is cut on a whole character: a double-byte
// character that would be cut in two gives its place to the fill.
TEST_F(OtherTablePlanTest, AServerKeyLongerThanItsFieldIsCutOnAWholeCharacter) {
  const std::string code = std::string(99, 'a') + "汉";
  WriteLocal("server/listdata/{R}.1/BB.txt", "bbq\tbbhid\tbtype\tA2\tB2\r\n202405--\tU&1\t0\t" + code + "\t70\r\n");
  core::TMemoGrid grid;
  TRpGetplanaroutCells().Fetch(ServerFetch(), grid);
  ASSERT_EQ(grid.RowCount(), 1);
  const std::string kept = std::string(99, 'a') + " ";
  EXPECT_EQ(grid.GetRowName(0), kept);
  EXPECT_EQ(grid.GetRow(0)->Fields().Strings(0), kept);
}

}  // namespace
}  // namespace tw::server
