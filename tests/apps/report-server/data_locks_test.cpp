// "client/lockdata.jsp": data locks per task, period and unit, children included, held by one
// session and refused to every other; the lock table itself and the path over loopback.
#include <gtest/gtest.h>
#include <unistd.h>

#include "apps/report-server/report_server_fixture.h"
#include "data_locks.h"

namespace report_server::testing {
namespace {

TEST(DataLocks, RefusalsFollowUnitsChildrenAndPeriods) {
  DataLocks locks;
  const std::string taken = "数据已被其他用户锁定:";
  EXPECT_EQ(locks.Lock("a", "t1", "202405--", {"0101"}, true), "");
  EXPECT_EQ(locks.Lock("a", "t1", "202405--", {"0101"}, false), "");  // again: still its own
  struct Case {
    const char* session;
    const char* task;
    const char* bbq;
    std::vector<std::string> units;
    bool children;
    std::string expected;
  } cases[] = {
      {"b", "t1", "202405--", {"0101"}, false, taken + "202405-- 0101"},
      {"b", "t1", "202405--", {"010102"}, false, taken + "202405-- 0101"},  // a child
      {"b", "t1", "202405--", {"01"}, true, taken + "202405-- 0101"},       // its parent with children
      {"b", "t1", "202405--", {}, false, taken + "202405-- 0101"},          // the whole period
      {"b", "t1", "202405--", {"0102"}, false, ""},
      {"b", "t1", "202406--", {"0101"}, false, ""},
      {"b", "t2", "202405--", {"0101"}, false, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(locks.Lock(c.session, c.task, c.bbq, c.units, c.children), c.expected) << c.units.size();
  // "a" is refused 0102 that "b" holds, and nothing of the request is kept.
  EXPECT_EQ(locks.Lock("a", "t1", "202405--", {"0103", "0102"}, false), taken + "202405-- 0102");
  EXPECT_EQ(locks.Lock("b", "t1", "202405--", {"0103"}, false), "");
  // Unlocking another session's lock is refused; the holder frees it.
  EXPECT_EQ(locks.Unlock("c", "t1", "202405--", {"0101"}), "数据被其他用户锁定，不能解锁:202405-- 0101");
  EXPECT_EQ(locks.Unlock("a", "t1", "202405--", {"0101"}), "");
  EXPECT_EQ(locks.Lock("c", "t1", "202405--", {"010102"}, false), "");
}

TEST(DataLocks, UnitListsSplitAtCommasAndSemicolons) {
  EXPECT_EQ(SplitUnitList(" U1, U2;;U3 ,"), (std::vector<std::string>{"U1", "U2", "U3"}));
  EXPECT_TRUE(SplitUnitList("").empty());
}

class LockDataTest : public ReportServerTest {};

TEST_F(LockDataTest, SessionsLockUnlockAndAreRefused) {
  Start();
  auto first = NewClient(), second = NewClient(), anonymous = NewClient();
  ASSERT_EQ(ResultOf(Login(*first)), "OK");
  ASSERT_EQ(ResultOf(Login(*second)), "OK");
  auto lock = [](HttpClient& client, const std::string& units, const std::string& on) {
    return client.Post("client/lockdata.jsp", {{"taskid", "t1"}, {"bbq", "202405--"}, {"bbhs", units}, {"lock", on},
                                               {"lockchildren", "true"}, {"rec", "false"}});
  };
  EXPECT_EQ(ResultOf(lock(*first, "U1", "true")), "OK");
  const std::string refused = lock(*second, "U1,U9", "true");
  EXPECT_EQ(ResultOf(refused), "FAIL");
  EXPECT_EQ(MessageOf(refused), "数据已被其他用户锁定:202405-- U1");
  EXPECT_EQ(MessageOf(lock(*anonymous, "U1", "true")), "未登录或登录已超时!");
  EXPECT_EQ(ResultOf(lock(*second, "U1", "false")), "FAIL");
  EXPECT_EQ(ResultOf(lock(*first, "U1", "false")), "OK");
  EXPECT_EQ(ResultOf(lock(*second, "U1,U9", "true")), "OK");
  // A session's locks end with it.
  EXPECT_EQ(ResultOf(lock(*first, "U1", "true")), "FAIL");
  second->Post("client/loginout.jsp", {});
  EXPECT_EQ(ResultOf(lock(*first, "U1", "true")), "OK");
}

// A lock ends with its session also when the session idles out: its account, logged in again,
// locks its unit and another session is no longer refused.
TEST_F(LockDataTest, ALockEndsWithASessionThatIdledOut) {
  Start({{"--session-idle", "1"}});
  auto lock = [](HttpClient& client) {
    return ResultOf(client.Post("client/lockdata.jsp", {{"taskid", "t1"}, {"bbq", "202405--"}, {"bbhs", "U1"},
                                                       {"lock", "true"}, {"rec", "false"}}));
  };
  auto first = NewClient();
  ASSERT_EQ(ResultOf(Login(*first)), "OK");
  ASSERT_EQ(lock(*first), "OK");
  sleep(2);
  auto again = NewClient();
  ASSERT_EQ(ResultOf(Login(*again)), "OK");
  EXPECT_EQ(lock(*again), "OK");
}

}  // namespace
}  // namespace report_server::testing
