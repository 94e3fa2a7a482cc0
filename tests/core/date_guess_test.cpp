#include "core/date_guess.h"

#include <gtest/gtest.h>

#include "core/date8_text.h"
#include "core/datetime.h"
#include "support/gbk_print.h"

namespace tw::core {
namespace {

// Today is Wednesday 13 March 2024; its week runs from Sunday the 10th to Saturday the 16th.
class DateGuessTest : public ::testing::Test {
 protected:
  FixedClock clock_{EncodeDate(2024, 3, 13) + 0.5};
  ScopedClock scoped_{clock_};
};

TEST_F(DateGuessTest, CompletesLooseDates) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"2023年5月6日", "20230506"},
           {"2023.5.6", "20230506"},
           {"2023/5/6", "20230506"},
           {"2023-05-06", "20230506"},
           {"5/6/2023", "20230506"},    // year-month-day fails, month-day-year holds
           {"6-Jan-2023", "20230106"},
           {"6 Jan 23", "20230106"},
           {"12-25", "20241225"},       // month-day in the current year
           {"Jan 2023", "20230101"},
           {"2023-5", "20230501"},
           {"5-6", "20050601"},         // year-month
           {"99-1-1", "19990101"},
           {"50-1-1", "20500101"},
           {"123-1-1", "11230101"},
           {"七月", "20240701"},
           {"Sept", "20240901"},
           {"May", "20240501"},
           {"十二", "20241201"},
           {"二〇二三年十月一日", "20231001"},
           {"三月-2023", ""},            // an empty middle piece: no order fits
           {"3 十一", "20031101"},       // a Chinese month second: year-month
           {"十一 5", "20241105"},       // Chinese month first: month-day
           {"2024-2-29", "20240229"},
           {"2023-2-29", ""},
           {"2-30", ""},
           {"x-3-5", ""},
           {"", ""},
           {"-", ""},
           {"abc", ""},
           {"2023-13-45", ""},
           {"20230230", "20230230"},  // eight characters without a separator stay unchecked
           {"abcdefgh", "abcdefgh"},
           {"-20230506-", "20230506"},
           {"12345-1-1", ""},  // a year beyond four digits is no date
       }) {
    EXPECT_GBK_EQ(GuessDate(c.in), c.out) << c.in;
  }
}

TEST_F(DateGuessTest, WeekdayWordsGiveTheDayOfThisWeek) {
  EXPECT_EQ(GuessDate("星期三"), "20240313");
  EXPECT_EQ(GuessDate("星期一"), "20240311");
  EXPECT_EQ(GuessDate("星期六"), "20240316");
  EXPECT_EQ(GuessDate("三月"), "20240313");  // only "三" is left after the separators go
  EXPECT_EQ(GuessDate("五"), "20240315");
  // The Sunday words hold the separator "日" and are read before it is removed.
  EXPECT_EQ(GuessDate("星期日"), "20240310");
  EXPECT_EQ(GuessDate("日"), "20240310");
}

TEST_F(DateGuessTest, TodayComesFromTheClock) {
  clock_.Set(EncodeDate(2030, 1, 1));
  EXPECT_EQ(GuessDate("12-25"), "20301225");
  EXPECT_EQ(&GetDateGuessor(), &GetDateGuessor());
}

TEST_F(DateGuessTest, Date8Texts) {
  EXPECT_EQ(FormatDate8("2023-05-06", "DD/MM/YYYY"), "06/05/2023");
  EXPECT_EQ(FormatDate8("202305", "YYYY年MM月DD日"), "2023年05月日");
  std::string y, m, d;
  SplitDate8("2023年5", &y, &m, &d);
  EXPECT_EQ(y, "2023");
  EXPECT_EQ(m, "5");
  EXPECT_EQ(d, "");
  uint16_t yy = 1, mm = 1, dd = 1;
  DecodeDate8("1999", &yy, &mm, &dd);
  EXPECT_EQ(yy, 1999);
  EXPECT_EQ(mm, 3);  // today's month and day remain
  EXPECT_EQ(dd, 13);
  uint16_t h = 9, n = 9, s = 9;
  DecodeTime8("08:3x:15", &h, &n, &s);
  EXPECT_EQ(h, 8);
  EXPECT_EQ(n, 9);
  EXPECT_EQ(s, 15);
  SplitTime8("1:2:3", &y, &m, &d);
  EXPECT_EQ(y + m + d, "000000");
  EXPECT_EQ(TimeToChineseText("08:30:00"), "08时30分00秒");
  EXPECT_EQ(TimeToChineseText("8:30"), "00时00分00秒");
  EXPECT_EQ(JoinDateText(2023, 5, 6, "-"), "2023-05-06");
  EXPECT_EQ(JoinDateText(999, 12, 31, ""), "9991231");
  EXPECT_EQ(JoinTimeText(8, 5, 0), "08:05:00");
  EXPECT_EQ(DaysInMonth(2000, 2), 29);
  EXPECT_EQ(DaysInMonth(1900, 2), 28);
  EXPECT_EQ(DaysInMonth(2023, 13), 0);
  EXPECT_EQ(DaysInMonthOfDate(EncodeDate(2024, 2, 10)), 29);
  EXPECT_EQ(Date8ToDate("20230506"), EncodeDate(2023, 5, 6));
  for (const char* zero : {"20230230", "20230006", "00000506", "2023056", "2023-5-6", "abcdefgh", ""})
    EXPECT_EQ(Date8ToDate(zero), 0) << zero;
}

}  // namespace
}  // namespace tw::core
