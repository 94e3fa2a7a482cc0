#include "server/packages/task_download.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/work_folders.h"
#include "platform/text/win_path.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/task_package_maker.h"
#include "server/server_fixture.h"

namespace tw::server {
namespace {

using testing::MakeTaskPackage;
using testing::ServerTest;

class TaskDownloadTest : public ServerTest {
 protected:
  // Puts a package of task G-7.3 (or of the guid and major version given) whose Task.TSK holds
  // content on the server under the id G-7.3.
  void PutPackage(const std::string& content, const std::string& guid = "G-7",
                  const std::string& major = "3") {
    std::filesystem::create_directories(serverRoot() + "/tasks/G-7.3");
    MakeTaskPackage(text::SystemPath(serverRoot() + "/tasks/G-7.3/package"), guid, major,
                    {{"\\Task.TSK", content}});
  }
  // Publishes the task with a date: the server reads its task list when it starts.
  void Publish(const std::string& content, const std::string& date) {
    PutPackage(content);
    WriteLocal("server/tasks/G-7.3/task.txt",
               "caption=Quarterly\r\nguid=G-7\r\nmajorVersion=3\r\npublishDate=" + date + "\r\n");
    client.reset();
    server.reset();
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot());
    client = std::make_unique<TRpServer>();
    client->SetServerUrl(server->url());
    LoginU1();
  }
  // Lists the task and brings it into the cache with the listed date.
  std::string Fetch() {
    TServerTaskInfo info;
    EXPECT_TRUE(client->GetTaskInfo("G-7.3", "plugin", "u1", "secret", &info));
    return FetchTaskIntoCache(*client, cache, "G-7.3", info.publishDate, nullptr);
  }
  size_t TempFileCount() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(text::LocalPath(core::getTempPath())))
      n += e.is_regular_file();
    return n;
  }

  TLocalTaskCache cache;
};

TEST_F(TaskDownloadTest, ATaskIsDownloadedAgainOnlyWhenTheServerPublishesANewOne) {
  Publish("first", "2026-03-01 09:00");
  std::string folder = Fetch();
  EXPECT_EQ(folder, cache.Root() + "G-7.3");
  EXPECT_EQ(core::file2str(folder + "\\Task.TSK"), "first");
  EXPECT_EQ(core::file2str(folder + "\\PUBLISHDATE.INI"), "2026-03-01 09:00");

  // A changed package under the same date is not fetched: the cache holds that version.
  PutPackage("changed, same date");
  EXPECT_EQ(core::file2str(Fetch() + "\\Task.TSK"), "first");

  Publish("second", "2026-03-02 09:00");
  EXPECT_EQ(core::file2str(Fetch() + "\\Task.TSK"), "second");
}

TEST_F(TaskDownloadTest, APackageOfAnotherTaskIsRefused) {
  Publish("first", "2026-03-01 09:00");
  ASSERT_EQ(core::file2str(Fetch() + "\\Task.TSK"), "first");
  struct Case {
    const char* guid;
    const char* major;
  } others[] = {{"G-8", "3"}, {"G-7", "4"}, {"G-7.3", "3"}};
  for (const Case& c : others) {
    SCOPED_TRACE(std::string(c.guid) + "." + c.major);
    PutPackage("other", c.guid, c.major);
    TServerTaskInfo info;
    ASSERT_TRUE(client->GetTaskInfo("G-7.3", "plugin", "u1", "secret", &info));
    try {
      FetchTaskIntoCache(*client, cache, "G-7.3", "2026-03-09", nullptr);
      ADD_FAILURE() << "installed";
    } catch (const core::Exception& e) {
      EXPECT_EQ(e.message(), "非法任务包！");
    }
    std::string folder;
    EXPECT_TRUE(cache.HasTask("G-7.3", "2026-03-01 09:00", &folder));
    EXPECT_EQ(core::file2str(folder + "\\Task.TSK"), "first");
    EXPECT_FALSE(std::filesystem::exists(text::LocalPath(cache.Root() + c.guid + "." + c.major)));
  }
  // A guid differs in case only: the same task, kept under the id that was asked for.
  PutPackage("lower", "g-7", "3");
  EXPECT_EQ(FetchTaskIntoCache(*client, cache, "G-7.3", "2026-03-09", nullptr),
            cache.Root() + "G-7.3");
  EXPECT_EQ(core::file2str(cache.Root() + "G-7.3\\Task.TSK"), "lower");
}

TEST_F(TaskDownloadTest, AFailedDownloadReleasesTheReservationAndKeepsNothing) {
  LoginU1();
  size_t tempFiles = TempFileCount();
  struct Case {
    const char* key;
    const char* message;
  } cases[] = {
      {"G-9.1", "找不到任务:G-9.1"},
      {"t1", "此文件不是一个压缩文件"},  // the fixture's t1 package is no archive
  };
  for (const Case& c : cases) {
    try {
      FetchTaskIntoCache(*client, cache, c.key, "2026", nullptr);
      ADD_FAILURE() << c.key << " fetched";
    } catch (const core::Exception& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_TRUE(cache.LockTask(c.key)) << c.key;
    cache.UnlockTask(c.key);
    std::string folder;
    EXPECT_FALSE(cache.HasTask(c.key, "2026", &folder));
  }
  EXPECT_EQ(TempFileCount(), tempFiles);
}

}  // namespace
}  // namespace tw::server
