/*
 * Turns the rules of each period kind into operations on an eight-byte value, cut as four, two and
 * two bytes. Both due-period entry points, one fed by the replaceable process-wide clock and one
 * by a date text, end in IdealBbqAt. Shifting first runs the validity check, then carries overflow
 * from the smallest part up to the year. TRpBbq chooses by the kind passed to each call: the
 * custom kind goes through the task's expressions, the others through the free functions. SetTask
 * must therefore come before custom-kind calls, which otherwise evaluate to an empty text.
 */
#include "model/defs/report_period.h"

#include <cstdint>
#include <ctime>
#include <mutex>
#include <utility>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/strfunc.h"
#include "model/defs/civil_date.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// Indexed directly by kind, so the order must follow BbqKind.
const char* const kKindNames[kBbqKindCount] = {
    "年报", "月报", "季报",   "半年报", "半月报",   "旬报",    "周报",
    "日报", "任意报", "五日报", "年周报", "自定义报", "十三月报",
};

// --- calendar ---------------------------------------------------------------------------

using civil::DayNumber;
using civil::DayOfWeek;
using civil::DaysInMonth;
using civil::FromDays;
using civil::ToDays;
using civil::Ymd;

bool IsCalendarDate(int y, int m, int d) { return civil::IsValidDate(y, m, d); }

// Day of the month of the first Wednesday.
int FirstWednesday(int y, int m) {
  // DayOfWeek counts from Sunday as 1, which makes Wednesday 4. A month starting on Monday (2)
  // gives 5 - 2 = 3; one starting on Friday (6) gives 12 - 6 = 6.
  const int d = DayOfWeek(ToDays(y, m, 1));
  if (d == 4) return 1;
  return d < 4 ? 5 - d : 12 - d;
}

// --- texts ------------------------------------------------------------------------------

// Every occurrence of an ASCII pattern replaced, ignoring the case of ASCII letters of
// single-byte characters (the trail byte of a double-byte character never starts a match).
std::string ReplaceIgnoreCase(const std::string& s, std::string_view pattern,
                              std::string_view replacement) {
  // Matches are looked up in the upper-cased copy while the output is taken from s, so unmatched
  // text keeps its case. This relies on both strings having the same byte offsets.
  const std::string upper = text::AnsiUpperCase(s);
  const std::string upperPattern = text::AnsiUpperCase(pattern);
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if (upper.compare(i, upperPattern.size(), upperPattern) == 0) {
      out += replacement;
      // Progress after a match comes from the pattern's length alone, so the pattern must not be
      // empty.
      i += upperPattern.size();
      continue;
    }
    const size_t n = text::CharLengthAt(s, i);
    out.append(s, i, n);
    i += n;
  }
  return out;
}

std::string Dec(long long v) { return std::to_string(v); }

std::string Pad(long long v, int width) {
  std::string s = Dec(v);
  core::PadLeftToWidth(&s, width, '0');
  return s;
}

// A one-digit part gets a leading "0"; longer ones stay as written.
std::string TwoDigits(int v) {
  std::string s = Dec(v);
  return s.size() == 1 ? "0" + s : s;
}

// The value of an integer part, or -1 when the part is not one.
int PartValue(std::string_view part) {
  int v = 0;
  return core::TryParseInt(part, &v) ? v : -1;
}

struct Parts {
  std::string_view y;
  std::string_view p2;
  std::string_view p3;
};

// The views point into the caller's text and must not outlive it. substr throws when its start
// lies past the end, so callers check for eight bytes first.
Parts Split(std::string_view value) { return {value.substr(0, 4), value.substr(4, 2), value.substr(6, 2)}; }

bool InRange(std::string_view part, int lo, int hi) {
  int v = 0;
  return core::TryParseInt(part, &v) && v >= lo && v <= hi;
}

// --- the clock --------------------------------------------------------------------------

std::function<PeriodClockTime()>& ClockSlot() {
  // Built on first use, so a clock can be installed even while other static objects are still
  // being initialized.
  static std::function<PeriodClockTime()> clock;
  return clock;
}

PeriodClockTime SystemClockNow() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour};
}

// --- due periods ------------------------------------------------------------------------

// The due period of a date and hour. `ofDate` selects the rules for a given date (kind 12 as
// kind 1, kind 6 by the last Wednesday before the date) instead of those for "now".
std::string IdealBbqAt(int y, int m, int d, int h, int kind, bool ofDate) {
  std::string p1 = "----", p2 = "--", p3 = "--";
  // Leaving out the third argument keeps p3 at "--", which is how the kinds with only two parts
  // get their fill.
  auto set = [&](int yy, int mm, int pp = -1) {
    p1 = kind == kBbqYearWeek ? Pad(yy, 4) : Dec(yy);
    p2 = TwoDigits(mm);
    if (pp >= 0) p3 = TwoDigits(pp);
  };
  const DayNumber today = ToDays(y, m, d);
  switch (kind) {
    case kBbqYear:
      // The previous year stays due through August: a date in August 2023 gives "2022----", one in
      // September "2023----".
      p1 = Dec(m < 9 ? y - 1 : y);
      break;
    case kBbqMonth:
    case kBbqThirteenMonth:
      // From the 21st the running month is due, before that the one before it. In January the step
      // back goes to December of the year before, except that the thirteen-month kind read from
      // the clock gives period 00 of the same year.
      if (d >= 21) {
        set(y, m);
      } else if (m == 1) {
        if (kind == kBbqThirteenMonth && !ofDate) {
          set(y, 0);
        } else {
          set(y - 1, 12);
        }
      } else {
        set(y, m - 1);
      }
      break;
    case kBbqQuarter:
      // The last month of a quarter already makes that quarter due: March gives 1. April and May
      // give (4 + 2) / 3 - 1 = 1 and (5 + 2) / 3 - 1 = 1, still the first quarter.
      if (m % 3 == 0) {
        set(y, m / 3);
      } else if (m <= 2) {
        set(y - 1, 4);
      } else {
        set(y, (m + 2) / 3 - 1);
      }
      break;
    case kBbqHalfYear:
      if (m == 12) {
        set(y, 2);
      } else if (m >= 6) {
        set(y, 1);
      } else {
        set(y - 1, 2);
      }
      break;
    case kBbqHalfMonth:
      if (d >= 16) {
        set(y, m, 1);
      } else if (m == 1) {
        set(y - 1, 12, 2);
      } else {
        set(y, m - 1, 2);
      }
      break;
    case kBbqTenDays:
      // The ten-day block just finished is due: day 21 gives block 2, day 11 gives block 1, and
      // days 1 to 10 give block 3 of the previous month.
      if (d >= 21) {
        set(y, m, 2);
      } else if (d >= 11) {
        set(y, m, 1);
      } else if (m == 1) {
        set(y - 1, 12, 3);
      } else {
        set(y, m - 1, 3);
      }
      break;
    case kBbqWeek: {
      const int dow = DayOfWeek(today);
      DayNumber s;
      if (ofDate) {
        // The last Wednesday strictly before the date.
        const int back = dow >= 5 ? dow - 4 : dow + 3;
        // Thursday (5) goes back one day and Tuesday (3) goes back six. A Wednesday (4) goes back
        // seven, because the date itself does not count.
        s = today - back;
      } else {
        // The clock variant goes back to the Sunday that starts the current week, which is today
        // itself on a Sunday.
        s = today - (dow - 1);
      }
      // Year and month are taken from the day found, not from the input, since going back may
      // cross into the previous month or year.
      const Ymd w = FromDays(s);
      set(w.y, w.m, MonthWeekOf(w.y, w.m, w.d));
      break;
    }
    case kBbqDay: {
      // Until 18:00 yesterday is due, from then on today. Going through day numbers takes care of
      // month and year borders.
      const Ymd t = FromDays(h < 18 ? today - 1 : today);
      set(t.y, t.m, t.d);
      break;
    }
    case kBbqAny:
      p1 = "0000";
      p2 = "00";
      p3 = "01";
      break;
    case kBbqFiveDays: {
      Ymd e{y, m, d - 5};
      // Days 1 to 5 have no day five back in the same month, so the last day of the previous month
      // is used and its sixth block becomes due.
      if (d <= 5) e = FromDays(ToDays(y, m, 1) - 1);
      int period = e.d / 5 + 1;
      // The sixth block runs to the end of the month. An end day of 30 or 31 gives 30 / 5 + 1 = 7
      // and has to be folded into it.
      if (period > 6) period = 6;
      set(e.y, e.m, period);
      break;
    }
    case kBbqYearWeek:
      set(y, YearWeekOf(y, m, d));
      break;
    default:
      // The custom kind and unknown kinds have no built-in due period and get a value made only of
      // fill.
      return "--------";
  }
  return p1 + p2 + p3;
}

}  // namespace

std::string BbqKindName(int kind) {
  return kind >= 0 && kind < kBbqKindCount ? kKindNames[kind] : "";
}

std::string BbqTypeMemberName(int kind) {
  static const char* const kMembers[] = {
      "Pro_Type_year",      "Pro_Type_month",  "Pro_Type_quarter", "Pro_Type_HalfYear",
      "Pro_Type_HalfMonth", "Pro_Type_10Days", "Pro_Type_Week",    "Pro_Type_Day",
      "Pro_Type_Anny",      "Pro_Type_5Days",  "Pro_Type_YWeek",
  };
  // The bound is the last scripted kind, not kBbqKindCount: the table has no entries for the
  // custom and thirteen-month kinds.
  return kind >= 0 && kind <= kBbqYearWeek ? kMembers[kind] : "";
}

void SetPeriodClock(std::function<PeriodClockTime()> clock) { ClockSlot() = std::move(clock); }

PeriodClockTime PeriodClockNow() {
  const auto& clock = ClockSlot();
  return clock ? clock() : SystemClockNow();
}

// --- week numbers -----------------------------------------------------------------------

int YearWeekOf(int y, int m, int d) {
  const auto since = ToDays(y, m, d) - ToDays(y, 1, 1);
  // 31 December lies 364 days after 1 January, or 365 in a leap year, and 364 / 7 + 1 = 53. The
  // last week thus has only one or two days.
  return static_cast<int>(since / 7) + 1;
}

int YearWeekCount(int y) { return YearWeekOf(y, 12, 31); }

int MonthWeekOf(int /*year*/, int /*month*/, int d) { return (d - 1) / 7 + 1; }

// A fifth Wednesday falls 28 days after the first. In a month of 31 days a first Wednesday on the
// 3rd still fits (3 + 28 = 31); one on the 4th does not.
int MonthWeekCount(int y, int m) { return FirstWednesday(y, m) + 28 <= DaysInMonth(y, m) ? 5 : 4; }

void PrevMonthWeek(int& y, int& m, int& week) {
  if (week >= 2) {
    --week;
    return;
  }
  // The day before the 1st gives the previous month, and from January also the previous year,
  // without a separate case.
  const Ymd last = FromDays(ToDays(y, m, 1) - 1);
  y = last.y;
  m = last.m;
  week = MonthWeekCount(y, m);
}

namespace {
// Month-weeks (kind 6 periods) in one 400-year cycle of the calendar.
long long WeeksPer400Years() {
  // Counted once and then kept. The total is the number of Wednesdays in the cycle: 146097 days
  // are exactly 20871 weeks, so weekdays repeat with the dates.
  static const long long count = [] {
    long long c = 0;
    for (int y = 2000; y < 2400; ++y) {
      for (int m = 1; m <= 12; ++m) c += MonthWeekCount(y, m);
    }
    return c;
  }();
  return count;
}
}  // namespace

void NextMonthWeek(int& y, int& m, int& week) {
  if (week <= 3) {
    ++week;
  } else if (week == 4) {
    if (y > 3000) y = 3000;
    // Four weeks after the first Wednesday is either the fifth Wednesday or the first one of the
    // next month. From the 3rd of a 31-day month it is the 31st, week 5; from the 4th of a 30-day
    // month it is the 2nd, week 1.
    const Ymd t = FromDays(ToDays(y, m, FirstWednesday(y, m)) + 28);
    y = t.y;
    m = t.m;
    week = MonthWeekOf(t.y, t.m, t.d);
  } else if (week == 5) {
    if (++m > 12) {
      m = 1;
      ++y;
    }
    week = 1;
  }
}

void AddYearWeeks(int& y, int& week, int n) {
  // Every year counts 53 weeks here; whole blocks of years move at once.
  constexpr int kBlock = 53 * 400;
  if (n >= kBlock || n <= -kBlock) {
    y += 400 * (n / kBlock);
    // The remainder keeps the sign of n, so the loop below goes on in the same direction.
    n %= kBlock;
  }
  while (n != 0) {
    if (n > 0) {
      const int count = YearWeekCount(y);
      if (week + n > count) {
        // Uses up the weeks left in this year plus the step onto week 1 of the next. Week 50 plus
        // 5 leaves 5 - (3 + 1) = 1 and ends in week 2.
        n -= (count - week) + 1;
        ++y;
        week = 1;
      } else {
        week += n;
        n = 0;
      }
    } else {
      if (-n < week) {
        week += n;
        n = 0;
      } else {
        const int old = week;
        --y;
        week = YearWeekCount(y);
        // Going back by old weeks lands on the last week of the previous year. Week 2 minus 3
        // becomes week 53 with n = -1, then week 52.
        n += old;
      }
    }
  }
}

// --- validity, display, shift -----------------------------------------------------------

bool IsValidBbqText(std::string_view value, int kind) {
  // Must come before Split, which needs the full length.
  if (value.size() != 8) return false;
  const Parts p = Split(value);
  int yv = 0;
  const bool yInt = core::TryParseInt(p.y, &yv);
  switch (kind) {
    case kBbqYear:
      return yInt && value.substr(4) == "----";
    case kBbqMonth:
      return yInt && p.p3 == "--" && InRange(p.p2, 1, 12);
    case kBbqQuarter:
      return yInt && p.p3 == "--" && InRange(p.p2, 1, 4);
    case kBbqHalfYear:
      return yInt && p.p3 == "--" && InRange(p.p2, 1, 2);
    case kBbqHalfMonth:
      return yInt && InRange(p.p2, 1, 12) && InRange(p.p3, 1, 2);
    case kBbqTenDays:
      return yInt && InRange(p.p2, 1, 12) && InRange(p.p3, 1, 3);
    case kBbqWeek:
      return yInt && InRange(p.p2, 1, 12) && InRange(p.p3, 1, 5);
    case kBbqDay: {
      int m = 0, d = 0;
      return yInt && core::TryParseInt(p.p2, &m) && core::TryParseInt(p.p3, &d) &&
             IsCalendarDate(yv, m, d);
    }
    case kBbqAny:
      return yInt && core::isIntStr(p.p2) && core::isIntStr(p.p3);
    case kBbqYearWeek:
      return yInt && p.p3 == "--" && InRange(p.p2, 1, YearWeekCount(yv));
    default:
      // The five-day, custom and thirteen-month kinds have no case above, so for them the length
      // check alone decides.
      return true;
  }
}

std::string BbqDisplayText(std::string_view value, int kind) {
  if (value.size() != 8) return "";
  const Parts p = Split(value);
  const std::string y(p.y), p2(p.p2), p3(p.p3);
  const bool yInt = core::isIntStr(p.y);
  const bool p2Int = core::isIntStr(p.p2);
  const bool allInt = yInt && p2Int && core::isIntStr(p.p3);
  const std::string yearText = yInt ? y + "年" : "";
  const std::string monthDate = y + "年" + p2 + "月";
  switch (kind) {
    case kBbqYear:
      return yInt ? y + "年" : y;
    case kBbqMonth:
    case kBbqThirteenMonth:
      // A part that is not a number is dropped on its own here, whereas the kinds from half-year
      // on return the whole value unchanged.
      return yearText + (p2Int ? p2 + "月" : "");
    case kBbqQuarter:
      return yearText + (p2Int ? "第" + p2 + "季度" : "");
    case kBbqHalfYear:
      if (!(yInt && p2Int)) return std::string(value);
      return y + "年" + (p2 == "01" ? "上半年" : "下半年");
    case kBbqHalfMonth:
      if (!allInt) return std::string(value);
      return monthDate + (p3 == "01" ? "上半月" : "下半月");
    case kBbqTenDays:
      if (!allInt) return std::string(value);
      return monthDate + (p3 == "01" ? "上旬" : p3 == "02" ? "中旬" : "下旬");
    case kBbqWeek: {
      if (!allInt) return std::string(value);
      static const char* const kWeeks[] = {"第一周", "第二周", "第三周", "第四周"};
      for (int i = 0; i < 4; ++i) {
        if (p3 == "0" + Dec(i + 1)) return monthDate + kWeeks[i];
      }
      return monthDate + "第五周";
    }
    case kBbqDay:
      if (!allInt) return std::string(value);
      return monthDate + p3 + "日";
    case kBbqAny: {
      int n = 0;
      // The eight characters are read as one number, so leading zeros vanish: "00000012" shows as
      // period 12.
      if (!core::TryParseInt(value, &n)) return std::string(value);
      return "第" + Dec(n) + "期";
    }
    case kBbqFiveDays: {
      if (!allInt) return std::string(value);
      const int n = PartValue(p.p3);
      if (n > 5) return monthDate + "26日-月末";
      // Block n ends on day 5n and starts four days earlier: block 2 covers days 6 to 10.
      return monthDate + Dec(5 * n - 4) + "日-" + Dec(5 * n) + "日";
    }
    case kBbqYearWeek:
      if (!(yInt && p2Int)) return std::string(value);
      return y + "年" + "第" + p2 + "周";
    default:
      return std::string(value);
  }
}

std::string ShiftBbqText(std::string_view value, int kind, int n) {
  if (!IsValidBbqText(value, kind)) return "";
  const Parts p = Split(value);
  long long y = PartValue(p.y);
  long long p2 = PartValue(p.p2);
  long long p3 = PartValue(p.p3);
  // Parts a kind does not use keep their "-" fill.
  std::string tail2, tail3;
  switch (kind) {
    case kBbqYear: {
      const long long r = y + n;
      if (r < 0) return "";
      return Pad(r, 4) + "----";
    }
    case kBbqMonth:
    case kBbqQuarter:
    case kBbqHalfYear:
    case kBbqThirteenMonth: {
      const long long periods =
          kind == kBbqMonth ? 12 : kind == kBbqQuarter ? 4 : kind == kBbqHalfYear ? 2 : 13;
      // Thirteen-month periods run from 00 to 12, the others start at 1.
      const long long lowest = kind == kBbqThirteenMonth ? 0 : 1;
      long long v = p2 + n;
      y += v / periods;
      v %= periods;
      // Division truncates toward zero, so a negative or zero remainder borrows a year. Month 2
      // minus 5 gives -3, hence month 9 of the year before; month 12 shifted by 0 first carries to
      // month 0 and is brought back here.
      if (v < lowest) {
        --y;
        v += periods;
      }
      return Pad(y, 4) + Pad(v, 2) + "--";
    }
    case kBbqHalfMonth:
    case kBbqTenDays:
    case kBbqFiveDays: {
      const long long periods = kind == kBbqHalfMonth ? 2 : kind == kBbqTenDays ? 3 : 6;
      long long v = p3 + n;
      // The carry moves from the block to the month and from there to the year. For ten-day
      // blocks, "20231203" plus 1 gives block 4, so block 1 of month 13, which becomes "20240101".
      p2 += v / periods;
      v %= periods;
      if (v < 1) {
        --p2;
        v += periods;
      }
      y += p2 / 12;
      p2 %= 12;
      if (p2 < 1) {
        --y;
        p2 += 12;
      }
      p3 = v;
      break;
    }
    case kBbqWeek: {
      int yy = static_cast<int>(y), mm = static_cast<int>(p2), ww = static_cast<int>(p3);
      // Weeks of months repeat every 400 years; whole cycles move the year at once, so a huge
      // shift does not step week by week.
      long long steps = n;
      const long long cycle = WeeksPer400Years();
      if (steps >= cycle || steps <= -cycle) {
        yy += static_cast<int>(400 * (steps / cycle));
        // What remains is less than one cycle, which bounds the number of single steps below.
        steps %= cycle;
      }
      for (long long i = 0; i < (steps < 0 ? -steps : steps); ++i) {
        if (steps > 0) {
          NextMonthWeek(yy, mm, ww);
        } else {
          PrevMonthWeek(yy, mm, ww);
        }
      }
      y = yy;
      p2 = mm;
      p3 = ww;
      break;
    }
    case kBbqDay: {
      // Adding to the day number lets the calendar handle month lengths and leap years.
      const Ymd t = FromDays(ToDays(static_cast<int>(y), static_cast<int>(p2),
                                    static_cast<int>(p3)) +
                             n);
      y = t.y;
      p2 = t.m;
      p3 = t.d;
      break;
    }
    case kBbqAny: {
      long long number = y * 10000 + p2 * 100 + p3 + n;
      // The three parts form one running number, held within 1 and 99999999 so that it always
      // fills exactly eight digits.
      if (number < 1) number = 1;
      if (number > 99999999) number = 99999999;
      return Pad(number, 8);
    }
    case kBbqYearWeek: {
      int yy = static_cast<int>(y), ww = static_cast<int>(p2);
      AddYearWeeks(yy, ww, n);
      return Pad(yy, 4) + Pad(ww, 2) + "--";
    }
    default:
      // The custom kind and kinds without rules keep the value.
      return std::string(value);
  }
  return Pad(y, 4) + Pad(p2, 2) + Pad(p3, 2);
}

std::string IdealBbqOfNow(int kind) {
  const PeriodClockTime now = PeriodClockNow();
  return IdealBbqAt(now.year, now.month, now.day, now.hour, kind, false);
}

std::string GetIdealBbqOf(std::string_view dateText, int kind) {
  if (dateText.size() < 8) return "";
  for (size_t i = 0; i < 8; ++i) {
    if (dateText[i] < '0' || dateText[i] > '9') return "";
  }
  const int y = (dateText[0] - '0') * 1000 + (dateText[1] - '0') * 100 + (dateText[2] - '0') * 10 +
                (dateText[3] - '0');
  const int m = (dateText[4] - '0') * 10 + (dateText[5] - '0');
  const int d = (dateText[6] - '0') * 10 + (dateText[7] - '0');
  // Without two hour digits the hour counts as 0, so the daily kind gives the day before the date.
  int h = 0;
  if (dateText.size() >= 10 && dateText[8] >= '0' && dateText[8] <= '9' && dateText[9] >= '0' &&
      dateText[9] <= '9') {
    h = (dateText[8] - '0') * 10 + (dateText[9] - '0');
  }
  if (!IsCalendarDate(y, m, d)) throw core::Exception("Invalid argument to date encode");
  return IdealBbqAt(y, m, d, h, kind, true);
}

std::string OffsetBBQ(std::string_view baseBbq, int kind, int offset) {
  // This object has no task, so a custom kind with a nonzero offset yields an empty text.
  TRpBbq bbq;
  return bbq.ShiftBbq(baseBbq, kind, offset);
}

// --- the period object ------------------------------------------------------------------

PeriodTask::~PeriodTask() = default;

TRpBbq::TRpBbq() = default;
TRpBbq::~TRpBbq() = default;

void TRpBbq::SetTask(std::shared_ptr<PeriodTask> task) {
  task_ = std::move(task);
  if (task_ && task_->BbqKind() == kBbqCustom) {
    preExp_ = task_->Property("GetPreBbq_hz");
    nextExp_ = task_->Property("GetNextBbq_hz");
    displayExp_ = task_->Property("GetDisplayBbq_hz");
    idealExp_ = task_->Property("GetIdealBbq_hz");
  }
}

std::string TRpBbq::Evaluate(const std::string& exp) const {
  if (!task_) return "";
  return task_->CalcExpression(exp);
}

std::string TRpBbq::EvaluateWithValue(const std::string& exp, std::string_view value) const {
  // The value goes in as a quoted string literal: an expression F(@BBQ) with the value 20230101 is
  // evaluated as F("20230101").
  const std::string quoted = "\"" + std::string(value) + "\"";
  return Evaluate(ReplaceIgnoreCase(exp, "@bbq", quoted));
}

namespace {
std::string FitPeriod(std::string s) {
  // An empty result stays empty instead of turning into eight fill characters, so callers can
  // still tell that there is no period.
  if (!s.empty()) core::setStrLength(&s, 8, '-');
  return s;
}
}  // namespace

std::string TRpBbq::GetDisplayBbq(std::string_view value, int kind) const {
  if (kind != kBbqCustom) return BbqDisplayText(value, kind);
  return EvaluateWithValue(displayExp_, value);
}

std::string TRpBbq::GetIdealBbq(int kind) const {
  if (kind != kBbqCustom) return IdealBbqOfNow(kind);
  return FitPeriod(Evaluate(idealExp_));
}

std::string TRpBbq::GetNextBbq(std::string_view value, int kind) const {
  if (kind != kBbqCustom) return ShiftBbqText(value, kind, 1);
  return FitPeriod(EvaluateWithValue(nextExp_, value));
}

std::string TRpBbq::GetPreBbq(std::string_view value, int kind) const {
  if (kind != kBbqCustom) return ShiftBbqText(value, kind, -1);
  return FitPeriod(EvaluateWithValue(preExp_, value));
}

bool TRpBbq::IsValidBbq(std::string_view value, int kind) const {
  if (kind != kBbqCustom) return IsValidBbqText(value, kind);
  return !value.empty();
}

std::string TRpBbq::ShiftBbq(std::string_view value, int kind, int n) const {
  if (kind != kBbqCustom) return ShiftBbqText(value, kind, n);
  std::string v(value);
  // The custom expressions only know the next and the previous period, so a shift by n costs n
  // evaluations, each fed with the last result. The sign of n lets at most one of the two loops
  // run, and 0 returns the value as given.
  for (int i = 0; i < n; ++i) v = GetNextBbq(v, kind);
  for (int i = 0; i > n; --i) v = GetPreBbq(v, kind);
  return v;
}

}  // namespace tw::model
