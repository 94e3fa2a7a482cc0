// The start-up against the loopback report server: log in, bring the task into the local task
// cache (downloaded once per publish date), open it and add the unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "host/commands/server_fixture.h"
#include "model/task/task.h"
#include "platform/text/encoding.h"
#include "platform/win/constants.h"
#include "server/packages/local_task_cache.h"
#include "support/report_server_process.h"

namespace tw::host::testing {
namespace {


TEST_F(ServerStartUpTest, InitUserDownloadsTheTaskOncePerPublishDateOpensItAndAddsTheUnit) {
  std::vector<std::string> page;
  control->Callbacks.scriptCall = [&](const std::string&, const std::string& cmd, const std::string& param) {
    page.push_back(cmd + " " + param);
    return std::string();
  };
  c->SetScriptObjectName("page");
  control->doCommand2("SetServerUrl serverurl=" + server->url());
  control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
  EXPECT_EQ(InitUser("2026-12-13"), "");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : text::GbkToUtf8(boxes[0]));
  model::TTask* task = c->Task();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->GetTaskId(), kRoadId);
  EXPECT_EQ(task->CurrentBbh.id, "U1");
  std::string cached = TRpPlugInCommander::TaskCache().Root() + kRoadId;
  EXPECT_EQ(core::file2str(cached + "\\PUBLISHDATE.INI"), "2026-12-13");
  EXPECT_EQ(Downloads(), 1);
  EXPECT_TRUE(c->InitDone());

  EXPECT_EQ(InitUser("2026-12-13"), "");  // the cache holds this date: nothing downloaded
  EXPECT_EQ(Downloads(), 1);

  StartServer("2026-12-14");  // a newer publication, on a new port
  control->doCommand2("SetServerUrl serverurl=" + server->url());
  control->doCommand2("LoginTask taskid=" + kRoadId + ";userid=u1;password=s3cret;btype=0");
  EXPECT_EQ(InitUser("2026-12-14"), "");
  EXPECT_EQ(Downloads(), 2);  // the log of the same root goes on
  EXPECT_EQ(core::file2str(cached + "\\PUBLISHDATE.INI"), "2026-12-14");

  // The page heard "run" before every command and "exe" notices, never a password.
  EXPECT_FALSE(events.empty());
  EXPECT_FALSE(page.empty());
  for (const std::string& p : page) EXPECT_EQ(p.find("s3cret"), std::string::npos) << text::GbkToUtf8(p);
}

// The page starts up again over the views a page command wrote through, as the same account
// logging in again and as another account: the page's values reach the cells of the views the
// start-up makes anew, of the unit it opens, of a second unit added and of the first one picked
// again in the unit tree.
TEST_F(TaskOnServerTest, AStartUpAgainWritesCellsThroughTheViewsItMakesAnew) {
  tw::testing::ReportServerProcess::AddUser(serverRoot, "u2", "pw-u2", "Bob");
  tw::testing::ReportServerProcess::GrantUnits(serverRoot, kRoadId, "u2", {"U2", "U9"});
  const auto run = [this](const std::string& command) { return control->doCommand2(command); };
  struct Account {
    const char* name;
    std::string id, password, unit, second;
  };
  const Account accounts[] = {{"the same account", "u1", "s3cret", "U1", "U3"},
                              {"another account", "u2", "pw-u2", "U2", "U9"}};
  for (const Account& account : accounts) {
    SCOPED_TRACE(account.name);
    ASSERT_EQ(run("SetCellValue rpt=JB;cell=A1;value=5"), "");
    answers = {win::IDYES};  // the 5 may go
    run("InitUser serverurl=" + server->url() + ";taskid=" + kRoadId + ";taskpublishdate=2026-12-13;bbq=202405--;userid=" +
        account.unit + ";btype=0;username=" + account.unit + ";upid=;loginInfo=\"id=" + account.id + ";pw=" + account.password + "\"");
    ASSERT_EQ(c->Task()->CurrentBbh.id, account.unit);
    EXPECT_EQ(run("SetCellValue rpt=JB;cell=A1;value=7"), "");
    EXPECT_EQ(run("GetCellValue rpt=JB;cell=A1"), "7");
    run("AddBbh bbq=202405--;btype=0;upid=;userid=" + account.second + ";username=" + account.second);
    EXPECT_EQ(run("SetCellValue rpt=JB;cell=A1;value=8"), "");
    ASSERT_NO_FATAL_FAILURE(PickInTree(account.unit));
    EXPECT_EQ(run("GetCellValue rpt=JB;cell=A1"), "7");
    EXPECT_EQ(run("SetCellValue rpt=JB;cell=B1;value=2"), "");
    EXPECT_EQ(Value("B1"), "2");
    ASSERT_NO_FATAL_FAILURE(PickInTree(account.second));
    EXPECT_EQ(Value("A1"), "8");
    EXPECT_EQ(Value("B1"), "");
    // Shown and submitted: the server takes them from the account started with.
    ASSERT_EQ(run("GotoReport JB"), "true");
    boxes.clear();
    EXPECT_EQ(run("SubmitData silent=true"), "OK");
    EXPECT_TRUE(boxes.empty()) << text::GbkToUtf8(boxes.front());
    EXPECT_EQ(c->LoginId, account.id);
  }
}

}  // namespace
}  // namespace tw::host::testing
