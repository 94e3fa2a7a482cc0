// Wrong passwords slowed per account name and client (a device token, else an address), with an
// hourly bound per name for clients without a token that no number of addresses widens: the
// throttle on its own clock, and through the server's login paths.
#include "login_throttle.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "apps/report-server/report_server_fixture.h"
#include "server_files.h"

namespace report_server::testing {
namespace {

ThrottleLimits Limits(int freeFailures, int perHour = 100, size_t records = 100000) {
  ThrottleLimits limits;
  limits.freeFailures = freeFailures;
  limits.accountFailuresPerHour = perHour;
  limits.maxRecords = records;
  return limits;
}

// The wait of an attempt, 0 when it was admitted; an admitted one is judged as right or wrong.
double Try(LoginThrottle& throttle, const std::string& name, const std::string& address, bool right,
           const std::string& token = {}) {
  const LoginThrottle::Attempt attempt = throttle.Admit(name, address, token);
  if (attempt.wait > 0) return attempt.wait;
  if (right) throttle.Succeeded(attempt);
  else throttle.Failed(attempt);
  return 0;
}
double Wait(LoginThrottle& throttle, const std::string& name, const std::string& address, const std::string& token = {}) {
  return Try(throttle, name, address, false, token);
}

// An admitted attempt with a wrong password.
void Fail(LoginThrottle& throttle, const std::string& name, const std::string& address, const std::string& token = {}) {
  ASSERT_EQ(Try(throttle, name, address, false, token), 0) << name << " from " << address;
}
// An admitted attempt with the right password.
void Succeed(LoginThrottle& throttle, const std::string& name, const std::string& address,
             const std::string& token = {}) {
  ASSERT_EQ(Try(throttle, name, address, true, token), 0) << name << " from " << address;
}

TEST(LoginThrottle, WaitsDoubleAfterTheFreeFailuresAndARightPasswordStartsAfresh) {
  double now = 0;
  const ThrottleLimits limits = Limits(3);
  LoginThrottle throttle(limits, [&] { return now; });
  for (int i = 0; i < 3; ++i) Fail(throttle, "u1", "a");
  // Refused while it must wait, and counted for nothing: the wait stays as it was.
  EXPECT_DOUBLE_EQ(Wait(throttle, "u1", "a"), 1);
  EXPECT_DOUBLE_EQ(Wait(throttle, "u1", "a"), 1);
  now = 0.5;
  EXPECT_DOUBLE_EQ(Wait(throttle, "u1", "a"), 0.5);
  now = 1;
  Fail(throttle, "u1", "a");
  EXPECT_DOUBLE_EQ(Wait(throttle, "u1", "a"), 2);
  now = 3;
  Fail(throttle, "u1", "a");
  EXPECT_DOUBLE_EQ(Wait(throttle, "u1", "a"), 4);
  now = 7;
  Succeed(throttle, "u1", "a");
  Succeed(throttle, "u1", "a");
  // Failures quiet for the forgetting time are forgotten.
  for (int i = 0; i < 3; ++i) Fail(throttle, "u3", "a");
  EXPECT_GT(Wait(throttle, "u3", "a"), 0);
  now += limits.forgetAfter;
  Succeed(throttle, "u3", "a");
}

// Failures hold back only their own name: not another name (however many names that are no
// account were tried), and at another address only once the name's bound is spent.
TEST(LoginThrottle, FailuresHoldBackOnlyTheirNameAtTheirAddress) {
  double now = 0;
  LoginThrottle throttle(Limits(5, 100, 64), [&] { return now; });
  for (int i = 0; i < 5; ++i) Fail(throttle, "a1", "attacker");
  EXPECT_GT(Wait(throttle, "a1", "attacker"), 0);
  Succeed(throttle, "a1", "owner");
  // Thousands of names that are no account, from the owner's address too, in a small table.
  for (int i = 0; i < 3000; ++i) Fail(throttle, "nobody" + std::to_string(i), i % 2 ? "owner" : "attacker");
  Succeed(throttle, "b2", "owner");
  Succeed(throttle, "a1", "owner");
  // The flood gave the attacker no free guesses back: its record was worth keeping.
  EXPECT_GT(Wait(throttle, "a1", "attacker"), 0);
}

// A stranger without a token tries her password from as many addresses as he likes, one try
// from each every second for two hours: 100 are checked an hour, whatever the addresses; then
// every new address, and each one he used, waits until the hour is over. Her desk (where she
// logged in before) and her device token are heard all the while.
TEST(LoginThrottle, NoNumberOfAddressesWidensTheBoundOfANameWithoutAToken) {
  double now = 0;
  const ThrottleLimits limits = Limits(5, 100);
  LoginThrottle throttle(limits, [&] { return now; });
  Succeed(throttle, "a1", "desk");
  int checked = 0, address = 0;
  for (; now < 3600; now += 1)
    if (Wait(throttle, "a1", "bot" + std::to_string(address++)) == 0) ++checked;
  EXPECT_EQ(checked, 100);
  // The hour of the bound began with the first failure.
  now = 2000;
  EXPECT_DOUBLE_EQ(Wait(throttle, "a1", "fresh"), 1600);
  EXPECT_DOUBLE_EQ(Wait(throttle, "a1", "bot0"), 1600);
  Succeed(throttle, "a1", "desk");
  Succeed(throttle, "a1", "cafe", "her-token");
  // Another name is none of it.
  Succeed(throttle, "b2", "fresh");
  for (now = 3600, checked = 0; now < 7200; now += 1)
    if (Wait(throttle, "a1", "bot" + std::to_string(address++)) == 0) ++checked;
  EXPECT_EQ(checked, 100);
}

// Strangers spend the hourly bound, and a colleague behind her router fails her password each
// time the wait runs out, for two hours: at her desk without her token she is told at most the
// longest wait at any moment (an address where she logged in before has a bound of its own),
// with it she is heard at once every time; once the strangers' hour is over, another of her
// addresses has its free failures.
TEST(LoginThrottle, AStrangerAtHerAddressNeverHoldsBackHerToken) {
  double now = 0;
  const ThrottleLimits limits = Limits(5, 100);
  LoginThrottle throttle(limits, [&] { return now; });
  Succeed(throttle, "a1", "router");
  for (int i = 0; i < 100; ++i) Fail(throttle, "a1", "bot" + std::to_string(i));
  while (now < 7200) {
    ASSERT_NO_FATAL_FAILURE(Succeed(throttle, "a1", "router", "her-token")) << now;
    if (const double wait = Wait(throttle, "a1", "router"); wait > 0) {
      ASSERT_LE(wait, limits.longestWait) << now;
      now += wait;
    }
  }
  for (int i = 0; i < 4; ++i) Fail(throttle, "a1", "home");
  Succeed(throttle, "a1", "home");
}

// A token's own failures slow it as an address's would, and past tokenFailures it is locked on
// its own: it counts as none (its attempts go by their address) until its failures are
// forgotten; her other device's token is heard all the while.
TEST(LoginThrottle, ATokenIsSlowedAndLockedByItsOwnFailuresOnly) {
  double now = 0;
  const ThrottleLimits limits = Limits(5, 100);
  LoginThrottle throttle(limits, [&] { return now; });
  for (int i = 0; i < 100; ++i) Fail(throttle, "a1", "bot" + std::to_string(i));
  for (int i = 0; i < 5; ++i) Fail(throttle, "a1", "stolen", "laptop");
  EXPECT_DOUBLE_EQ(Wait(throttle, "a1", "stolen", "laptop"), 1);
  for (int failures = 5; failures < limits.tokenFailures; ++failures) {
    now += Wait(throttle, "a1", "stolen", "laptop");
    Fail(throttle, "a1", "stolen", "laptop");
  }
  now += limits.longestWait;
  // Locked: heard as the address it comes from, whose name's bound strangers spent.
  EXPECT_GT(Wait(throttle, "a1", "stolen", "laptop"), limits.longestWait);
  Succeed(throttle, "a1", "stolen", "desktop");
  now += limits.forgetAfter;
  Succeed(throttle, "a1", "stolen", "laptop");
}

// Known addresses are kept in the file and outlast the throttle (a restart of the server), the
// key of their hashes beside it and never in it; a damaged file leaves every address unknown
// until the next right password writes it anew.
TEST(LoginThrottle, KnownAddressesOutlastARestart) {
  const std::string folder = ::testing::TempDir() + "/known_addresses_" + std::to_string(getpid());
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::string file = folder + "/known";
  const ThrottleLimits limits = Limits(5, 100);
  double now = 0;
  // After strangers spend the name's bound, it is heard only where it is known.
  int bots = 0;
  auto freeFailuresAt = [&](LoginThrottle& throttle, const std::string& address) {
    while (Wait(throttle, "a1", "bot" + std::to_string(bots++)) == 0) {
    }
    int failures = 0;
    while (failures < 10 && Wait(throttle, "a1", address) == 0) ++failures;
    return failures;
  };
  {
    LoginThrottle first(limits, [&] { return now; }, file);
    Succeed(first, "a1", "office");
  }
  const std::string key = ReadFile(file + "_key");
  ASSERT_EQ(key.size(), 33u);
  EXPECT_EQ(ReadFile(file).find(key.substr(0, 32)), std::string::npos);
  {
    LoginThrottle restarted(limits, [&] { return now; }, file);
    EXPECT_EQ(freeFailuresAt(restarted, "office"), 5);
    EXPECT_EQ(freeFailuresAt(restarted, "elsewhere"), 0);
  }
  std::filesystem::resize_file(file, 20);
  {
    LoginThrottle damaged(limits, [&] { return now; }, file);
    Succeed(damaged, "a1", "desk");
    EXPECT_EQ(freeFailuresAt(damaged, "office"), 0);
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
  for (int i = 0; i < kOwners; ++i) Succeed(throttle, "owner" + std::to_string(i), "office" + std::to_string(i));
  for (int i = 0; i < 100000; ++i) {
    now += 0.001;
    Succeed(throttle, "user" + std::to_string(i % 1000), "host" + std::to_string(i));
  }
  for (int i = 0; i < kOwners; ++i) {
    const std::string owner = "owner" + std::to_string(i);
    for (int bot = 0; bot < 100; ++bot) Fail(throttle, owner, "bot" + std::to_string(bot));
    EXPECT_GT(Wait(throttle, owner, "bot0"), 0);
    Succeed(throttle, owner, "office" + std::to_string(i));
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
      const LoginThrottle::Attempt attempt = throttle.Admit("a1", "office");
      if (attempt.wait == 0) {
        ++admitted;
        throttle.Succeeded(attempt);
      }
    });
  for (std::thread& t : logins) t.join();
  EXPECT_EQ(admitted, 16);
  // Three wrong ones in flight: a fourth waits for their judgement and is then refused.
  std::vector<LoginThrottle::Attempt> inFlight;
  for (int i = 0; i < 3; ++i) {
    inFlight.push_back(throttle.Admit("b2", "bot"));
    ASSERT_EQ(inFlight.back().wait, 0);
  }
  std::atomic<double> fourth{-1};
  std::thread late([&] { fourth = throttle.Admit("b2", "bot").wait; });
  for (const LoginThrottle::Attempt& attempt : inFlight) throttle.Failed(attempt);
  late.join();
  EXPECT_GT(fourth, 0);
}

// Accounts u1 and u2; wrong passwords through the login paths.
class LoginThrottleTest : public ReportServerTest {
 protected:
  void SetUp() override {
    ReportServerTest::SetUp();
    tw::testing::ReportServerProcess::AddUser(serverRoot(), "u2", "other", "Bob");
    tw::testing::ReportServerProcess::GrantUnits(serverRoot(), "t1", "u2", {"U2"});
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
