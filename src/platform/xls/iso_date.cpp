#include "platform/xls/iso_date.h"

#include <cstdint>

namespace xls {
namespace {

// Days from 1970-01-01 to that day of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

// The n digits at *at as a number, moving past them; -1 when they are not all digits.
int Digits(std::string_view text, size_t* at, size_t n) {
  if (text.size() - *at < n) return -1;
  int value = 0;
  for (size_t i = 0; i < n; ++i) {
    const char ch = text[*at + i];
    if (ch < '0' || ch > '9') return -1;
    value = value * 10 + (ch - '0');
  }
  *at += n;
  return value;
}

bool Take(std::string_view text, size_t* at, char ch) {
  if (*at >= text.size() || text[*at] != ch) return false;
  ++*at;
  return true;
}

}  // namespace

bool IsoDateSerial(std::string_view text, double* serial) {
  size_t at = 0;
  const int year = Digits(text, &at, 4);
  if (!Take(text, &at, '-')) return false;
  const int month = Digits(text, &at, 2);
  if (!Take(text, &at, '-')) return false;
  const int day = Digits(text, &at, 2);
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > kMonthDays[month - 1] || (month == 2 && day == 29 && !leap))
    return false;
  double seconds = 0;
  if (Take(text, &at, 'T')) {
    const int hour = Digits(text, &at, 2);
    if (!Take(text, &at, ':')) return false;
    const int minute = Digits(text, &at, 2);
    int second = 0;
    double fraction = 0;
    if (Take(text, &at, ':')) {
      second = Digits(text, &at, 2);
      if (Take(text, &at, '.')) {
        double unit = 0.1;
        const size_t first = at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, unit /= 10) fraction += (text[at] - '0') * unit;
        if (at == first) return false;
      }
    }
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
    seconds = hour * 3600.0 + minute * 60.0 + second + fraction;
    if (Take(text, &at, '+') || Take(text, &at, '-')) {
      const int zoneHour = Digits(text, &at, 2);
      if (!Take(text, &at, ':')) return false;
      const int zoneMinute = Digits(text, &at, 2);
      if (zoneHour < 0 || zoneHour > 14 || zoneMinute < 0 || zoneMinute > 59) return false;
    } else {
      Take(text, &at, 'Z');
    }
  }
  if (at != text.size()) return false;
  const double days = static_cast<double>(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
  *serial = days >= 0 ? days + seconds / 86400 : days - seconds / 86400;
  return true;
}

}  // namespace xls
