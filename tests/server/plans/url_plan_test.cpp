// The URL plan kinds against the loopback server's query service: a variable-length report gets
// the unit's rows (a repeated key asks what to do), a fixed report its rectangle; values of a
// new server keep their line breaks, and a unit id holding "&" reaches the server whole.
#include "server/plans/url_plans.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "core/iterator.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/report/data_report.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "platform/win/answers.h"
#include "server/rp_server.h"
#include "server/plans/server_command_host.h"
#include "server/server_fixture.h"
#include "support/raised_message.h"

namespace tw::server {
namespace {

constexpr const char* kUrlDir = "C:\\tasks\\url";
constexpr const char* kUrlPeriod = "202405--";
constexpr const char* kUnit = "U&1";

class UrlPlanTest : public testing::ServerTest {
 protected:
  void SetUp() override {
    ServerTest::SetUp();
    model::testing::WriteTaskFolderTo(kUrlDir);
    task.LoadFromFolder(kUrlDir, nullptr, true, true);
    task.AddBbhFields(kUrlPeriod, kUnit, "0", "一号", "");
    task.SelectBbh(kUrlPeriod, kUnit, "0");
    LoginU1();
    host = std::make_unique<testing::ServerCommandHost>(*client);
    task.SetCommandHost(host.get());
    taskId = task.GetTaskId();
  }
  void TearDown() override {
    win::SetAnswerProvider(nullptr);
    task.SetCommandHost(nullptr);
    ServerTest::TearDown();
  }
  core::Ref<model::IReport> Report(const std::string& name) {
    return task.GetITask(false)->getReportByName(name);
  }
  // The unit's rows of BB as "A2|B2" texts.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    model::IDataset& data = *task.FindReportProxy("BB")->Dataset();
    data.setTag("MAININDEX");
    for (data.First(); !data.Eof(); data.Next())
      if (model::TrimText(data.GetStringByName("USERID")) == kUnit)
        rows.push_back(model::TrimText(data.GetStringByName("A2")) + "|" + data.GetStringByName("B2"));
    return rows;
  }
  int Run(TinitplaDataPlan& plan, const std::string& report) {
    plan.AttachReport(Report(report));
    const int count = plan.Execute(kUrlPeriod, kUnit, "一号", "0");
    plan.AttachReport(nullptr);
    return count;
  }

  model::TTask task;
  std::unique_ptr<testing::ServerCommandHost> host;
  std::string taskId;
};

TEST_F(UrlPlanTest, MappingsExpandRangesAndReadTheFirstOccurrenceOfASource) {
  const TUrlMapping m = ParseUrlMapping("*A:C,E=F1,F2,F1,F3");
  EXPECT_EQ(m.Targets, (std::vector<std::string>{"A", "B", "C", "E"}));
  EXPECT_EQ(m.KeyTargets, (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(m.Sources, (std::vector<std::string>{"F1", "F2", "F1", "F3"}));
  EXPECT_EQ(m.SourceColumns, (std::vector<int>{0, 1, 0, 3}));
  EXPECT_TRUE(ParseUrlMapping("A:C").Targets.empty());
}

TEST_F(UrlPlanTest, AUrlPlanAppendsTheUnitsRowsAndAsksAboutRepeatedKeys) {
  WriteLocal("server/qset/" + taskId + "/src.txt",
             "bbq\tbbhid\tbtype\tCODE\tAMOUNT\r\n"
             "202405--\tU&1\t0\t01\t10\r\n"
             "202405--\tU&1\t0\t02\t20\r\n"
             "202405--\tU2\t0\t03\t30\r\n");
  // Rows of BB are keyed by their code A2.
  model::TReportProxy& proxy = *task.FindReportProxy("BB");
  static_cast<model::TReport2&>(*proxy.GetReport()).KeyCells = {"A2"};
  proxy.GetReport()->Properties().setValue("D2KeyUnique", "true");
  proxy.GetReport()->Properties().setValue("D2KeyCells", "A2");
  proxy.SetDataset(proxy.DefineFreshDataset(model::TDefineRpDataset(task.GetUseridLen())));
  TinitplaDataPlan_URL plan;
  plan.SetText("type=URL\r\nwhen=,WManual\r\ndatasource=src\r\nmapping=A:B=CODE,AMOUNT\r\n");
  EXPECT_EQ(Run(plan, "BB"), 2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|10", "02|20"}));
  const std::string& sent = host->commands.back();
  EXPECT_NE(sent.find("bbhid=U\\u261&"), std::string::npos) << sent;
  EXPECT_NE(sent.find("&zbs=CODE,AMOUNT"), std::string::npos) << sent;

  // The same lines again ask what to do: overwrite (never asking again this run), ignore (asked
  // for each line), cancel.
  std::deque<int> presses{1000, 1};
  int asked = 0;
  win::SetAnswerProvider([&](win::Question& q) {
    if (q.kind != "Dialog" || presses.empty()) return 0;
    if (presses.front() != 1000) ++asked;
    const int next = presses.front();
    presses.pop_front();
    return next;
  });
  EXPECT_EQ(Run(plan, "BB"), 2);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Rows().size(), 2u);
  presses = {2, 2};
  EXPECT_EQ(Run(plan, "BB"), 0);
  EXPECT_EQ(asked, 3);
  presses = {4};
  EXPECT_EQ(tw::testing::RaisedMessage([&] { Run(plan, "BB"); }), "cancel");
  EXPECT_EQ(Rows().size(), 2u);
}

TEST_F(UrlPlanTest, ANewServersValuesKeepTheirLineBreaks) {
  WriteLocal("server/qset/" + taskId + "/src.txt",
             "bbq\tbbhid\tbtype\tCODE\tNOTE\r\n"
             "202405--\tU&1\t0\t01\t第一行\\r\\n第二行\r\n");
  host->newServer = true;
  TinitplaDataPlan_URL plan;
  plan.SetText("type=URL\r\nwhen=,WManual\r\ndatasource=src\r\nmapping=A=NOTE\r\n");
  EXPECT_EQ(Run(plan, "BB"), 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"第一行\r\n第二行|"}));
  EXPECT_NE(host->commands.back().find("&sep=ZORV_QS_LINES_SEPERATOR_20150824120000"),
            std::string::npos);
}

TEST_F(UrlPlanTest, ABasicUrlPlanFillsItsRectangleAndStopsAtItsLastRow) {
  WriteLocal("server/qset/" + taskId + "/basic.txt",
             "bbq\tbbhid\tbtype\tV1\tV2\r\n"
             "202405--\tU&1\t0\t12.5\t甲\r\n"
             "202405--\tU&1\t0\t99\t乙\r\n");
  TinitBasicDataPlan_URL plan;
  plan.SetText("type=basicurl\r\nwhen=,WManual\r\ndatasource=basic\r\nrect=A1:B1\r\nmapping=A:B=V1,V2\r\n");
  EXPECT_EQ(Run(plan, "JB"), 1);
  model::TReportProxy& jb = *task.FindReportProxy("JB");
  ASSERT_TRUE(jb.LocateBbh(kUrlPeriod, kUnit, "0"));
  EXPECT_EQ(jb.Dataset()->GetStringByName("A1"), "12.5");
  EXPECT_EQ(model::TrimText(jb.Dataset()->GetStringByName("B1")), "甲");

  // A target without a source: the mapping-range error names the report and the cell.
  TinitBasicDataPlan_URL wrong;
  wrong.SetText("type=basicurl\r\nwhen=,WManual\r\ndatasource=basic\r\nrect=A1:B1\r\nmapping=A:B=V1\r\n");
  EXPECT_EQ(tw::testing::RaisedMessage([&] { Run(wrong, "JB"); }),
            "报表:JB,表元:B1,指标对应关系超出范围,请检查取数设置是否正确");
}

}  // namespace
}  // namespace tw::server
