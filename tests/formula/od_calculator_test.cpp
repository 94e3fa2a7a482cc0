/*
 * Checks the calculator's answer for a value and a list of offsets. One table covers dates between
 * # signs, the other bare periods. Offsets apply from left to right, each to the result of the one
 * before.
 */
#include <gtest/gtest.h>

#include "core/exception.h"
#include "formula/od_calculator.h"

namespace tw::engine {
namespace {

TEST(OdCalculatorTest, Dates) {
  // An unreadable date gives an empty text, while unknown or incomplete offsets leave the date as
  // it is. Setting a day past the month's end runs on: d=32 in March is 1 April. Moving by months
  // stops at the last day instead, so 31 March with m-1 is 28 February.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"#2009-03-31#", "m-1", "2009-02-28"},
      {"#2009-03-31#", "m-1,d=lastday", "2009-02-28"},
      {"#2009-03-31#", "d=1；m+1", "2009-04-01"},
      {"#2009-03-31#", "d=1，m+1", "2009-04-01"},
      {"#20090331#", "d+1", "2009-04-01"},
      {"#2009-03-31#", "d=32", "2009-04-01"},
      {"#2009-01-15#", "D+1", "2009-01-16"},
      {"#2009-01-15#", "+1;d+;x+1;t+1", "2009-01-15"},
      {"#2009-01-15#", "y+1", "2010-01-15"},
      {"#2009-01-15#", "y=1998", "1998-01-15"},
      {"#2009-01-15#", "m=12", "2009-12-15"},
      {"#2009-00-15#", "", "2008-12-15"},
      {"#2009 3 1#", "d+1", "2009-03-02"},
      {"#2009-1-5#", "d+1", ""},
      {"#20x90101#", "d+1", ""},
      {"", "d+1", ""}};
  for (auto [value, offsets, expected] : cases) {
    EXPECT_EQ(GetOdCalculator().Calc(value, offsets), expected) << value << " " << offsets;
  }
  // 2009 has no 29 February, and a year step neither shortens nor carries the day.
  EXPECT_THROW(GetOdCalculator().Calc("#2008-02-29#", "y+1"), core::Exception);
}

TEST(OdCalculatorTest, Periods) {
  // The result may change its length: 200902 with d=30 gains a day and becomes 20090302.
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"200903", "m-3", "200812"},
      {"200903", "y=9", "200903"},
      {"200903", "y=98", "199803"},
      {"200903", "y+1", "201003"},
      {"200902", "d=lastday", "20090228"},
      {"20090228", "d+1", "20090301"},
      {"200902", "d=30", "20090302"},
      {"20090331", "m-1", "20090228"},
      {"2009-03", "m+10", "201001"},
      {"20094", "q+1", "20101"},
      {"20091", "q+1", "20092"},
      {"200904", "q-1", "20093"},
      {"20091", "q=3", "20093"},
      {"20092", "hy+1", "20101"},
      {"20092", "h+1", "20092"},
      {"2009033", "t+1", "2009041"},
      {"2009031", "t-1", "2009023"},
      {"2009031", "t=2", "2009032"},
      {"abcd03", "m+1", "abcd03"}};
  for (auto [value, offsets, expected] : cases) {
    EXPECT_EQ(GetOdCalculator().Calc(value, offsets), expected) << value << " " << offsets;
  }
}

}  // namespace
}  // namespace tw::engine
