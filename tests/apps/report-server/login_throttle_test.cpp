// Wrong passwords slowed per account name and address together, with an hourly bound per name
// that strangers cannot turn against its owner: the throttle on its own clock, and through the
// server's login paths.
#include "login_throttle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "apps/report-server/report_server_fixture.h"

namespace report_server::testing {
namespace {

ThrottleLimits Limits(int freeFailures, int perHour = 100, size_t records = 100000) {
  ThrottleLimits limits;
  limits.freeFailures = freeFailures;
  limits.accountFailuresPerHour = perHour;
  limits.maxRecords = records;
  return limits;
}

// An admitted attempt with a wrong password.
void Fail(LoginThrottle& throttle, const std::string& name, const std::string& address) {
  ASSERT_EQ(throttle.Admit(name, address), 0) << name << " from " << address;
  throttle.Failed(name, address);
}

TEST(LoginThrottle, WaitsDoubleAfterTheFreeFailuresAndARightPasswordStartsAfresh) {
  double now = 0;
  const ThrottleLimits limits = Limits(3);
  LoginThrottle throttle(limits, [&] { return now; });
  for (int i = 0; i < 3; ++i) Fail(throttle, "u1", "a");
  // Refused while it must wait, and counted for nothing: the wait stays as it was.
  EXPECT_DOUBLE_EQ(throttle.Admit("u1", "a"), 1);
  EXPECT_DOUBLE_EQ(throttle.Admit("u1", "a"), 1);
  now = 0.5;
  EXPECT_DOUBLE_EQ(throttle.Admit("u1", "a"), 0.5);
  now = 1;
  Fail(throttle, "u1", "a");
  EXPECT_DOUBLE_EQ(throttle.Admit("u1", "a"), 2);
  now = 3;
  Fail(throttle, "u1", "a");
  EXPECT_DOUBLE_EQ(throttle.Admit("u1", "a"), 4);
  now = 7;
  ASSERT_EQ(throttle.Admit("u1", "a"), 0);
  throttle.Succeeded("u1", "a");
  EXPECT_EQ(throttle.Admit("u1", "a"), 0);
  throttle.Succeeded("u1", "a");
  // Failures quiet for the forgetting time are forgotten.
  for (int i = 0; i < 3; ++i) Fail(throttle, "u3", "a");
  EXPECT_GT(throttle.Admit("u3", "a"), 0);
  now += limits.forgetAfter;
  EXPECT_EQ(throttle.Admit("u3", "a"), 0);
}

// Failures hold back only their own name at their own address: not the name elsewhere, not
// another name (however many names that are no account were tried), whatever the count.
TEST(LoginThrottle, FailuresHoldBackOnlyTheirNameAtTheirAddress) {
  double now = 0;
  LoginThrottle throttle(Limits(5, 100, 64), [&] { return now; });
  for (int i = 0; i < 5; ++i) Fail(throttle, "a1", "attacker");
  EXPECT_GT(throttle.Admit("a1", "attacker"), 0);
  EXPECT_EQ(throttle.Admit("a1", "owner"), 0);
  throttle.Succeeded("a1", "owner");
  // Thousands of names that are no account, from the owner's address too, in a small table.
  for (int i = 0; i < 3000; ++i) Fail(throttle, "nobody" + std::to_string(i), i % 2 ? "owner" : "attacker");
  EXPECT_EQ(throttle.Admit("b2", "owner"), 0);
  throttle.Succeeded("b2", "owner");
  EXPECT_EQ(throttle.Admit("a1", "owner"), 0);
  throttle.Succeeded("a1", "owner");
  // The flood gave the attacker no free guesses back: its record was worth keeping.
  EXPECT_GT(throttle.Admit("a1", "attacker"), 0);
}

// Past the hourly bound of failures from addresses a name never logged in from, each such
// address has one free failure left and then waits, never longer than the longest wait: no
// address is locked out for the hour. The owner's known address keeps its free failures.
TEST(LoginThrottle, PastTheHourlyBoundStrangersAreSlowedAndNobodyIsLockedOut) {
  double now = 0;
  const ThrottleLimits limits = Limits(5, 100);
  LoginThrottle throttle(limits, [&] { return now; });
  ASSERT_EQ(throttle.Admit("a1", "office"), 0);
  throttle.Succeeded("a1", "office");
  for (int i = 0; i < 100; ++i) Fail(throttle, "a1", "bot" + std::to_string(i));
  now = 60;
  // A fresh address is heard; after one failure it waits, as a bot's address does.
  ASSERT_NO_FATAL_FAILURE(Fail(throttle, "a1", "fresh"));
  EXPECT_DOUBLE_EQ(throttle.Admit("a1", "fresh"), limits.firstWait);
  Fail(throttle, "a1", "bot0");
  EXPECT_GT(throttle.Admit("a1", "bot0"), 0);
  EXPECT_EQ(throttle.Admit("b2", "fresh"), 0);
  throttle.Succeeded("b2", "fresh");
  // Whatever the count, no wait is longer than the longest.
  for (int i = 0; i < 40; ++i) {
    const double wait = throttle.Admit("a1", "fresh");
    ASSERT_GT(wait, 0) << i;
    ASSERT_LE(wait, limits.longestWait) << i;
    now += wait;
    ASSERT_NO_FATAL_FAILURE(Fail(throttle, "a1", "fresh"));
  }
  // The known address: its free failures, then it waits too.
  for (int i = 0; i < 5; ++i) Fail(throttle, "a1", "office");
  EXPECT_GT(throttle.Admit("a1", "office"), 0);
}

// Strangers spend the hourly bound, and a colleague behind her router fails her password each
// time the wait runs out, for two hours: at her desk she is told at most the longest wait at any
// moment, and the failures at her known address spend nothing of the hourly bound (once the
// strangers' hour is over, another of her addresses has its free failures).
TEST(LoginThrottle, FailuresAtAKnownAddressHoldItBackAShortWaitAtMost) {
  double now = 0;
  const ThrottleLimits limits = Limits(5, 100);
  LoginThrottle throttle(limits, [&] { return now; });
  ASSERT_EQ(throttle.Admit("a1", "router"), 0);
  throttle.Succeeded("a1", "router");
  for (int i = 0; i < 100; ++i) Fail(throttle, "a1", "bot" + std::to_string(i));
  while (now < 7200) {
    if (const double wait = throttle.Admit("a1", "router"); wait > 0) {
      ASSERT_LE(wait, limits.longestWait) << now;
      now += wait;
      continue;
    }
    throttle.Failed("a1", "router");
  }
  for (int i = 0; i < 4; ++i) Fail(throttle, "a1", "home");
  ASSERT_EQ(throttle.Admit("a1", "home"), 0);
  throttle.Succeeded("a1", "home");
}

// Known addresses are kept in the file and outlast the throttle (a restart of the server); a
// damaged file leaves every address unknown until the next right password writes it anew.
TEST(LoginThrottle, KnownAddressesOutlastARestart) {
  const std::string folder = ::testing::TempDir() + "/known_addresses_" + std::to_string(getpid());
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/known";
  const ThrottleLimits limits = Limits(5, 100);
  double now = 0;
  // After the bound is spent by strangers, a name gets its free failures only where it is known.
  int bots = 0;
  auto freeFailuresAt = [&](LoginThrottle& throttle, const std::string& address) {
    for (int i = 0; i < 100; ++i) Fail(throttle, "a1", "bot" + std::to_string(bots++));
    int failures = 0;
    while (failures < 10 && throttle.Admit("a1", address) == 0) {
      throttle.Failed("a1", address);
      ++failures;
    }
    return failures;
  };
  {
    LoginThrottle first(limits, [&] { return now; }, file);
    ASSERT_EQ(first.Admit("a1", "office"), 0);
    first.Succeeded("a1", "office");
  }
  {
    LoginThrottle restarted(limits, [&] { return now; }, file);
    EXPECT_EQ(freeFailuresAt(restarted, "office"), 5);
    EXPECT_EQ(freeFailuresAt(restarted, "elsewhere"), 1);
  }
  std::filesystem::resize_file(file, 20);
  {
    LoginThrottle damaged(limits, [&] { return now; }, file);
    EXPECT_EQ(freeFailuresAt(damaged, "office"), 1);
    ASSERT_EQ(damaged.Admit("a1", "desk"), 0);
    damaged.Succeeded("a1", "desk");
  }
  {
    LoginThrottle mended(limits, [&] { return now; }, file);
    EXPECT_EQ(freeFailuresAt(mended, "desk"), 5);
  }
  std::filesystem::remove_all(folder);
}

// Known addresses outlast any number of others: after right logins from 100,000 addresses
// (more than the tables hold), strangers spend each owner's hourly bound and every owner is
// still heard where it logged in from.
TEST(LoginThrottle, AKnownAddressIsNeverGivenUpForOthers) {
  double now = 0;
  LoginThrottle throttle(Limits(5, 100), [&] { return now; });
  constexpr int kOwners = 50;
  for (int i = 0; i < kOwners; ++i) {
    ASSERT_EQ(throttle.Admit("owner" + std::to_string(i), "office" + std::to_string(i)), 0);
    throttle.Succeeded("owner" + std::to_string(i), "office" + std::to_string(i));
  }
  for (int i = 0; i < 100000; ++i) {
    now += 0.001;
    const std::string name = "user" + std::to_string(i % 1000), address = "host" + std::to_string(i);
    ASSERT_EQ(throttle.Admit(name, address), 0) << name << " from " << address;
    throttle.Succeeded(name, address);
  }
  for (int i = 0; i < kOwners; ++i) {
    const std::string owner = "owner" + std::to_string(i);
    for (int bot = 0; bot < 100; ++bot) Fail(throttle, owner, "bot" + std::to_string(bot));
    EXPECT_GT(throttle.Admit(owner, "bot0"), 0);
    ASSERT_EQ(throttle.Admit(owner, "office" + std::to_string(i)), 0) << owner;
    throttle.Succeeded(owner, "office" + std::to_string(i));
  }
}

// Attempts in flight are no failures: right passwords sent at once are all heard; wrong ones
// sent at once gain nothing.
TEST(LoginThrottle, AttemptsAtOnceAreJudgedInTurn) {
  LoginThrottle throttle(Limits(3), [] { return 0.0; });
  std::atomic<int> admitted{0};
  std::vector<std::thread> logins;
  for (int i = 0; i < 16; ++i)
    logins.emplace_back([&] {
      if (throttle.Admit("a1", "office") == 0) {
        ++admitted;
        throttle.Succeeded("a1", "office");
      }
    });
  for (std::thread& t : logins) t.join();
  EXPECT_EQ(admitted, 16);
  // Three wrong ones in flight: a fourth waits for their judgement and is then refused.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(throttle.Admit("b2", "bot"), 0);
  std::atomic<double> fourth{-1};
  std::thread late([&] { fourth = throttle.Admit("b2", "bot"); });
  for (int i = 0; i < 3; ++i) throttle.Failed("b2", "bot");
  late.join();
  EXPECT_GT(fourth, 0);
}

// Accounts u1 and u2; wrong passwords through the login paths.
class LoginThrottleTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "other", "Bob");
    Start();
  }
  std::string LoginAs(const std::string& id, const std::string& password, const std::string& from = {}) {
    auto client = NewClient();
    if (!from.empty()) client->ConnectFrom(from);
    const std::string reply = client->Post("client/logintask.jsp", {{"id", id}, {"pw", password}, {"taskid", "t1"}});
    loggedIn = client->Get("client/needrelogin.jsp") == "ok";
    return reply;
  }
  bool loggedIn = false;
};

TEST_F(LoginThrottleTest, RepeatedWrongPasswordsHoldBackTheirNameAtTheirAddressOnly) {
  const std::string wrong = "用户名或密码错误!";
  const std::string waitOne = "登录失败次数过多,请1秒后再试!";
  // Five free failures for a name at an address, whether it is an account or not; then even
  // the right password waits there, and the answer does not tell the names apart.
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
  // The name's owner at another address is heard.
  EXPECT_EQ(ResultOf(LoginAs("u1", "secret", "127.0.0.2")), "OK");
  EXPECT_TRUE(loggedIn);
  // Failures under names that are no account hold back no account.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(MessageOf(LoginAs("name" + std::to_string(i), "x")), wrong);
  EXPECT_EQ(ResultOf(LoginAs("u2", "other")), "OK");
  EXPECT_TRUE(loggedIn);
}

// An office's clients starting together all log in.
TEST_F(LoginThrottleTest, RightPasswordsSentAtOnceAreAllTaken) {
  std::vector<std::unique_ptr<HttpClient>> clients;
  for (int i = 0; i < 16; ++i) clients.push_back(NewClient());
  std::vector<std::string> replies(clients.size());
  std::vector<std::thread> logins;
  for (size_t i = 0; i < clients.size(); ++i)
    logins.emplace_back([&, i] { replies[i] = Login(*clients[i]); });
  for (std::thread& t : logins) t.join();
  for (const std::string& reply : replies) EXPECT_EQ(ResultOf(reply), "OK") << MessageOf(reply);
}

}  // namespace
}  // namespace report_server::testing
