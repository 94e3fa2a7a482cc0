/*
 * Runs the server program with one set of arguments after another and checks its exit code and
 * what it prints. Refusals exit with 2 and explain themselves on standard error, while account
 * changes exit with 0 and report on standard output. The cases share one root, so accounts written
 * by earlier ones remain for later ones and for the final checks.
 */
#include <filesystem>

#include "apps/report-server/report_server_fixture.h"
#include "server_files.h"
#include "store.h"

namespace report_server::testing {
namespace {

using tw::testing::ReportServerProcess;

class CommandLineTest : public ReportServerTest {};

struct CommandCase {
  const char* name;
  std::vector<std::string> arguments;  // after "--root R"
  std::string input;
  int exitCode;
  std::string said;  // a text of the standard output (exit 0) or error
};

TEST_F(CommandLineTest, RefusesWhatItCannotDoSafelyAndSaysWhatItDid) {
  // Order matters: "account u2 added" also shows that the two refused attempts before it left no
  // u2 behind. Cases about other options pass a valid port 0, so the option under test is what
  // gets refused.
  const CommandCase cases[] = {
      {"add-user without a password", {"--add-user", "u2", "--name", "Bob"}, "", 2, "needs --password"},
      {"empty password from the input", {"--add-user", "u2", "--password", "-"}, "\n", 2, "empty password"},
      {"a port with letters", {"--port", "8080x"}, "", 2, "bad port"},
      {"a port out of range", {"--port", "65536"}, "", 2, "bad port"},
      {"a negative port", {"--port", "-1"}, "", 2, "bad port"},
      {"an option without its value", {"--port"}, "", 2, "missing value"},
      {"no session for an account", {"--port", "0", "--max-account-sessions", "0"}, "", 2, "bad session count"},
      {"a stall time with letters", {"--port", "0", "--stall-timeout", "5s"}, "", 2, "bad stall timeout"},
      {"held bytes below a megabyte", {"--port", "0", "--held-bytes", "65536"}, "", 2, "bad held bytes"},
      {"no event loop", {"--port", "0", "--event-loops", "0"}, "", 2, "bad event loop count"},
      {"password from the input", {"--add-user", "u2", "--password", "-", "--name", "Bob"}, "from stdin\r\n", 0,
       "account u2 added"},
      {"password replaced", {"--add-user", "u1", "--password", "changed"}, "", 0, "account u1 replaced"},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> arguments{"--root", serverRoot()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    auto outcome = ReportServerProcess::Run(arguments, c.input);
    EXPECT_EQ(outcome.exitCode, c.exitCode);
    const std::string& said = c.exitCode == 0 ? outcome.out : outcome.err;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
  }
  EXPECT_EQ(FilesIn("accounts"), (std::vector<std::string>{"u1.txt", "u2.txt"}));
  const std::string account = ReadFile(serverRoot() + "/accounts/u2.txt");
  // The account file must not contain the password in readable form.
  EXPECT_EQ(account.find("from stdin"), std::string::npos);
  Store store(serverRoot());
  // The input ended in "\r\n", and the password matches without that line ending.
  EXPECT_TRUE(store.CheckPassword("u2", "from stdin"));
  EXPECT_TRUE(store.CheckPassword("u1", "changed"));
  // Replacing u1 leaves only the new password valid.
  EXPECT_FALSE(store.CheckPassword("u1", "secret"));
}

}  // namespace
}  // namespace report_server::testing
