// The rounding-balance data commands: the balance way asked, the server switched to the
// balance data set and back, the initial state, and the server's balance of the unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/task/data/balance_package.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/api/task_interfaces.h"
#include "engine/balance/task_balance.h"
#include "engine/balance/task_balance_link.h"
#include "host/commands/balance_units.h"
#include "host/commands/open_task_fixture.h"
#include "host/commands/server_fixture.h"
#include "model/cell.h"
#include "platform/vcl/file_utils.h"
#include "platform/win/constants.h"
#include "server/rp_server.h"

namespace tw::host::testing {
namespace {

using BalanceDataCommandsTest = OpenTaskTest;

TEST_F(BalanceDataCommandsTest, TheBalanceWayIsAskedAndCancelAnswersNothing) {
  struct Case {
    std::string params;
    int answer;
    std::string way;
  } cases[] = {{"", win::IDOK, "LOAD"},
               {"hasbbhdata=true", win::IDOK, "LOAD"},
               {"hasbbhdata=false", win::IDOK, "ROUNDBALANCE"},
               {"hasbbhdata=true", win::IDCANCEL, ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.params);
    answers = {k.answer};
    EXPECT_EQ(Run("BalanceWaySelect " + k.params), k.way);
  }
}

TEST_F(BalanceDataCommandsTest, TheServerSwitchesToTheBalanceDataSetAndBack) {
  c->Server().SetDatasetName("main");
  Run("SetroundBalance");
  EXPECT_EQ(c->Server().DatasetName(), "SWPH");
  Run("SetroundBalance close");
  EXPECT_EQ(c->Server().DatasetName(), "main");
}

TEST_F(BalanceDataCommandsTest, TheInitialStateEndsPermissionEditingAndQueryInput) {
  model::CellPermissionEditMode = true;
  model::QueryInputMode = true;
  Run("SetInitState normal");
  EXPECT_EQ(c->InitState, "normal");
  EXPECT_FALSE(model::CellPermissionEditMode);
  EXPECT_FALSE(model::QueryInputMode);
  EXPECT_FALSE(engine::TaskBalanceOf(*c->Task())->IsBalancing());
  // The balance data set starts the rounding balance.
  c->Task()->FindReport("JB")->Properties().setValue("NeedAdjust", "true");
  c->Task()->Options().setValue("AdjustRate", "100");
  Run("SetInitState SWPH");
  EXPECT_TRUE(engine::TaskBalanceOf(*c->Task())->IsBalancing());
  Run("RoundBalance close");
}

class ServerBalanceTest : public TaskOnServerTest {
 protected:
  std::string Run(const std::string& command) { return control->doCommand2(command); }
};

TEST_F(ServerBalanceTest, TheUnitsPackageGoesToTheServerAndTheBalancedDataComesBack) {
  ASSERT_TRUE(core::ForceDir("C:\\balance"));
  const std::string fn = "C:\\balance\\u1.NDT";
  const std::string unit = ";bbq=202405--;userid=U1;btype=0;adjusttounit=10000;fn=" + fn;
  // Starts a run on the server and answers its process guid.
  auto start = [&] {
    const std::string started = Run("GetBalanceData act=getdata" + unit);
    const size_t at = started.find("processguid=");
    EXPECT_NE(at, std::string::npos) << started;
    return at == std::string::npos ? std::string() : started.substr(at + 12, started.find('\r', at) - at - 12);
  };
  const std::string guid = start();
  ASSERT_FALSE(guid.empty());
  EXPECT_FALSE(vcl::FileExists(fn));

  EXPECT_EQ(Run("GetBalanceData act=query;processguid=" + guid + unit).rfind("status=OK", 0), 0u);
  ASSERT_TRUE(vcl::FileExists(fn));
  // A balance package: the unit's item holds the balanced values as a data package.
  model::TUserBalanceDataS balanced;
  balanced.LoadFromFile(fn);
  const model::TUserBalanceData* item = balanced.Find("202405--", "U1", "0");
  ASSERT_NE(item, nullptr);
  const std::string values = "C:\\balance\\u1-values.NDT";
  core::str2file(item->PackageData, values);
  EXPECT_EQ(Run("LoadDataPackage fn=" + values + ";lockload=false"), "");

  // A run ends with its answer: the cancel goes to a run of its own.
  EXPECT_EQ(Run("GetBalanceData act=query;cancel=true;processguid=" + start() + unit).rfind("status=CANCEL", 0), 0u);
  EXPECT_FALSE(vcl::FileExists(fn));
}

// The workspace's server run: the unit's package goes up, the balance package comes back and
// the unit's balanced values are loaded.
TEST_F(ServerBalanceTest, ARunOnTheServerBalancesTheUnit) {
  UseBalanceUnits(*c->Task(), *c->Workspace());
  Run("SetCellValue rpt=JB;cell=A1;value=654321");
  c->Workspace()->PostChanges(false, false);
  c->Workspace()->SetDataChanged(false);
  boxes.clear();
  answers = {win::IDOK};  // the way dialog, the server's run preselected
  const std::string result = Run("RoundBalance adjusttounit=10000");
  EXPECT_EQ(result.find("EXCEPTION"), std::string::npos) << result;
  for (const std::string& box : boxes) EXPECT_EQ(box.find("舍位平衡数据包不合法"), std::string::npos) << box;
  EXPECT_TRUE(engine::TaskBalanceOf(*c->Task())->IsBalancing());
  Run("RoundBalance close");
}

}  // namespace
}  // namespace tw::host::testing
