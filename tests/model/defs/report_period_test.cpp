/*
 * Checks the rules for eight-character period texts, whose layout and stepping depend on a kind
 * number: 202302-- is a month under kind 1, a quarter under kind 2 and a half-year under kind 3.
 * The free functions validate, display and shift such texts and find the period due now or on a
 * given date. The present moment comes from a replaceable clock, which PinnedClockTest sets and
 * puts back. TRpBbq adds a custom kind, whose answers come from expressions it takes from a task
 * during SetTask and has that task evaluate.
 */
#include "model/defs/report_period.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/exception.h"
#include "support/gbk_print.h"

namespace tw::model {
namespace {

struct ValidCase {
  const char* value;
  int kind;
  bool valid;
};

TEST(ReportPeriodTest, ValidityFollowsEachKindsLayout) {
  // A text fails on a part out of range (202313--), on a filled tail (2023--01) or on a day
  // missing from the calendar (20230229, while 20240229 passes). Kind 6 takes weeks 1 to 5
  // whatever the month, so 20231205 is valid although December 2023 has four weeks. Kinds 11 to 13
  // accept even abcdefgh.
  const ValidCase cases[] = {
      {"2023----", 0, true},   {"2023--01", 0, false},  {"abcd----", 0, false},
      {"202301--", 1, true},   {"202313--", 1, false},  {"202300--", 1, false},
      {"2023013-", 1, false},  {"202304--", 2, true},   {"202305--", 2, false},
      {"202302--", 3, true},   {"202303--", 3, false},  {"20231202", 4, true},
      {"20231203", 4, false},  {"20231203", 5, true},   {"20231204", 5, false},
      {"20231205", 6, true},   {"20231206", 6, false},  {"20240229", 7, true},
      {"20230229", 7, false},  {"20230431", 7, false},  {"00000012", 8, true},
      {"0000001-", 8, false},  {"20230x--", 9, true},   {"202353--", 10, true},
      {"202354--", 10, false}, {"202300--", 10, false}, {"abcdefgh", 11, true},
      {"abcdefgh", 12, true},  {"abcdefgh", 13, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidBbqText(c.value, c.kind), c.valid) << c.value << " kind " << c.kind;
  }
}

// The length is checked for each kind, including those that accept any letters at eight
// characters.
TEST(ReportPeriodTest, SevenCharactersAreInvalidEmptyAndUnshiftable) {
  for (int kind = 0; kind < kBbqKindCount; ++kind) {
    EXPECT_FALSE(IsValidBbqText("2023010", kind)) << kind;
    EXPECT_EQ(BbqDisplayText("2023010", kind), "") << kind;
    EXPECT_EQ(ShiftBbqText("2023010", kind, 1), "") << kind;
  }
}

struct TextCase {
  const char* value;
  int kind;
  const char* expected;
};

TEST(ReportPeriodTest, DisplayTexts) {
  // Month kinds drop a month of dashes and show the year alone, while several other kinds return
  // the text unchanged when their part is unreadable, as 2023120- does. Kind 9 splits a month into
  // five-day spans: 02 covers days 6 to 10, and 06 runs from day 26 to the month's end.
  const TextCase cases[] = {
      {"2023----", 0, "2023年"},
      {"--------", 0, "----"},
      {"202301--", 1, "2023年01月"},
      {"2023----", 1, "2023年"},
      {"202300--", 12, "2023年00月"},
      {"202302--", 2, "2023年第02季度"},
      {"202301--", 3, "2023年上半年"},
      {"202302--", 3, "2023年下半年"},
      {"2023----", 3, "2023----"},
      {"20231201", 4, "2023年12月上半月"},
      {"20231202", 4, "2023年12月下半月"},
      {"20231201", 5, "2023年12月上旬"},
      {"20231202", 5, "2023年12月中旬"},
      {"20231203", 5, "2023年12月下旬"},
      {"20231201", 6, "2023年12月第一周"},
      {"20231204", 6, "2023年12月第四周"},
      {"20231205", 6, "2023年12月第五周"},
      {"2023120-", 6, "2023120-"},
      {"20231231", 7, "2023年12月31日"},
      {"00000012", 8, "第12期"},
      {"0000001x", 8, "0000001x"},
      {"20230106", 9, "2023年01月26日-月末"},
      {"20230102", 9, "2023年01月6日-10日"},
      {"20230101", 9, "2023年01月1日-5日"},
      {"202353--", 10, "2023年第53周"},
      {"abcdefgh", 11, "abcdefgh"},
  };
  for (const auto& c : cases) {
    EXPECT_GBK_EQ(BbqDisplayText(c.value, c.kind), c.expected) << c.value << " kind " << c.kind;
  }
}

struct ShiftCase {
  const char* value;
  int kind;
  int n;
  const char* expected;
};

TEST(ReportPeriodTest, ShiftsAcrossYearEnds) {
  // An invalid text, or a year below 0000, shifts to an empty string, whereas kind 8 stops at its
  // limits of 00000001 and 99999999. Kind 12 has thirteen steps a year, 00 to 12, so 202300-- plus
  // 13 is 202400--. Kind 6 follows the real month lengths: from 20230101, three steps reach week 4
  // of January and three more reach 20230203.
  const ShiftCase cases[] = {
      {"2023----", 0, -1, "2022----"},  {"0000----", 0, -1, ""},
      {"202301--", 1, -1, "202212--"},  {"202301--", 1, -13, "202112--"},
      {"202312--", 1, 1, "202401--"},   {"202312--", 1, 0, "202312--"},
      {"202212--", 12, 1, "202300--"},  {"202300--", 12, -1, "202212--"},
      {"202311--", 12, 1, "202312--"},  {"202300--", 12, 13, "202400--"},
      {"202304--", 2, 1, "202401--"},   {"202401--", 2, -1, "202304--"},
      {"202302--", 3, 1, "202401--"},   {"202401--", 3, -3, "202202--"},
      {"20231202", 4, 1, "20240101"},   {"20240101", 4, -1, "20231202"},
      {"20231203", 5, 1, "20240101"},   {"20240101", 5, -1, "20231203"},
      {"20231206", 9, 1, "20240101"},   {"20240101", 9, -1, "20231206"},
      // February 2023 has four Wednesdays, March 2023 five, December 2023 four.
      {"20230204", 6, 1, "20230301"},   {"20230301", 6, -1, "20230204"},
      {"20230304", 6, 1, "20230305"},   {"20230305", 6, 1, "20230401"},
      {"20230401", 6, -1, "20230305"},  {"20231204", 6, 1, "20240101"},
      {"20240101", 6, -1, "20231204"},  {"20230101", 6, 6, "20230203"},
      {"20231231", 7, 1, "20240101"},   {"20240301", 7, -1, "20240229"},
      {"00000100", 8, 1, "00000101"},   {"00000001", 8, -5, "00000001"},
      {"99999999", 8, 1, "99999999"},   {"202353--", 10, 1, "202401--"},
      {"202401--", 10, -1, "202353--"}, {"202350--", 10, 5, "202402--"},
      {"202401--", 10, -2, "202352--"}, {"2023013-", 1, 1, ""},
      {"abcdefgh", 11, 3, "abcdefgh"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShiftBbqText(c.value, c.kind, c.n), c.expected)
        << c.value << " kind " << c.kind << " by " << c.n;
  }
}

TEST(ReportPeriodTest, HugeWeekShiftsUseWholeCalendarCycles) {
  // 400 years hold a whole number of month-weeks: a shift by that many keeps the week.
  int weeks = 0;
  // A Gregorian cycle has 146097 days, exactly 20871 weeks, so weekdays repeat and the sum over
  // any 400 consecutive years is the same.
  for (int y = 2000; y < 2400; ++y) {
    for (int m = 1; m <= 12; ++m) weeks += MonthWeekCount(y, m);
  }
  EXPECT_EQ(ShiftBbqText("20230203", 6, weeks), "24230203");
  EXPECT_EQ(ShiftBbqText("24230203", 6, -weeks), "20230203");
  EXPECT_EQ(ShiftBbqText("20230203", 6, weeks + 1), ShiftBbqText("24230203", 6, 1));
  // The target lies far beyond year 9999, so only the eight-character width is checked.
  EXPECT_EQ(ShiftBbqText("20230203", 6, 2000000000).size(), 8u);
  EXPECT_EQ(ShiftBbqText("202310--", 10, 53 * 400 + 1), "242311--");
  // Going back 53 * 400 weeks gives week 10 of 1623; ten more pass week 1 and end in week 53 of
  // 1622.
  EXPECT_EQ(ShiftBbqText("202310--", 10, -53 * 400 - 10), "162253--");
}

TEST(ReportPeriodTest, WeekHelpers) {
  EXPECT_EQ(YearWeekOf(2024, 1, 7), 1);
  EXPECT_EQ(YearWeekOf(2024, 1, 8), 2);
  // 365 days are 52 weeks and one day, so the count is 53 even for these years, to which ISO 8601
  // gives 52 weeks.
  for (int y : {2021, 2023, 2024}) EXPECT_EQ(YearWeekCount(y), 53);
  // March 29, 2023 is the month's fifth Wednesday; the number of Wednesdays decides how many weeks
  // a month has.
  EXPECT_EQ(MonthWeekOf(2023, 3, 29), 5);
  EXPECT_EQ(MonthWeekCount(2023, 2), 4);
  EXPECT_EQ(MonthWeekCount(2023, 3), 5);
  int y = 2023, m = 1, w = 1;
  // The arguments are changed in place, and stepping back from the first week of January lands in
  // the last week of the previous December.
  PrevMonthWeek(y, m, w);
  EXPECT_EQ(y, 2022);
  EXPECT_EQ(m, 12);
  EXPECT_EQ(w, MonthWeekCount(2022, 12));
}

struct DueCase {
  PeriodClockTime now;
  int kind;
  const char* expected;
};

class PinnedClockTest : public ::testing::Test {
 protected:
  // The clock outlives a single test, so it is put back here even when an expectation fails;
  // otherwise later tests would see the pinned time.
  void TearDown() override { SetPeriodClock(nullptr); }
  void Pin(PeriodClockTime t) {
    SetPeriodClock([t] { return t; });
  }
};

TEST_F(PinnedClockTest, DuePeriodOfNow) {
  // Each kind has its own turning point. A month becomes due on its 21st (January 20 would still
  // give December), a half-month or ten-day part once its last day is over, and a day at 18
  // o'clock. Kind 9 already names the span of days 6 to 10 on the 10th. Kind 8 gives 00000001
  // whatever the time, and kind 11 gives dashes.
  const DueCase cases[] = {
      {{2024, 1, 10, 10}, 0, "2023----"},  {{2024, 9, 1, 10}, 0, "2024----"},
      {{2024, 1, 10, 10}, 1, "202312--"},  {{2024, 1, 21, 10}, 1, "202401--"},
      {{2024, 5, 20, 10}, 1, "202404--"},  {{2024, 1, 10, 10}, 12, "202400--"},
      {{2024, 1, 21, 10}, 12, "202401--"}, {{2024, 2, 1, 10}, 12, "202401--"},
      {{2024, 1, 10, 10}, 2, "202304--"},  {{2024, 6, 15, 10}, 2, "202402--"},
      {{2024, 5, 15, 10}, 2, "202401--"},  {{2024, 11, 15, 10}, 2, "202403--"},
      {{2024, 1, 10, 10}, 3, "202302--"},  {{2024, 6, 15, 10}, 3, "202401--"},
      {{2024, 12, 15, 10}, 3, "202402--"}, {{2024, 8, 15, 10}, 3, "202401--"},
      {{2024, 1, 10, 10}, 4, "20231202"},  {{2024, 6, 16, 10}, 4, "20240601"},
      {{2024, 6, 15, 10}, 4, "20240502"},  {{2024, 1, 10, 10}, 5, "20231203"},
      {{2024, 1, 11, 10}, 5, "20240101"},  {{2024, 1, 21, 10}, 5, "20240102"},
      {{2024, 1, 10, 10}, 6, "20240101"},  {{2024, 1, 6, 10}, 6, "20231205"},
      {{2024, 1, 10, 17}, 7, "20240109"},  {{2024, 1, 10, 18}, 7, "20240110"},
      {{2024, 1, 1, 10}, 7, "20231231"},   {{2024, 1, 10, 10}, 8, "00000001"},
      {{2024, 1, 10, 10}, 9, "20240102"},  {{2024, 1, 3, 10}, 9, "20231206"},
      {{2024, 3, 3, 10}, 9, "20240206"},   {{2024, 5, 3, 10}, 9, "20240406"},
      {{2024, 1, 10, 10}, 10, "202402--"}, {{2024, 12, 31, 10}, 10, "202453--"},
      {{2024, 1, 10, 10}, 11, "--------"},
  };
  for (const auto& c : cases) {
    Pin(c.now);
    EXPECT_EQ(IdealBbqOfNow(c.kind), c.expected)
        << c.now.year << "-" << c.now.month << "-" << c.now.day << " " << c.now.hour << "h kind "
        << c.kind;
  }
}

TEST(ReportPeriodTest, DuePeriodOfADate) {
  // Kind 12 differs from the clock version: January 10 gives 202312-- here but 202400-- there. For
  // kind 6 a week is due from the day after its Wednesday, so January 10, 2024 gives week 1 and
  // January 11 week 2. An hour counts only as two digits after the date: 2024011018 gives that
  // day, while 202401101 and 20240110xx are read as having no hour and give the day before.
  const TextCase cases[] = {
      {"20240110", 12, "202312--"},   {"20240110", 1, "202312--"},
      {"20240110", 6, "20240101"},    {"20240111", 6, "20240102"},
      {"20240107", 6, "20240101"},    {"20240102", 6, "20231204"},
      {"2024011018", 7, "20240110"},  {"20240110", 7, "20240109"},
      {"202401101", 7, "20240109"},   {"20240110xx", 7, "20240109"},
      {"20240103", 9, "20231206"},    {"20240110", 11, "--------"},
      {"20240110", 10, "202402--"},   {"2024011", 1, ""},
      {"2024a110", 1, ""},            {"", 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetIdealBbqOf(c.value, c.kind), c.expected) << c.value << " kind " << c.kind;
  }
  // Text that is too short or not numeric gives an empty result above, but eight digits that form
  // no real date raise.
  EXPECT_THROW(GetIdealBbqOf("20241310", 1), core::Exception);
  EXPECT_THROW(GetIdealBbqOf("20240431", 1), core::Exception);
}

TEST(ReportPeriodTest, OffsetAndKindNames) {
  // Without a third argument the offset is one period forward.
  EXPECT_EQ(OffsetBBQ("202312--", kBbqMonth), "202401--");
  EXPECT_EQ(OffsetBBQ("202312--", kBbqMonth, -12), "202212--");
  EXPECT_GBK_EQ(BbqKindName(0), "年报");
  EXPECT_GBK_EQ(BbqKindName(12), "十三月报");
  // Kinds outside the named ones give an empty string instead of raising.
  EXPECT_EQ(BbqKindName(13), "");
  EXPECT_EQ(BbqKindName(-1), "");
  EXPECT_EQ(BbqTypeMemberName(0), "Pro_Type_year");
  EXPECT_EQ(BbqTypeMemberName(10), "Pro_Type_YWeek");
  EXPECT_EQ(BbqTypeMemberName(11), "");
}

// A custom-kind task whose expression evaluation answers from a table and records its calls.
class FakeTask : public PeriodTask {
 public:
  explicit FakeTask(int kind) : kind_(kind) {}
  int BbqKind() const override { return kind_; }
  std::string Property(const std::string& name) const override {
    // Counting lets the tests prove when properties are read, not just what they hold.
    ++propertyReads;
    auto it = properties.find(name);
    return it == properties.end() ? "" : it->second;
  }
  std::string CalcExpression(const std::string& exp) const override {
    calls.push_back(exp);
    auto it = results.find(exp);
    return it == results.end() ? "" : it->second;
  }
  std::map<std::string, std::string> properties;
  std::map<std::string, std::string> results;
  // Mutable because the overridden methods are const yet have to record their calls.
  mutable std::vector<std::string> calls;
  mutable int propertyReads = 0;

 private:
  int kind_;
};

TEST(RpBbqTest, CustomKindEvaluatesTheTasksExpressions) {
  auto task = std::make_shared<FakeTask>(kBbqCustom);
  // The placeholder is spelled in several cases on purpose; each spelling must be replaced by the
  // period in quotes, so NEXT(@bbq) for P1 is evaluated as NEXT("P1").
  task->properties = {{"GetNextBbq_hz", "NEXT(@bbq)"},
                      {"GetPreBbq_hz", "PRE(@BBQ)"},
                      {"GetDisplayBbq_hz", "SHOW(@Bbq)"},
                      {"GetIdealBbq_hz", "IDEAL(@bbq)"}};
  task->results = {{"NEXT(\"P1\")", "P2"},
                   {"NEXT(\"P2------\")", "P3"},
                   {"PRE(\"P1\")", "P0123456789"},
                   {"SHOW(\"P1\")", "第1期"},
                   {"IDEAL(@bbq)", "P9"}};
  TRpBbq bbq;
  bbq.SetTask(task);
  // All four expressions are fetched in SetTask, before any question is asked.
  EXPECT_EQ(task->propertyReads, 4);
  EXPECT_EQ(bbq.GetNextBbq("P1", kBbqCustom), "P2------");
  // Results are brought to eight characters: P2 is filled up with dashes, and this
  // eleven-character one is cut.
  EXPECT_EQ(bbq.GetPreBbq("P1", kBbqCustom), "P0123456");
  EXPECT_GBK_EQ(bbq.GetDisplayBbq("P1", kBbqCustom), "第1期");
  EXPECT_EQ(bbq.GetIdealBbq(kBbqCustom), "P9------");
  // Each step feeds the widened result into the next: P1 gives P2------, and the table needs that
  // exact text to answer P3.
  EXPECT_EQ(bbq.ShiftBbq("P1", kBbqCustom, 2), "P3------");
  // A shift by 0 evaluates nothing and returns the text as given, without widening it.
  EXPECT_EQ(bbq.ShiftBbq("P1", kBbqCustom, 0), "P1");
  // No value is not extended.
  EXPECT_EQ(bbq.GetNextBbq("unknown", kBbqCustom), "");
  // For the custom kind any text that is not empty is valid, whatever its length.
  EXPECT_TRUE(bbq.IsValidBbq("x", kBbqCustom));
  EXPECT_FALSE(bbq.IsValidBbq("", kBbqCustom));
  // Other kinds follow the rules even on a custom task.
  EXPECT_EQ(bbq.GetNextBbq("202312--", kBbqMonth), "202401--");
}

// For a task of another kind the expressions are neither fetched nor evaluated, and the built-in
// rules answer alone.
TEST(RpBbqTest, ExpressionsAreReadOnlyForCustomTasks) {
  auto task = std::make_shared<FakeTask>(kBbqMonth);
  TRpBbq bbq;
  bbq.SetTask(task);
  EXPECT_EQ(task->propertyReads, 0);
  EXPECT_EQ(bbq.GetPreBbq("202401--", kBbqMonth), "202312--");
  EXPECT_TRUE(task->calls.empty());
}

}  // namespace
}  // namespace tw::model
