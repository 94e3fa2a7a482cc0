// The occasion and unit-type words of a plan's option text.
#include "server/plans/plan_words.h"

#include <gtest/gtest.h>

namespace tw::server {
namespace {

TEST(PlanWordsTest, OccasionSetsWriteAndReadBack) {
  struct Case {
    TPlanWhenSet set;
    const char* text;
  } cases[] = {
      {0, ""},
      {WhenBit(kWhenNewUser), ",wNewUser"},
      {WhenBit(kWhenNewUser) | WhenBit(kWhenManual), ",wNewUser,WManual"},
      {WhenBit(kWhenNewUser) | WhenBit(kWhenRptChange) | WhenBit(kWhenManual),
       ",wNewUser,wrptChange,WManual"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WhenSetToText(c.set), c.text);
    EXPECT_EQ(WhenSetFromText(c.text), c.set) << c.text;
  }
}

TEST(PlanWordsTest, OccasionWordsIgnoreCaseAndUnknownPieces) {
  EXPECT_EQ(WhenSetFromText("WMANUAL,,nonsense,WRPTCHANGE"),
            WhenBit(kWhenManual) | WhenBit(kWhenRptChange));
  EXPECT_EQ(WhenSetFromText("nothing"), 0);
}

TEST(PlanWordsTest, UnitTypeWords) {
  struct Case {
    const char* word;
    int value;
  } cases[] = {
      {"whenBasic", kWhenBbhBasic}, {"WHENHUIZONG", kWhenBbhHuizong}, {"whenhuizong", kWhenBbhHuizong},
      {"whenAll", kWhenBbhAll},     {"", kWhenBbhAll},                {"whenSome", kWhenBbhAll},
  };
  for (const Case& c : cases) EXPECT_EQ(WhenBbhFromText(c.word), c.value) << c.word;
  EXPECT_EQ(WhenBbhToText(kWhenBbhHuizong), "whenHuizong");
}

}  // namespace
}  // namespace tw::server
