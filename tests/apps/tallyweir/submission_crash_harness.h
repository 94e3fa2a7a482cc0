#pragma once
// The harness of the tests that run the host program against the loopback report server and
// kill it (SIGKILL at a counted call) or cut its power in the middle of a road: a server of its
// own for each trial, the next start and what it names, the copies a program offers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "apps/tallyweir/program_run.h"
#include "apps/tallyweir/sample_server.h"
#include "core/key_value.h"
#include "core/md5.h"
#include "platform/text/encoding.h"
#include "support/exfat_disk.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::testing::crash {

namespace fs = std::filesystem;

inline const std::string kTaskId = kRoadTaskId;
// The program prints UTF-8; the sources' literals are GBK.
inline std::string U(const std::string& gbk) { return text::GbkToUtf8(gbk); }

// A server of its own for one trial: a copy of the seeded server's folder.
struct TrialServer {
  std::string root;
  std::unique_ptr<tw::testing::ReportServerProcess> process;
  size_t Received() const {
    std::error_code ignored;
    return static_cast<size_t>(std::distance(fs::directory_iterator(root + "/received", ignored),
                                             fs::directory_iterator()));
  }
  std::string Url() const { return process->url(); }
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
    return StartAt(server->url(), loaded, then, extra);
  }
  // The account (of password "s3cret") is u1 and the page's publish date the server's at the start
  // unless others are named.
  std::vector<std::string> StartAt(const std::string& url, bool loaded, const std::vector<std::string>& then,
                                   const std::string& extra = {}, const std::string& account = "u1",
                                   const std::string& date = {}) const {
    std::vector<std::string> lines{
        "setprogress null", "SetServerUrl serverurl=" + url,
        "LoginTask taskid=" + kTaskId + ";userid=" + account + ";password=s3cret;btype=0",
        "InitPlugIn serverurl=" + url + ";taskid=" + kTaskId + ";taskpublishdate=" + (date.empty() ? published : date) +
            ";bbq=202405--;userid=U1;btype=0;username=U1;upid=;" + (loaded ? "loaddata=true;" : "") + extra +
            "loginInfo=\"id=" + account + ";pw=s3cret\""};
    lines.insert(lines.end(), then.begin(), then.end());
    return lines;
  }
  size_t Received() const { return TrialServer{serverRoot, nullptr}.Received(); }
  // A server of its own, started on a copy of the seeded server's folder.
  std::unique_ptr<TrialServer> NewServer(const std::string& name) const {
    auto trial = std::make_unique<TrialServer>();
    trial->root = root() + "/" + name;
    fs::copy(serverRoot, trial->root, fs::copy_options::recursive);
    trial->process = std::make_unique<tw::testing::ReportServerProcess>(trial->root);
    return trial;
  }

  // The next start of a program killed while it submitted: A1 on the server, A1 of each package
  // in its upload list (none half: no hidden file, nothing left in "sending"), and whether the
  // start named them.
  struct NextStart {
    std::string onServer;
    std::vector<std::string> offered, copies;
    bool named = false;
  };
  NextStart StartAgain(const std::string& home, const std::string& url) const {
    NextStart result;
    ProgramRun next(home, StartAt(url, true, {"GetCellValue rpt=JB;cell=A1"}));
    EXPECT_FALSE(next.Killed());
    result.onServer = ResultOf(next.Output(), "GetCellValue rpt=JB;cell=A1");
    for (const std::string& line : next.Output())
      result.named = result.named || line.find(U("数据已经保存到本地")) != std::string::npos;
    std::error_code ignored;
    for (const auto& e : fs::recursive_directory_iterator(home + kUpload, ignored)) {
      if (!e.is_regular_file()) continue;
      const bool half = e.path().filename().string().starts_with(".") || e.path().parent_path().filename() == "sending";
      EXPECT_FALSE(half) << e.path();
      if (!half) result.copies.push_back(e.path().string());
    }
    result.offered = ValuesOf(home, url, result.copies);
    EXPECT_EQ(result.named, !result.offered.empty());
    return result;
  }
  NextStart StartAgain(const std::string& home) const { return StartAgain(home, server->url()); }
  // A1 of each package, loaded one after another by one program (on a program's own folder, its
  // task is at hand).
  std::vector<std::string> ValuesOf(const std::string& programRoot, const std::string& url,
                                    const std::vector<std::string>& packages) const {
    if (packages.empty()) return {};
    std::vector<std::string> lines;
    for (const std::string& package : packages) {
      lines.push_back("LoadDataPackage fn=" + package);
      lines.push_back("GetCellValue rpt=JB;cell=A1");
    }
    ProgramRun load(programRoot, StartAt(url, false, lines));
    load.Killed();
    const std::vector<std::string> output = load.Output();
    std::vector<std::string> values;
    for (const std::string& package : packages) EXPECT_EQ(ResultOf(output, "LoadDataPackage fn=" + package), "") << package;
    for (size_t i = 0; i < output.size(); ++i) {
      if (output[i] != "command: GetCellValue rpt=JB;cell=A1") continue;
      size_t j = i + 1;
      while (j < output.size() && output[j].rfind("result: ", 0) != 0) ++j;
      if (j < output.size()) values.push_back(output[j].substr(8));
    }
    EXPECT_EQ(values.size(), packages.size());
    return values;
  }
  // How many copies a program's submissions have in the list's "sending" folder.
  static int Listed(const std::string& home) {
    int listed = 0;
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(home + kUpload + "/sending", ignored))
      listed += !e.path().filename().string().starts_with(".");
    return listed;
  }
  // A program killed while the server held its upload of A1 = value: its copy waits in the list
  // of its home.
  void KillWhileUploadHeld(const std::string& home, const std::string& value) const {
    server->SetSwitch("client/uploaddata.jsp", "hold=true");
    ProgramRun run(home, Start(true, {"SetCellValue rpt=JB;cell=A1;value=" + value, "SubmitData silent=true"}));
    const bool listed = WaitListed(home);
    kill(run.pid, SIGKILL);
    run.Killed();
    server->SetSwitch("client/uploaddata.jsp", "clear=1");
    ASSERT_TRUE(listed);
  }
  // Whether a copy in "sending" holds figures (not the placeholder that takes its name).
  static bool ListedWithFigures(const std::string& home) {
    std::error_code ignored;
    for (const auto& e : fs::directory_iterator(home + kUpload + "/sending", ignored)) {
      const std::string name = e.path().filename().string(), bytes = ReadAll(e.path().string());
      if (!name.starts_with(".") && !name.ends_with(".lock") && !bytes.empty() && !bytes.starts_with("name taken by "))
        return true;
    }
    return false;
  }
  static bool WaitListed(const std::string& home, int count = 1) {
    for (int waited = 0; Listed(home) < count && waited < 30000; waited += 10) usleep(10000);
    return Listed(home) >= count;
  }
  static bool Holds(const std::vector<std::string>& values, const std::string& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
  }
  // The copies' paths that a program's boxes name (after "路径:", one a line).
  static std::vector<std::string> NamedCopies(const std::vector<std::string>& output) {
    std::vector<std::string> paths;
    const std::string mark = U("路径:"), lineEnd = "\\r\\n";
    for (const std::string& line : output) {
      const size_t at = line.find(mark);
      if (line.rfind("box: ", 0) != 0 || at == std::string::npos) continue;
      std::string rest = line.substr(at + mark.size());
      // The button a queued answer pressed follows the text.
      if (const size_t answered = rest.rfind(" -> "); answered != std::string::npos &&
          rest.find_first_not_of("0123456789", answered + 4) == std::string::npos)
        rest.resize(answered);
      for (size_t end; !rest.empty(); rest = end == std::string::npos ? "" : rest.substr(end + lineEnd.size())) {
        end = rest.find(lineEnd);
        const std::string piece = rest.substr(0, end);
        if (piece.ends_with(".NDT")) paths.push_back(piece);
      }
    }
    return paths;
  }

  // A start of the program at home that loads the copy and submits it: "OK" with no question about
  // another person's data (whatever the server holds is the copy's base or the copy itself), the
  // server then holding value.
  void SubmitsWithoutAQuestion(const std::string& home, const std::string& url, const std::string& copy,
                               const std::string& value) const {
    ProgramRun run(home, StartAt(url, false, {"LoadDataPackage fn=" + copy, "SubmitData silent=true"}));
    ASSERT_FALSE(run.Killed());
    const std::vector<std::string> output = run.Output();
    for (const std::string& line : output)
      EXPECT_FALSE(line.rfind("box: ", 0) == 0 && line.find(U("[合并处理]")) != std::string::npos) << line;
    EXPECT_EQ(ResultOf(output, "SubmitData silent=true"), "OK");
    ProgramRun reader(home + "-reader", StartAt(url, true, {"GetCellValue rpt=JB;cell=A1"}));
    EXPECT_FALSE(reader.Killed());
    EXPECT_EQ(ResultOf(reader.Output(), "GetCellValue rpt=JB;cell=A1"), value);
  }

  // Runs killedAt(at) for the calls 1, 2, ... of a road, three at a time (each trial on a server and
  // a folder of its own), until one answers that the road went past its call (the program ended
  // without being killed there).
  static void EachCallUntilTheEnd(const std::function<bool(int)>& killedAt) {
    constexpr int kTogether = 3, kMost = 200;
    std::atomic<bool> done{false};
    for (int first = 1; !done && first < kMost; first += kTogether) {
      std::vector<std::thread> runs;
      for (int at = first; at < first + kTogether; ++at)
        runs.emplace_back([&, at] {
          if (!killedAt(at)) done = true;
        });
      for (std::thread& run : runs) run.join();
    }
  }

  static inline const std::string kUpload = "/c/temp/brelkin/plugin/upload";
  std::string serverRoot, published;
  std::unique_ptr<tw::testing::ReportServerProcess> server;
};

inline bool IsNetworkCall(const std::string& call) {
  for (const char* kind : {" connect ", " send ", " receive "})
    if (call.find(kind) != std::string::npos) return true;
  return false;
}

// One logged call of a preloaded program: its number, kind and path.
struct Call {
  int number = 0;
  std::string what, path;
};
inline std::vector<Call> CallsOf(const std::string& log) {
  std::vector<Call> calls;
  for (const std::string& line : Lines(ReadAll(log))) {
    const size_t space = line.find(' '), second = line.find(' ', space + 1);
    if (space == std::string::npos || second == std::string::npos) continue;
    calls.push_back({std::stoi(line), line.substr(space + 1, second - space - 1), line.substr(second + 1)});
  }
  return calls;
}
// Whether a call names a file of the folder (not below it) whose name is not hidden.
inline bool OnShownFileIn(const Call& call, const std::string& folder) {
  if (!call.path.starts_with(folder + "/")) return false;
  const std::string name = call.path.substr(folder.size() + 1);
  return !name.empty() && name[0] != '.' && name.find('/') == std::string::npos;
}

}  // namespace tw::testing::crash
