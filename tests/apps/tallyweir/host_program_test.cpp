// The host program run as a user runs it: a command file in, one line per command, result,
// event and page call out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/text/encoding.h"
#include "support/temp_root.h"

namespace {

// The program prints UTF-8; the sources' literals are GBK.
std::string U(const std::string& gbk) { return text::GbkToUtf8(gbk); }

class HostProgramTest : public tw::testing::TempRootTest {
 protected:
  // Runs the program on a command file holding the lines; answers its output lines.
  std::vector<std::string> Run(const std::vector<std::string>& lines, const std::string& options = "") {
    std::string file = root() + "/commands.txt";
    std::ofstream out(file);
    for (const std::string& line : lines) out << line << "\n";
    out.close();
    std::string command = std::string(TW_TALLYWEIR) + " " + options + " --commands " + file + " 2>&1";
    std::vector<std::string> output;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe)) {
      std::string line = buffer;
      if (!line.empty() && line.back() == '\n') line.pop_back();
      if (line.rfind("version: ", 0) != 0) output.push_back(line);
    }
    exitCode = pipe ? pclose(pipe) : -1;
    return output;
  }
  int exitCode = -1;
};

TEST_F(HostProgramTest, SetProgressAndTestBuildNothingAndEveryOtherCommandFiresRun) {
  auto output = Run({"# start", "setprogress null", "test", "@canClose", "refreshCmdCtrls", "", "nosuch x", "@canClose",
                     "@needSubmit"});
  EXPECT_EQ(output, (std::vector<std::string>{
                        "command: setprogress null", "result: ", "command: test", "result: ", "canClose: false",
                        "command: refreshCmdCtrls", "event: run ", "result: ", "command: nosuch x", "event: run ",
                        U("box: MessageBox [] 不能识别的命令: \"nosuch\"."),
                        U("result: EXCEPTION 不能识别的命令: \"nosuch\"."), "canClose: true", "needSubmit: false"}));
  EXPECT_EQ(exitCode, 0);
}

TEST_F(HostProgramTest, TheStartUpCommandAnswersTheFirstRun) {
  auto output = Run({"refreshCmdCtrls"}, "--init \"nosuch start\"");
  ASSERT_GE(output.size(), 6u);
  EXPECT_EQ(output[0], "command: refreshCmdCtrls");
  EXPECT_EQ(output[1], "event: run ");
  EXPECT_EQ(output[2], "result: ");
  EXPECT_EQ(output[3], "command: nosuch start");
  EXPECT_EQ(output[4], "event: run ");
}

// Index of the first line equal to text at or after from; -1 when there is none.
int LineAt(const std::vector<std::string>& lines, const std::string& text, int from = 0) {
  for (size_t i = static_cast<size_t>(from); i < lines.size(); ++i)
    if (lines[i] == text) return static_cast<int>(i);
  return -1;
}

TEST_F(HostProgramTest, ThePageAnswersScriptCallsAndItsLocation) {
  auto output = Run({"initJsParam page", "@jsresult ask v;42", "executeJS cmd=ask;param=p1", "executeJS cmd=other",
                     "Pagecmd hello page", "location", "@location http://127.0.0.1/page.html", "location",
                     "GetStates initdone"});
  // executeJS answers what the page stored with setjsresult while it handled the call.
  int call = LineAt(output, "page: page ask p1");
  int stored = LineAt(output, "command: setjsresult jsObj=page;cmd=ask;param=p1;value=\"v;42\"", call);
  int answered = LineAt(output, "result: v;42", stored);
  EXPECT_GE(call, 0);
  EXPECT_GT(stored, call);
  EXPECT_GT(answered, stored);
  // A call the page does not answer: empty.
  int other = LineAt(output, "page: page other ");
  EXPECT_EQ(LineAt(output, "result: ", other), other + 1);
  EXPECT_GE(LineAt(output, "event: cmd hello page"), 0);
  // Without a browser the location fails; with one it is the page's address.
  EXPECT_GE(LineAt(output, "result: EXCEPTION ie=nil"), 0);
  EXPECT_GE(LineAt(output, "result: http://127.0.0.1/page.html"), 0);
  // No task shows yet: the state query answers nothing.
  int states = LineAt(output, "command: GetStates initdone");
  ASSERT_GE(states, 0);
  EXPECT_EQ(LineAt(output, "result: ", states), states + 2);
  EXPECT_EQ(exitCode, 0);
}

}  // namespace
