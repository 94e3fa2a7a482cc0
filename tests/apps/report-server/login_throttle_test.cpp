// Wrong passwords slowed per account name and per address: the throttle on its own clock, and
// through the server's login paths.
#include "login_throttle.h"

#include <gtest/gtest.h>

#include "apps/report-server/report_server_fixture.h"

namespace report_server::testing {
namespace {

// Limits of the free failures per name and per address, the defaults otherwise.
ThrottleLimits Limits(int accountFailures, int addressFailures) {
  ThrottleLimits limits;
  limits.accountFailures = accountFailures;
  limits.addressFailures = addressFailures;
  return limits;
}

TEST(LoginThrottle, WaitsDoubleAfterTheFreeFailuresAndARightPasswordStartsAfresh) {
  double now = 0;
  const ThrottleLimits limits = Limits(3, 100);
  LoginThrottle throttle(limits, [&] { return now; });
  for (int i = 0; i < 3; ++i) EXPECT_EQ(throttle.Admit("u1", "a"), 0);
  // Refused while it must wait, and counted for nothing: the wait stays as it was.
  EXPECT_DOUBLE_EQ(throttle.Admit("u1", "a"), 1);
  EXPECT_DOUBLE_EQ(throttle.Admit("u1", "b"), 1);
  now = 0.5;
  EXPECT_DOUBLE_EQ(throttle.Admit("u1", "a"), 0.5);
  // Another name is not slowed by it.
  EXPECT_EQ(throttle.Admit("u2", "a"), 0);
  throttle.Succeeded("u2", "a");
  now = 1;
  EXPECT_EQ(throttle.Admit("u1", "a"), 0);
  EXPECT_DOUBLE_EQ(throttle.Admit("u1", "a"), 2);
  now = 3;
  EXPECT_EQ(throttle.Admit("u1", "a"), 0);
  EXPECT_DOUBLE_EQ(throttle.Admit("u1", "a"), 4);
  now = 7;
  EXPECT_EQ(throttle.Admit("u1", "a"), 0);
  throttle.Succeeded("u1", "a");
  EXPECT_EQ(throttle.Admit("u1", "a"), 0);
  // A name quiet for the forgetting time starts afresh.
  for (int i = 0; i < 3; ++i) throttle.Admit("u3", "a");
  EXPECT_GT(throttle.Admit("u3", "a"), 0);
  now += limits.forgetAfter;
  EXPECT_EQ(throttle.Admit("u3", "a"), 0);
}

TEST(LoginThrottle, AnAddressIsSlowedAcrossNamesAndAttemptsAtOnceGainNothing) {
  LoginThrottle throttle(Limits(100, 4), [] { return 0.0; });
  // Admitted attempts count until they succeed: four at once, the fifth waits.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(throttle.Admit("n" + std::to_string(i), "a"), 0);
  EXPECT_GT(throttle.Admit("fresh", "a"), 0);
  EXPECT_EQ(throttle.Admit("fresh", "other address"), 0);
  // One of them had the right password: its attempt is taken back.
  throttle.Succeeded("n0", "a");
  EXPECT_EQ(throttle.Admit("fresh", "a"), 0);
}

// Two accounts, u1 and u2; wrong passwords through the login paths from one address.
class LoginThrottleTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "other", "Bob");
    Start();
  }
  std::string LoginAs(const std::string& id, const std::string& password) {
    auto client = NewClient();
    const std::string reply = client->Post("client/logintask.jsp", {{"id", id}, {"pw", password}, {"taskid", "t1"}});
    loggedIn = client->Get("client/needrelogin.jsp") == "ok";
    return reply;
  }
  bool loggedIn = false;
};

TEST_F(LoginThrottleTest, RepeatedWrongPasswordsAreRefusedForAWhileForKnownAndUnknownNames) {
  const std::string wrong = "用户名或密码错误!";
  const std::string waitOne = "登录失败次数过多,请1秒后再试!";
  // Five free failures for a name, whether it is an account or not; then even the right
  // password waits, and the answer does not tell the names apart.
  for (const char* name : {"u1", "nobody"}) {
    SCOPED_TRACE(name);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(MessageOf(LoginAs(name, "guess" + std::to_string(i))), wrong);
    const std::string reply = LoginAs(name, "secret");
    EXPECT_EQ(ResultOf(reply), "FAIL");
    EXPECT_EQ(MessageOf(reply), waitOne);
    EXPECT_FALSE(loggedIn);
  }
  // The task list and the code groups take the password too, under the same count.
  auto client = NewClient();
  EXPECT_EQ(MessageOf(client->Post("client/listtask.jsp", {{"id", "u1"}, {"pw", "secret"}})), waitOne);
  EXPECT_EQ(MessageOf(client->Post("client/listcodes.do", {{"id", "u1"}, {"pwd", "secret"}, {"op", "listall"}})),
            waitOne);
  // Another account is not slowed by them, until the address has failed twenty times.
  EXPECT_EQ(ResultOf(LoginAs("u2", "other")), "OK");
  EXPECT_TRUE(loggedIn);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(MessageOf(LoginAs("name" + std::to_string(i), "x")), wrong);
  EXPECT_EQ(MessageOf(LoginAs("u2", "other")), waitOne);
  EXPECT_FALSE(loggedIn);
}

}  // namespace
}  // namespace report_server::testing
