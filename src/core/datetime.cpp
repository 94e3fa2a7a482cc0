/*
 * Does the calendar arithmetic for TDateTime values, which count days from 1899-12-30 with the
 * time of day as the fraction. The Try functions check ranges and answer false, and EncodeDate and
 * EncodeTime raise on top of them. Decoding goes through SplitValue, so date and time parts rest
 * on the same rounding to milliseconds. Now asks the clock given to SetClock, or the system clock
 * when that is null; only the pointer is stored, so a clock must outlive its use.
 */
#include "core/datetime.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include <time.h>

#include "core/exception.h"

namespace tw::core {

namespace {

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil calendar algorithm).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, which puts the leap day at the very end; January and February
  // therefore belong to the year before.
  y -= m <= 2;
  // Division rounds towards zero, so negative years are shifted by 399 first to land in the era
  // below.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * m + 2) / 5 gives the days before a month counted from March: 0 for March, 31 for April,
  // 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same eras and the same year starting in March.
void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Taking out the leap days first makes the division by 365 exact, so the year of the era stays
  // within 0 to 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // Months 10 and 11 counted from March are January and February, whose calendar year is one
  // higher; the year is corrected below.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(y + (m <= 2));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

constexpr int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

// Whole days (towards zero) and the milliseconds of the day of a value.
void SplitValue(TDateTime value, int64_t* days, int* msOfDay) {
  // Rounding to whole milliseconds comes before the split, so a fraction stored slightly too small
  // does not decode one millisecond short. The time of a negative value counts forward from its
  // day: -1.25 is day -1 at 06:00.
  int64_t ms = static_cast<int64_t>(std::nearbyint(value * kMSecsPerDay));
  *days = ms / kMSecsPerDay;
  *msOfDay = static_cast<int>((ms < 0 ? -ms : ms) % kMSecsPerDay);
}

class SystemClock : public Clock {
 public:
  TDateTime Now() const override {
    // <chrono> does not build with the GBK execution character set; the C clock does.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::time_t secs = ts.tv_sec;
    std::tm local{};
    localtime_r(&secs, &local);
    TDateTime date = 0, time = 0;
    TryEncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, &date);
    // A leap second is reported as 60, which TryEncodeTime would refuse, leaving the time at 0; it
    // is held at 59.
    TryEncodeTime(local.tm_hour, local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec,
                  static_cast<int>(ts.tv_nsec / 1000000), &time);
    return date + time;
  }
};

std::atomic<const Clock*> gClock{nullptr};

}  // namespace

Clock::~Clock() = default;

bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // With 0 days for an impossible month, no day can pass a test against the result.
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime* date) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > DaysInMonth(year, month))
    return false;
  *date = static_cast<TDateTime>(DaysFromCivil(year, static_cast<unsigned>(month),
                                               static_cast<unsigned>(day)) -
                                 kEpochOffset);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime d;
  if (!TryEncodeDate(year, month, day, &d)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Invalid date %04d-%02d-%02d", year, month, day);
    throw Exception(buf);
  }
  return d;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime* time) {
  // Within these limits the milliseconds reach at most 86399999, which fits an int and keeps the
  // result below 1.
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
      msec < 0 || msec > 999)
    return false;
  *time = (((hour * 60 + minute) * 60 + second) * 1000 + msec) / static_cast<double>(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
  TDateTime t;
  if (!TryEncodeTime(hour, minute, second, msec, &t)) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Invalid time %02d:%02d:%02d.%03d", hour, minute, second, msec);
    throw Exception(buf);
  }
  return t;
}

void DecodeDate(TDateTime value, int* year, int* month, int* day) {
  int64_t days;
  int ms;
  SplitValue(value, &days, &ms);
  // Moves the count from 1899-12-30 to the 1970 base that CivilFromDays expects.
  CivilFromDays(days + kEpochOffset, year, month, day);
}

void DecodeTime(TDateTime value, int* hour, int* minute, int* second, int* msec) {
  int64_t days;
  int ms;
  SplitValue(value, &days, &ms);
  *msec = ms % 1000;
  // Each unit is taken off before the next division: 30600000 ms become 30600 s, then 510 minutes,
  // which give 30 minutes and 8 hours.
  ms /= 1000;
  *second = ms % 60;
  ms /= 60;
  *minute = ms % 60;
  *hour = ms / 60;
}

void DecodeDateTime(TDateTime value, int* year, int* month, int* day, int* hour, int* minute,
                    int* second, int* msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, minute, second, msec);
}

// Sunday is 1 and Saturday 7: day 0 gives 7, day 1 gives 1. The second modulo lifts the negative
// remainder of days before 1899-12-30, so day -1 gives 6.
int DayOfWeek(TDateTime value) {
  int64_t days;
  int ms;
  SplitValue(value, &days, &ms);
  // 1899-12-30 was a Saturday (7).
  int64_t r = ((days + 6) % 7 + 7) % 7;
  return static_cast<int>(r) + 1;
}

std::string DateToYmd(TDateTime value) {
  int y, m, d;
  DecodeDate(value, &y, &m, &d);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

bool TryYmdToDate(const std::string& ymd, TDateTime* date) {
  if (ymd.size() != 8) return false;
  // With eight digits assured, stoi cannot raise; impossible dates are left to TryEncodeDate.
  for (char c : ymd)
    if (c < '0' || c > '9') return false;
  int y = std::stoi(ymd.substr(0, 4)), m = std::stoi(ymd.substr(4, 2)),
      d = std::stoi(ymd.substr(6, 2));
  return TryEncodeDate(y, m, d, date);
}

void SetClock(const Clock* clock) { gClock.store(clock); }

const Clock* CurrentClock() { return gClock.load(); }

TDateTime Now() {
  static const SystemClock systemClock;
  // Loaded once, so that a SetClock from another thread cannot change the pointer between the test
  // and the call.
  const Clock* clock = gClock.load();
  return (clock ? clock : &systemClock)->Now();
}

TDateTime Today() {
  int64_t days;
  int ms;
  // Uses the same split as DecodeDate, so Today and the date part of Now agree even when rounding
  // carries over midnight.
  SplitValue(Now(), &days, &ms);
  return static_cast<TDateTime>(days);
}

}  // namespace tw::core
