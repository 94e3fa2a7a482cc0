#include "sessions.h"

#include <gtest/gtest.h>

namespace report_server {
namespace {

TEST(Sessions, AnIdleSessionExpiresAndAUsedOneLives) {
  double now = 0;
  Sessions sessions(60, 100, [&] { return now; });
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
  Sessions sessions(3600, 2, [&] { return now; });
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

}  // namespace
}  // namespace report_server
