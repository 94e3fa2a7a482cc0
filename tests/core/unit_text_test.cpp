/*
 * Checks that a heading needs the 单位 label and a money unit, while the scale is read
 * independently: "万元" alone is no heading, yet scales by 10000.
 */
#include "core/unit_text.h"

#include <gtest/gtest.h>

namespace tw::core {
namespace {

TEST(UnitTextTest, HeadTextsNameAUnit) {
  struct Case {
    const char* text;
    bool head;
    long double scale;
  };
  const Case cases[] = {
      {"单  位:元", true, 1},         {"单位：万元", true, 1e4L},      {"金额单位:百万元", true, 1e6L},
      {"单位:角", true, 0.1L},         {"单位:分", true, 0.01L},        {"单位:十亿元", true, 1e9L},
      {"单位:个", false, 1},           {"万元", false, 1e4L},           {"", false, 1},
      {"单 位: 千 元", true, 1000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsUnitHeadText(c.text, "元"), c.head) << c.text;
    EXPECT_EQ(UnitScaleOfText(c.text), c.scale) << c.text;
  }
}

}  // namespace
}  // namespace tw::core
