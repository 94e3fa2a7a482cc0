/*
 * Runs a whole balance over a task loaded from a folder on disk and checks that it can be undone.
 * The fixture writes the task folder, loads it into a TTask, fills report JB with two units and
 * wraps the task in a ModelTask, through which the balance reaches the reports. The test then
 * reads the options, balances, looks at the record sets through the report proxies, ends the
 * balance and compares with what it saved at the start.
 */
#include <gtest/gtest.h>

#include <map>

#include "core/string_map.h"
#include "engine/balance/balance_fixture.h"
#include "engine/balance/task_adapters.h"
#include "engine/balance/task_bound_balance.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "model/task/task_folder.h"
#include "support/temp_root.h"

namespace tw::engine {
namespace {

using namespace testing;
using namespace model::testing;

// The task folder of the model tests with balance settings: figures to thousands, one decimal.
std::string BalanceTaskFileText() {
  std::string text = kTaskFileText;
  const std::string options = "<option>\r\n";
  text.insert(text.find(options) + options.size(), "AdjustRate=1000\r\nReserveredDec=1\r\nAdjuststr=单\\u20\\u20位:千元\r\n");
  return text;
}

class FixtureTaskBalanceTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    SetBalanceDataFactory(core::Ref<IRptBalanceDataFactory>(new TRptBalanceDataFactoryImpl));
    WriteTaskFolder(BalanceTaskFileText());
    task.LoadFromFolder(kTaskDir, nullptr, true, true);
    // JB is marked for adjustment here, and the test expects it to be the one report collected for
    // balancing, while XXB keeps its record set throughout.
    task.FindReport("JB")->Properties().setValue("NeedAdjust", "true");
    task.AddBbhFields("202401--", "U1", "0", "一号单位", "");
    task.AddBbhFields("202401--", "U2", "0", "二号单位", "");
    AddRow("JB", "U1", {{"A1", "123456"}, {"B1", "甲"}});
    AddRow("JB", "U2", {{"A1", "-2500"}, {"B1", ""}});
    task.SelectBbh("202401--", "U1", "0");
    // ModelTask wraps the data reports once, in its constructor, so the task must be loaded before
    // this.
    itask = std::make_unique<ModelTask>(task);
  }
  void TearDown() override {
    // The adapter refers to the task and its proxies, so it goes first.
    itask.reset();
    SetBalanceDataFactory(nullptr);
    TempRootTest::TearDown();
  }
  void AddRow(const std::string& report, const std::string& unit, const std::map<std::string, std::string>& values) {
    IDataset& data = *task.FindReportProxy(report)->Dataset();
    task.AppendBbhRow(data, "202401--", unit, "0", false, false);
    for (const auto& [field, value] : values) data.SetStringByName(field, value);
    data.Post(true);
  }
  // Asks the proxy for its record set on each call, so during the balance this reads the rounded
  // copy and otherwise the report's own data.
  std::string Value(const std::string& report, const std::string& unit, const std::string& field) {
    return UnitValue(*task.FindReportProxy(report)->Dataset(), unit, field);
  }

  TTask task;
  std::unique_ptr<ModelTask> itask;
};

TEST_F(FixtureTaskBalanceTest, SwitchesToTheBalanceCopyAndBackWithItsOwnDataUnchanged) {
  std::map<std::string, core::Ref<IDataset>> own;
  std::map<std::string, std::vector<std::vector<std::string>>> ownRows;
  for (const char* name : {"XXB", "JB", "BB"}) {
    // Both the record set and its rows are kept, since the end of the test checks that the same
    // object is back and that its contents did not change.
    own[name] = task.FindReportProxy(name)->Dataset();
    ownRows[name] = Rows(*own[name]);
  }
  core::Ref<ITaskBalance> balance = NewTaskBalance(core::Ref<ITask>(itask.get()));
  TRoundBalanceOption option;
  balance->LoadOption(option);
  EXPECT_EQ(option.AdjustRate, 1000);
  EXPECT_EQ(option.Adjuststr, "单  位:千元");
  // The options just loaded must be handed over before balancing; they give the rate of 1000 and
  // the one decimal seen below.
  balance->SetOption(option);
  balance->BalanceByNames("*");

  EXPECT_TRUE(balance->IsBalancing());
  EXPECT_EQ(CollectBalanceReports(*itask, 3), (std::vector<std::string>{"JB"}));
  EXPECT_NE(task.FindReportProxy("JB")->Dataset(), own["JB"]);
  EXPECT_TRUE(task.FindReport("JB")->BalanceFlag);
  EXPECT_EQ(task.FindReport("JB")->UnitDecimals, 1);
  // 123456 / 1000 = 123.456, kept to one decimal as 123.5; -2500 / 1000 is exactly -2.5. Text
  // cells such as B1 are copied as they are.
  EXPECT_EQ(Value("JB", "U1", "A1"), "123.5");
  EXPECT_EQ(Value("JB", "U2", "A1"), "-2.5");
  EXPECT_EQ(Value("JB", "U1", "B1"), "甲");
  EXPECT_EQ(task.FindReportProxy("XXB")->Dataset(), own["XXB"]);

  balance->EndBalanceByNames("*");
  EXPECT_FALSE(balance->IsBalancing());
  EXPECT_FALSE(task.FindReport("JB")->BalanceFlag);
  // Outside a balance UnitDecimals is -1, so 0 remains usable as a real number of decimals.
  EXPECT_EQ(task.FindReport("JB")->UnitDecimals, -1);
  for (const char* name : {"XXB", "JB", "BB"}) {
    EXPECT_EQ(task.FindReportProxy(name)->Dataset(), own[name]) << name;
    EXPECT_EQ(Rows(*own[name]), ownRows[name]) << name;
  }
}

}  // namespace
}  // namespace tw::engine
