/*
 * Checks how loosely written date text becomes a compact yyyymmdd string or a date value, and how
 * a millisecond count becomes a worded duration. Most tests walk a table of inputs and expected
 * results and print the input of a failing row. The test that depends on the current moment pins
 * the clock for its own scope, so its expected values are constants.
 */
#include "core/date_text.h"

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "core/exception.h"
#include "support/gbk_print.h"

namespace tw::core {
namespace {

// This conversion is lenient. Two-digit years split between 29 and 30, so 29-1-1 is 2029 and
// 30-1-1 is 1930. A missing or zero month or day becomes 01, and an overlong part keeps its last
// digits: 12008-123-456 gives 2008, 23, 56. The calendar is not consulted, so month 13 in 20081302
// passes through.
TEST(DateTextTest, DateTextToYmd) {
  struct Case {
    const char* text;
    const char* ymd;
  } cases[] = {
      {"2008年1月2日", "20080102"}, {"8/1/2", "20080102"},     {"99-12-31", "19991231"},
      {"29-1-1", "20290101"},       {"30-1-1", "19300101"},    {"20081302", "20081302"},
      {"2008.1.2", "20080102"},     {" 2008 1 2 ", "20080102"}, {"2008-1-2-", "20080102"},
      {"2008-00-00", "20080101"},   {"12008-123-456", "20082356"}, {"", ""},
      {" \t", ""},                  {"200801", "20080101"},    {"2008-1", "20080101"},
      {"2008年1月2日 ", "20080102"},
  };
  for (const Case& c : cases) EXPECT_EQ(DateTextToYmd(c.text), c.ymd) << testing::ShowGbk(c.text);
}

TEST(DateTextTest, DateTextToDate) {
  EXPECT_EQ(DateTextToDate("2008年1月2日"), EncodeDate(2008, 1, 2));
  EXPECT_EQ(DateTextToDate("99-12-31"), EncodeDate(1999, 12, 31));
  // DateTextToYmd lets this text through; the step to a real date is where month 13 is refused.
  EXPECT_THROW(DateTextToDate("20081302"), Exception);
  EXPECT_THROW(DateTextToDate("2008-2-30"), Exception);
  EXPECT_THROW(DateTextToDate(""), Exception);
  EXPECT_THROW(DateTextToDate("abc"), Exception);
}

TEST(DateTextTest, TodayAndNowFollowTheClock) {
  FixedClock clock(EncodeDate(2009, 3, 4) + EncodeTime(5, 6, 7, 890));
  ScopedClock scope(clock);
  EXPECT_EQ(TodayAsYmd(), "20090304");
  EXPECT_EQ(NowText(), "2009-03-04 05:06:07");
  EXPECT_EQ(ParseDateTimeText(""), clock.Now());
}

TEST(DateTextTest, ParseDateTimeText) {
  struct Case {
    const char* text;
    double expected;
  } cases[] = {
      {"2008-01-02", EncodeDate(2008, 1, 2)},
      {"2008-1-2 13:14", EncodeDate(2008, 1, 2) + EncodeTime(13, 14, 0, 0)},
      {"2008-01-02 13:14:15", EncodeDate(2008, 1, 2) + EncodeTime(13, 14, 15, 0)},
      {"2008-01-02 13:14:15.5", EncodeDate(2008, 1, 2) + EncodeTime(13, 14, 15, 500)},
      {"2008-01-02 13:14:15.123", EncodeDate(2008, 1, 2) + EncodeTime(13, 14, 15, 123)},
      {"99-12-31", EncodeDate(1999, 12, 31)},
      {"13:14:15", EncodeTime(13, 14, 15, 0)},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(ParseDateTimeText(c.text), c.expected) << c.text;
  for (const char* bad : {"2008/01/02", "2008-13-01", "2008-01-02 25:00", "x", "2008-01-02 1:2:3:4",
                          "2008-01-02 13:14.5", " "})
    EXPECT_THROW(ParseDateTimeText(bad), Exception) << bad;
}

// Zero parts are left out, except the milliseconds when they are asked for: 3601250 ms is 1 hour,
// 0 minutes, 1 second and 250 ms, and the minutes vanish. Hours never roll over into days. The
// last row is the largest uint32_t: 1193 hours take 4294800000 ms, and the remaining 167295 ms
// make 2 minutes, 47 seconds and 295 ms.
TEST(DateTextTest, Durations) {
  struct Case {
    uint32_t ms;
    const char* text;
    const char* withMs;
  } cases[] = {
      {3723000, "1小时2分3秒", "1小时2分3秒0毫秒"},
      {61u * 3600 * 1000, "61小时", "61小时0毫秒"},
      {0, "", "0毫秒"},
      {999, "", "999毫秒"},
      {60000, "1分", "1分0毫秒"},
      {3601250, "1小时1秒", "1小时1秒250毫秒"},
      {4294967295u, "1193小时2分47秒", "1193小时2分47秒295毫秒"},
  };
  for (const Case& c : cases) {
    EXPECT_GBK_EQ(DurationToText(c.ms), c.text);
    EXPECT_GBK_EQ(DurationToTextMs(c.ms, false), c.text);
    EXPECT_GBK_EQ(DurationToTextMs(c.ms, true), c.withMs);
  }
}

}  // namespace
}  // namespace tw::core
