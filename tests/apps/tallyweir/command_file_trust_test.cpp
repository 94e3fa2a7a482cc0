// A command file against the report server set up over HTTPS as the reference says: the
// certificate question is answered by "@answer ok" on the line before the log-in, and the trust
// is remembered for the next run; unanswered, the question is refused and the log-in fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/tallyweir/sample_server.h"
#include "platform/text/encoding.h"
#include "support/report_server_process.h"
#include "support/temp_root.h"

namespace {

class CommandFileTrustTest : public tw::testing::TempRootTest {};

// The result line of the log-in command.
std::string LoginResult(const std::vector<std::string>& output) {
  bool seen = false;
  for (const std::string& line : output) {
    if (line.rfind("command: LoginTask ", 0) == 0) seen = true;
    else if (seen && line.rfind("result:", 0) == 0) return line;
  }
  return "no log-in";
}

// The lines of the output that hold the text.
std::string LinesWith(const std::vector<std::string>& output, const std::string& text) {
  std::string found;
  for (const std::string& line : output)
    if (line.find(text) != std::string::npos) found += line + "\n";
  return found;
}

TEST_F(CommandFileTrustTest, AnswerOkTrustsTheCertificateForTheNextRunsAndNoAnswerRefusesIt) {
  using namespace tw::testing;
  const std::string serverRoot = root() + "/server", client = root() + "/client";
  PublishSample(serverRoot);
  ASSERT_TRUE(MakeCertificateAsTheReferenceSays(serverRoot));
  const std::string fingerprint = FingerprintOf(serverRoot + "/cert.pem");
  ASSERT_EQ(fingerprint.size(), 95u) << fingerprint;
  ReportServerProcess server(serverRoot, std::vector<std::string>{"--cert", serverRoot + "/cert.pem", "--key", serverRoot + "/key.pem"});
  const std::string question = "box: InternetErrorDlg.Certificate", refused = text::GbkToUtf8("证书验证失败");
  std::vector<std::string> lines = SampleLogin(server.url(true));

  // Nobody answers: refused, the log-in fails and nothing is remembered.
  std::vector<std::string> output = RunHostProgram(client, lines);
  EXPECT_NE(LinesWith(output, question).find(fingerprint), std::string::npos) << LinesWith(output, "");
  EXPECT_NE(LoginResult(output).find(refused), std::string::npos) << LinesWith(output, "");
  EXPECT_EQ(TrustFileText(client), "");

  // "@answer ok" before the log-in: trusted, logged in, remembered by the fingerprint.
  std::vector<std::string> answered = lines;
  answered.insert(answered.end() - 1, "@answer ok");
  output = RunHostProgram(client, answered);
  EXPECT_NE(LinesWith(output, question).find(fingerprint), std::string::npos) << LinesWith(output, "");
  EXPECT_EQ(LinesWith(output, refused), "") << LinesWith(output, "");
  EXPECT_EQ(LoginResult(output), "result: ") << LinesWith(output, "");
  EXPECT_NE(TrustFileText(client).find("127.0.0.1:" + std::to_string(server.port()) + " " + fingerprint), std::string::npos)
      << TrustFileText(client);

  // The next run is not asked.
  output = RunHostProgram(client, lines);
  EXPECT_EQ(LinesWith(output, question), "") << LinesWith(output, "");
  EXPECT_EQ(LinesWith(output, refused), "") << LinesWith(output, "");
  EXPECT_EQ(LoginResult(output), "result: ") << LinesWith(output, "");
}

}  // namespace
