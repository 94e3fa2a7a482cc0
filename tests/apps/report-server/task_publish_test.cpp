// Publishing a task folder: the server lists it and hands out a package that unpacks to the
// folder's files.
#include <unistd.h>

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

// u1 reports in the tasks published here: the list answers an account only those.
class TaskPublishTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    for (const char* task : {"{5D1F0B7A-0000-4000-8000-000000000029}.2", "t9"})
      ReportServerProcess::GrantUnits(serverRoot(), task, "u1", {"U1"});
  }
};

TEST_F(TaskPublishTest, ATaskFolderIsPackedAndListed) {
  const std::string folder = std::string(TW_FIXTURES_DIR) + "/task29";
  auto outcome = ReportServerProcess::Run({"--root", serverRoot(), "--add-task", folder});
  ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  // Under the id the client asks for: guid and major version.
  const std::string id = "{5D1F0B7A-0000-4000-8000-000000000029}.2";
  EXPECT_EQ(outcome.out, "task " + id + " published\n");
  Store store(serverRoot());
  ASSERT_TRUE(store.HasTask(id));
  for (const TaskEntry& task : *store.Tasks())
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

// The list answers the tasks as they are on the disk at each ask, whatever changed between
// asks: a task published again, a task's file written into a folder listed before without one,
// and a task taken away.
TEST_F(TaskPublishTest, TheTaskListFollowsEveryChangeOfTheTasks) {
  Start();
  auto client = NewClient();
  ASSERT_EQ(ResultOf(Login(*client)), "OK");
  auto list = [&] { return client->Post("client/listtask.jsp", {}); };
  const std::string id = "{5D1F0B7A-0000-4000-8000-000000000029}.2";
  auto publish = [&] {
    auto outcome = ReportServerProcess::Run({"--root", serverRoot(), "--add-task", std::string(TW_FIXTURES_DIR) + "/task29"});
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err;
  };
  auto field = [](const std::string& listed, const std::string& key) {
    const size_t at = listed.find("\r\n" + key + "=");
    return at == std::string::npos ? std::string() : listed.substr(at + key.size() + 3, listed.find("\r\n", at + 2) - at - key.size() - 3);
  };
  publish();
  const std::string first = list();
  ASSERT_NE(first.find("id=" + id + "\r\n"), std::string::npos) << first;
  const std::string stamp = field(first, "publishDate");
  ASSERT_FALSE(stamp.empty()) << first;
  usleep(5000);
  publish();
  EXPECT_NE(field(list(), "publishDate"), stamp);
  fs::create_directories(serverRoot() + "/tasks/t9");
  EXPECT_EQ(list().find("id=t9\r\n"), std::string::npos);
  WriteLocal("server/tasks/t9/task.txt", "caption=Later\r\nguid=G-9\r\nmajorVersion=1\r\n");
  EXPECT_NE(list().find("id=t9\r\ncaption=Later\r\n"), std::string::npos) << list();
  WriteLocal("server/tasks/t9/task.txt", "caption=Renamed\r\nguid=G-9\r\nmajorVersion=1\r\n");
  EXPECT_NE(list().find("id=t9\r\ncaption=Renamed\r\n"), std::string::npos) << list();
  fs::remove_all(serverRoot() + "/tasks/t9");
  EXPECT_EQ(list().find("id=t9"), std::string::npos);
  EXPECT_NE(list().find("id=" + id + "\r\n"), std::string::npos);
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
