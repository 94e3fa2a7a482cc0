#include "server/packages/task_download.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/work_folders.h"
#include "platform/text/win_path.h"
#include "platform/vcl/disk_calls.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/local_task_cache.h"
#include "server/packages/task_package_maker.h"
#include "server/packages/task_publication.h"
#include "server/server_fixture.h"

namespace tw::server {
namespace {

using testing::MakeTaskPackage;
using testing::ServerTest;

class TaskDownloadTest : public ServerTest {
 protected:
  // Puts a package of task G-7.3 (or of the guid and major version given) whose Task.TSK holds
  // content on the server under the id G-7.3 (or the key given).
  void PutPackage(const std::string& content, const std::string& guid = "G-7",
                  const std::string& major = "3", const std::string& key = "G-7.3") {
    std::filesystem::create_directories(serverRoot() + "/tasks/" + key);
    MakeTaskPackage(text::SystemPath(serverRoot() + "/tasks/" + key + "/package"), guid, major,
                    {{"\\Task.TSK", content}, {"\\_script\\event\\onOpenTask.spt", content}});
  }
  // Publishes the task with a date: the server reads its task list when it starts.
  void Publish(const std::string& content, const std::string& date, const std::string& guid = "G-7") {
    const std::string key = guid + ".3";
    PutPackage(content, guid, "3", key);
    WriteLocal("server/tasks/" + key + "/task.txt",
               "caption=Quarterly\r\nguid=" + guid + "\r\nmajorVersion=3\r\npublishDate=" + date + "\r\n");
    client.reset();
    server.reset();
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot());
    client = std::make_unique<TRpServer>();
    client->SetServerUrl(server->url());
    LoginU1();
  }
  // Lists the task afresh and brings it into the cache with what the list names (the digest
  // left out as an older server's list leaves it when olderList).
  std::string Fetch(bool olderList = false) {
    TServerTaskInfo info;
    EXPECT_TRUE(client->ListTask("u1", "secret", "G-7", "3", false, "plugin", &info));
    return FetchTaskIntoCache(*client, cache, "G-7.3", info.publishDate, olderList ? "" : info.packageDigest, nullptr);
  }
  size_t TempFileCount() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(text::LocalPath(core::getTempPath())))
      n += e.is_regular_file();
    return n;
  }

  TLocalTaskCache cache;
};

// The cache holds a publication under what it holds: a package published again under the same
// date is fetched, one published under another date with the same bytes is not, whether the list
// names the package's digest or (an older server) the package is fetched to compare.
TEST_F(TaskDownloadTest, ATaskIsInstalledAgainOnlyWhenTheServerPublishesAnotherPackage) {
  for (const bool olderList : {false, true}) {
    SCOPED_TRACE(olderList ? "a list without digests" : "a list with digests");
    Publish("first", "2026-03-01 09:00");
    std::string folder = Fetch(olderList);
    EXPECT_EQ(folder, cache.Root() + "G-7.3");
    EXPECT_EQ(core::file2str(folder + "\\Task.TSK"), "first");
    EXPECT_EQ(core::file2str(folder + "\\PUBLISHDATE.INI"), "2026-03-01 09:00");
    const std::string first = FindTaskPublication(folder)->digest;

    // Published again the same day under the same date: the new package is fetched.
    PutPackage("changed, same date");
    EXPECT_EQ(core::file2str(Fetch(olderList) + "\\Task.TSK"), "changed, same date");
    EXPECT_NE(FindTaskPublication(folder)->digest, first);

    // The same package listed under another date is the publication the cache holds: kept as
    // installed (its record, and the mark of the date it was fetched under).
    const std::string held = FindTaskPublication(folder)->Text();
    WriteLocal("server/tasks/G-7.3/task.txt",
               "caption=Quarterly\r\nguid=G-7\r\nmajorVersion=3\r\npublishDate=2026-03-02 09:00\r\n");
    EXPECT_EQ(core::file2str(Fetch(olderList) + "\\Task.TSK"), "changed, same date");
    EXPECT_EQ(FindTaskPublication(folder)->Text(), held);
    EXPECT_EQ(core::file2str(folder + "\\PUBLISHDATE.INI"), "2026-03-01 09:00");

    Publish("second", "2026-03-02 09:00");
    EXPECT_EQ(core::file2str(Fetch(olderList) + "\\Task.TSK"), "second");
  }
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
      FetchTaskIntoCache(*client, cache, "G-7.3", "2026-03-09", "", nullptr);
      ADD_FAILURE() << "installed";
    } catch (const core::Exception& e) {
      EXPECT_EQ(e.message(), "非法任务包！");
    }
    std::string folder;
    EXPECT_TRUE(cache.HasTask("G-7.3", &folder));
    EXPECT_EQ(core::file2str(folder + "\\Task.TSK"), "first");
    EXPECT_FALSE(std::filesystem::exists(text::LocalPath(cache.Root() + c.guid + "." + c.major)));
  }
  // A guid differs in case only: the same task, kept under the id that was asked for.
  PutPackage("lower", "g-7", "3");
  EXPECT_EQ(FetchTaskIntoCache(*client, cache, "G-7.3", "2026-03-09", "", nullptr),
            cache.Root() + "G-7.3");
  EXPECT_EQ(core::file2str(cache.Root() + "G-7.3\\Task.TSK"), "lower");
}

// A task whose id equals an installed task's but for case is refused on every road into the
// cache, and the installed task keeps its folder and its record.
TEST_F(TaskDownloadTest, AnIdDifferingInCaseOnlyFromAnInstalledTaskIsRefused) {
  Publish("first", "2026-03-01 09:00");
  const std::string installed = Fetch();
  const std::optional<TTaskPublication> record = FindTaskPublication(installed);
  ASSERT_TRUE(record && record->scripts);
  Publish("twin", "2026-03-02 09:00", "g-7");
  const std::string message = "任务“g-7.3”的标识与已安装的任务“G-7.3”只有大小写不同，不能安装。";
  const std::string package = core::getTempFileName(".tmp");
  client->DownloadTask("g-7.3", "plugin", "", package);
  struct Road {
    const char* name;
    std::function<void()> install;
  } roads[] = {
      {"fetch", [&] { FetchTaskIntoCache(*client, cache, "g-7.3", "2026-03-02 09:00", "", nullptr); }},
      {"install", [&] { cache.InstallTaskPackage(package, "2026-03-02 09:00", nullptr, "g-7.3"); }},
      {"install by the package's id", [&] { cache.InstallTaskPackage(package, "2026-03-02 09:00", nullptr); }},
  };
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    try {
      road.install();
      ADD_FAILURE() << "installed";
    } catch (const core::Exception& e) {
      EXPECT_EQ(e.message(), message);
    }
    EXPECT_EQ(core::file2str(installed + "\\Task.TSK"), "first");
    const std::optional<TTaskPublication> kept = FindTaskPublication(installed);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->Text(), record->Text());
  }
  // Nor is the installed task's folder answered for the twin.
  std::string folder;
  EXPECT_FALSE(cache.HasTask("g-7.3", &folder));
  vcl::DeleteFile(package);
}

// The record of a new publication is made before its folder takes the task folder's place: until
// then the folder in place finds its own record, afterwards the new folder the new record; a
// folder put there by other means finds none.
TEST_F(TaskDownloadTest, ARecordChangesWithItsFolderOnly) {
  Publish("first", "2026-03-01 09:00");
  const std::string folder = Fetch();
  const std::string first = FindTaskPublication(folder)->digest;
  const std::string staged = cache.Root() + "staged", aside = cache.Root() + "aside";
  ASSERT_TRUE(core::ShellCopyOrMove(folder, staged, false));
  RecordTaskPublication(folder, {"s", "G-7.3", "second", std::string("x")}, staged);
  EXPECT_EQ(FindTaskPublication(folder)->digest, first);
  ASSERT_TRUE(vcl::RenameFile(folder, aside));
  ASSERT_TRUE(vcl::RenameFile(staged, folder));
  EXPECT_EQ(FindTaskPublication(folder)->digest, "second");
  // Back again: the old folder finds its record still.
  ASSERT_TRUE(vcl::RenameFile(folder, staged));
  ASSERT_TRUE(vcl::RenameFile(aside, folder));
  EXPECT_EQ(FindTaskPublication(folder)->digest, first);
  // A copy in its place is another folder.
  core::DeleteFolderTree(staged);
  ASSERT_TRUE(core::ShellCopyOrMove(folder, staged, false));
  core::DeleteFolderTree(folder);
  ASSERT_TRUE(vcl::RenameFile(staged, folder));
  EXPECT_FALSE(FindTaskPublication(folder));
  // And the next fetch brings the task again, whole.
  EXPECT_EQ(core::file2str(Fetch() + "\\Task.TSK"), "first");
  EXPECT_EQ(FindTaskPublication(folder)->digest, first);
}

// A disk that cannot swap two folders in one step: the old folder steps aside before the new
// one takes its place, and the record still goes with the folder.
TEST_F(TaskDownloadTest, ADiskThatCannotSwapFoldersStillInstallsTheRecordWithItsFolder) {
  struct NoSwap : vcl::TDiskCalls {
    int swaps = 0;
    int Rename(const char* from, const char* to, unsigned flags) override {
      if (flags == 0) return vcl::TDiskCalls::Rename(from, to, flags);
      ++swaps;
      errno = EINVAL;
      return -1;
    }
  } disk;
  vcl::TDiskCallsScope scope(disk);
  for (const char* content : {"first", "second"}) {
    SCOPED_TRACE(content);
    Publish(content, std::string("2026-03-0") + (content[0] == 'f' ? "1" : "2") + " 09:00");
    const std::string folder = Fetch();
    EXPECT_EQ(core::file2str(folder + "\\Task.TSK"), content);
    const std::optional<TTaskPublication> record = FindTaskPublication(folder);
    ASSERT_TRUE(record && record->scripts);
    EXPECT_EQ(*record->scripts, TaskScriptDigests(folder));
  }
  EXPECT_GE(disk.swaps, 2);
  EXPECT_FALSE(std::filesystem::exists(text::LocalPath(cache.Root() + "~install\\G-7.3.old")));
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
      FetchTaskIntoCache(*client, cache, c.key, "2026", "", nullptr);
      ADD_FAILURE() << c.key << " fetched";
    } catch (const core::Exception& e) {
      EXPECT_EQ(e.message(), c.message);
    }
    EXPECT_TRUE(cache.LockTask(c.key)) << c.key;
    cache.UnlockTask(c.key);
    std::string folder;
    EXPECT_FALSE(cache.HasTask(c.key, &folder));
  }
  EXPECT_EQ(TempFileCount(), tempFiles);
}

}  // namespace
}  // namespace tw::server
