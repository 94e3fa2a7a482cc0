// One account's many logins, one after another on one kept connection, end no other account's
// session.
#include <gtest/gtest.h>

#include <string>

#include "apps/report-server/report_server_fixture.h"

namespace report_server::testing {
namespace {

class OtherLoginsTest : public ReportServerTest {};

TEST_F(OtherLoginsTest, AnAccountsManyLoginsEndNoOtherAccountsSession) {
  tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "secret2", "Bob");
  Start();
  auto alice = NewClient();
  ASSERT_EQ(ResultOf(Login(*alice)), "OK");
  auto bob = NewClient();
  for (int i = 0; i < 1000; ++i)
    ASSERT_EQ(ResultOf(bob->Post("client/logintask.jsp", {{"id", "u2"}, {"pw", "secret2"}})), "OK") << i;
  const std::string info = alice->Post("client/getlogininfo.jsp", {});
  EXPECT_EQ(ResultOf(info), "OK") << MessageOf(info);
}

}  // namespace
}  // namespace report_server::testing
