// Where she logged in before, through the real server over HTTP and HTTPS: a stranger's wrong
// passwords from many addresses keep her out of none of them, also after a restart of the
// server; the file that keeps them tells nothing without the key kept beside it, one of the
// version before is carried over and one of a later version is kept as it is.
#include <sys/stat.h>

#include <filesystem>

#include "apps/report-server/stranger_logins.h"

namespace report_server::testing {
namespace {

using KnownAddressesTest = StrangerLoginsTest;

// The permission bits of a file of the server's folder.
unsigned Mode(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST_P(KnownAddressesTest, AStrangersFailuresKeepHerOutOfNoAddressSheUsed) {
  StartServer();
  ASSERT_EQ(ResultOf(LogIn("127.0.0.1", "secret")), "OK");
  EXPECT_EQ(Stranger(22), 100);
  // At her desk she may mistype as ever.
  EXPECT_EQ(MessageOf(LogIn("127.0.0.1", "typo")), kWrong);
  EXPECT_EQ(ResultOf(LogIn("127.0.0.1", "secret")), "OK");
  // After a restart her desk is still known: her mistypes there are hers to make.
  server->Stop();
  StartServer();
  EXPECT_EQ(Stranger(22, 22), 100);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(MessageOf(LogIn("127.0.0.1", "typo")), kWrong) << i;
  EXPECT_EQ(ResultOf(LogIn("127.0.0.1", "secret")), "OK");
  // An address she never used is heard no more this hour.
  EXPECT_TRUE(WaitsTheHour(LogIn("127.0.6.6", "typo")));
  // The file and the key of its hashes are hers alone, and the file does not hold the key.
  const std::string file = serverRoot() + "/known_addresses", key = ReadLocal("server/known_addresses_key");
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Mode(file + "_key"), 0600u);
  EXPECT_EQ(Mode(serverRoot() + "/device_key"), 0600u);
  ASSERT_EQ(key.size(), 33u);
  EXPECT_EQ(ReadLocal("server/known_addresses").find(key.substr(0, 32)), std::string::npos);
}

// An older server's file held the key of the hashes on its second line: its addresses are
// still known, and the key leaves the file.
TEST_P(KnownAddressesTest, AFileOfTheVersionBeforeIsCarriedOver) {
  StartServer();
  ASSERT_EQ(ResultOf(LogIn("127.0.0.1", "secret")), "OK");
  server->Stop();
  const std::string lines = ReadLocal("server/known_addresses"), key = ReadLocal("server/known_addresses_key");
  ASSERT_EQ(lines.rfind("tallyweir known addresses 2\n", 0), 0u) << lines;
  WriteLocal("server/known_addresses", "tallyweir known addresses 1\n" + key + lines.substr(lines.find('\n') + 1));
  std::filesystem::remove(serverRoot() + "/known_addresses_key");
  StartServer();
  EXPECT_EQ(Stranger(22), 100);
  EXPECT_EQ(MessageOf(LogIn("127.0.0.1", "typo")), kWrong);
  EXPECT_EQ(ResultOf(LogIn("127.0.0.1", "secret")), "OK");
  EXPECT_EQ(ReadLocal("server/known_addresses"), lines);
  EXPECT_EQ(ReadLocal("server/known_addresses_key"), key);
}

// A later server's file is not understood here: every address is unknown, and the file stays
// as it is for that server, the log says so.
TEST_P(KnownAddressesTest, AFileOfALaterVersionIsKeptAsItIs) {
  const std::string later = "tallyweir known addresses 3\nwhatever it holds\n";
  WriteLocal("server/known_addresses", later);
  StartServer();
  ASSERT_EQ(ResultOf(LogIn("127.0.0.1", "secret")), "OK");
  EXPECT_EQ(ReadLocal("server/known_addresses"), later);
  EXPECT_NE(server->Log().find("known addresses are of a later version (3), kept as they are"), std::string::npos)
      << server->Log();
}

INSTANTIATE_TEST_SUITE_P(Plain, KnownAddressesTest, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Tls, KnownAddressesTest, ::testing::Values(true));

}  // namespace
}  // namespace report_server::testing
