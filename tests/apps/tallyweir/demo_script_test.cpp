// scripts/demo as a newcomer runs it, at a terminal with a display: it builds only the two
// programs it runs, and the password the person chooses reaches the preload's log-in whole
// (";" and quotes included) and never its log; then the start form shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "apps/tallyweir/host_on_display.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

namespace fs = std::filesystem;

std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The demo on a terminal of its own; stopped with everything it started when this goes away.
class DemoOnTerminal {
 public:
  DemoOnTerminal(const std::vector<std::string>& environment) {
    pid_ = forkpty(&terminal_, nullptr, nullptr, nullptr);
    if (pid_ != 0) return;
    if (chdir(TW_SOURCE_DIR) != 0) _exit(127);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    char bash[] = "/bin/bash", script[] = "scripts/demo";
    char* argv[] = {bash, script, nullptr};
    execve(bash, argv, envp.data());
    _exit(127);
  }
  ~DemoOnTerminal() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    close(terminal_);
  }
  bool Started() const { return pid_ > 0; }
  // Reads what the terminal shows until it holds the text (bounded); answers whether it did.
  bool WaitFor(const std::string& wanted, int seconds) {
    const time_t end = time(nullptr) + seconds;
    while (shown_.find(wanted) == std::string::npos && time(nullptr) <= end) Read(200);
    return shown_.find(wanted) != std::string::npos;
  }
  void Read(int milliseconds) {
    pollfd p{terminal_, POLLIN, 0};
    char buffer[4096];
    if (poll(&p, 1, milliseconds) > 0) {
      const ssize_t n = read(terminal_, buffer, sizeof buffer);
      if (n > 0) shown_.append(buffer, static_cast<size_t>(n));
    }
  }
  void Answer(const std::string& line) { (void)!write(terminal_, line.data(), line.size()); }
  const std::string& Shown() const { return shown_; }

 private:
  pid_t pid_ = -1;
  int terminal_ = -1;
  std::string shown_;
};

class DemoScriptTest : public tw::testing::TempRootTest {};

TEST_F(DemoScriptTest, BuildsOnlyWhatItRunsAndLogsInWithTheWholePassword) {
  tw::testing::HostOnDisplay display;
  std::string reason;
  if (!display.Start(&reason)) GTEST_SKIP() << "no X server: " << reason;
  // The programs are built already: a stand-in for cmake records how the demo builds.
  const std::string tools = root() + "/tools", builds = root() + "/builds.txt";
  fs::create_directories(tools);
  std::ofstream(tools + "/cmake") << "#!/bin/sh\necho \"$*\" >> '" << builds << "'\n";
  fs::permissions(tools + "/cmake", fs::perms::owner_all);
  const fs::path buildDir = fs::path(TW_TALLYWEIR).parent_path().parent_path().parent_path();
  const std::string demoRoot = root() + "/demo";
  DemoOnTerminal demo({"PATH=" + tools + ":" + std::getenv("PATH"), "HOME=" + root(), "TALLYWEIR_ROOT=" + demoRoot,
                       "BUILD_DIR=" + buildDir.string(), "DISPLAY=" + display.Display(), "LANG=C.UTF-8"});
  ASSERT_TRUE(demo.Started());
  ASSERT_TRUE(demo.WaitFor("choose a password", 120)) << demo.Shown();
  const std::string password = "Kq7v;Zx\"w9p";
  demo.Answer(password + "\n");
  EXPECT_FALSE(display.Window("^登录报表服务器$", 120).empty()) << demo.Shown();

  // One configure, one build of the two programs.
  const std::string calls = FileText(builds);
  const size_t second = calls.find('\n') + 1;
  EXPECT_EQ(calls.substr(0, second), "-S . -B " + buildDir.string() + " -G Ninja\n") << calls;
  const std::string build = calls.substr(second);
  EXPECT_TRUE(build.starts_with("--build " + buildDir.string() + " -j ")) << calls;
  EXPECT_TRUE(build.ends_with(" --target tallyweir --target tallyweir-server\n")) << calls;
  // The preload logged in and submitted; its log holds no piece of the password.
  EXPECT_TRUE(fs::exists(demoRoot + "/demo-server/preloaded")) << demo.Shown();
  const std::string log = FileText(demoRoot + "/demo-preload.log");
  EXPECT_NE(log.find("result: OK"), std::string::npos) << log;
  for (const char* piece : {"Kq7v", "Zx\"w9p", "w9p"}) EXPECT_EQ(log.find(piece), std::string::npos) << piece << "\n" << log;
}

// Without a display the demo runs its road and submits, and run again on the same server it
// opens the unit with the figures it submitted and submits again, as a person would.
TEST_F(DemoScriptTest, WithoutADisplayTheRoadSubmitsAtEveryRun) {
  const std::string tools = root() + "/tools";
  fs::create_directories(tools);
  std::ofstream(tools + "/cmake") << "#!/bin/sh\n";  // the programs are built already
  fs::permissions(tools + "/cmake", fs::perms::owner_all);
  const fs::path buildDir = fs::path(TW_TALLYWEIR).parent_path().parent_path().parent_path();
  const std::string command = "cd '" + std::string(TW_SOURCE_DIR) + "' && env -i 'PATH=" + tools + ":" +
                              std::getenv("PATH") + "' 'HOME=" + root() + "' 'TALLYWEIR_ROOT=" + root() +
                              "/demo' 'BUILD_DIR=" + buildDir.string() + "' LANG=C.UTF-8 bash scripts/demo </dev/null >'" +
                              root() + "/printed.txt' 2>&1";
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const int status = std::system(command.c_str());
    const std::string printed = FileText(root() + "/printed.txt");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << printed;
    const size_t submit = printed.find("command: SubmitData");
    ASSERT_NE(submit, std::string::npos) << printed;
    const size_t result = printed.find("\nresult: ", submit);
    ASSERT_NE(result, std::string::npos) << printed;
    EXPECT_EQ(printed.substr(result + 1, printed.find('\n', result + 1) - result - 1), "result: OK") << printed;
  }
}

}  // namespace
