#pragma once
// TDateTime: days since 1899-12-30 as a double; the fraction is the time of day. Before that
// day the whole part counts back while the fraction still counts forward (-1.25 is
// 1899-12-29 06:00), as stored values of the system expect. Dates are proleptic Gregorian,
// years 1 to 9999.
//
// "Now" comes from a replaceable clock so that tests (and anything that depends on today) can
// be pinned: SetClock / ScopedClock.
#include <string>

namespace tw::core {

using TDateTime = double;

inline constexpr int kMSecsPerDay = 86400000;

bool IsLeapYear(int year);
// Days of the month; 0 for a month outside 1..12.
int DaysInMonth(int year, int month);

// False (and *date untouched) for an impossible date.
bool TryEncodeDate(int year, int month, int day, TDateTime* date);
// Raises Exception for an impossible date.
TDateTime EncodeDate(int year, int month, int day);
// False for hour > 23, minute > 59, second > 59 or msec > 999 (or a negative part).
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime* time);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
// Date and time of a value (to the nearest millisecond).
void DecodeDate(TDateTime value, int* year, int* month, int* day);
void DecodeTime(TDateTime value, int* hour, int* minute, int* second, int* msec);
void DecodeDateTime(TDateTime value, int* year, int* month, int* day, int* hour, int* minute,
                    int* second, int* msec);
// 1 for Sunday ... 7 for Saturday.
int DayOfWeek(TDateTime value);

// "yyyymmdd" of a value.
std::string DateToYmd(TDateTime value);
// The date of 8 digits "yyyymmdd"; false for another text or an impossible date.
bool TryYmdToDate(const std::string& ymd, TDateTime* date);

// --- the clock ---

class Clock {
 public:
  virtual ~Clock();
  // Local date and time now.
  virtual TDateTime Now() const = 0;
};

// A clock that stands still until it is set.
class FixedClock : public Clock {
 public:
  explicit FixedClock(TDateTime now) : now_(now) {}
  TDateTime Now() const override { return now_; }
  void Set(TDateTime now) { now_ = now; }

 private:
  TDateTime now_;
};

// The clock in use; nullptr returns to the system's local time. The caller keeps the clock
// alive while it is in use.
void SetClock(const Clock* clock);
const Clock* CurrentClock();

// Puts a clock in place for a scope and restores the previous one.
class ScopedClock {
 public:
  explicit ScopedClock(const Clock& clock) : previous_(CurrentClock()) { SetClock(&clock); }
  ~ScopedClock() { SetClock(previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  const Clock* previous_;
};

// Local date and time now, today (whole days) and the time of day, from the clock in use.
TDateTime Now();
TDateTime Today();

}  // namespace tw::core
