/*
 * Checks how task packages are unpacked, installed into the local cache and reserved by id.
 * Installing unpacks a package into a folder named after its guid and major version, and the
 * PUBLISHDATE.INI written there is what makes the task count as present. A refused package must
 * leave the files below the test root as they were. Reservations need no package: one caller holds
 * an id while a second thread waits for it to be released.
 */
#include "server/packages/local_task_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include <unistd.h>

#include "core/exception.h"
#include "core/fake_progress.h"
#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/work_folders.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "server/packages/task_package.h"
#include "server/packages/task_package_maker.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::server {
namespace {

using testing::MakeTaskPackage;

class TaskCacheTest : public tw::testing::TempRootTest {
 protected:
  // Every file below the root, as local paths relative to it.
  std::set<std::string> AllFiles() {
    // A set hides the unspecified order of the directory walk. It compares paths only, so a test
    // that cares about contents must read the files as well.
    std::set<std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root()))
      if (e.is_regular_file()) files.insert(std::filesystem::relative(e.path(), root()).string());
    return files;
  }
};

TEST_F(TaskCacheTest, APackageNamesItsTaskAndUnpacksItsFiles) {
  MakeTaskPackage("c:\\p.pkg", "G-1", "2", {{"\\Task.TSK", "task"}, {"\\rpt\\A.rpt", "report"}});
  TUnzipTaskPackage package("c:\\p.pkg");
  EXPECT_EQ(package.GetGuid(), "G-1");
  EXPECT_EQ(package.GetMajorVersion(), "2");
  EXPECT_EQ(package.GetMinorVersion(), "1");
  package.ExtractTo("c:\\out", nullptr);
  EXPECT_EQ(ReadLocal("c/out/rpt/A.rpt"), "report");

  // The fifth argument gives the package another identifier, and it is refused as a task package;
  // plain text is refused as no archive. Both fail in the constructor, before any getter is
  // called.
  MakeTaskPackage("c:\\q.pkg", "G-1", "2", {{"\\Task.TSK", "task"}}, "{00000000-0000-0000-0000-000000000000}");
  EXPECT_EQ(tw::testing::RaisedMessage([] { TUnzipTaskPackage("c:\\q.pkg"); }), "非法任务包！");
  WriteLocal("c/r.pkg", "not an archive at all, just text");
  EXPECT_EQ(tw::testing::RaisedMessage([] { TUnzipTaskPackage("c:\\r.pkg"); }), "此文件不是一个压缩文件");
}

TEST_F(TaskCacheTest, InstalledTasksCountOnlyWithTheirMark) {
  TLocalTaskCache cache;
  EXPECT_EQ(cache.Root(), core::GetBaseWorkFolder() + "tasksCache\\");
  MakeTaskPackage("c:\\p.pkg", "G-1", "2", {{"\\Task.TSK", "v1"}, {"\\old.rpt", "gone later"}});
  std::string folder;
  cache.InstallTaskPackage("c:\\p.pkg", "2026-01-02 10:00", &folder);
  EXPECT_EQ(folder, cache.Root() + "G-1.2");
  EXPECT_EQ(core::file2str(folder + "\\PUBLISHDATE.INI"), "2026-01-02 10:00");
  EXPECT_EQ(core::file2str(folder + "\\Task.TSK"), "v1");

  // The last id would lead to the installed G-1.2 folder if resolved as a path, yet it must not be
  // found: an id is a plain name.
  struct Case {
    const char* id;
    bool has;
  } cases[] = {
      {"G-1.2", true},
      {"G-1.3", false},
      {"..", false},
      {"a\\..\\G-1.2", false},
  };
  for (const Case& c : cases) EXPECT_EQ(cache.HasTask(c.id, &folder), c.has) << c.id;

  // Only the mark goes; Task.TSK stays in the folder, and the task still stops counting as
  // installed.
  vcl::DeleteFile(cache.Root() + "G-1.2\\PUBLISHDATE.INI");
  EXPECT_FALSE(cache.HasTask("G-1.2", &folder));

  // Reinstalling replaces the folder: files the new package lacks are gone.
  MakeTaskPackage("c:\\p.pkg", "G-1", "2", {{"\\Task.TSK", "v2"}});
  cache.InstallTaskPackage("c:\\p.pkg", "2026-02-01", &folder);
  EXPECT_EQ(core::file2str(folder + "\\Task.TSK"), "v2");
  EXPECT_FALSE(vcl::FileExists(folder + "\\old.rpt"));
  EXPECT_TRUE(cache.HasTask("G-1.2", &folder));
}

TEST_F(TaskCacheTest, ACraftedPackageChangesNothing) {
  TLocalTaskCache cache;
  MakeTaskPackage("c:\\good.pkg", "G-1", "2", {{"\\Task.TSK", "good"}});
  std::string folder;
  cache.InstallTaskPackage("c:\\good.pkg", "d1", &folder);
  std::set<std::string> before = AllFiles();

  // The first four cases put path parts into the guid or major version, which together name the
  // folder. The last two name G-1.2 properly but climb out through an entry: \a\..\..\evil.txt
  // goes down one level and up two.
  struct Case {
    const char* guid;
    const char* major;
    const char* entry;
    const char* message;
  } cases[] = {
      {"..", "", "\\x", "非法任务包！"},
      {"..\\..\\evil", "1", "\\x", "非法任务包！"},
      {"c:", "1", "\\x", "非法任务包！"},
      {"G-1", "2\\..\\..", "\\x", "非法任务包！"},
      {"G-1", "2", "\\..\\..\\evil.txt", "压缩文件中的文件名无效：\\..\\..\\evil.txt"},
      {"G-1", "2", "\\a\\..\\..\\evil.txt", "压缩文件中的文件名无效：\\a\\..\\..\\evil.txt"},
  };
  for (const Case& c : cases) {
    // The harmless Task.TSK comes before the bad entry, so unpacking straight over the installed
    // folder would replace "good" with "bad".
    MakeTaskPackage("c:\\bad.pkg", c.guid, c.major, {{"\\Task.TSK", "bad"}, {c.entry, "evil"}});
    // The package file itself lies below the root, so it belongs in the expected listing; later
    // rounds overwrite it and add no path.
    before.insert("c/bad.pkg");
    EXPECT_EQ(tw::testing::RaisedMessage([&] { cache.InstallTaskPackage("c:\\bad.pkg", "d2", &folder); }), c.message)
        << c.guid << " " << c.entry;
    EXPECT_EQ(AllFiles(), before) << c.guid << " " << c.entry;
    EXPECT_TRUE(cache.HasTask("G-1.2", &folder));
    EXPECT_EQ(core::file2str(folder + "\\Task.TSK"), "good");
  }
}

TEST_F(TaskCacheTest, ASecondCallerWaitsForTheReservation) {
  TLocalTaskCache cache;
  EXPECT_TRUE(cache.LockTask("G-1.2"));
  // LockTask doesn't wait: a taken id gives false at once, while other ids stay free.
  EXPECT_FALSE(cache.LockTask("G-1.2"));
  EXPECT_TRUE(cache.LockTask("G-2.1"));
  cache.UnlockTask("G-2.1");

  {
    // With 0 as its last argument the reservation comes back without the id. Its end must not
    // release the first caller's lock, or the waiter below would get in early.
    TTaskReservation gaveUp(cache, "G-1.2", nullptr, 0);
    EXPECT_FALSE(gaveUp.Held());
  }
  // The waiter keeps its display live while it waits: once it has done so, it has found the
  // id taken and has not got it.
  struct WaitingDisplay : core::testing::FakeProgress {
    // Atomic because the waiting thread counts while the main thread reads.
    std::atomic<int> polls{0};
    void CheckCancel() override { ++polls; }
  };
  const core::Ref<WaitingDisplay> display(new WaitingDisplay);
  std::atomic<bool> got{false};
  std::thread second([&] {
    TTaskReservation waiting(cache, "G-1.2", display.get());
    got = waiting.Held();
  });
  bool waited = false;
  // Gives up after 15000 sleeps of 1 ms, at least 15 seconds, so a waiter that never polls fails
  // the test instead of hanging it.
  for (int i = 0; i < 15000 && !waited; ++i) {
    waited = display->polls >= 2;
    if (!waited) usleep(1000);
  }
  // EXPECT rather than ASSERT: returning here would destroy a joinable thread and terminate the
  // program.
  EXPECT_TRUE(waited);
  EXPECT_FALSE(got);
  // Must come before join, which would otherwise wait for a thread that is itself still waiting.
  cache.UnlockTask("G-1.2");
  second.join();
  EXPECT_TRUE(got);
  // Released when the scope ended, also through an error.
  try {
    TTaskReservation held(cache, "G-1.2", nullptr);
    throw core::Exception("boom");
  } catch (const core::Exception&) {
  }
  EXPECT_TRUE(cache.LockTask("G-1.2"));
}

}  // namespace
}  // namespace tw::server
