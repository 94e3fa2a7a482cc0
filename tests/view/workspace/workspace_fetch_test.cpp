// The road task published on the loopback report server, brought into the local task cache and
// opened from the cache's folder in the workspace.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "model/task/data/xxb.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/task_download.h"
#include "server/rp_server.h"
#include "server/server_records.h"
#include "support/report_server_process.h"
#include "view/workspace/workspace_fixture.h"
#include "support/test_paths.h"

namespace tw::view::testing {
namespace {

// The road task's server id: its guid and major version.
constexpr const char* kRoadTaskId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";

TEST_F(WorkspaceTest, TheRoadTaskComesFromTheServerIntoTheCacheAndOpens) {
  const std::string serverRoot = root() + "/server";
  tw::testing::ReportServerProcess::AddUser(serverRoot, "u1", "secret", "Alice");
  // The task list answers an account the tasks it reports in.
  tw::testing::ReportServerProcess::GrantUnits(serverRoot, kRoadTaskId, "u1", {"U1"});
  const auto published = tw::testing::ReportServerProcess::Run(
      {"--root", serverRoot, "--add-task", std::string(TW_FIXTURES_DIR) + "/road"});
  ASSERT_EQ(published.exitCode, 0) << published.err;
  tw::testing::ReportServerProcess process(serverRoot);
  server::TRpServer client;
  client.SetServerUrl(process.url());
  client.LoginTask(kRoadTaskId, "u1", "secret", "");
  server::TServerTaskInfo info;
  ASSERT_TRUE(client.GetTaskInfo(kRoadTaskId, "plugin", "u1", "secret", &info)) << process.Log();
  server::TLocalTaskCache cache;
  const std::string folder = server::FetchTaskIntoCache(client, cache, kRoadTaskId, info.publishDate, info.packageDigest, nullptr);
  ASSERT_FALSE(folder.empty());

  ASSERT_TRUE(ws->OpenTask(folder, std::string("bbq=") + kRoadBbq, nullptr));
  EXPECT_EQ(ws->Task()->Name, "T29");
  EXPECT_EQ(ws->Task()->CurrentBbq, kRoadBbq);
  EXPECT_NE(ws->Task()->FindReportProxy("JB"), nullptr);
  EXPECT_FALSE(ws->IsBackgroundVisible());
}

}  // namespace
}  // namespace tw::view::testing
