#include "platform/xls/iso_date.h"

#include <ctime>

namespace xls {
namespace {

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
  if (year < 1 || month < 1 || day < 1) return false;
  // The calendar's own count of days (UTC, so no zone moves it); an impossible day is one the
  // count moves to another.
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  constexpr time_t kDay = 86400, k1899_12_30 = -25569 * kDay;
  const time_t since = timegm(&date);
  if (date.tm_mday != day || date.tm_mon != month - 1) return false;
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
    // A time with a zone is shown as the same instant in UTC.
    const bool east = Take(text, &at, '+');
    if (east || Take(text, &at, '-')) {
      const int zoneHour = Digits(text, &at, 2);
      if (!Take(text, &at, ':')) return false;
      const int zoneMinute = Digits(text, &at, 2);
      if (zoneHour < 0 || zoneHour > 14 || zoneMinute < 0 || zoneMinute > 59) return false;
      seconds += (east ? -60.0 : 60.0) * (zoneHour * 60 + zoneMinute);
    } else {
      Take(text, &at, 'Z');
    }
  }
  if (at != text.size()) return false;
  // The serial runs on through 1899-12-30: before it too the time of day is added to the
  // (negative) day, as a date format reads it back (the day floored, the rest its time).
  *serial = static_cast<double>((since - k1899_12_30) / kDay) + seconds / 86400;
  return true;
}

}  // namespace xls
