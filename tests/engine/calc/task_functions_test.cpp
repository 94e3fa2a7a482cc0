/*
 * Checks ranking a number within a list, and stepping from one code to another in a code table
 * loaded from a small file. The walk tests share one table in which 1101 to 1103 sit under 11,
 * with 12 beside it.
 */
#include "engine/calc/task_functions.h"

#include <gtest/gtest.h>

#include "model/defs/codes/code.h"
#include "support/temp_root.h"

namespace tw::engine {
namespace {

TEST(RankOf, DescendingForOrderZeroAscendingOtherwise) {
  EXPECT_EQ(RankOf(5, {3, 5, 5, 9}, 0), 2);  // 9, 5, 5, 3
  EXPECT_EQ(RankOf(5, {3, 5, 5, 9}, 1), 2);  // 3, 5, 5, 9
  EXPECT_EQ(RankOf(9, {3, 5, 5, 9}, 1), 4);
  // Zero is the answer for a value absent from the list, so it can't be confused with a rank,
  // which starts at 1.
  EXPECT_EQ(RankOf(4, {3, 5, 5, 9}, 0), 0);
  EXPECT_EQ(RankOf(1, {}, 0), 0);
}

class OffsetCodeTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    tw::testing::TempRootTest::SetUp();
    WriteLocal("c/codes/REGION.COD",
               "2\t2\r\n11\t北京\tBJ\r\n1101\t东城\tDC\r\n1102\t西城\tXC\r\n1103\t朝阳\tCY\r\n"
               "12\t天津\tTJ\r\n");
    code.LoadFromFile("c:\\codes\\REGION.COD", false);
  }
  std::string Walk(const std::string& from, int field, int offset) {
    std::string text;
    return OffsetCodeText(code, from, field, offset, &text) ? text : "<none>";
  }
  model::TCode code;
};

TEST_F(OffsetCodeTest, WalksAmongSiblings) {
  EXPECT_EQ(Walk("1101", -1, 0), "1101");
  EXPECT_EQ(Walk("1101", -1, 2), "1103");
  // Field -1 yields the code itself, 0 its name and 1 the next column.
  EXPECT_EQ(Walk("1103", 0, -1), "西城");
  EXPECT_EQ(Walk("1103", 1, -2), "DC");
  EXPECT_EQ(Walk("1103", -1, 1), "<none>");
  EXPECT_EQ(Walk("11", -1, 1), "12");
  EXPECT_EQ(Walk("99", -1, 0), "<none>");
  // An empty start with field -2 gives the first top-level code, whatever the offset.
  EXPECT_EQ(Walk("", -2, 5), "11");
  EXPECT_EQ(Walk("", -3, 0), "12");
}

}  // namespace
}  // namespace tw::engine
