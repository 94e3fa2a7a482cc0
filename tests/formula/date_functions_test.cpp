/*
 * Compiles and evaluates date formulas and checks the text they show and, where a case gives one,
 * the kind of the result. Cells of any type, set up before each test, bring empty, text and
 * impossible dates to functions that expect a real one. The current day and time come from a fixed
 * clock.
 */
#include "core/datetime.h"
#include "function_cases.h"

namespace tw::engine {
namespace {

using testing::kError;

class DateFunctionsTest : public testing::FunctionTest {
 protected:
  void SetUp() override {
    AddAnyTypeCells();
    // There is no 30 February, but the record takes the text unchecked. The failure comes only
    // when a function needs the real day, as WEEKDAY and WOFM do.
    SetDataRecDate(&provider.cells["VD"], "2024-02-30");
  }
};

// STRTODATE refuses a text without a day, while DATE joins its parts without checking them, so
// month 13 and day 40 come through.
TEST_F(DateFunctionsTest, ParsingAndBuilding) {
  Check({{"STRTODATE(\"2024-3-5\")", "2024-03-05", dkDate},
         {"STRTODATE(\"2024年3月5日\")", "2024-03-05"},
         {"STRTODATE(\"20240305\")", "2024-03-05"},
         {"STRTODATE(\"24/3/5\")", "2024-03-05"},
         {"STRTODATE(\"3/5/2024\")", "2024-03-05"},
         {"STRTODATE(\"#2024-3-5#\")", "2024-03-05"},
         {"STRTODATE(\"2024-3\")", kError},
         {"STRTODATE(VE)", kError},
         {"DATE(2024, 13, 40)", "2024-13-40", dkDate},
         {"DATETOSTR(#20240102#)", "2024-01-02", dkText},
         {"DATETOSTR(VE)", "", dkEmpty},
         {"YEAR(#2024-03-05#)", "2024", dkInteger},
         {"MONTH(#20240305#)", "3"},
         {"DAY(#2024-03-05#)", "5"}});
}

// Both end days count: 1 to 10 January is 10 days, not 9, and a day against itself is 1. A
// reversed pair gives the negative count.
TEST_F(DateFunctionsTest, DayCountsAndWeekdays) {
  Check({{"DAYS(#2024-01-10#, #2024-01-01#)", "10"},
         {"DAYS(#2024-01-01#, #2024-01-10#)", "-10"},
         {"DAYS(#2024-01-01#, #20240101#)", "1"},
         {"DAYS(#2024-02-30#, #2024-01-01#)", kError},
         {"WEEKDAY(#2024-01-07#)", "0"},
         {"WEEKDAY(#2024-01-13#)", "6"},
         {"WEEKDAY(VD)", kError}});
}

// In March 2024 the first full week runs from the 3rd to the 9th, so the 5th is in week 1 and the
// 10th opens week 2. The 31st, alone in its week, still gives 4.
TEST_F(DateFunctionsTest, WordsQuartersAndKinds) {
  Check({{"DXDATE(#2024-12-31#)", "二零二四年十二月三十一日", dkText},
         {"DXDATE(#2008-10-15#)", "二零零八年十月十五日"},
         {"DXDATE(#2009-03-20#)", "二零零九年三月二十日"},
         {"DXDATE(#2009-03-07#)", "二零零九年三月七日"},
         {"DXDATE(VE)", "", dkEmpty},
         {"JIDU(#2024-11-01#)", "4", dkInteger},
         {"JIDU(#2024#)", "", dkEmpty},
         {"JSY(\"4\")", "T"},
         {"JSY(\"5\")", "F"},
         {"JDY(\"11\")", "4", dkText},
         {"JDY(\"13\")", "", dkEmpty},
         {"YEAR(VE)", kError},
         {"DAY(VT)", "", dkEmpty},
         {"YEAR(VT)", kError},
         // Sunday-to-Saturday weeks; March 2024 starts on a Friday and ends on a Sunday
         {"WOFM(#2024-03-05#)", "1", dkInteger},
         {"WOFM(#2024-03-10#)", "2"},
         {"WOFM(#2024-03-31#)", "4"},
         {"WOFM(VD)", kError},
         {"WOFM(VE)", "", dkEmpty}});
}

TEST_F(DateFunctionsTest, TodayAndNowReadTheClock) {
  // The clock is declared before the scope that installs it, so it outlives its use. TODAY has no
  // dashes and DATE has them, yet the two compare equal.
  core::FixedClock clock(core::EncodeDate(2024, 3, 5) + core::EncodeTime(14, 7, 9, 0));
  core::ScopedClock scoped(clock);
  Check({{"TODAY()", "20240305", dkDate},
         {"TODAY() = DATE(2024, 3, 5)", "T"},
         {"NOW()", "14:07:09", dkText}});
}

}  // namespace
}  // namespace tw::engine
