#pragma once
// The control over the loopback report server: a server root with the road task published
// under its client key and an account "u1", and the start-up that logs in and opens the task.
#include <filesystem>
#include <memory>
#include <string>

#include "core/file_funcs.h"
#include "host/commands/startup_fixture.h"
#include "platform/text/encoding.h"
#include "support/report_server_process.h"

namespace tw::host::testing {

inline const std::string kRoadId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";

class ServerStartUpTest : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    serverRoot = root() + "/server";
    auto added = tw::testing::ReportServerProcess::Run(
        {"--root", serverRoot, "--add-task", std::string(TW_FIXTURES_DIR) + "/road"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // The client keys tasks by "<guid>.<major version>".
    std::filesystem::rename(serverRoot + "/tasks/T29", serverRoot + "/tasks/" + kRoadId);
    tw::testing::ReportServerProcess::AddUser(serverRoot, "u1", "s3cret", "Alice");
    StartServer("2026-12-13");
  }
  void StartServer(const std::string& publishDate) {
    server.reset();
    std::string listing = core::file2str(text::Utf8ToGbk(serverRoot + "/tasks/" + kRoadId + "/task.txt"));
    size_t at = listing.find("publishDate=");
    listing = listing.substr(0, at) + "publishDate=" + publishDate + "\r\n";
    core::str2file(listing, text::Utf8ToGbk(serverRoot + "/tasks/" + kRoadId + "/task.txt"));
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
  }
  int Downloads() {
    std::string log = server->Log();
    int n = 0;
    for (size_t p = log.find("downloadtask"); p != std::string::npos; p = log.find("downloadtask", p + 1)) ++n;
    return n;
  }
  std::string InitUser(const std::string& date) {
    return control->doCommand2("InitUser serverurl=" + server->url() + ";taskid=" + kRoadId +
                               ";taskpublishdate=" + date +
                               ";bbq=202405--;userid=U1;btype=0;username=一号单位;upid=;"
                               "loginInfo=\"id=u1;pw=s3cret\"");
  }

  std::string serverRoot;
  std::unique_ptr<tw::testing::ReportServerProcess> server;
};

}  // namespace tw::host::testing
