// Submissions through the host program against the loopback report server when the program
// dies in the middle of one (SIGKILL at each write and rename, and while the server holds the
// upload), and when two programs submit the same unit at once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "apps/tallyweir/sample_server.h"
#include "core/key_value.h"
#include "platform/text/encoding.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::testing::crash {
namespace {

namespace fs = std::filesystem;

const std::string kTaskId = kRoadTaskId;
// The program prints UTF-8; the sources' literals are GBK.
std::string U(const std::string& gbk) { return text::GbkToUtf8(gbk); }

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  core::SplitToArray(&lines, text, "\n");
  return lines;
}

// What follows "command: <command>" up to its result line; "(none)" when it did not end.
std::string ResultOf(const std::vector<std::string>& output, const std::string& command) {
  for (size_t i = 0; i < output.size(); ++i) {
    if (output[i] != "command: " + command) continue;
    for (size_t j = i + 1; j < output.size(); ++j)
      if (output[j].rfind("result: ", 0) == 0) return output[j].substr(8);
  }
  return "(none)";
}

// A run of the host program on its own folder, with extra environment variables.
struct ProgramRun {
  int pid = -1;
  std::string outputFile;

  ProgramRun(const std::string& programRoot, const std::vector<std::string>& lines,
      const std::map<std::string, std::string>& environment = {}) {
    fs::create_directories(programRoot);
    const std::string commands = programRoot + "/commands.txt";
    std::ofstream out(commands);
    for (const std::string& line : lines) out << line << "\n";
    out.close();
    outputFile = programRoot + "/output.txt";
    pid = fork();
    if (pid == 0) {
      setenv("TALLYWEIR_ROOT", programRoot.c_str(), 1);
      for (const auto& [name, value] : environment) setenv(name.c_str(), value.c_str(), 1);
      if (!freopen(outputFile.c_str(), "w", stdout) || dup2(1, 2) < 0) _exit(126);
      execl(TW_TALLYWEIR, TW_TALLYWEIR, "--commands", commands.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  // Waits for the end; true when the program was killed.
  bool Killed() {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status);
  }
  std::vector<std::string> Output() const { return Lines(ReadAll(outputFile)); }
};

class SubmissionCrashTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    serverRoot = root() + "/server";
    std::string error;
    ASSERT_TRUE(PublishRoad(serverRoot, &error)) << error;
    for (const std::string& line : Lines(ReadAll(serverRoot + "/tasks/" + kTaskId + "/task.txt")))
      if (line.rfind("publishDate=", 0) == 0) published = line.substr(12, line.find_last_not_of("\r") - 11);
    server = std::make_unique<tw::testing::ReportServerProcess>(serverRoot);
    // The unit has data on the server that every program below opens with.
    ProgramRun seed(root() + "/seed", Start(false, {"SetCellValue rpt=JB;cell=A1;value=1", "SubmitData silent=true"}));
    ASSERT_FALSE(seed.Killed());
    ASSERT_EQ(ResultOf(seed.Output(), "SubmitData silent=true"), "OK");
  }
  // The start-up for unit U1 (with its server data when loaded), then the lines.
  std::vector<std::string> Start(bool loaded, const std::vector<std::string>& then, const std::string& extra = {}) const {
    std::vector<std::string> lines{
        "setprogress null", "SetServerUrl serverurl=" + server->url(),
        "LoginTask taskid=" + kTaskId + ";userid=u1;password=s3cret;btype=0",
        "InitPlugIn serverurl=" + server->url() + ";taskid=" + kTaskId + ";taskpublishdate=" + published +
            ";bbq=202405--;userid=U1;btype=0;username=U1;upid=;" + (loaded ? "loaddata=true;" : "") + extra +
            "loginInfo=\"id=u1;pw=s3cret\""};
    lines.insert(lines.end(), then.begin(), then.end());
    return lines;
  }
  size_t Received() const {
    std::error_code ignored;
    return static_cast<size_t>(std::distance(fs::directory_iterator(serverRoot + "/received", ignored),
                                             fs::directory_iterator()));
  }
  // A1 of the unit's data on the server, as a fresh program loads it.
  std::string ServerValue(const std::string& programRoot) const {
    ProgramRun check(programRoot, Start(true, {"GetCellValue rpt=JB;cell=A1"}));
    check.Killed();
    return ResultOf(check.Output(), "GetCellValue rpt=JB;cell=A1");
  }

  // The next start of a program killed while it submitted: A1 on the server, and A1 of each
  // package in its upload list (none half: no hidden file, nothing left in "sending"), which
  // the start names when there is one.
  struct NextStart {
    std::string onServer;
    std::vector<std::string> offered;
  };
  NextStart StartAgain(const std::string& home) const {
    NextStart result;
    ProgramRun next(home, Start(true, {"GetCellValue rpt=JB;cell=A1"}));
    EXPECT_FALSE(next.Killed());
    result.onServer = ResultOf(next.Output(), "GetCellValue rpt=JB;cell=A1");
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(home + kUpload, ignored)) {
      if (!e.is_regular_file()) continue;
      const bool half = e.path().filename().string().starts_with(".") || e.path().parent_path().filename() == "sending";
      EXPECT_FALSE(half) << e.path();
      if (half) continue;
      const std::string copy = e.path().string();
      ProgramRun load(home + "-load", Start(false, {"LoadDataPackage fn=" + copy, "GetCellValue rpt=JB;cell=A1"}));
      load.Killed();
      EXPECT_EQ(ResultOf(load.Output(), "LoadDataPackage fn=" + copy), "") << copy;
      result.offered.push_back(ResultOf(load.Output(), "GetCellValue rpt=JB;cell=A1"));
    }
    bool named = false;
    for (const std::string& line : next.Output()) named = named || line.find(U("数据已经保存到本地")) != std::string::npos;
    EXPECT_EQ(named, !result.offered.empty());
    return result;
  }
  // Whether a program's submission has its package in the list (it has checked the server's
  // data and is about to send it, or sends it).
  static bool Listed(const std::string& home) {
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(home + kUpload + "/sending", ignored))
      if (!e.path().filename().string().starts_with(".")) return true;
    return false;
  }
  static bool Holds(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
  }

  static inline const std::string kUpload = "/c/temp/brelkin/plugin/upload";
  std::string serverRoot, published;
  std::unique_ptr<tw::testing::ReportServerProcess> server;
};

TEST_F(SubmissionCrashTest, AProgramKilledAtEachWriteAndRenameOfASubmissionLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the preloaded library would come before the address checker's";
#endif
  int points = 0;
  for (int at = 1;; ++at) {
    SCOPED_TRACE("killed at call " + std::to_string(at));
    const std::string home = root() + "/kill" + std::to_string(at), value = std::to_string(100 + at);
    const size_t before = Received();
    // The package command that fails on a missing folder arms the count: the calls counted
    // are the submission's (and the program's end).
    ProgramRun run(home, Start(true, {"SetCellValue rpt=JB;cell=A1;value=" + value, "makeDataPackage fn=c:\\nofolder\\arm.NDT",
                               "SubmitData silent=true"}),
            {{"LD_PRELOAD", TW_KILL_AT_CALL}, {"TW_KILL_ARM", "/nofolder/"}, {"TW_KILL_AT", std::to_string(at)},
             {"TW_KILL_LOG", home + "-calls.txt"}});
    const bool killed = run.Killed();
    const std::vector<std::string> calls = Lines(ReadAll(home + "-calls.txt"));
    // Listed: the package's copy was renamed into the list before the kill.
    bool listed = false;
    for (const std::string& call : calls)
      if (call.find(" rename ") != std::string::npos && call.find(kUpload + "/sending/") != std::string::npos &&
          call.rfind(std::to_string(at) + " ", 0) != 0)
        listed = true;
    if (!killed) {
      EXPECT_EQ(ResultOf(run.Output(), "SubmitData silent=true"), "OK");
      break;
    }
    ++points;

    const NextStart next = StartAgain(home);
    EXPECT_LE(Received(), before + 1);  // never stored twice
    // Kept: on the server or offered back; only a kill before the package was listed may lose
    // the figures, and then the server has nothing of them.
    const bool kept = next.onServer == value || Holds(next.offered, value);
    EXPECT_TRUE(kept || (!listed && Received() == before)) << "server " << next.onServer;
    // Later calls are the program's end after a submission that was answered.
    if (ResultOf(run.Output(), "SubmitData silent=true") == "OK") break;
  }
  EXPECT_GE(points, 4);  // the check download, the package, its copy in the list, the end
}

// Killed while the server holds its upload: the package waits in the list, and the next start
// names it whatever became of the upload; the server keeps it at most once.
TEST_F(SubmissionCrashTest, AProgramKilledDuringTheUploadFindsItsPackageAtTheNextStart) {
  const std::string home = root() + "/held";
  const size_t before = Received();
  server->SetSwitch("client/uploaddata.jsp", "hold=true");
  ProgramRun run(home, Start(true, {"SetCellValue rpt=JB;cell=A1;value=77", "SubmitData silent=true"}));
  // The copy is in the list before the upload leaves.
  for (int waited = 0; !Listed(home) && waited < 30000; waited += 20) usleep(20000);
  ASSERT_TRUE(Listed(home));
  usleep(200000);  // the upload reaches the server meanwhile (either way the package is kept)
  kill(run.pid, SIGKILL);
  EXPECT_TRUE(run.Killed());
  server->SetSwitch("client/uploaddata.jsp", "clear=1");
  const NextStart next = StartAgain(home);
  EXPECT_TRUE(Holds(next.offered, "77"));
  EXPECT_LE(Received(), before + 1);
}

// Two programs submit the same unit at once: the server holds their uploads until both have
// checked for data submitted meanwhile (and found none) and listed their packages, then lets
// them go. Each round one is
// answered OK, the other is asked the merge question ("合并处理"; unanswered, it sends nothing).
TEST_F(SubmissionCrashTest, OfTwoProgramsSubmittingTheSameUnitAtOnceTheLaterIsAsked) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // Every other round by the submit job of the newer protocol.
    const bool job = round % 2 == 1;
    const std::string path = job ? "client/uploaddata.do" : "client/uploaddata.jsp";
    server->SetSwitch(path, "hold=true");
    const size_t before = Received();
    std::vector<std::unique_ptr<ProgramRun>> runs;
    std::vector<std::string> homes;
    for (int who : {1000, 2000}) {
      homes.push_back(root() + "/p" + std::to_string(who + round));
      runs.push_back(std::make_unique<ProgramRun>(
          homes.back(),
          Start(true, {"SetCellValue rpt=JB;cell=A1;value=" + std::to_string(who + round), "SubmitData silent=true"},
                job ? "newUploadAndDownload=true;" : "")));
    }
    // Both have checked the server's data and listed their packages: the uploads go together.
    for (int waited = 0; !(Listed(homes[0]) && Listed(homes[1])) && waited < 60000; waited += 10) usleep(10000);
    server->SetSwitch(path, "clear=1");
    int ok = 0, question = 0;
    std::string outputs;
    for (auto& run : runs) {
      EXPECT_FALSE(run->Killed());
      const std::vector<std::string> output = run->Output();
      for (size_t i = 4; i < output.size(); ++i) outputs += output[i] + "\n";
      const std::string result = ResultOf(output, "SubmitData silent=true");
      ok += result == "OK";
      for (const std::string& line : output)
        question += line.rfind("box: ", 0) == 0 && line.find(U("[合并处理]")) != std::string::npos;
      if (result != "OK") {
        EXPECT_EQ(result, "");
      }
    }
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(question, 1) << outputs;
    EXPECT_EQ(Received(), before + 1);
  }
}

}  // namespace
}  // namespace tw::testing::crash
