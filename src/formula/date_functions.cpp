// Date function routines. Dates are values of kind date whose text is "yyyymmdd" or
// "yyyy-mm-dd"; day numbers count from 30 December 1899.
#include <cmath>

#include "core/chinese_number.h"
#include "core/datetime.h"
#include "core/number_text.h"
#include "formula/date_texts.h"
#include "formula/function_routines.h"
#include "formula/numeric_helpers.h"
#include "formula/routine_args.h"
#include "model/defs/task_options.h"

namespace tw::engine {
namespace {

// Takes ASCII digits alone, independent of locale, and accepts any char, including the bytes of
// multi-byte text.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ReadPart(std::string_view normal, size_t from, size_t count, int* out) {
  // substr throws when it starts past the end, so a text too short for the part is turned away
  // first.
  if (from >= normal.size()) return false;
  return core::TryParseInt(normal.substr(from, count), out);
}

// Day number of a date value; false when a part is unreadable or the date cannot exist.
bool DayNumberOf(const TDataRec* v, core::TDateTime* day_number) {
  int y, m, d;
  // The kind is tested before the text, and y, m and d are used after all three reads have
  // succeeded.
  if (v->Kind != dkDate || !ReadYear(v->TextValue, &y) || !ReadMonth(v->TextValue, &m) ||
      !ReadDay(v->TextValue, &d)) {
    return false;
  }
  return core::TryEncodeDate(y, m, d, day_number);
}

// Indexed by the digit itself, so callers must keep the index within 0 to 9.
const char* const kWords[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

void Today(TCalcExp&, TDataRec* r, const TExpParams&) {
  int y, m, d;
  core::DecodeDate(core::Today(), &y, &m, &d);
  SetDataRecDate(r, FormatDateText(y, "", m, d));
}

// Gives the time of day as a text value, not a date, with milliseconds dropped: "09:05:07".
void Now(TCalcExp&, TDataRec* r, const TExpParams&) {
  int h, mi, s, ms;
  core::DecodeTime(core::Now(), &h, &mi, &s, &ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2d:%.2d:%.2d", h, mi, s);
  SetDataRecString(r, buf);
}

void Date(TCalcExp&, TDataRec* r, const TExpParams& args) {
  int32_t part[3];
  for (int i = 0; i < 3; ++i) {
    const TDataRec* v = CallArg(args, i);
    // Numbers are rounded, so a month of 2.5 becomes 3. The comma with void() lets a void routine
    // set its result and return in one statement.
    if (!IsNumericRec(v) || !GetDataRecInt(v, &part[i])) return SetDataRecError(r), void();
  }
  // The parts are not checked against the calendar: 2024, 2, 30 gives "2024-02-30", which
  // DayNumberOf refuses later.
  SetDataRecDate(r, FormatDateText(part[0], "-", part[1], part[2]));
}

void StrToDate(TCalcExp&, TDataRec* r, const TExpParams& args) {
  std::string s, date;
  if (!TextOf(CallArg(args, 0), &s, false) || !ParseDateText(s, &date)) {
    return SetDataRecError(r), void();
  }
  SetDataRecDate(r, date);
}

void DateToStr(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  if (v->Kind != dkDate) return SetDataRecError(r), void();
  SetDataRecString(r, NormalDateText(v->TextValue));
}

void Days(TCalcExp&, TDataRec* r, const TExpParams& args) {
  core::TDateTime a, b;
  if (!DayNumberOf(CallArg(args, 0), &a) || !DayNumberOf(CallArg(args, 1), &b)) {
    return SetDataRecError(r), void();
  }
  int32_t n = static_cast<int32_t>(a - b);
  // Counts both end days and keeps the sign: 10 January against 8 January gives 3, the same day 1,
  // and the day before -2. The result is thus not 0 or -1.
  SetDataRecInt(r, n == 0 ? 1 : (n > 0 ? n + 1 : n - 1));
}

// The reader is a template argument, which makes the year and month routines from one body with
// the signature the table needs.
template <bool (*Read)(std::string_view, int*)>
void DatePart(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  int part;
  if (v->Kind != dkDate || !Read(v->TextValue, &part)) return SetDataRecError(r), void();
  SetDataRecInt(r, part);
}

void Day(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  // A value that is no date gives empty here, where DatePart gives an error.
  if (v->Kind != dkDate) return SetDataRecNull(r), void();
  int day;
  if (!ReadDay(v->TextValue, &day)) return SetDataRecError(r), void();
  SetDataRecInt(r, day);
}

void Weekday(TCalcExp&, TDataRec* r, const TExpParams& args) {
  core::TDateTime n;
  if (!DayNumberOf(CallArg(args, 0), &n)) return SetDataRecError(r), void();
  // Day number 1 is 31 December 1899, a Sunday, so Sunday gives 0 and Saturday 6. The added 7 is
  // needed because % keeps the sign: day number 0 gives -1, then 6.
  int64_t day = static_cast<int64_t>(n) - 1;
  SetDataRecInt(r, static_cast<int32_t>(((day % 7) + 7) % 7));
}

std::string MonthWords(int m) {
  if (m <= 9) return kWords[m];
  // Month 10 is 十 alone, 11 is 十一 and 12 is 十二.
  return std::string("十") + (m != 10 ? kWords[m % 10] : "");
}

std::string DayWords(int d) {
  if (d <= 9) return kWords[d];
  // The tens digit is spoken from 20 on: 15 is 十五, 20 is 二十 and 23 is 二十三.
  std::string out = d > 19 ? kWords[d / 10] : "";
  out += "十";
  if (d % 10 != 0) out += kWords[d % 10];
  return out;
}

void DxDate(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  int y, m, d;
  // The range of 0 to 99 keeps the indexes that MonthWords and DayWords take from kWords within
  // its ten entries.
  if (v->Kind != dkDate || !ReadYear(v->TextValue, &y) || !ReadMonth(v->TextValue, &m) ||
      !ReadDay(v->TextValue, &d) || m < 0 || m > 99 || d < 0 || d > 99) {
    return SetDataRecError(r), void();
  }
  // The year is taken from the text and spelled digit by digit, so 2024-01-15 gives 二零二四年一月十五日.
  std::string year = NormalDateText(v->TextValue).substr(0, 4);
  std::string out;
  for (char c : year) {
    if (!IsDigit(c)) return SetDataRecError(r), void();
    out += kWords[c - '0'];
  }
  SetDataRecString(r, out + "年" + MonthWords(m) + "月" + DayWords(d) + "日");
}

void Jidu(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  std::string normal = v->Kind == dkDate ? NormalDateText(v->TextValue) : std::string();
  // Five characters are just "yyyy-", so a date with no month gives empty, as does a value that is
  // no date.
  if (normal.size() <= 5) return SetDataRecNull(r), void();
  int m;
  if (!ReadMonth(v->TextValue, &m)) return SetDataRecError(r), void();
  // Months 1 to 3 give 1, 4 gives 2 and 12 gives 11 / 3 + 1 = 4.
  SetDataRecInt(r, (m - 1) / 3 + 1);
}

// The month number a text reads as, rounded half away from zero; false when unreadable.
bool MonthOfText(const TDataRec* v, long double* month) {
  std::string s;
  long double x;
  if (!TextOf(v, &s, false) || !core::TryParseFloat(s, &x)) return false;
  *month = x;
  return true;
}

void Jsy(TCalcExp&, TDataRec* r, const TExpParams& args) {
  long double m;
  // The value is compared as read, so "4.2" is false; an unreadable month is false too, not an
  // error.
  bool first = MonthOfText(CallArg(args, 0), &m) && (m == 1 || m == 4 || m == 7 || m == 10);
  SetDataRecBool(r, first);
}

void Jdy(TCalcExp&, TDataRec* r, const TExpParams& args) {
  long double m;
  if (!MonthOfText(CallArg(args, 0), &m)) return SetDataRecNull(r), void();
  // Rounded before the range test: 12.4 counts as month 12, 12.5 becomes 13 and gives empty. The
  // answer is a text, where Jidu gives an integer.
  long double month = RoundHalfAway(m);
  if (month < 1 || month > 12) return SetDataRecNull(r), void();
  SetDataRecString(r, std::to_string((static_cast<int>(month) - 1) / 3 + 1));
}

void Wofm(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) return SetDataRecNull(r), void();
  core::TDateTime n;
  // Passing through the day number makes sure that WeekOfMonth gets a date that exists.
  if (!DayNumberOf(v, &n)) return SetDataRecError(r), void();
  int y, m, d;
  core::DecodeDate(n, &y, &m, &d);
  SetDataRecInt(r, model::WeekOfMonth(y, m, d));
}

}  // namespace

std::string FormatDateText(int year, std::string_view sep, int month, int day) {
  char buf[64];
  // The separator is passed with its length because a string_view need not end in a null. Month
  // and day are padded to two digits: 2024, 1, 5 with "-" gives "2024-01-05".
  std::snprintf(buf, sizeof buf, "%.4d%.*s%.2d%.*s%.2d", year, static_cast<int>(sep.size()),
                sep.data(), month, static_cast<int>(sep.size()), sep.data(), day);
  return buf;
}

std::string NormalDateText(std::string_view date) {
  std::string s(date);
  if (s.find('-') == std::string::npos) {
    // The second position allows for the dash just inserted: "20240105" becomes "2024-0105", then
    // "2024-01-05". A text that already has a dash is left alone, whatever its shape.
    if (s.size() >= 4) s.insert(4, "-");
    if (s.size() >= 7) s.insert(7, "-");
  }
  return s;
}

bool ReadYear(std::string_view date, int* year) {
  // The normalized string is a temporary that lives until ReadPart returns, so the view into it
  // stays valid.
  return ReadPart(NormalDateText(date), 0, 4, year);
}

bool ReadMonth(std::string_view date, int* month) {
  return ReadPart(NormalDateText(date), 5, 2, month);
}

bool ReadDay(std::string_view date, int* day) { return ReadPart(NormalDateText(date), 8, 2, day); }

// Accepts eight digits or three digit groups, and writes "yyyy-mm-dd" without testing that the
// date exists. On false *date is left unwritten.
bool ParseDateText(std::string_view text, std::string* date) {
  std::string s(text);
  if (!s.empty() && s[0] == '#') {
    s.erase(0, 1);
    if (!s.empty()) s.pop_back();
  }
  int y, m, d;
  int whole = 0;
  // "2024-1-5" also has eight characters but does not read as one number, so it goes on to the
  // group search.
  if (s.size() == 8 && core::TryParseInt(s, &whole) && whole != 0) {
    if (!core::TryParseInt(s.substr(0, 4), &y) || !core::TryParseInt(s.substr(4, 2), &m) ||
        !core::TryParseInt(s.substr(6, 2), &d)) {
      return false;
    }
  } else {
    int parts[3];
    size_t pos = 0;
    for (int i = 0; i < 3; ++i) {
      // Separators are skipped from the second group on, so the text must begin with a digit; what
      // follows the third group is ignored.
      if (i > 0) {
        while (pos < s.size() && !IsDigit(s[pos])) ++pos;
      }
      size_t start = pos;
      while (pos < s.size() && IsDigit(s[pos])) ++pos;
      if (pos == start || !core::TryParseInt(std::string_view(s).substr(start, pos - start), &parts[i])) {
        return false;
      }
    }
    // The year comes first when the first group is too large for a day or the last is too small
    // for a year: "24/1/5" gives 2024-01-05. Otherwise the order is month, day, year, as in
    // "1/5/2024".
    if (parts[0] > 31 || parts[2] < 1000) {
      y = parts[0] < 1000 ? parts[0] + 2000 : parts[0];
      m = parts[1];
      d = parts[2];
    } else {
      y = parts[2];
      m = parts[0];
      d = parts[1];
    }
  }
  *date = FormatDateText(y, "-", m, d);
  return true;
}

// The routines sit in the unnamed namespace, so this table is how code elsewhere reaches them;
// changing an index changes which routine a call gets.
void BindDateFunctions(RoutineTable& table) {
  table[13] = Today;
  table[37] = Date;
  table[38] = StrToDate;
  table[39] = DateToStr;
  table[40] = Now;
  table[41] = Days;
  table[42] = DatePart<ReadYear>;
  table[43] = DatePart<ReadMonth>;
  table[44] = Day;
  table[45] = Weekday;
  table[46] = DxDate;
  table[82] = Jidu;
  table[113] = Jsy;
  table[114] = Jdy;
  table[129] = Wofm;
}

}  // namespace tw::engine
