// The report server's set-up in the reference, walked as written: the lines of its block run from
// the top of the source tree in a home of their own, with only the server program where this
// build put it and a free port for the one it names. The client reaches the sample task over
// HTTPS, trusting the certificate once, and gets the account's units as a tree.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/inet/wininet.h"
#include "platform/win/answers.h"
#include "platform/win/constants.h"
#include "server/rp_server.h"
#include "server/server_records.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::server {
namespace {

std::string Slurp(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ReplaceAll(std::string* text, const std::string& what, const std::string& with) {
  for (size_t at = text->find(what); at != std::string::npos; at = text->find(what, at + with.size()))
    text->replace(at, what.size(), with);
}

// The lines of the first indented block of the reference's report server section.
std::vector<std::string> SetUpLines() {
  std::istringstream reference(Slurp(std::string(TW_SOURCE_DIR) + "/docs/reference.md"));
  std::vector<std::string> lines;
  bool inSection = false;
  for (std::string line; std::getline(reference, line);) {
    if (line.rfind("## ", 0) == 0) inSection = line == "## The report server";
    if (!inSection) continue;
    if (line.rfind("    ", 0) == 0) lines.push_back(line.substr(4));
    else if (!lines.empty()) break;
  }
  return lines;
}

// A process started in the background, ended with the test.
struct Background {
  int pid = -1;
  ~Background() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int wait = 0; wait < 200 && kill(pid, 0) == 0; ++wait) usleep(50000);
  }
};

class ReferenceSetUpTest : public tw::testing::TempRootTest {};

TEST_F(ReferenceSetUpTest, TheServerSetUpOffersTheSampleTaskWithItsUnitTreeOverTls) {
  std::vector<std::string> lines = SetUpLines();
  ASSERT_GE(lines.size(), 2u);
  for (std::string& line : lines)
    ReplaceAll(&line, "build/apps/report-server/tallyweir-server", tw::testing::ReportServerProcess::Program());
  std::string serve = lines.back();
  lines.pop_back();
  ASSERT_NE(serve.find("--cert"), std::string::npos) << serve;
  const size_t port = serve.find("--port 8443");
  ASSERT_NE(port, std::string::npos) << serve;
  serve.replace(port, 11, "--port 0");

  const std::string home = root() + "/home", work = root() + "/walk";
  ASSERT_EQ(std::system(("mkdir -p '" + home + "' '" + work + "'").c_str()), 0);
  std::ofstream(work + "/set-up.sh") << "set -e\n" << [&] {
    std::string script;
    for (const std::string& line : lines) script += line + "\n";
    return script;
  }();
  std::ofstream(work + "/serve.sh") << "exec " << serve << "\n";
  const std::string in = "cd '" + std::string(TW_SOURCE_DIR) + "' && HOME='" + home + "' ";
  std::ofstream(work + "/password") << "secret\n";
  ASSERT_EQ(std::system((in + "bash '" + work + "/set-up.sh' < '" + work + "/password' > '" + work + "/set-up.log' 2>&1").c_str()), 0)
      << Slurp(work + "/set-up.log");
  EXPECT_NE(Slurp(work + "/set-up.log").find("task {6A3C2E10-5B7D-4C1A-9E2F-000000000098}.1 published"),
            std::string::npos);
  Background server;
  ASSERT_EQ(std::system(("(" + in + "bash '" + work + "/serve.sh' > '" + work + "/serve.out' 2> '" + work +
                         "/serve.log' & echo $! > '" + work + "/serve.pid')")
                            .c_str()),
            0);
  server.pid = std::atoi(Slurp(work + "/serve.pid").c_str());
  std::string listening;
  for (int wait = 0; wait < 400 && listening.empty(); ++wait) {
    const std::string out = Slurp(work + "/serve.out");
    const size_t at = out.find("listening on 127.0.0.1:");
    if (at != std::string::npos && out.find('\n', at) != std::string::npos)
      listening = out.substr(at + 23, out.find('\n', at) - at - 23);
    else usleep(50000);
  }
  ASSERT_FALSE(listening.empty()) << Slurp(work + "/serve.log");

  // The person trusts the certificate when asked.
  int asked = 0;
  const win::AnswerProvider previous = win::SetAnswerProvider([&](win::Question& q) {
    if (q.kind != "InternetErrorDlg.Certificate") return 0;
    ++asked;
    return win::IDOK;
  });
  const std::string taskId = "{6A3C2E10-5B7D-4C1A-9E2F-000000000098}.1";
  TAccessBbhInfos units;
  {
    TRpServer client;
    client.SetServerUrl("https://127.0.0.1:" + listening + "/");
    EXPECT_NO_THROW(client.LoginTask(taskId, "u1", "secret", ""));
    EXPECT_NO_THROW(client.ListBbhOfUser("", taskId, &units));
  }
  win::SetAnswerProvider(previous);
  inet::InternetForgetAcceptedCertificates();
  EXPECT_EQ(asked, 1);
  // The group G01 (a summary unit) with its companies U1 and U2 below it.
  std::vector<std::string> tree;
  for (const TAccessBbhInfo& unit : units)
    tree.push_back(unit.user.texts[0] + " " + unit.user.texts[2] + " " + unit.user.texts[3]);
  EXPECT_EQ(tree, (std::vector<std::string>{"G01 9 ", "U1 0 G01", "U2 0 G01"}));
}

}  // namespace
}  // namespace tw::server
