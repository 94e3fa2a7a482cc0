// Publishing a task folder: the server lists it and hands out a package that unpacks to the
// folder's files.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "core/file_zip.h"
#include "platform/text/win_path.h"
#include "server_files.h"
#include "store.h"
#include "support/test_paths.h"

namespace report_server::testing {
namespace {

namespace fs = std::filesystem;
using tw::testing::ReportServerProcess;

class TaskPublishTest : public ReportServerTest {};

TEST_F(TaskPublishTest, ATaskFolderIsPackedAndListed) {
  const std::string folder = std::string(TW_FIXTURES_DIR) + "/task29";
  auto outcome = ReportServerProcess::Run({"--root", serverRoot(), "--add-task", folder});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  // Under the id the client asks for: guid and major version.
  const std::string id = "{5D1F0B7A-0000-4000-8000-000000000029}.2";
  EXPECT_EQ(outcome.out, "task " + id + " published\n");
  Store store(serverRoot());
  ASSERT_TRUE(store.HasTask(id));
  for (const TaskEntry& task : store.Tasks())
    if (task.id == id) {
      EXPECT_EQ(task.fields.at("guid"), "{5D1F0B7A-0000-4000-8000-000000000029}");
      EXPECT_EQ(task.fields.at("majorVersion"), "2");
    }
  const std::string package = serverRoot() + "/tasks/" + id + "/package";
  tw::core::TFileUnZip unzip(text::SystemPath(package));
  EXPECT_EQ(unzip.GetHeader().rfind("id={93FED791-D7A5-4BCF-A1E7-B2678028D880}\r\nguid={5D1F0B7A", 0), 0u);
  const std::string out = root() + "/unpacked";
  std::string name;
  unzip.ExtractAll(text::SystemPath(out), &name);
  for (const char* file : {"Task.TSK", "task.reginfo", "_Reports/JB.rpf"})
    EXPECT_EQ(ReadFile(out + "/" + file), ReadFile(folder + "/" + file)) << file;
}

// A task published while the server runs is listed, logged in to and handed out at once, to a
// client that logged in before and to one that logs in after (a wrong password refused between).
TEST_F(TaskPublishTest, ATaskPublishedWhileTheServerRunsIsOfferedAtOnce) {
  Start();
  auto before = NewClient(), after = NewClient();
  ASSERT_EQ(ResultOf(Login(*before)), "OK");
  const std::string id = "{5D1F0B7A-0000-4000-8000-000000000029}.2";
  EXPECT_EQ(before->Post("client/listtask.jsp", {}).find(id), std::string::npos);
  auto outcome = ReportServerProcess::Run({"--root", serverRoot(), "--add-task", std::string(TW_FIXTURES_DIR) + "/task29"});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  EXPECT_NE(before->Post("client/listtask.jsp", {}).find("id=" + id + "\r\n"), std::string::npos);
  EXPECT_EQ(ResultOf(Login(*after, id, "wrong")), "FAIL");
  ASSERT_EQ(ResultOf(Login(*after, id)), "OK");
  const std::string package = ReadFile(serverRoot() + "/tasks/" + id + "/package");
  for (HttpClient* client : {before.get(), after.get()}) {
    const std::string reply = client->Post("client/downloadtask.jsp", {{"taskid", id}});
    EXPECT_EQ(ResultOf(reply), "OK");
    EXPECT_NE(reply.find(package), std::string::npos);
  }
}

TEST_F(TaskPublishTest, AFolderWithoutATaskIsRefused) {
  auto listed = [&] {
    std::vector<std::string> names;
    if (fs::exists(serverRoot() + "/tasks"))
      for (const auto& entry : fs::directory_iterator(serverRoot() + "/tasks")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listed();
  auto outcome = ReportServerProcess::Run({"--root", serverRoot(), "--add-task", root() + "/nothing"});
  EXPECT_EQ(outcome.exitCode, 1);
  EXPECT_NE(outcome.err.find("no task in"), std::string::npos) << outcome.err;
  EXPECT_EQ(listed(), before);
}

}  // namespace
}  // namespace report_server::testing
