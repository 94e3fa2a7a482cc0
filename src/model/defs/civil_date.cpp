/*
 * Converts between dates and day numbers through 400-year eras of 146097 days, with years starting
 * in March so that the leap day comes last.
 */
#include "model/defs/civil_date.h"

namespace tw::model::civil {

DayNumber ToDays(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 0, 29 February gives 337 + 28 = 365.
  const int64_t doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

Ymd FromDays(DayNumber z) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

bool IsValidDate(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= DaysInMonth(y, m);
}

int DayOfWeek(DayNumber n) {
  // 1970-01-01 was a Thursday (5).
  const int64_t r = (n + 4) % 7;
  // The remainder is negative before 1969-12-28: n = -5 gives -1, then 6, and the answer 7,
  // Saturday.
  return static_cast<int>(r < 0 ? r + 7 : r) + 1;
}

}  // namespace tw::model::civil
