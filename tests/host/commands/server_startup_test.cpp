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

}  // namespace
}  // namespace tw::host::testing
