// A start that installs a new publication of its task, killed before each call of the install
// (each write, rename and removal, the settings file's included): the next start finds the old
// publication whole or the new one whole, never a folder of one under the record of the other,
// and fetches the task again where it needs to.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "apps/tallyweir/power_cut.h"
#include "apps/tallyweir/program_run.h"
#include "apps/tallyweir/sample_server.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPlugin = "/c/temp/brelkin/plugin/";

class InstallCrashTest : public TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    serverRoot = root() + "/server";
    Publish("old");
    server = std::make_unique<ReportServerProcess>(serverRoot);
    // A program with the old publication installed and opened once.
    installed = root() + "/installed";
    ProgramRun first(installed, Start(PublishDate()));
    ASSERT_FALSE(first.Killed());
    ASSERT_EQ(ResultOf(first.Output(), "GetCellValue rpt=JB;cell=A1"), "") << ReadAll(first.outputFile);
    // The new publication, its script another.
    server.reset();
    fs::remove_all(serverRoot + "/tasks/" + kRoadTaskId);
    Publish("new");
    server = std::make_unique<ReportServerProcess>(serverRoot);
    date = PublishDate();
  }
  // The road task with an open script that says which publication it is.
  void Publish(const std::string& which) {
    const std::string task = root() + "/task-" + which;
    fs::copy(std::string(TW_FIXTURES_DIR) + "/road", task, fs::copy_options::recursive);
    fs::create_directories(task + "/_script/event");
    std::ofstream(task + "/_script/event/onOpenTask.spt")
        << "procedure onAfterOpen;\r\nbegin\r\n  { " << which << " }\r\nend;\r\n\r\nbegin\r\nend.\r\n";
    std::string error;
    ASSERT_TRUE(PublishRoad(serverRoot, &error, task)) << error;
  }
  std::string PublishDate() const {
    for (const std::string& line : Lines(ReadAll(serverRoot + "/tasks/" + kRoadTaskId + "/task.txt")))
      if (line.rfind("publishDate=", 0) == 0) return line.substr(12, line.find_last_not_of("\r") - 11);
    return {};
  }
  std::vector<std::string> Start(const std::string& published) const {
    const std::string url = server->url();
    return {"setprogress null", "SetServerUrl serverurl=" + url,
            "LoginTask taskid=" + std::string(kRoadTaskId) + ";userid=u1;password=s3cret;btype=0",
            "InitPlugIn serverurl=" + url + ";taskid=" + kRoadTaskId + ";taskpublishdate=" + published +
                ";bbq=202405--;userid=U1;btype=0;username=U1;upid=;loginInfo=\"id=u1;pw=s3cret\"",
            "GetCellValue rpt=JB;cell=A1"};
  }
  // The open script of the task's folder in the cache of a program's folder.
  static std::string CachedScript(const std::string& home) {
    return ReadAll(home + "/c/temp/brelkin/tasksCache/" + kRoadTaskId + "/_script/event/onOpenTask.spt");
  }

  std::string serverRoot, installed, date;
  std::unique_ptr<ReportServerProcess> server;
};

TEST_F(InstallCrashTest, AStartKilledDuringAnInstallFindsOnePublicationWhole) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  ASSERT_NE(CachedScript(installed).find("{ old }"), std::string::npos);
  // The install's calls, counted from the first file written into its staging folder up to the
  // last removal there (the old publication's, once the new one is in place).
  const std::string listing = root() + "/listing";
  fs::copy(installed, listing, fs::copy_options::recursive);
  {
    ProgramRun run(listing, Start(date),
                   {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "~install"}, {"TW_KILL_LOG", listing + "-calls.txt"}});
    ASSERT_FALSE(run.Killed());
  }
  int calls = 0;
  for (const std::string& call : Lines(ReadAll(listing + "-calls.txt")))
    if (call.find("/tasksCache/~install/") != std::string::npos) calls = std::stoi(call);
  ASSERT_GT(calls, 3);
  std::atomic<int> points{0};
  auto trial = [&](int at) {
    SCOPED_TRACE("killed at call " + std::to_string(at));
    const std::string home = root() + "/kill" + std::to_string(at);
    fs::copy(installed, home, fs::copy_options::recursive);
    ProgramRun run(home, Start(date), {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "~install"},
                                       {"TW_KILL_AT", std::to_string(at)}});
    EXPECT_TRUE(run.Killed());
    ++points;
    fs::remove(home + kPlugin + "log.txt");
    ProgramRun next(home, Start(date));
    EXPECT_FALSE(next.Killed());
    EXPECT_EQ(ResultOf(next.Output(), "GetCellValue rpt=JB;cell=A1"), "");
    // The folder holds the new publication, and its scripts are the ones recorded for it.
    EXPECT_NE(CachedScript(home).find("{ new }"), std::string::npos);
    EXPECT_EQ(ReadAll(home + kPlugin + "log.txt").find("任务脚本与安装时收到的不同"), std::string::npos);
  };
  constexpr int kTogether = 3;
  for (int first = 1; first <= calls; first += kTogether) {
    std::vector<std::thread> runs;
    for (int at = first; at < first + kTogether && at <= calls; ++at) runs.emplace_back(trial, at);
    for (std::thread& run : runs) run.join();
  }
  EXPECT_EQ(points, calls);
}

// A power cut staged at each call of an install (each write, flush, rename and removal, from the
// first file written into its staging folder on): the program is killed before the call, then
// every file written and not flushed since loses its bytes, wherever it has been renamed to, as
// on a disk that had not written them back. The next start opens the old publication or the new
// one whole, or fetches the task again: never a task it cannot read.
TEST_F(InstallCrashTest, APowerCutAtEachCallOfAnInstallLeavesATaskThatOpens) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  const std::map<std::string, std::string> cut{
      {"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "~install"}, {"TW_KILL_SYNC", "1"}, {"TW_KILL_INODES", "1"}};
  auto with = [&](std::map<std::string, std::string> more) {
    more.insert(cut.begin(), cut.end());
    return more;
  };
  const std::string listing = root() + "/cut-listing";
  fs::copy(installed, listing, fs::copy_options::recursive);
  {
    ProgramRun run(listing, Start(date), with({{"TW_KILL_LOG", listing + "-calls.txt"}}));
    ASSERT_FALSE(run.Killed());
  }
  // Every call up to the last removal of the old publication's files. Those removals come once
  // the exchange is on the disk, each leaving the same task folder: the first and the last stand
  // for them.
  std::vector<int> cuts, removals;
  for (const std::string& call : Lines(ReadAll(listing + "-calls.txt"))) {
    if (call.find(" inode ") != std::string::npos) continue;
    const bool removal = call.find(" unlink ") != std::string::npos && call.find("/tasksCache/~install/") != std::string::npos;
    if (removal) removals.push_back(std::stoi(call));
    else if (removals.empty()) cuts.push_back(std::stoi(call));
  }
  ASSERT_GT(cuts.size(), 3u);
  if (!removals.empty()) cuts.push_back(removals.front());
  if (removals.size() > 1) cuts.push_back(removals.back());
  std::atomic<int> points{0};
  auto trial = [&](int at) {
    SCOPED_TRACE("power cut at call " + std::to_string(at));
    const std::string home = root() + "/cut" + std::to_string(at), log = home + "-calls.txt";
    fs::copy(installed, home, fs::copy_options::recursive);
    ProgramRun run(home, Start(date), with({{"TW_KILL_AT", std::to_string(at)}, {"TW_KILL_LOG", log}}));
    EXPECT_TRUE(run.Killed());
    ++points;
    LoseWhatWasNotFlushed(home, log);
    fs::remove(home + kPlugin + "log.txt");
    ProgramRun next(home, Start(date));
    EXPECT_FALSE(next.Killed());
    EXPECT_EQ(ResultOf(next.Output(), "GetCellValue rpt=JB;cell=A1"), "") << ReadAll(next.outputFile);
    EXPECT_NE(CachedScript(home).find("{ new }"), std::string::npos);
    // Whole: never a publication in place that cannot be read.
    EXPECT_EQ(ReadAll(home + kPlugin + "log.txt").find("重新下载任务"), std::string::npos);
  };
  RunThreeAtOnce(cuts, trial);
  EXPECT_EQ(points, static_cast<int>(cuts.size()));
}

// A cached publication whose files were lost since its install (emptied by a power cut before an
// earlier version put them on the disk), its mark and record whole: the start that cannot read it
// fetches the task again and opens it, and so does every later start without a download.
TEST_F(InstallCrashTest, ACachedPublicationThatCannotBeReadIsFetchedAgain) {
  const std::string old = ReadAll(installed + "/c/temp/brelkin/tasksCache/" + kRoadTaskId + "/PUBLISHDATE.INI");
  ASSERT_FALSE(old.empty());
  for (const auto& e : fs::recursive_directory_iterator(installed + "/c/temp/brelkin/tasksCache/" + kRoadTaskId))
    if (e.is_regular_file() && e.path().extension() == ".rpf") fs::resize_file(e.path(), 0);
  for (int start = 0; start < 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    ProgramRun run(installed, Start(old));
    EXPECT_FALSE(run.Killed());
    EXPECT_EQ(ResultOf(run.Output(), "GetCellValue rpt=JB;cell=A1"), "") << ReadAll(run.outputFile);
    EXPECT_NE(CachedScript(installed).find("{ new }"), std::string::npos);
  }
}

}  // namespace
}  // namespace tw::testing
