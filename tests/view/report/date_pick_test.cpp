// The date and time picker: texts in and out, parts that are missing or no number.
#include "view/report/date_pick.h"

#include <gtest/gtest.h>

#include "core/datetime.h"
#include "platform/win/win.h"
#include "ui/controls/control_fixture.h"

namespace tw::view {
namespace {

// Parts missing from the text come from the pinned today, 2026-12-13: "2024年3月" lacks a day and
// gives 20240313, "2024" lacks month and day and gives 20241213.
TEST(DatePickTest, DateTextsFallBackToToday) {
  const core::FixedClock clock(core::EncodeDate(2026, 12, 13) + core::EncodeTime(8, 30, 0, 0));
  // Pinned before the picker is made, so it cannot see the real date at any point.
  core::ScopedClock pinned(clock);
  auto form = ui::testing::MakeHostForm(200, 60);
  auto date = ui::TWindow::Make<TDatePick>(form->Handle(), false);
  EXPECT_FALSE(date->IsTimeMode());
  struct Case {
    const char* text;
    const char* date;
  };
  const Case cases[] = {
      {"20240305", "20240305"}, {"2024-03-05", "20240305"}, {"2024年3月", "20240313"},
      {"2024", "20241213"},     {"", "20261213"},           {"abc", "20261213"},
      {"202402", "20240213"},   {"20240231", "20240213"},  // an impossible date changes nothing
  };
  // One picker serves all cases, so their order matters: "20240231" expects the 20240213 left by
  // the case before it.
  for (const Case& c : cases) {
    date->SetDateText(c.text);
    EXPECT_EQ(date->GetDateText(), c.date) << c.text;
  }
}

// A text that is too short resets the time: "1234" follows 12:34:56 and gives 00:00:00. Any
// separator will do, and a part that is no number counts as zero, so "ab:cd:05" keeps its seconds.
TEST(DatePickTest, TimeTextsNeedEightCharacters) {
  auto form = ui::testing::MakeHostForm(200, 60);
  auto time = ui::TWindow::Make<TDatePick>(form->Handle(), true);
  EXPECT_TRUE(time->IsTimeMode());
  struct Case {
    const char* text;
    const char* time;
  };
  const Case cases[] = {
      {"12:34:56", "12:34:56"}, {"1234", "00:00:00"}, {"07.08.09", "07:08:09"},
      {"ab:cd:05", "00:00:05"}, {"", "00:00:00"},
  };
  for (const Case& c : cases) {
    time->SetTimeText(c.text);
    EXPECT_EQ(time->GetTimeText(), c.time) << c.text;
  }
}

}  // namespace
}  // namespace tw::view
