#pragma once
// The control over the loopback report server: a server root with the road task published
// under its client key, an account "u1" and its units, and the start-up that logs in and opens
// the task.
#include <filesystem>
#include <memory>
#include <string>

#include "core/file_funcs.h"
#include "host/commands/startup_fixture.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/encoding.h"
#include "platform/text/win_path.h"
#include "view/book/tab_set.h"
#include "view/workspace/workspace.h"
#include "support/report_server_process.h"
#include "support/test_paths.h"

namespace tw::host::testing {

inline const std::string kRoadId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";

// A copy of the road task in the folder (local path) with the open script ("onOpenTask"); answers
// the folder.
inline std::string RoadCopyWithOpenScript(const std::string& folder, const std::string& script) {
  std::filesystem::copy(std::string(TW_FIXTURES_DIR) + "/road", folder, std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(folder + "/_script/event");
  core::str2file(script, text::SystemPath(folder + "/_script/event/onOpenTask.spt"));
  return folder;
}

class ServerStartUpTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    serverRoot = root() + "/server";
    auto added = tw::testing::ReportServerProcess::Run({"--root", serverRoot, "--add-task", PublishedTask()});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    tw::testing::ReportServerProcess::AddUser(serverRoot, "u1", "s3cret", "Alice");
    // A unit of a task is reached through that task's unit list only: the road task's, and the
    // related task's the tests read from.
    for (const std::string& task : {kRoadId, std::string("{R}.1")})
      tw::testing::ReportServerProcess::GrantUnits(serverRoot, task, "u1", {"U1", "U2", "U3", "U7", "U9"});
    StartServer("2026-12-13");
  }
  // The server's time zone (TZ): this process's unless a test names another.
  virtual std::string ServerZone() { return ""; }
  // The task folder the server publishes: the road fixture unless a test brings its own copy.
  virtual std::string PublishedTask() { return std::string(TW_FIXTURES_DIR) + "/road"; }
  void StartServer(const std::string& publishDate) {
    server.reset();
    std::string listing = core::file2str(text::Utf8ToGbk(serverRoot + "/tasks/" + kRoadId + "/task.txt"));
    size_t at = listing.find("publishDate=");
    listing = listing.substr(0, at) + "publishDate=" + publishDate + "\r\n";
    core::str2file(listing, text::Utf8ToGbk(serverRoot + "/tasks/" + kRoadId + "/task.txt"));
    tw::testing::ServerLaunch launch;
    launch.timeZone = ServerZone();
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot, launch);
  }
  int Downloads() {
    std::string log = server->Log();
    int n = 0;
    for (size_t p = log.find("downloadtask"); p != std::string::npos; p = log.find("downloadtask", p + 1)) ++n;
    return n;
  }
  // The start-up (InitUser unless another is named) for unit U1 on the control (the fixture's
  // when none is given); extra parameters follow.
  std::string InitUser(const std::string& date, TVostrelPlugin* on = nullptr, const std::string& extra = "",
                       const std::string& command = "InitUser", const std::string& account = "u1") {
    return (on ? on : control.get())
        ->doCommand2(command + " serverurl=" + server->url() + ";taskid=" + kRoadId + ";taskpublishdate=" + date +
                     ";bbq=202405--;userid=U1;btype=0;username=一号单位;upid=;"
                     "loginInfo=\"id=" + account + ";pw=s3cret\"" + extra);
  }

  std::string serverRoot;
  std::unique_ptr<tw::testing::ReportServerProcess> server;
};

// Logged in with the road task open for unit U1, report JB shown.
class TaskOnServerTest : public ServerStartUpTest {
 protected:
  void SetUp() override {
    ServerStartUpTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(LogInAndOpen(*control), "");
    ASSERT_NE(c->Task(), nullptr);
    boxes.clear();
  }
  // Logs the control in and opens the road task for U1 with report JB shown; "" on success.
  // The account (of password "s3cret") is u1 unless another is named.
  std::string LogInAndOpen(TVostrelPlugin& on, const std::string& extra = "", const std::string& command = "InitUser",
                           const std::string& account = "u1") {
    on.doCommand2("SetServerUrl serverurl=" + server->url());
    on.doCommand2("LoginTask taskid=" + kRoadId + ";userid=" + account + ";password=s3cret;btype=0");
    const std::string result = InitUser("2026-12-13", &on, extra, command, account);
    auto* commander = static_cast<TStepCommander*>(on.Commander());
    if (commander->Workspace() && commander->Task()) commander->Workspace()->GetTabset().SelectReport("JB");
    return result;
  }
  void TearDown() override {
    if (c && c->Workspace()) c->Workspace()->CloseTask();
    ServerStartUpTest::TearDown();
  }
  // The unit tree's click on a unit.
  void PickInTree(const std::string& id) {
    model::TTask& task = *c->Task();
    bool accepted = false;
    c->Workspace()->OnBrowserUnitChange(task.CurrentBbh.id, task.CurrentBbh.type_, id, "0", accepted);
    ASSERT_EQ(task.CurrentBbh.id, id);
  }
  // A cell of report JB in the fixture's control, or in another one.
  std::string Value(const std::string& cell, TStepCommander* in = nullptr) {
    return (in ? in : c)->Task()->FindReportProxy("JB")->GetReport()->FindDataCell(cell)->GetValue();
  }
};

}  // namespace tw::host::testing
