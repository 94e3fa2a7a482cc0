// Two accounts logged in from one client process: while the server cannot read one account's
// file, that account's request fails with the server's own error and neither session ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "core/exception.h"
#include "server/rp_server.h"
#include "server/server_fixture.h"
#include "support/no_free_descriptor.h"

namespace tw::server::testing {
namespace {

TEST_F(ServerTest, AnAccountFileUnreadableForAMomentEndsNoSessionOfEitherAccount) {
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "secret2", "Bob");
  tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u2", {"U2"});
  LoginU1();
  TRpServer bob;
  bob.SetServerUrl(server->url());
  bob.LoginTask("t1", "u2", "secret2", "");
  // The server reads the account's file again at the next request.
  ASSERT_EQ(utimensat(AT_FDCWD, (serverRoot() + "/accounts/u1.txt").c_str(), nullptr, 0), 0);
  std::string message = "(none)";
  {
    tw::testing::NoFreeDescriptor full(server->pid());
    if (!full.held()) GTEST_SKIP() << "the server's open-file limit cannot be lowered here";
    try {
      client->GetLoginInfo("", "", "", "", false);
    } catch (const core::Exception& e) {
      message = e.message();
    }
  }
  EXPECT_EQ(message, "无法读取账户信息,请稍后再试!");
  EXPECT_NO_THROW(client->GetLoginInfo("", "", "", "", false));
  EXPECT_FALSE(client->NeedRelogin());
  EXPECT_NO_THROW(bob.GetLoginInfo("", "", "", "", false));
  EXPECT_FALSE(bob.NeedRelogin());
}

}  // namespace
}  // namespace tw::server::testing
