#include "sessions.h"

#include <gtest/gtest.h>

#include <vector>

namespace report_server {
namespace {

TEST(Sessions, AnIdleSessionExpiresAndAUsedOneLives) {
  double now = 0;
  Sessions sessions(60, 100, 100, [&] { return now; });
  std::string idle = sessions.Open({"u1", "t1", ""});
  std::string used = sessions.Open({"u2", "t1", ""});
  now = 40;
  ASSERT_TRUE(sessions.Find({used}));
  now = 61;
  EXPECT_FALSE(sessions.Find({idle}));
  auto found = sessions.Find({"unknown", used});
  ASSERT_TRUE(found);
  EXPECT_EQ(found->userId, "u2");
  now = 200;
  EXPECT_EQ(sessions.Count(), 0u);
}

TEST(Sessions, TheNumberIsBoundedByDroppingTheLeastRecentlyUsed) {
  double now = 0;
  Sessions sessions(3600, 2, 2, [&] { return now; });
  std::string first = sessions.Open({"u1", "", ""});
  now = 1;
  std::string second = sessions.Open({"u2", "", ""});
  now = 2;
  ASSERT_TRUE(sessions.Find({first}));  // now the second is the least recently used
  now = 3;
  std::string third = sessions.Open({"u3", "", ""});
  EXPECT_EQ(sessions.Count(), 2u);
  EXPECT_TRUE(sessions.Find({first}));
  EXPECT_FALSE(sessions.Find({second}));
  EXPECT_TRUE(sessions.Find({third}));
  sessions.Close({first});
  EXPECT_FALSE(sessions.Find({first}));
}

// One account's logins drop that account's own sessions, past its bound and past the bound in
// all; another account's session stays.
TEST(Sessions, OneAccountsLoginsNeverPushOutAnothersSession) {
  double now = 0;
  Sessions perAccount(3600, 100, 3, [&] { return now; });
  Sessions inAll(3600, 4, 100, [&] { return now; });
  for (Sessions* sessions : {&perAccount, &inAll}) {
    const std::string alice = sessions->Open({"alice", "", ""});
    std::vector<std::string> bob;
    for (int i = 0; i < 10; ++i) {
      now += 1;
      bob.push_back(sessions->Open({"bob", "", ""}));
    }
    EXPECT_TRUE(sessions->Find({alice}));
    EXPECT_TRUE(sessions->Find({bob.back()}));
    EXPECT_FALSE(sessions->Find({bob.front()}));
    EXPECT_EQ(sessions->Count(), 4u);  // Alice and three of Bob's
  }
  // With the room full and both holding one, Bob's new login gives up his own, not Alice's
  // (though hers was used longer ago).
  Sessions two(3600, 2, 100, [&] { return now; });
  const std::string alice = two.Open({"alice", "", ""});
  now += 1;
  const std::string bobFirst = two.Open({"bob", "", ""});
  now += 1;
  const std::string bobSecond = two.Open({"bob", "", ""});
  EXPECT_TRUE(two.Find({alice}));
  EXPECT_FALSE(two.Find({bobFirst}));
  EXPECT_TRUE(two.Find({bobSecond}));
  // Bob's least recently used goes first: the one he used a moment ago stays.
  Sessions bounded(3600, 100, 2, [&] { return now; });
  const std::string first = bounded.Open({"bob", "", ""});
  now += 1;
  const std::string second = bounded.Open({"bob", "", ""});
  now += 1;
  ASSERT_TRUE(bounded.Find({first}));
  now += 1;
  bounded.Open({"bob", "", ""});
  EXPECT_TRUE(bounded.Find({first}));
  EXPECT_FALSE(bounded.Find({second}));
}

}  // namespace
}  // namespace report_server
