/*
 * Completes a loosely typed date to yyyymmdd: separators become "-", the text is cut there, and
 * the way a month is written in a piece decides how the others are read. Guess takes whole weekday
 * words first; Complete then handles one or three pieces and hands two to TwoParts. The number
 * readers answer -1 for what they cannot read, and that value travels on into a Ymd until Result
 * turns an impossible date into an empty text. A missing year comes from the clock, a missing day
 * is 1.
 */
#include "core/date_guess.h"

#include <array>
#include <vector>

#include "core/chinese_number.h"
#include "core/datetime.h"
#include "core/key_value.h"
#include "platform/text/gbk.h"

namespace tw::core {
namespace {

constexpr std::array<const char*, 13> kSeparators = {
    ".", "-", "_", " ", "\t", "%", "/", "年", "月", "日", "时", "分", "秒"};
constexpr std::array<const char*, 7> kWeekdays = {"星期日", "星期一", "星期二", "星期三",
                                                  "星期四", "星期五", "星期六"};
constexpr std::array<const char*, 7> kShortWeekdays = {"日", "一", "二", "三", "四", "五", "六"};
constexpr std::array<const char*, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<const char*, 12> kMonthAbbreviations = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sept", "Oct", "Nov", "Dec"};
constexpr std::array<char, 12> kMonthLetters = {'J', 'F', 'M', 'A', 'M', 'J',
                                                'J', 'A', 'S', 'O', 'N', 'D'};
// Listed without "月", which is a separator and gone before pieces are compared: "五月六日" arrives as
// "五" and "六".
constexpr std::array<const char*, 12> kChineseMonths = {"一", "二", "三", "四", "五", "六",
                                                        "七", "八", "九", "十", "十一", "十二"};

// How the month was written. TwoParts chooses by it whether the other piece is a day or a year.
enum class MonthKind { kNone, kNumber, kWord, kChinese };

struct Month {
  int number = -1;
  MonthKind kind = MonthKind::kNone;
};

struct Ymd {
  int year = -1, month = -1, day = -1;
};

template <size_t N>
int PositionIn(const std::array<const char*, N>& list, std::string_view s) {
  // Positions count from 1, so they serve directly as month numbers and as weekday numbers with
  // Sunday as 1, the way DayOfWeek counts.
  for (size_t i = 0; i < N; ++i)
    if (s == list[i]) return static_cast<int>(i) + 1;
  return -1;
}

// Every occurrence of pattern at a character boundary replaced; a double-byte character is
// never cut, so "日" cannot match across two characters.
std::string ReplaceWholeChars(std::string_view s, std::string_view pattern, std::string_view with) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, pattern.size(), pattern) == 0) {
      out += with;
      i += pattern.size();
    } else {
      size_t n = text::CharLengthAt(s, i);
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// A plain decimal number, -1 when the text is none (or too large).
int DecimalNumber(std::string_view s) {
  // Nine digits are the most that surely fit an int.
  if (s.empty() || s.size() > 9) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

int DayNumber(std::string_view s) {
  if (s.empty()) return -1;
  int v = DecimalNumber(s);
  // Decimal digits are tried first, then digit words, so "12" and "十二" both give 12. The range is
  // left to IsValid.
  return v >= 0 ? v : ChineseDigitsToInt(s);
}

int YearNumber(std::string_view s) {
  if (s.empty()) return -1;
  int v = DayNumber(s);
  if (v < 0) return -1;
  // Short years are widened by size: 23 gives 2023, 75 gives 1975, 998 gives 1998. Exactly 1000 is
  // refused, in step with the lower bound in IsValid.
  if (v <= 50) v += 2000;
  else if (v <= 99) v += 1900;
  else if (v <= 999) v += 1000;
  return v <= 1000 ? -1 : v;
}

int WeekdayNumber(std::string_view s) {
  if (s.empty()) return -1;
  int w = PositionIn(kWeekdays, s);
  return w > 0 ? w : PositionIn(kShortWeekdays, s);
}

Month MonthNumber(std::string_view s) {
  Month m;
  if (s.empty()) return m;
  int v = DecimalNumber(s);
  // A number outside 1 to 12 matches none of the lists below either and ends as kNone, which tells
  // TwoParts that the piece is no month.
  if (v >= 1 && v <= 12) return {v, MonthKind::kNumber};
  int found = -1;
  MonthKind kind = MonthKind::kWord;
  if (s.size() == 1) {
    // The first match wins, so "J" is January, "M" March and "A" April.
    for (size_t i = 0; i < kMonthLetters.size() && found < 0; ++i)
      if (s[0] == kMonthLetters[i]) found = static_cast<int>(i) + 1;
  } else if (s.size() == 3) {
    found = PositionIn(kMonthAbbreviations, s);
  } else {
    found = PositionIn(kMonthNames, s);
    // The four-letter "Sept" is found here, since the branch above takes three-letter texts only.
    if (found < 0) found = PositionIn(kMonthAbbreviations, s);
    if (found < 0) {
      found = PositionIn(kChineseMonths, s);
      kind = MonthKind::kChinese;
    }
  }
  if (found < 0) return m;
  return {found, kind};
}

bool IsValid(const Ymd& d) {
  // The year stays within four digits so that the result keeps its eight characters.
  return d.year > 1000 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= DaysInMonth(d.year, d.month);
}

// Needs 0 to 99; Result calls it only after IsValid has limited month and day.
std::string Two(int v) { return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10); }

std::string Result(const Ymd& d) {
  if (!IsValid(d)) return std::string();
  return std::to_string(d.year) + Two(d.month) + Two(d.day);
}

int CurrentYear() {
  int y, m, d;
  DecodeDate(Today(), &y, &m, &d);
  return y;
}

std::string WeekdayOfThisWeek(int weekday) {
  TDateTime today = Today();
  // The week runs from Sunday (1) to Saturday (7). On a Wednesday (4), weekday 2 gives the Monday
  // two days back and 7 the Saturday three days ahead.
  TDateTime day = today + (weekday - DayOfWeek(today));
  Ymd d;
  DecodeDate(day, &d.year, &d.month, &d.day);
  return Result(d);
}

// The order of the cases matters, since a month word outranks a number. "Jan 2023" gives 20230101,
// "6 Jan" the sixth of January this year, and "2023-5" gives 20230501.
std::string TwoParts(std::string_view p1, std::string_view p2) {
  if (p1.empty() || p2.empty()) return std::string();
  Month m1 = MonthNumber(p1), m2 = MonthNumber(p2);
  Ymd d;
  if (m1.kind == MonthKind::kWord) {
    d = {YearNumber(p2), m1.number, 1};
  } else if (m1.kind == MonthKind::kChinese) {
    d = {CurrentYear(), m1.number, DayNumber(p2)};
  } else if (m2.kind == MonthKind::kWord) {
    d = {CurrentYear(), m2.number, DayNumber(p1)};
  } else if (m2.kind == MonthKind::kChinese) {
    d = {YearNumber(p1), m2.number, 1};
  } else if (m1.kind == MonthKind::kNumber && m2.kind == MonthKind::kNone) {
    // Reached only when the second piece cannot be a month: "12/25" is 25 December of this year.
    // When both could be months, the next case reads the first as the year, so "5/6" gives
    // 20050601.
    d = {CurrentYear(), m1.number, DayNumber(p2)};
  } else if (m2.kind != MonthKind::kNone) {
    d = {YearNumber(p1), m2.number, 1};
  } else {
    return std::string();
  }
  return Result(d);
}

std::string Complete(std::string_view p1, std::string_view p2, std::string_view p3) {
  if (p1.empty()) return std::string();
  if (p2.empty() && p3.empty()) {
    // Weekday words with a separator beside them, such as a trailing blank, match only here, after
    // Guess has removed it.
    if (int w = WeekdayNumber(p1); w > 0) return WeekdayOfThisWeek(w);
    Month m = MonthNumber(p1);
    if (m.number < 0) return std::string();
    return Result({CurrentYear(), m.number, 1});
  }
  if (p3.empty()) return TwoParts(p1, p2);
  Month m2 = MonthNumber(p2);
  // A month word in the middle means day, month, year: "6 Jan 23" gives 20230106.
  if (m2.kind == MonthKind::kWord) return Result({YearNumber(p3), m2.number, DayNumber(p1)});
  Ymd ymd{YearNumber(p1), m2.number, DayNumber(p3)};
  // Year first is preferred, and month/day/year is tried only when that gives no real date.
  // "5/6/2023" fails at first because 2023 is no day and then gives 20230506, while "1/2/3" is
  // already valid as 20010203.
  if (IsValid(ymd)) return Result(ymd);
  Ymd mdy{YearNumber(p3), MonthNumber(p1).number, DayNumber(p2)};
  return Result(mdy);
}

}  // namespace

std::string TDateGuessor::Guess(std::string_view input) const {
  if (input.empty()) return std::string();
  // A whole weekday word is taken as it stands: the Sunday words hold "日", which the
  // normalization below would turn into a separator.
  if (int w = WeekdayNumber(input); w > 0) return WeekdayOfThisWeek(w);
  std::string s(input);
  for (const char* sep : kSeparators)
    if (s.find(sep) != std::string::npos) s = ReplaceWholeChars(s, sep, "-");
  if (!s.empty() && s.back() == '-') s.pop_back();
  if (!s.empty() && s.front() == '-') s.erase(0, 1);
  if (s.size() == 8 && s.find('-') == std::string::npos) return s;
  std::vector<std::string> pieces;
  CutStrToList(s, "-", &pieces);
  // Complete needs three pieces, so missing ones are filled in as empty texts. Pieces after the
  // third, such as a time behind the date, are not read.
  pieces.resize(std::max<size_t>(pieces.size(), 3));
  return Complete(pieces[0], pieces[1], pieces[2]);
}

const TDateGuessor& GetDateGuessor() {
  static const TDateGuessor guessor;
  return guessor;
}

std::string GuessDate(std::string_view text) { return GetDateGuessor().Guess(text); }

}  // namespace tw::core
