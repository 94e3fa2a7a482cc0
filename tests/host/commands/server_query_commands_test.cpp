// The list and server-query commands: the reports still to send and the changed ones, the
// need-summary switch, queries of server paths (only paths of the logged-in server), server
// values and login information once a start-up has reached its loading step, and the login
// information formulas read through the task's server-information provider.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/commands/server_fixture.h"
#include "core/ref.h"
#include "model/api/task_interfaces.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"

namespace tw::host::testing {
namespace {

class ServerQueryCommandsTest : public TaskOnServerTest {
 protected:
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  int Requests(const std::string& path) {
    const std::string log = server->Log();
    int n = 0;
    for (size_t p = log.find(path); p != std::string::npos; p = log.find(path, p + 1)) ++n;
    return n;
  }
  // The value of a formula in JB.
  std::string Formula(const std::string& expression) {
    core::Ref<model::IReport> jb = c->Task()->GetITask(false)->getReportByName("JB");
    return jb->calcHzExp(jb->ZzToHz(expression));
  }
};

TEST_F(ServerQueryCommandsTest, TheListsOfReportsToSendAndChangedReports) {
  c->NeedSubmit.clear();
  Run("AddNeedSubmitReport jb");
  Run("CollectBalanceNeedSubmitReports XXB, SHMX");
  EXPECT_EQ(Run("getUpdateReports"), "JB,SHMX,XXB");
  c->NeedSubmit.clear();
  // "*": the loaded reports that hold balanced figures.
  c->Task()->FindReportProxy("JB")->GetReport()->BalanceFlag = true;
  Run("CollectBalanceNeedSubmitReports *");
  EXPECT_EQ(Run("getUpdateReports"), "JB");
  c->Workspace()->ClearChangedReports();
  c->Workspace()->NoteReportChanged("JB", view::TRpWorkSpace::kChangedList);
  c->Workspace()->NoteReportChanged("XXB", view::TRpWorkSpace::kChangedList);
  EXPECT_EQ(Run("getChangeReports"), "JB,XXB");

  const bool optionsChanged = c->Task()->OptionsChanged;
  Run("setIgnorNeesSum ignorneedsum=TRUE");
  EXPECT_TRUE(c->Task()->Options().getBool("ignorneedsum", false));
  Run("setIgnorNeesSum ignorneedsum=no");
  EXPECT_FALSE(c->Task()->Options().getBool("ignorneedsum", true));
  EXPECT_EQ(c->Task()->OptionsChanged, optionsChanged);
}

TEST_F(ServerQueryCommandsTest, QueriesGoOnlyToPathsOfTheServer) {
  std::filesystem::create_directories(serverRoot + "/xxb");
  std::ofstream(serverRoot + "/xxb/" + kRoadId + ".txt") << "check;202405--;U1;0\tyes\n";
  const std::string query = "client/queryxxb.do?taskid=" + kRoadId + "&action=check&bbq=202405--&userid=U1&btype=0";
  EXPECT_EQ(Run("Qs " + query), "yes");
  EXPECT_EQ(Run("ListserverData " + query), "yes");
  for (const std::string path : {"http://127.0.0.2/client/qs.do", "//127.0.0.2/x", "\\\\127.0.0.2\\x", "/\\host/x",
                                 "client/x.do?next=https://127.0.0.2/"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Run("Qs " + path), "EXCEPTION 非法的服务器路径:" + path);
    EXPECT_EQ(Run("ListserverData " + path), "EXCEPTION 非法的服务器路径:" + path);
  }
}

TEST_F(ServerQueryCommandsTest, ServerValuesAndLoginInformationWaitForTheLoadingStep) {
  std::filesystem::create_directories(serverRoot + "/servervalues");
  std::ofstream(serverRoot + "/servervalues/" + kRoadId + ".txt") << "k1\tvalue one\n";
  const std::string values = "GetServerValues taskid=" + kRoadId + ";options=k1";
  c->Loading = false;
  EXPECT_EQ(Run(values), "");
  EXPECT_EQ(Run("GetLoginInfs options=name"), "");
  EXPECT_EQ(Requests("queryserverinfo") + Requests("querylogininfs"), 0);
  // The start-up's loading step sets the flag (InitUser of the fixture did so).
  c->Loading = true;
  EXPECT_EQ(Run(values), "value one");
  EXPECT_EQ(Run("GetLoginInfs options=name"), "Alice");
}

TEST_F(ServerQueryCommandsTest, FormulasReadTheLoginThroughTheServerInformationProvider) {
  EXPECT_EQ(Formula("LOGININF(0)"), "u1");
  EXPECT_EQ(Formula("LOGININF(1)"), "Alice");
  EXPECT_EQ(Formula("LOGININF(3)"), "plugin");
  EXPECT_EQ(Formula("LOGININF(7)"), "");
  // A task the workspace binds later gets the provider too.
  model::TTask other;
  c->Workspace()->Hooks.OnTaskChanged(c->Workspace(), &other);
  EXPECT_EQ(other.GetServerInfo(1), "Alice");
}

}  // namespace
}  // namespace tw::host::testing
