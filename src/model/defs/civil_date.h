#pragma once
// Calendar arithmetic on day numbers (days since 1970-01-01, proleptic Gregorian calendar),
// for the period and week rules of the model definitions.
#include <cstdint>

#include "core/datetime.h"

namespace tw::model::civil {

using DayNumber = int64_t;

struct Ymd {
  int y;
  int m;
  int d;
};

DayNumber ToDays(int64_t y, int m, int d);
Ymd FromDays(DayNumber n);
using core::DaysInMonth;
using core::IsLeapYear;
// Year 1..9999, month 1..12, day within the month.
bool IsValidDate(int y, int m, int d);
// 1 Sunday .. 7 Saturday.
int DayOfWeek(DayNumber n);

}  // namespace tw::model::civil
