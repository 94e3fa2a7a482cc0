// The list and server-query commands: the reports still to send and the changed ones, the
// need-summary switch, and queries of server paths (only paths of the logged-in server).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/commands/server_fixture.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"

namespace tw::host::testing {
namespace {

class ServerQueryCommandsTest : public TaskOnServerTest {
 protected:
  std::string Run(const std::string& command) { return control->doCommand2(command); }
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

}  // namespace
}  // namespace tw::host::testing
