/*
 * Runs a task balance over four in-memory reports and checks which of them show a balance copy,
 * what the host is asked, and whether the own data comes back. The callback handed to the balance
 * writes into the scripted host's record. A test sets the host's answers, calls a balancing
 * method, then compares the recorded commands with the expected sequence and asks Switched which
 * reports changed. Build may run again inside a test; it empties the answers, so they have to be
 * set after it.
 */
#include "engine/balance/task_balance.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "core/fake_progress.h"
#include "core/file_funcs.h"
#include "core/key_value.h"
#include "engine/balance/balance_fixture.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/answers.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::engine {
namespace {

using namespace testing;

// Answers data requests from a table (command -> answer written into the parameter text;
// commands without an entry leave it as it is) and records every request.
struct ScriptedHost {
  std::map<std::string, std::string> answers;
  std::vector<std::string> commands;
  std::vector<std::string> params;
  // Runs after the request is recorded and before the table is consulted, so it sees the parameter
  // text as sent, and a table entry for the same command overwrites what it puts there.
  std::function<void(const std::string&, std::string&)> onRequest;

  TBalanceDataRequest Callback() {
    return [this](model::ITask*, const std::string& command, core::IProgress*, std::string& p) {
      commands.push_back(command);
      params.push_back(p);
      if (onRequest) onRequest(command, p);
      auto it = answers.find(command);
      if (it != answers.end()) p = it->second;
    };
  }
};

class TaskBalanceTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    SetBalanceDataFactory(core::Ref<IRptBalanceDataFactory>(new MemCopyFactory));
    Build();
  }
  void TearDown() override {
    tb = nullptr;
    SetBalanceDataFactory(nullptr);
    win::SetAnswerProvider(nullptr);
    TempRootTest::TearDown();
  }
  // A fresh task with its balance: the information table, two fixed reports (B2 takes no part)
  // and a planar report; A1 of the i-th report holds (i + 1) * 10000.
  void Build() {
    // Letting the balance go hands the reports their own data back, so it happens before the
    // reports are cleared.
    tb = nullptr;
    task.reports.clear();
    host = ScriptedHost();
    task.Add("XXB", "xxb", true).AddRow("2026----", "001", {"10000"});
    task.Add("B1", "basic", true).AddRow("2026----", "001", {"20000"});
    task.Add("B2", "basic", false).AddRow("2026----", "001", {"30000"});
    task.Add("P1", "planar", true).AddRow("2026----", "001", {"40000"});
    tb = core::Ref<TestTaskBalance>(new TestTaskBalance(task));
    TRoundBalanceOption option;
    option.AdjustRate = 10000;
    option.ReserveredDec = 1;
    option.AdjustToUnit = "02";
    tb->SetOption(option);
    tb->SetOnDataRequest(host.Callback());
  }
  // Which reports show their balance copy, in task order.
  std::vector<std::string> Switched() {
    std::vector<std::string> names;
    for (size_t i = 0; i < task.reports.size(); ++i) {
      model::IDataset& data = *task.reports[i]->Data();
      data.First();
      // The own A1 is known from the position: for B1, i = 1, it is 20000, while its rounded copy
      // holds 2.0. An empty dataset counts as switched too, since a copy may be in place with no
      // rows yet. A copy whose A1 had the same text as the own value would go unnoticed.
      if (data.Eof() || data.GetStringByName("A1") != std::to_string((i + 1) * 10000))
        names.push_back(task.reports[i]->getName());
    }
    return names;
  }

  FakeTask task;
  ScriptedHost host;
  core::Ref<TestTaskBalance> tb;
};

TEST_F(TaskBalanceTest, CollectsTheReportsOfTheMaskThatTakePart) {
  // Mask 1 takes the xxb and basic types, 2 the planar type, and 3 is both bits together; B2 is in
  // none of them because its flag is false.
  EXPECT_EQ(CollectBalanceReports(task, 1), (std::vector<std::string>{"XXB", "B1"}));
  EXPECT_EQ(CollectBalanceReports(task, 2), (std::vector<std::string>{"P1"}));
  EXPECT_EQ(CollectBalanceReports(task, 3), (std::vector<std::string>{"XXB", "B1", "P1"}));
  EXPECT_EQ(SplitBalanceNames(" B1, ,P1,"), (std::vector<std::string>{"B1", "P1"}));
}

TEST_F(TaskBalanceTest, BalanceByNamesRoundsTheNamedReportsInOrder) {
  std::vector<std::string> rounded;
  tb->SetOnReportProgress([&](model::IReport* r, TRptBalanceStep s) {
    if (s == kReportRounded) rounded.push_back(r->getName());
  });
  tb->BalanceByNames("*");
  EXPECT_TRUE(tb->IsBalancing());
  EXPECT_EQ(rounded, (std::vector<std::string>{"XXB", "B1", "P1"}));
  EXPECT_EQ(task.Find("B1")->Data()->GetStringByName("A1"), "2.0");
  EXPECT_EQ(host.commands, (std::vector<std::string>{"gettaskstate", "cleartaskstate"}));

  rounded.clear();
  // A second balance on the same task, started while the first is still on and with no host
  // callback: plain rounding does not need one.
  core::Ref<TestTaskBalance> other(new TestTaskBalance(task));
  TRoundBalanceOption units;
  units.AdjustRate = 1;
  other->SetOption(units);
  other->SetOnReportProgress([&](model::IReport* r, TRptBalanceStep s) {
    if (s == kReportRounded) rounded.push_back(r->getName());
  });
  other->BalanceByNames("P1,B2,XXB");  // B2 takes no part
  EXPECT_EQ(rounded, (std::vector<std::string>{"P1", "XXB"}));
  other->EndBalanceByNames("*");
}

TEST_F(TaskBalanceTest, EndBalanceGivesEveryReportItsOwnDataBack) {
  // Holding references keeps the own datasets alive, so the later comparisons are about the same
  // objects and not just equal contents.
  std::vector<core::Ref<model::IDataset>> own;
  for (auto& r : task.reports) own.push_back(r->Data());
  host.answers["gettaskstate"] = "state=1";
  tb->BalanceByNames("*");
  EXPECT_NE(task.Find("B1")->Data(), own[1]);
  tb->EndBalanceByNames("*");
  EXPECT_FALSE(tb->IsBalancing());
  for (size_t i = 0; i < own.size(); ++i) EXPECT_EQ(task.reports[i]->Data(), own[i]) << i;
  EXPECT_EQ(host.commands.back(), "settaskstate");
  EXPECT_EQ(host.params.back(), "state=1");
  EXPECT_EQ(task.Find("B1")->Data()->GetStringByName("A1"), "20000");
}

TEST_F(TaskBalanceTest, ReleasingTheTaskBalanceEndsEveryBalance) {
  const core::Ref<model::IDataset> own = task.Find("B1")->Data();
  tb->BalanceByNames("B1");
  tb = nullptr;
  EXPECT_EQ(task.Find("B1")->Data(), own);
}

TEST_F(TaskBalanceTest, ClearingTheRegistrationsGivesTheOwnDataBack) {
  const core::Ref<model::IDataset> own = task.Find("B1")->Data();
  tb->BalanceByNames("B1,P1");
  EXPECT_EQ(Switched(), (std::vector<std::string>{"B1", "P1"}));
  tb->DeleteByName("P1");
  EXPECT_EQ(Switched(), (std::vector<std::string>{"B1"}));
  EXPECT_EQ(tb->Clear(), 0);
  EXPECT_TRUE(Switched().empty());
  EXPECT_EQ(task.Find("B1")->Data(), own);
}

TEST_F(TaskBalanceTest, AReportBalanceLetGoWhileBalancedGivesTheOwnDataBack) {
  const core::Ref<model::IDataset> own = task.Find("B1")->Data();
  {
    core::Ref<TestRptBalance> rb(new TestRptBalance(*task.Find("B1")));
    TRoundBalanceOption option;
    option.AdjustRate = 100;
    rb->SetOption(&option);
    rb->PrepareBalanceData();
    rb->RoundAndBalance(nullptr);
    EXPECT_NE(task.Find("B1")->Data(), own);
  }
  EXPECT_EQ(task.Find("B1")->Data(), own);
}

TEST_F(TaskBalanceTest, ARateOfZeroIsRefusedBeforeAnythingIsAskedOrSwitched) {
  TRoundBalanceOption option;  // no rate
  tb->SetOption(option);
  for (auto run : std::vector<std::function<void()>>{[&] { tb->BalanceByNames("*"); },
                                                      [&] { tb->InitBalanceState(); },
                                                      [&] { tb->AdjustToUnit("*", nullptr); }}) {
    EXPECT_EQ(tw::testing::RaisedMessage(run), kMsgBadAdjustRate);
    // An empty record shows that the rate is checked before the first gettaskstate; as nothing has
    // changed, the next call can use the same fixture.
    EXPECT_TRUE(host.commands.empty());
    EXPECT_TRUE(Switched().empty());
    EXPECT_FALSE(tb->IsBalancing());
  }
}

TEST_F(TaskBalanceTest, InitBalanceStateMarksWithoutSwitching) {
  tb->InitBalanceState();
  EXPECT_TRUE(tb->IsBalancing());
  EXPECT_EQ(tb->Count(), 3);
  EXPECT_TRUE(tb->Report("B1")->balanced);
  EXPECT_EQ(tb->Report("B1")->adjustTexts.back(), "adjustheadstr=;dec=1");
  EXPECT_TRUE(Switched().empty());
  tb->BalanceByNames("B1");  // later balanced for real
  EXPECT_EQ(Switched(), (std::vector<std::string>{"B1"}));
  tb->EndBalanceByNames("B1");
  EXPECT_TRUE(Switched().empty());
}

TEST_F(TaskBalanceTest, RegistrationsByNameAndIndex) {
  // An unknown name gives null and registers nothing. A known one is registered on its first
  // request, in order of asking, so B1 gets index 0 and P1 index 1.
  EXPECT_FALSE(tb->GetRptBalanceByName("NOSUCH"));
  EXPECT_EQ(tb->Count(), 0);
  core::Ref<IRptBalance> b1 = tb->GetRptBalanceByName("b1");
  core::Ref<IRptBalance> p1 = tb->GetRptBalanceByName("P1");
  EXPECT_EQ(tb->GetRptBalanceByName("B1"), b1);
  EXPECT_EQ(tb->IndexOfName("p1"), 1);
  EXPECT_EQ(tb->IndexOfRptBalance(p1.get()), 1);
  tb->Delete(-1);
  tb->Delete(tb->Count());
  EXPECT_EQ(tb->Count(), 2);
  tb->Remove(b1.get());
  // P1 has moved down from index 1 to 0, so index 1 is now past the end and gives null.
  EXPECT_EQ(tb->GetRptBalance(0), p1);
  EXPECT_FALSE(tb->GetRptBalance(1));
  EXPECT_EQ(tb->Clear(), 0);
  EXPECT_EQ(tb->Count(), 0);
}

// The ways a data request can end, by what the host answers.
TEST_F(TaskBalanceTest, AdjustToUnitFollowsTheHostsAnswer) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> answers;
    std::vector<std::string> commands;
    std::vector<std::string> switched;
  };
  // The answer to hasbbhdata picks the next request: false leads to get, true in either case of
  // letters to select. The answer round falls back to local rounding, which asks for the state
  // once more and takes in P1. EXCEPTION and CANCEL stop at once with nothing switched. After a
  // good answer the package is handed over by write and P1 keeps its own data; this host fills
  // nothing in, so the copies of XXB and B1 do not show the own A1.
  const std::vector<Case> cases = {
      {"rounding only", {{"hasbbhdata", "false"}, {"get", "round"}},
       {"gettaskstate", "hasbbhdata", "get", "gettaskstate", "cleartaskstate"}, {"XXB", "B1", "P1"}},
      {"failure", {{"hasbbhdata", "TRUE"}, {"select", "EXCEPTION"}},
       {"gettaskstate", "hasbbhdata", "select"}, {}},
      {"cancel", {{"hasbbhdata", "false"}, {"get", "CANCEL"}},
       {"gettaskstate", "hasbbhdata", "get"}, {}},
      {"obtained", {{"hasbbhdata", "false"}, {"get", "status=ok;isloaddata=true"}},
       {"gettaskstate", "hasbbhdata", "get", "cleartaskstate", "write", "cleartaskstate"}, {"XXB", "B1"}},
      {"loaded", {{"hasbbhdata", "true"}, {"select", "status=ok"}},
       {"gettaskstate", "hasbbhdata", "select", "cleartaskstate", "write"}, {"XXB", "B1"}},
  };
  for (const Case& c : cases) {
    Build();
    host.answers = c.answers;
    tb->AdjustToUnit("*", nullptr);
    EXPECT_EQ(host.commands, c.commands) << c.name;
    EXPECT_EQ(Switched(), c.switched) << c.name;
    // Index 1 is the hasbbhdata request in all five cases.
    EXPECT_EQ(core::GetParam(host.params[1], "adjusttounit"), "02") << c.name;
    tb->EndBalanceByNames("*");
  }
}

TEST_F(TaskBalanceTest, TheTemporaryFileGoesInEveryCase) {
  std::string fileName;
  host.onRequest = [&](const std::string& command, std::string& p) {
    if (command == "get") {
      fileName = core::GetParam(p, "fn");
      EXPECT_FALSE(vcl::FileExists(fileName));
      core::str2file("<dbc>", fileName);
    }
  };
  // The cancel arrives as a status parameter here, not as the bare word used in the table above;
  // both end without a switch.
  host.answers = {{"hasbbhdata", "false"}, {"get", "status=CANCEL"}};
  EXPECT_EQ(tw::testing::RaisedMessage([&] { tb->AdjustToUnit("*", nullptr); }), "");
  EXPECT_FALSE(fileName.empty());
  EXPECT_EQ(fileName.substr(fileName.size() - 4), ".tmp");
  EXPECT_FALSE(vcl::FileExists(fileName));
  EXPECT_TRUE(Switched().empty());
}

TEST_F(TaskBalanceTest, AMissingUnitIsReportedWithItsMessage) {
  std::string shown;
  // The provider takes the place of the message box. It refers to a local of this test, and
  // TearDown removes it.
  win::SetAnswerProvider([&](win::Question& q) {
    shown = q.text;
    return 0;
  });
  // With no table entry for hasbbhdata the parameter text goes back as sent, neither true nor
  // false. The balance takes that as a unit that was not found and stops before get or select.
  tb->AdjustToUnitByNames("B1");
  EXPECT_EQ(host.commands, (std::vector<std::string>{"gettaskstate", "hasbbhdata"}));
  EXPECT_EQ(shown, "舍位平衡数据集中不存在该户数据");
  EXPECT_TRUE(Switched().empty());
}

TEST_F(TaskBalanceTest, WithoutAHostNothingHappens) {
  tb->SetOnDataRequest(nullptr);
  tb->AdjustToUnit("*", nullptr);
  EXPECT_TRUE(Switched().empty());
  EXPECT_FALSE(tb->IsBalancing());
}

TEST_F(TaskBalanceTest, ACancelOnTheProgressStopsBetweenReports) {
  core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
  // The second check comes after B1, so XXB and B1 are done and P1 is not. The exception does not
  // undo the finished reports; EndBalanceByNames below does.
  progress->cancelAtCheck = 2;
  tb->SetProgress(progress);
  EXPECT_THROW(tb->BalanceByNames("*"), core::ECancelException);
  EXPECT_EQ(Switched(), (std::vector<std::string>{"XXB", "B1"}));
  EXPECT_EQ(progress->caption, "正在舍位平衡...");
  tb->EndBalanceByNames("*");
  EXPECT_TRUE(Switched().empty());
}

}  // namespace
}  // namespace tw::engine
