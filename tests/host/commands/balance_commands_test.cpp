// Rounding-balance commands through the control over the road task, with JB taking part in the
// balance and the units 元 (1, 2 decimals), 万元 (10000, 4 decimals) and 十元 (10); a run on the
// loopback report server, closed and loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "core/string_map.h"
#include "engine/balance/balance_types.h"
#include "model/api/task_interfaces.h"
#include "engine/balance/task_balance.h"
#include "engine/balance/task_balance_link.h"
#include "host/commands/balance_units.h"
#include "host/commands/open_task_fixture.h"
#include "host/commands/server_fixture.h"
#include "server/rp_server.h"
#include "platform/text/encoding.h"
#include "platform/win/constants.h"

namespace tw::host::testing {
namespace {

class BalanceCommandsTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    UseBalanceUnits(*c->Task(), *ws);
    Run("SetCellValue rpt=JB;cell=A1;value=654321");
    Run("SetCellValue rpt=JB;cell=B1;value=123456");
    ws->PostChanges(false, false);
    Run("CalculateAll");
    ws->ClearChangedReports();
    ws->SetDataChanged(false);
    c->SetPageScriptCall([this](const std::string&, const std::string& cmd, std::string&, const std::string& param) {
      events.push_back(cmd + "|" + param);
    });
    boxes.clear();
    events.clear();
  }
  engine::ITaskBalance& Balance() { return *engine::TaskBalanceOf(*c->Task()); }
  engine::TRoundBalanceOption Option() {
    engine::TRoundBalanceOption option;
    Balance().GetOption(option);
    return option;
  }
  std::vector<std::string> JB() { return {Stored("JB", "A1"), Stored("JB", "B1"), Stored("JB", "C1")}; }
  int BalanceNotices() { return static_cast<int>(std::count(events.begin(), events.end(), "statechange|balance")); }
};

TEST_F(BalanceCommandsTest, ClientRunsTakeTheUnitsRateAndDecimalsOrTheGivenOnes) {
  struct Case {
    std::string params;
    double rate;
    int dec;
    std::vector<std::string> values;
  } cases[] = {
      {"adjusttounit=10000;plugin", 10000, 4, {"65.4321", "12.3456", "77.7777"}},
      // The figures are rounded to 2 decimals and shown with the unit's 4.
      {"adjusttounit=10000;adjustrate=1000;dec=2;plugin", 1000, 2, {"654.3200", "123.4600", "777.7800"}},
      {"adjusttounit=10000;adjustrate= x ;dec=y;plugin", 1, 0, {"654321", "123456", "777777"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.params);
    events.clear();
    EXPECT_EQ(Run("RoundBalance " + k.params), "");
    EXPECT_TRUE(Balance().IsBalancing());
    EXPECT_EQ(Option().AdjustToUnit, "10000");
    EXPECT_EQ(Option().AdjustRate, k.rate);
    EXPECT_EQ(Option().ReserveredDec, k.dec);
    EXPECT_EQ(Option().Adjuststr, "单  位:万元");
    EXPECT_EQ(c->Task()->BalanceUnitCode, "10000");
    EXPECT_EQ(JB(), k.values);
    EXPECT_EQ(BalanceNotices(), 1);
    Run("RoundBalance close");
    EXPECT_FALSE(Balance().IsBalancing());
    EXPECT_EQ(c->Task()->BalanceUnitCode, "");
    EXPECT_EQ(JB(), (std::vector<std::string>{"654321", "123456", "777777"}));
  }
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

TEST_F(BalanceCommandsTest, ToggleBalancesToTheDataSetUnitThenCloses) {
  // The base data set's unit is the unit in use: the rate 1 keeps the figures, rounded to 2.
  Run("RoundBalance !plugin");
  EXPECT_TRUE(Balance().IsBalancing());
  EXPECT_EQ(Option().AdjustToUnit, "1");
  EXPECT_EQ(Option().AdjustRate, 1);
  EXPECT_EQ(Stored("JB", "A1"), "654321.00");
  Run("RoundBalance !");
  EXPECT_FALSE(Balance().IsBalancing());
  EXPECT_EQ(Stored("JB", "A1"), "654321");
  EXPECT_EQ(BalanceNotices(), 2);

  // A data set without a unit refuses with its name.
  ws->SetDataSetName("LG_NONE");
  Run("RoundBalance !plugin");
  EXPECT_FALSE(Balance().IsBalancing());
  EXPECT_EQ(boxes, std::vector<std::string>{"当前数据集LG_NONE未设置默认的舍位平衡计量单位！"});
  EXPECT_EQ(BalanceNotices(), 2);
}

TEST_F(BalanceCommandsTest, RefusalsChangeNothing) {
  // A small quotient is kept exact (10 over 10000 is 0.001), never 0.
  c->Task()->UnitCodeInUse = "10000";
  Run("RoundBalance adjusttounit=10;dec=0;plugin");
  EXPECT_EQ(Option().AdjustRate, 0.001);
  EXPECT_EQ(Stored("JB", "A1"), "654321000.0");
  Run("RoundBalance close");
  boxes.clear();

  struct Case {
    std::string setUp, command, box;
  } cases[] = {
      {"0", "RoundBalance adjusttounit=10;plugin", "舍位平衡的换算比率必须大于0!"},
      {"x", "RoundBalance adjusttounit=10;plugin", "舍位平衡的换算比率必须大于0!"},
      {"SWPH", "RoundBalance adjusttounit=10;plugin", "已经处于舍位平衡状态或者舍位平衡数据集下!"},
      {"one unit", "RoundBalance adjusttounit=10;plugin", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.setUp);
    ws->SetDataSetName(k.setUp == "SWPH" ? "swph" : "");
    ws->SetUnitCode(k.setUp == "one unit" ? "unitcodevalue=1;bbhunit=1" : "unitcodevalue=1;bbhunit=1,10");
    c->Task()->UnitCodeInUse = k.setUp == "0" || k.setUp == "x" ? k.setUp : "1";
    const engine::TRoundBalanceOption before = Option();
    boxes.clear();
    events.clear();
    Run(k.command);
    EXPECT_FALSE(Balance().IsBalancing());
    EXPECT_EQ(Option().AdjustRate, before.AdjustRate);
    EXPECT_EQ(Stored("JB", "A1"), "654321");
    EXPECT_EQ(boxes, k.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.box});
    EXPECT_EQ(BalanceNotices(), 0);
  }
}

TEST_F(BalanceCommandsTest, ChangedDataIsSavedFirstWhenTheUserWants) {
  Run("SetCellValue rpt=JB;cell=A1;value=1");
  answers = {win::IDNO};
  Run("RoundBalance adjusttounit=10;plugin");
  EXPECT_EQ(boxes.front(), "数据已经修改，需要保存吗？");
  EXPECT_TRUE(Balance().IsBalancing());
  EXPECT_EQ(Stored("JB", "A1"), "0.1");
}

TEST_F(BalanceCommandsTest, WithoutPluginTheHostIsAskedForBalancedData) {
  // The way is asked through the host's balance commands; the dialog is cancelled, so the
  // request ends without data and the reports stay as they are.
  answers = {win::IDCANCEL};
  Run("RoundBalance adjusttounit=10000");
  EXPECT_FALSE(Balance().IsBalancing());
  EXPECT_EQ(Stored("JB", "A1"), "654321");
  EXPECT_EQ(Option().AdjustRate, 10000);
  EXPECT_EQ(BalanceNotices(), 1);
}

TEST_F(BalanceCommandsTest, InitRoundBalanceSetsRateAndDecimalsOrKeepsTheOption) {
  Run("InitRoundBalance 10000 2");
  EXPECT_EQ(Option().AdjustRate, 10000);
  EXPECT_EQ(Option().ReserveredDec, 2);
  EXPECT_TRUE(Balance().IsBalancing());
  Run("RoundBalance close");
  // Without a parameter the task's own settings hold.
  c->Task()->Options().setValue("AdjustRate", "100");
  c->Task()->Options().setValue("ReserveredDec", "1");
  Run("InitRoundBalance");
  EXPECT_EQ(Option().AdjustRate, 100);
  EXPECT_EQ(Option().ReserveredDec, 1);
  EXPECT_TRUE(Balance().IsBalancing());
  Run("RoundBalance close");
  Run("InitRoundBalance abc x");
  EXPECT_EQ(Option().AdjustRate, 1);
  EXPECT_EQ(Option().ReserveredDec, 0);
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace tw::host::testing

namespace tw::host::testing {
namespace {

// Against the loopback report server: a run without "plugin" balances on the server, "close"
// drops the balance, and "load" fetches the unit's balanced results again; the page hears each.
class ServerRoundBalanceTest : public TaskOnServerTest {
 protected:
  void SetUp() override {
    TaskOnServerTest::SetUp();
    if (HasFatalFailure()) return;
    UseBalanceUnits(*c->Task(), *c->Workspace());
    Run("SetCellValue rpt=JB;cell=A1;value=654321");
    c->Workspace()->PostChanges(false, false);
    c->Workspace()->SetDataChanged(false);
    c->SetPageScriptCall([this](const std::string&, const std::string& cmd, std::string&, const std::string& param) {
      events.push_back(cmd + "|" + param);
    });
    boxes.clear();
    events.clear();
  }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  bool Balancing() { return engine::TaskBalanceOf(*c->Task())->IsBalancing(); }
};

TEST_F(ServerRoundBalanceTest, AServerRunClosesAndLoadsAgain) {
  // The loopback server answers the unit's package as its balance: the figures stay, shown
  // with the decimals of 万元.
  answers = {win::IDOK};  // the way dialog, the server's run preselected
  EXPECT_EQ(Run("RoundBalance adjusttounit=10000"), "");
  ASSERT_TRUE(Balancing());
  EXPECT_EQ(Value("A1"), "654321.0000");
  // Submitted while balanced, the figures go to the balance data set.
  EXPECT_EQ(Run("SubmitData silent=true"), "OK");
  Run("RoundBalance close");
  EXPECT_FALSE(Balancing());
  Run("SetCellValue rpt=JB;cell=A1;value=5");
  c->Workspace()->PostChanges(false, false);

  EXPECT_EQ(Run("RoundBalance load"), "");
  EXPECT_TRUE(Balancing());
  EXPECT_EQ(core::ParseFloatDef(Value("A1"), 0), 654321);  // the server's balanced figures
  Run("RoundBalance close");
  EXPECT_EQ(Value("A1"), "5");
  EXPECT_EQ(std::count(events.begin(), events.end(), "statechange|balance"), 4);
  for (const std::string& box : boxes) EXPECT_EQ(box.find("舍位平衡数据包不合法"), std::string::npos) << box;
}

// A balance run the server started, its reply lost on a fresh connection too: the page is told
// the outcome is unknown, then what failed.
TEST_F(ServerRoundBalanceTest, ABalanceWhoseReplyIsLostIsToldItsOutcomeIsUnknown) {
  // Lost on a kept-alive connection and once more on the fresh one it is sent again on.
  server->SetSwitch("client/balance.do", "drop=2");
  const std::string result = Run("GetBalanceData act=getdata;bbq=202405--;userid=U1;btype=0;adjusttounit=10000");
  server->SetSwitch("client/balance.do", "clear=1");
  EXPECT_TRUE(result.starts_with("EXCEPTION 没有收到服务器的答复，无法确定服务器是否已经执行了该请求。\r\n")) << text::GbkToUtf8(result);
}

// Submitted while balanced by a unit of type 9, the data go to the balance unit's data set and
// the page may switch to it ("changebbh", values quoted where needed); a task opened in the
// balance data set only reports success.
TEST_F(ServerRoundBalanceTest, ASubmissionWhileBalancedOffersToShowTheBalanceDataSet) {
  answers = {win::IDOK};
  Run("RoundBalance adjusttounit=10000");
  ASSERT_TRUE(Balancing());
  c->Server().SetCurrentUnit("U1", "9", "一号单位", "");
  c->Task()->Options().setValue("UpLoadErrUserMode", "2");
  events.clear();
  boxes.clear();
  answers = {win::IDYES};
  EXPECT_EQ(Run("SubmitData submitReports=*"), "OK");
  EXPECT_EQ(boxes, std::vector<std::string>{"数据已经成功上报到万元数据集,是否查看?"});
  EXPECT_NE(std::find(events.begin(), events.end(), "cmd|changebbh ds=LG_WY;bbq=202405--;bbh=U1;btype=0;dscaption=万元"),
            events.end())
      << (events.empty() ? "" : events.back());
  EXPECT_NE(server->Log().find("/client/uploaddata"), std::string::npos);

  c->InitState = "SWPH";
  events.clear();
  boxes.clear();
  answers = {win::IDOK};
  EXPECT_EQ(Run("SubmitData submitReports=*"), "OK");
  EXPECT_EQ(boxes, std::vector<std::string>{"成功上报数据!"});
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) { return e.starts_with("cmd|changebbh"); }));
  Run("RoundBalance close");
}

}  // namespace
}  // namespace tw::host::testing
