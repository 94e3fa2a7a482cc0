#include "core/process_functions.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <time.h>
#include <string>
#include <vector>

#include "support/gbk_print.h"
#include "support/temp_root.h"

namespace tw::core {
namespace {

// Seconds of the monotonic clock (<chrono> cannot be compiled with the GBK literal charset).
double Now() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

int OpenDescriptorCount() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    while (readdir(d)) ++n;
    closedir(d);
  }
  return n;
}

TEST(SplitCommandLineTest, QuotingRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"  a  b\tc ", {"a", "b", "c"}},
      {"\"a b\" c", {"a b", "c"}},
      {"a\\\\b", {"a\\\\b"}},
      {"a\\\"b", {"a\"b"}},
      {"\"a\\\\\" b", {"a\\", "b"}},
      {"x\"y z\"w", {"xy zw"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.line), c.args) << c.line;
  // A trail byte 0x5C of a double-byte character is no backslash.
  std::string gbk = "表\"";  // 表 is B1 ED; followed by a quote
  EXPECT_EQ(SplitCommandLine("\"" + gbk + "\" x").size(), 1u);
}

TEST(ExecmdTest, CapturesOutputAndErrorWithoutShell) {
  EXPECT_EQ(execmd("echo hello"), "hello\n");
  EXPECT_EQ(execmd(std::vector<std::string>{"sh", "-c", "echo out; echo err 1>&2"}), "out\nerr\n");
  // No shell: metacharacters are plain arguments.
  EXPECT_EQ(execmd("echo a;b $HOME `x`"), "a;b $HOME `x`\n");
}

TEST(ExecmdTest, EmptyOutputAndUnknownProgram) {
  EXPECT_EQ(execmd("true"), "");
  EXPECT_EQ(execmd("no-such-program-tw-123"), "");
  EXPECT_EQ(execmd(""), "");
}

TEST(ExecmdTest, ZeroBytesDroppedAndUtf8BecomesGbk) {
  EXPECT_EQ(execmd(std::vector<std::string>{"printf", "a\\000b"}), "ab");
  EXPECT_GBK_EQ(execmd(std::vector<std::string>{"printf", "%s", "中文"}), "中文");
}

TEST(ExecmdTest, ChildReadingInputDoesNotHang) {
  double start = Now();
  EXPECT_EQ(execmd("cat"), "");
  EXPECT_EQ(execmd(std::vector<std::string>{"sh", "-c", "read x; echo done"}), "done\n");
  EXPECT_LT(Now() - start, 10.0);
}

TEST(ExecmdTest, NoDescriptorsOrChildrenLeak) {
  int before = OpenDescriptorCount();
  for (int i = 0; i < 20; ++i) execmd("echo x");
  EXPECT_EQ(OpenDescriptorCount(), before);
  // Every child is reaped (a slow one by a helper thread): none is left to wait for.
  double start = Now();
  while (waitpid(-1, nullptr, WNOHANG) != -1 && Now() - start < 5) usleep(1000);
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

class ExecmdPathTest : public tw::testing::TempRootTest {};

TEST_F(ExecmdPathTest, ProgramBySystemPath) {
  WriteLocal("c/tools/hello.sh", "#!/bin/sh\necho \"arg=$1\"\n");
  ASSERT_EQ(chmod((root() + "/c/tools/hello.sh").c_str(), 0700), 0);
  EXPECT_EQ(execmd("c:\\tools\\hello.sh \"two words\""), "arg=two words\n");
}

TEST(ServiceTest, NotAvailable) {
  EXPECT_FALSE(startService("svc"));
  EXPECT_FALSE(stopService("svc"));
  EXPECT_FALSE(installService("svc", "Svc", "/bin/true", "d"));
  EXPECT_FALSE(unInstallService("svc"));
  EXPECT_EQ(getServiceState("no-such-service"), -1);
}

}  // namespace
}  // namespace tw::core
