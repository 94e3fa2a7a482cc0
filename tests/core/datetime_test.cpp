/*
 * Pins down the date value the other code builds on: whole days counted from 1899-12-30, with the
 * time of day as the fraction. Encoding and decoding are checked against each other, including
 * values before day zero and values that round across midnight. The last test covers the
 * replaceable clock behind Now and Today, which must fall back to the system clock once its scope
 * ends.
 */
#include "core/datetime.h"

#include <gtest/gtest.h>

#include "core/exception.h"

namespace tw::core {
namespace {

TEST(DateTimeTest, EncodesDaysSince18991230) {
  struct Case {
    int y, m, d;
    double value;
  } cases[] = {{1899, 12, 30, 0},     {1899, 12, 31, 1},      {1900, 1, 1, 2},
               {1899, 12, 29, -1},    {2000, 1, 1, 36526},    {2026, 12, 12, 46368},
               {1, 1, 1, -693593},    {9999, 12, 31, 2958465}, {2000, 2, 29, 36585}};
  for (const Case& c : cases) {
    // Whole days are exact in a double, so plain equality is right here. Each row is then decoded
    // again to prove the way back.
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value) << c.y << "-" << c.m << "-" << c.d;
    int y, m, d;
    DecodeDate(c.value, &y, &m, &d);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(m, c.m);
    EXPECT_EQ(d, c.d);
  }
}

TEST(DateTimeTest, RejectsImpossibleDatesAndTimes) {
  TDateTime t = 123;
  EXPECT_FALSE(TryEncodeDate(2023, 2, 29, &t));
  // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 divides by 400 and has one.
  EXPECT_FALSE(TryEncodeDate(1900, 2, 29, &t));
  EXPECT_TRUE(TryEncodeDate(2000, 2, 29, &t));
  EXPECT_FALSE(TryEncodeDate(2008, 13, 2, &t));
  EXPECT_FALSE(TryEncodeDate(2008, 0, 2, &t));
  // Years run from 1 to 9999, and the values just outside either end are refused.
  EXPECT_FALSE(TryEncodeDate(0, 1, 1, &t));
  EXPECT_FALSE(TryEncodeDate(10000, 1, 1, &t));
  EXPECT_THROW(EncodeDate(2008, 4, 31), Exception);
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, &t));
  EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, &t));
  EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, &t));
  EXPECT_THROW(EncodeTime(0, 0, -1, 0), Exception);
}

TEST(DateTimeTest, TimeOfDay) {
  EXPECT_EQ(EncodeTime(6, 0, 0, 0), 0.25);
  TDateTime v = EncodeDate(2008, 1, 2) + EncodeTime(13, 14, 15, 678);
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(v, &y, &mo, &d, &h, &mi, &s, &ms);
  // Packs the three parts into one number, 2008 * 10000 + 1 * 100 + 2 = 20080102, so that one
  // check covers them.
  EXPECT_EQ(y * 10000 + mo * 100 + d, 20080102);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(mi, 14);
  EXPECT_EQ(s, 15);
  EXPECT_EQ(ms, 678);
  // Before the epoch the fraction still counts forward: -1.25 is 1899-12-29 06:00.
  DecodeDateTime(-1.25, &y, &mo, &d, &h, &mi, &s, &ms);
  EXPECT_EQ(y * 10000 + mo * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  // A value a hair below midnight rounds to the next day's 00:00:00.000.
  DecodeDateTime(1 - 1e-10, &y, &mo, &d, &h, &mi, &s, &ms);
  // Day 0 is the 30th, so rounding up to midnight has to carry into the date and give the 31st.
  EXPECT_EQ(d, 31);
  EXPECT_EQ(h, 0);
}

TEST(DateTimeTest, WeekdaysAndYmd) {
  EXPECT_EQ(DayOfWeek(0), 7);  // 1899-12-30 was a Saturday
  // Sunday is 1 and Saturday is 7. The count must also wrap correctly below day zero, where -1 is
  // a Friday, 6.
  EXPECT_EQ(DayOfWeek(1), 1);
  EXPECT_EQ(DayOfWeek(EncodeDate(2026, 12, 14)), 2);
  EXPECT_EQ(DayOfWeek(-1), 6);
  // The 0.75 is 18:00, which must not push the date on to the next day.
  EXPECT_EQ(DateToYmd(EncodeDate(2008, 1, 2) + 0.75), "20080102");
  TDateTime d = 0;
  EXPECT_TRUE(TryYmdToDate("20080102", &d));
  EXPECT_EQ(d, EncodeDate(2008, 1, 2));
  EXPECT_FALSE(TryYmdToDate("20081302", &d));
  EXPECT_FALSE(TryYmdToDate("2008012", &d));
  EXPECT_FALSE(TryYmdToDate("2008-1-2", &d));
}

TEST(DateTimeTest, ClockCanBePinned) {
  const TDateTime pinned = EncodeDate(2008, 8, 8) + EncodeTime(20, 8, 0, 0);
  {
    // The inner block ends the scope before the checks below it, which need the pinned clock to be
    // gone.
    FixedClock clock(pinned);
    ScopedClock scope(clock);
    EXPECT_EQ(Now(), pinned);
    EXPECT_EQ(Today(), EncodeDate(2008, 8, 8));
    clock.Set(pinned + 1);
    // The new time shows through the scope already in place, so ScopedClock works on this very
    // clock and not on a copy.
    EXPECT_EQ(Today(), EncodeDate(2008, 8, 9));
  }
  EXPECT_EQ(CurrentClock(), nullptr);
  EXPECT_GT(Now(), EncodeDate(2020, 1, 1));  // the system clock again
}

}  // namespace
}  // namespace tw::core
