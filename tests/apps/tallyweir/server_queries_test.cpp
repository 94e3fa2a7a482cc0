// The host program against the loopback report server: the answers of the server queries a
// command file sends come out as the commands' results.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "apps/tallyweir/sample_server.h"
#include "platform/text/encoding.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

// The task's folder, the names of the answer files and the commands are all built from this key,
// so they agree. It has the same text as kRoadTaskId.
const std::string kTaskId = "{5D1F0B7A-0000-4000-8000-000000000029}.2";

class ServerQueriesTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    serverRoot = root() + "/server";
    auto added = tw::testing::ReportServerProcess::Run(
        {"--root", serverRoot, "--add-task", std::string(TW_FIXTURES_DIR) + "/road"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // The fixture is added as T29; its folder takes the key as its name before units are granted
    // and the listing is read under that key.
    std::filesystem::rename(serverRoot + "/tasks/T29", serverRoot + "/tasks/" + kTaskId);
    tw::testing::ReportServerProcess::AddUser(serverRoot, "u1", "s3cret", "Alice");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot, kTaskId, "u1", {"U1"});
    // The tab parts a request from its answer: action check, period 202405--, unit U1 and btype 0,
    // as the Qs command below sends them, bring "yes".
    Answer("xxb", kTaskId, "check;202405--;U1;0\tyes");
    Answer("servervalues", kTaskId, "k1\tvalue one");
    // Started last, when the task, the account and the answers are already on the disk.
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
  }
  // Writes a file of one line; a second call with the same kind and key replaces the first.
  void Answer(const std::string& kind, const std::string& key, const std::string& line) {
    std::filesystem::create_directories(serverRoot + "/" + kind);
    std::ofstream(serverRoot + "/" + kind + "/" + key + ".txt") << line << "\n";
  }
  // The program's output lines for a command file of the lines.
  std::vector<std::string> Run(const std::vector<std::string>& lines) { return tw::testing::RunHostProgram(root(), lines); }
  // The result line of the command; '' when it has none.
  static std::string ResultOf(const std::vector<std::string>& output, const std::string& command) {
    // Results printed before the command's echo belong to earlier commands and are passed over.
    // The echo must match the whole command text.
    bool seen = false;
    for (const std::string& line : output) {
      if (line == "command: " + command) seen = true;
      else if (seen && line.rfind("result: ", 0) == 0) return line.substr(8);
    }
    return "";
  }

  std::string serverRoot;
  std::unique_ptr<tw::testing::ReportServerProcess> server;
};

TEST_F(ServerQueriesTest, QueryAnswersReachTheCommandFilesOutput) {
  std::string published;
  std::ifstream listing(serverRoot + "/tasks/" + kTaskId + "/task.txt");
  // Ten characters after the prefix are taken, which leaves out a carriage return at the line's
  // end.
  for (std::string line; std::getline(listing, line);)
    if (line.rfind("publishDate=", 0) == 0) published = line.substr(12, 10);
  const std::string qs = "Qs client/queryxxb.do?taskid=" + kTaskId + "&action=check&bbq=202405--&userid=U1&btype=0";
  const std::string values = "GetServerValues taskid=" + kTaskId + ";options=k1";
  // The added "before=start-up" makes this text differ from the later query's, so ResultOf finds
  // the echo of each.
  const std::string early = "GetServerValues taskid=" + kTaskId + ";options=k1;before=start-up";
  // This address is not the one given to SetServerUrl; the program answers with an exception that
  // ends in the address.
  const std::string refused = "ListserverData http://127.0.0.2/client/qs.do";
  auto output = Run({"setprogress null", "SetServerUrl serverurl=" + server->url(),
                     "LoginTask taskid=" + kTaskId + ";userid=u1;password=s3cret;btype=0", qs, early,
                     "GetLoginInfs options=name;before=start-up",
                     "InitPlugIn serverurl=" + server->url() + ";taskid=" + kTaskId + ";taskpublishdate=" + published +
                         ";bbq=202405--;userid=U1;btype=0;username=U1;upid=;loginInfo=\"id=u1;pw=s3cret\"",
                     values, "GetLoginInfs options=name", refused});
  // This query is answered after LoginTask alone, ahead of InitPlugIn.
  EXPECT_EQ(ResultOf(output, qs), "yes");
  // Server values and login information wait for the start-up's loading step.
  EXPECT_EQ(ResultOf(output, early), "");
  EXPECT_EQ(ResultOf(output, "GetLoginInfs options=name;before=start-up"), "");
  EXPECT_EQ(ResultOf(output, values), "value one");
  // The name is the one SetUp gave the account u1.
  EXPECT_EQ(ResultOf(output, "GetLoginInfs options=name"), "Alice");
  EXPECT_EQ(ResultOf(output, refused), text::GbkToUtf8("EXCEPTION 非法的服务器路径:") + "http://127.0.0.2/client/qs.do");
}

}  // namespace
