// Format, FormatFloat and FormatDateTime, and the date routines.
#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/float_text.h"
#include "platform/scriptengine/stdlib.h"
#include "platform/scriptengine/stdlib_dates.h"
#include "platform/text/gbk.h"

namespace se {

namespace {

// The checks in FormatText all fail through here, under the class name EConvertError and with the
// whole format in the message. It never returns, so callers need no break or fallback value after
// it.
[[noreturn]] void FormatError(const std::string& fmt) {
  throw ScriptException("Format '" + fmt + "' invalid or incompatible with argument", "EConvertError");
}

// With left set the text stands at the left edge and the spaces follow it. The width is a minimum
// and never cuts: Pad("42", 5, false) puts three spaces before 42, and a zero or negative width
// adds nothing.
std::string Pad(std::string s, int width, bool left) {
  if (width > 0 && static_cast<int>(s.size()) < width) {
    if (left) s.append(width - s.size(), ' ');
    else s.insert(0, width - s.size(), ' ');
  }
  return s;
}

}  // namespace

// Walks the format once, copying plain text and replacing each directive with one argument. The
// variable next is the argument the following directive takes. An index moves it and later
// directives go on from there, so "%1:s %s" with the arguments a, b, c gives "b c". Arguments left
// over are ignored.
std::string FormatText(const std::string& fmt, const Value* args, int n) {
  std::string out;
  int next = 0;
  size_t i = 0;
  while (i < fmt.size()) {
    char c = fmt[i];
    if (c != '%') {
      size_t l = text::CharLengthAt(fmt, i);
      out.append(fmt, i, l);
      i += l;
      continue;
    }
    ++i;
    if (i < fmt.size() && fmt[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    // %[index:][-][width][.prec]type
    auto readNum = [&](int& v) -> bool {
      // A star takes the number from the argument list and moves next on, so in "%*d" the first
      // argument is the width and the second is the value.
      if (i < fmt.size() && fmt[i] == '*') {
        if (next >= n) FormatError(fmt);
        v = static_cast<int>(args[next++].AsInt());
        ++i;
        return true;
      }
      bool any = false;
      v = 0;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
        v = v * 10 + (fmt[i] - '0');
        // Testing after each digit keeps v small enough that the next multiplication by ten cannot
        // overflow an int.
        if (v > 10000) FormatError(fmt);
        ++i;
        any = true;
      }
      return any;
    };
    int num = 0;
    size_t save = i;
    // Digits are an index only when a colon follows them. A star is kept out because reading it
    // would use up an argument, which stepping i back does not undo.
    if (i < fmt.size() && fmt[i] != '*' && readNum(num) && i < fmt.size() && fmt[i] == ':') {
      next = num;
      ++i;
    } else {
      // In "%5d" the 5 was first read as a possible index; going back lets it be read again as the
      // width.
      i = save;
    }
    bool left = false;
    if (i < fmt.size() && fmt[i] == '-') {
      left = true;
      ++i;
    }
    // prec stays -1 when there is no point, which selects the default of each type. A point
    // without digits gives 0, because readNum clears its result before it looks for digits.
    int width = 0, prec = -1;
    readNum(width);
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      readNum(prec);
    }
    if (i >= fmt.size()) FormatError(fmt);
    char t = static_cast<char>(std::tolower(static_cast<unsigned char>(fmt[i++])));
    // An index is not checked where it is read, so this test covers it too: "%7:s" with two
    // arguments raises here.
    if (next >= n) FormatError(fmt);
    const Value& v = args[next++];
    std::string piece;
    char buf[512];
    switch (t) {
      case 'd': case 'u': {
        if (v.kind() != VK::Int && v.kind() != VK::Bool) FormatError(fmt);
        int64_t x = v.AsInt();
        // Negating in unsigned arithmetic also works for the lowest int64_t, whose positive
        // counterpart does not fit in a signed one.
        unsigned long long ux = x < 0 ? 0ULL - static_cast<unsigned long long>(x) : static_cast<unsigned long long>(x);
        std::string digits = std::to_string(ux);
        // For integers the precision is a minimum number of digits, without the sign: "%.4d" of -7
        // gives -0007.
        if (prec > 0 && static_cast<int>(digits.size()) < prec) digits.insert(0, prec - digits.size(), '0');
        piece = (x < 0 ? "-" : "") + digits;
        break;
      }
      case 'x': {
        if (v.kind() != VK::Int) FormatError(fmt);
        // A negative number prints as its 64-bit two's complement, so -1 gives sixteen F digits.
        std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(v.int_raw()));
        piece = buf;
        if (prec > 0 && static_cast<int>(piece.size()) < prec) piece.insert(0, prec - piece.size(), '0');
        break;
      }
      case 'f': case 'e': case 'g': case 'n': case 'm': {
        if (!v.IsNumber()) FormatError(fmt);
        double x = v.AsFloat();
        // Infinities and NaN have no digits to round, so the precision is ignored for them; the
        // width still applies below.
        if (!std::isfinite(x)) {
          piece = FloatToText(x);
          break;
        }
        std::string sign = std::signbit(x) && x != 0 ? "-" : "";
        if (t == 'g') {
          piece = FloatToText(x);
        } else if (t == 'e') {
          piece = sign + ExponentText(x, prec < 0 ? 15 : std::min(prec, 17));
        } else {
          // The digits are examined before the sign is joined to them, so -0.001 with the default
          // two decimals comes out as 0.00.
          std::string digits = FixedText(x, prec < 0 ? 2 : std::min(prec, 60), t == 'n' || t == 'm');
          if (digits.find_first_not_of("0.,") == std::string::npos) sign.clear();  // no "-0.00"
          piece = sign + digits;
        }
        break;
      }
      case 's': {
        if (v.kind() == VK::Object || v.kind() == VK::Array || v.kind() == VK::Record) FormatError(fmt);
        piece = v.AsString();
        if (prec >= 0 && static_cast<int>(piece.size()) > prec) piece.resize(prec);
        break;
      }
      default: FormatError(fmt);
    }
    out += Pad(piece, width, left);
  }
  return out;
}

// ---- dates --------------------------------------------------------------------------------

namespace {

// Days from 1970-01-01 for a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, which puts the leap day at the end of a year and moves January
  // and February into the year before. Eras are 400 years, or 146097 days. 1970-01-01 becomes year
  // 1969, era 4, day 135080 of that era, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Integer division rounds toward zero, so negative years are shifted by 399 first to make the
  // era round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil, with the same eras. Day 0 becomes 719468, which is day 135080 of
// era 4; that is day 306 of year 369 in the era, and so 1970-01-01.
void CivilFromDays(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // The corrections take the leap days out of doe before the division, so the last day of a leap
  // year does not count into the next year.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = yoe + era * 400;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}

constexpr int64_t kEpochShift = 25569;  // days from 1899-12-30 to 1970-01-01

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be from 1 to 12 because it indexes the table. EncodeDays tests the month first, in the
// same condition that calls this.
int64_t DaysInMonth(int64_t y, int64_t m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

// Accepts years 1 to 9999 and only days that exist in the month, so 2023-02-29 raises. 1900-01-01
// gives 2.
double EncodeDays(int64_t y, int64_t m, int64_t d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
    RaiseConvertError("Invalid argument to date encode");
  return static_cast<double>(DaysFromCivil(y, m, d) + kEpochShift);
}

// The small addition makes a value that float rounding left just under a whole day count as that
// day. DecodeClock must use the same amount, or date and clock could disagree around midnight.
void DecodeDays(double dt, int64_t& y, int64_t& m, int64_t& d) {
  CivilFromDays(static_cast<int64_t>(std::floor(dt + 1e-9)) - kEpochShift, y, m, d);
}

void DecodeClock(double dt, int64_t& h, int64_t& n, int64_t& s, int64_t& ms) {
  // Just under midnight the floor is already the next day and the difference slightly negative;
  // fabs turns it into a tiny fraction that rounds to 00:00:00.
  double frac = std::fabs(dt - std::floor(dt + 1e-9));
  int64_t total = static_cast<int64_t>(std::llround(frac * 86400000.0));
  // Rounding to milliseconds can reach a full day. The date has been settled separately by then,
  // so the clock stops at 23:59:59.999 instead of showing hour 24.
  if (total >= 86400000) total = 86399999;
  h = total / 3600000;
  n = total / 60000 % 60;
  s = total / 1000 % 60;
  ms = total % 1000;
}

// Decodes the value once, then replaces each run of a pattern letter, in either case. The run
// length picks the form: one letter gives the plain number, two pad it with a zero. Other
// characters are copied.
std::string FormatDateTimeText(const std::string& fmt, double dt) {
  int64_t y, m, d, h, n, s, ms;
  DecodeDays(dt, y, m, d);
  DecodeClock(dt, h, n, s, ms);
  std::string out;
  char buf[32];
  auto two = [&](int64_t v) { std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(v)); return std::string(buf); };
  // Decides whether m means minutes or the month. An hour field sets it and the next other field
  // clears it, while literals and quoted text leave it alone. In "yyyy-mm-dd hh:mm" the first mm
  // is the month and the second the minutes.
  bool last_was_hour = false;
  size_t i = 0;
  while (i < fmt.size()) {
    char c = fmt[i];
    char lc = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t run = 1;
    while (i + run < fmt.size() && std::tolower(static_cast<unsigned char>(fmt[i + run])) == lc) ++run;
    if (c == '"' || c == '\'') {
      size_t e = fmt.find(c, i + 1);
      // A quote that is never closed makes the rest of the format literal text.
      if (e == std::string::npos) e = fmt.size();
      out.append(fmt, i + 1, e - i - 1);
      i = e + 1;
      continue;
    }
    switch (lc) {
      case 'y':
        if (run <= 2) out += two(y % 100);
        else { std::snprintf(buf, sizeof buf, "%04lld", static_cast<long long>(y)); out += buf; }
        break;
      case 'm':
        if (last_was_hour && run <= 2) out += run == 1 ? std::to_string(n) : two(n);
        else out += run == 1 ? std::to_string(m) : two(m);
        break;
      case 'd': out += run == 1 ? std::to_string(d) : two(d); break;
      case 'h': out += run == 1 ? std::to_string(h) : two(h); break;
      case 'n': out += run == 1 ? std::to_string(n) : two(n); break;
      case 's': out += run == 1 ? std::to_string(s) : two(s); break;
      case 'z':
        if (run >= 3) { std::snprintf(buf, sizeof buf, "%03lld", static_cast<long long>(ms)); out += buf; }
        else out += std::to_string(ms);
        break;
      default: {
        size_t l = text::CharLengthAt(fmt, i);
        // The second byte of a GBK character can equal a letter such as d or m, so the character
        // is copied whole and not scanned as a pattern.
        out.append(fmt, i, l);
        i += l;
        continue;
      }
    }
    if (lc != ' ' && lc != ':') last_was_hour = lc == 'h';
    i += run;
  }
  return out;
}

namespace {

using A = Value**;
const BuiltinTypes& T() { return Builtin(); }

// Gives local time, not UTC. The tm structure counts years from 1900 and months from 0, hence the
// additions before EncodeDays.
double NowValue() {
  // <chrono> does not compile with the GBK execution character set; the C clock does.
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::time_t t = ts.tv_sec;
  std::tm lt{};
  localtime_r(&t, &lt);
  long ms = ts.tv_nsec / 1000000;
  double days = EncodeDays(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  return days + (lt.tm_hour * 3600.0 + lt.tm_min * 60.0 + lt.tm_sec + ms / 1000.0) / 86400.0;
}

Value FNow(Exec&, A, int) { return Value(NowValue()); }
Value FDate(Exec&, A, int) { return Value(std::floor(NowValue())); }
Value FTime(Exec&, A, int) { double v = NowValue(); return Value(v - std::floor(v)); }
Value FEncodeDate(Exec&, A a, int) { return Value(EncodeDays(a[0]->AsInt(), a[1]->AsInt(), a[2]->AsInt())); }
// Each part must be in its clock range, so hour 24 raises. 18:00:00.000 gives 64800000 / 86400000
// = 0.75.
Value FEncodeTime(Exec&, A a, int) {
  int64_t h = a[0]->AsInt(), n = a[1]->AsInt(), s = a[2]->AsInt(), ms = a[3]->AsInt();
  if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999)
    RaiseConvertError("Invalid argument to time encode");
  return Value((h * 3600000.0 + n * 60000.0 + s * 1000.0 + ms) / 86400000.0);
}
// Results are written through a[1] to a[3], the caller's own variables. The var_mask 0xE in kDates
// marks these three and has to change together with the parameters; FDecodeTime has 0x1E for its
// four.
Value FDecodeDate(Exec&, A a, int) {
  int64_t y, m, d;
  DecodeDays(a[0]->AsFloat(), y, m, d);
  a[1]->set_int(y);
  a[2]->set_int(m);
  a[3]->set_int(d);
  return Value();
}
Value FDecodeTime(Exec&, A a, int) {
  int64_t h, n, s, ms;
  DecodeClock(a[0]->AsFloat(), h, n, s, ms);
  a[1]->set_int(h);
  a[2]->set_int(n);
  a[3]->set_int(s);
  a[4]->set_int(ms);
  return Value();
}
Value FFormatDateTime(Exec&, A a, int) { return Value(FormatDateTimeText(a[0]->AsString(), a[1]->AsFloat())); }
Value FDateToStr(Exec&, A a, int) { return Value(FormatDateTimeText("yyyy-mm-dd", a[0]->AsFloat())); }
Value FTimeToStr(Exec&, A a, int) { return Value(FormatDateTimeText("hh:nn:ss", a[0]->AsFloat())); }
Value FDateTimeToStr(Exec&, A a, int) {
  return Value(FormatDateTimeText("yyyy-mm-dd hh:nn:ss", a[0]->AsFloat()));
}

// Reads "yyyy-mm-dd", "yyyy/mm/dd" or "yyyymmdd", optionally followed by "hh:nn[:ss]".
double ParseDateTime(const std::string& s0, bool need_date) {
  std::string s = s0;
  int y = 0, m = 0, d = 0, h = 0, n = 0, sec = 0;
  // Set by %n to the number of characters read, which marks where the rest of the text begins. The
  // sscanf result does not count it.
  int used = 0;
  if (std::sscanf(s.c_str(), "%d-%d-%d%n", &y, &m, &d, &used) == 3 ||
      std::sscanf(s.c_str(), "%d/%d/%d%n", &y, &m, &d, &used) == 3) {
  } else if (s.size() >= 8 && std::sscanf(s.c_str(), "%4d%2d%2d%n", &y, &m, &d, &used) == 3) {
  } else if (!need_date && std::sscanf(s.c_str(), "%d:%d%n", &h, &n, &used) == 2) {
    std::string rest = s.substr(used);
    if (!rest.empty() && std::sscanf(rest.c_str(), ":%d", &sec) != 1) RaiseConvertError("'" + s0 + "' is not a valid time");
    return (h * 3600.0 + n * 60.0 + sec) / 86400.0;
  } else {
    RaiseConvertError("'" + s0 + "' is not a valid date");
  }
  double v = EncodeDays(y, m, d);
  std::string rest = s.substr(used);
  size_t b = rest.find_first_not_of(' ');
  if (b != std::string::npos) {
    rest = rest.substr(b);
    sec = 0;
    if (std::sscanf(rest.c_str(), "%d:%d", &h, &n) != 2 || h > 23 || n > 59)
      RaiseConvertError("'" + s0 + "' is not a valid date and time");
    // Looks for a second colon after the first one; without it the seconds stay 0.
    size_t c2 = rest.find(':', rest.find(':') + 1);
    if (c2 != std::string::npos) sec = std::atoi(rest.c_str() + c2 + 1);
    v += (h * 3600.0 + n * 60.0 + sec) / 86400.0;
  }
  return v;
}

Value FStrToDate(Exec&, A a, int) { return Value(ParseDateTime(a[0]->AsString(), true)); }
Value FStrToDateTime(Exec&, A a, int) { return Value(ParseDateTime(a[0]->AsString(), false)); }
Value FYearOf(Exec&, A a, int) { int64_t y, m, d; DecodeDays(a[0]->AsFloat(), y, m, d); return Value(y); }
Value FMonthOf(Exec&, A a, int) { int64_t y, m, d; DecodeDays(a[0]->AsFloat(), y, m, d); return Value(m); }
Value FDayOf(Exec&, A a, int) { int64_t y, m, d; DecodeDays(a[0]->AsFloat(), y, m, d); return Value(d); }
// The amount is a float, so 0.5 adds twelve hours. Without a second argument one day is added.
Value FIncDay(Exec&, A a, int n) { return Value(a[0]->AsFloat() + (n > 1 ? a[1]->AsFloat() : 1.0)); }
// Counts months from year 0 so that year ends need no special case, and keeps the time of day.
// 2024-01-31 plus one month gives k = 24289, so year 2024 and month 2.
Value FIncMonth(Exec&, A a, int n) {
  double dt = a[0]->AsFloat();
  int64_t y, m, d;
  DecodeDays(dt, y, m, d);
  int64_t k = (y * 12 + (m - 1)) + (n > 1 ? a[1]->AsInt() : 1);
  y = k / 12;
  m = k % 12 + 1;
  // A day the target month lacks becomes its last day, here 29 instead of 31; otherwise EncodeDays
  // would raise.
  d = std::min(d, DaysInMonth(y, m));
  return Value(EncodeDays(y, m, d) + (dt - std::floor(dt)));
}
Value FDayOfWeek(Exec&, A a, int) {
  // 1 = Sunday; 1899-12-30 was a Saturday
  int64_t days = static_cast<int64_t>(std::floor(a[0]->AsFloat()));
  // The remainder of a negative number is negative in C++, so 7 is added before the second modulo.
  // Day 0 gives (-1 + 7) % 7 + 1 = 7, a Saturday.
  return Value(((days - 1) % 7 + 7) % 7 + 1);
}
Value FDaysBetween(Exec&, A a, int) {
  // The order of the two dates does not matter and part days are dropped. The small addition keeps
  // a difference such as 1.9999999999 from counting as 1.
  return Value(static_cast<int64_t>(std::trunc(std::fabs(a[0]->AsFloat() - a[1]->AsFloat()) + 1e-9)));
}
Value FFormatFloat(Exec&, A a, int) { return Value(FormatFloatText(a[0]->AsString(), a[1]->AsFloat())); }

// Now, Date and Time are not marked pure because their result changes between calls, nor are the
// decode procedures, which write to their arguments.
const BuiltinFunc kDates[] = {
    {"Now", 0, 0, 0, &T().datetime, FNow},
    {"Date", 0, 0, 0, &T().datetime, FDate},
    {"Time", 0, 0, 0, &T().datetime, FTime},
    {"EncodeDate", 3, 3, 0, &T().datetime, FEncodeDate, -1, true},
    {"EncodeTime", 4, 4, 0, &T().datetime, FEncodeTime, -1, true},
    {"DecodeDate", 4, 4, 0xE, nullptr, FDecodeDate},
    {"DecodeTime", 5, 5, 0x1E, nullptr, FDecodeTime},
    {"FormatDateTime", 2, 2, 0, &T().string, FFormatDateTime, -1, true},
    {"DateToStr", 1, 1, 0, &T().string, FDateToStr, -1, true},
    {"TimeToStr", 1, 1, 0, &T().string, FTimeToStr, -1, true},
    {"DateTimeToStr", 1, 1, 0, &T().string, FDateTimeToStr, -1, true},
    {"StrToDate", 1, 1, 0, &T().datetime, FStrToDate, -1, true},
    {"StrToDateTime", 1, 1, 0, &T().datetime, FStrToDateTime, -1, true},
    {"YearOf", 1, 1, 0, &T().integer, FYearOf, -1, true},
    {"MonthOf", 1, 1, 0, &T().integer, FMonthOf, -1, true},
    {"DayOf", 1, 1, 0, &T().integer, FDayOf, -1, true},
    {"IncDay", 1, 2, 0, &T().datetime, FIncDay, -1, true},
    {"IncMonth", 1, 2, 0, &T().datetime, FIncMonth, -1, true},
    {"DayOfWeek", 1, 1, 0, &T().integer, FDayOfWeek, -1, true},
    {"DaysBetween", 2, 2, 0, &T().integer, FDaysBetween, -1, true},
    {"FormatFloat", 2, 2, 0, &T().string, FFormatFloat, -1, true},
};

}  // namespace

// The list is built on the first call and holds pointers into kDates, which stay valid because the
// array has static storage.
const std::vector<const BuiltinFunc*>& DateBuiltins() {
  static const std::vector<const BuiltinFunc*> v = [] {
    std::vector<const BuiltinFunc*> r;
    for (const auto& b : kDates) r.push_back(&b);
    return r;
  }();
  return v;
}

}  // namespace se
