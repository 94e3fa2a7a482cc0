#include "platform/xls/number_formats.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/xls/workbook.h"

namespace xls {
namespace {

// The Chinese AM/PM marker, and the Chinese built-ins' pieces.
constexpr std::string_view kAmPmCn = "上午/下午";
constexpr const char* kYearMonth = "yyyy\"年\"m\"月\"";
constexpr const char* kMonthDay = "m\"月\"d\"日\"";
constexpr const char* kHourMinute = "h\"时\"mm\"分\"";
constexpr const char* kHourMinuteSecond = "h\"时\"mm\"分\"ss\"秒\"";

}  // namespace

const std::map<int, std::string>& BuiltinNumberFormats() {
  // The dates and times (14-22, 45-47) as a Chinese system shows them, with the built-ins of
  // Chinese versions (27-36, 50-58) that files use without writing them out.
  static const std::map<int, std::string> formats = {
      {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"},
      {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/??"}, {14, "yyyy-m-d"}, {15, "d-mmm-yy"},
      {16, "d-mmm"}, {17, "mmm-yy"}, {18, "h:mm AM/PM"}, {19, "h:mm:ss AM/PM"}, {20, "h:mm"},
      {21, "h:mm:ss"}, {22, "yyyy-m-d h:mm"}, {27, kYearMonth}, {28, kMonthDay}, {29, kMonthDay},
      {30, "m-d-yy"}, {31, "yyyy\"年\"m\"月\"d\"日\""}, {32, kHourMinute}, {33, kHourMinuteSecond},
      {34, std::string(kAmPmCn) + kHourMinute}, {35, std::string(kAmPmCn) + kHourMinuteSecond}, {36, kYearMonth},
      {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"}, {39, "#,##0.00;(#,##0.00)"},
      {40, "#,##0.00;[Red](#,##0.00)"}, {45, "mm:ss"}, {46, "[h]:mm:ss"}, {47, "mm:ss.0"},
      {48, "##0.0E+0"}, {49, "@"}, {50, kYearMonth}, {51, kMonthDay}, {52, kYearMonth}, {53, kMonthDay},
      {54, kMonthDay}, {55, std::string(kAmPmCn) + kHourMinute}, {56, std::string(kAmPmCn) + kHourMinuteSecond},
      {57, kYearMonth}, {58, kMonthDay}};
  return formats;
}

namespace {

// "[h]", "[mm]", "[ss]": elapsed hours, minutes, seconds (not a colour such as "[Magenta]").
bool IsElapsed(std::string_view inner) {
  if (inner.empty() || std::strchr("hHmMsS", inner[0]) == nullptr) return false;
  for (char c : inner)
    if ((c | 0x20) != (inner[0] | 0x20)) return false;
  return true;
}

}  // namespace

size_t FormatCharLength(std::string_view format, size_t i) {
  const unsigned char c = static_cast<unsigned char>(format[i]);
  return c >= 0x81 && c <= 0xFE && i + 1 < format.size() ? 2 : 1;
}

DateKind DateKindOf(std::string_view f) {
  bool date = false, time = false, month = false;
  bool inQuote = false;
  for (size_t i = 0; i < f.size(); i += FormatCharLength(f, i)) {
    const char c = f[i];
    if (inQuote) {
      inQuote = c != '"';
      continue;
    }
    if (FormatCharLength(f, i) == 2) {
      if (f.substr(i, kAmPmCn.size()) == kAmPmCn) {
        time = true;
        i += kAmPmCn.size() - 2;
      }
      continue;
    }
    switch (c) {
      case '"': inQuote = true; break;
      case '\\': case '_': case '*':  // the next character is literal or padding
        if (i + 1 < f.size()) i += FormatCharLength(f, i + 1);
        break;
      case '[': {
        const size_t end = f.find(']', i);
        if (end == std::string_view::npos) {
          i = f.size() - 1;  // the rest is the bracket's; the loop's step ends it
          break;
        }
        const std::string_view inner = f.substr(i + 1, end - i - 1);
        if (IsElapsed(inner)) time = true;
        i = end;
        break;
      }
      default:
        if (std::strchr("dDyYqQ", c) != nullptr) date = true;
        if (std::strchr("hHsS", c) != nullptr) time = true;
        if (c == 'm' || c == 'M') month = true;
        if ((c == 'G' || c == 'g') && (f.substr(i, 7) == "General" || f.substr(i, 7) == "general")) i += 6;
    }
  }
  if (month && !time) date = true;  // beside an hour or a second an "m" is a minute
  if (date && time) return DateKind::kDateTime;
  return date ? DateKind::kDate : time ? DateKind::kTime : DateKind::kNone;
}

namespace {

// Month and day names as a Chinese system shows them: "12月", "十二月", "十"; "四", "星期四".
const char* const kMonthsCn[] = {"一月", "二月", "三月", "四月", "五月", "六月", "七月", "八月", "九月", "十月", "十一月", "十二月"};
const char* const kDaysCn[] = {"日", "一", "二", "三", "四", "五", "六"};

// Whether a "[$-LCID]" locale (or "[$text-LCID]") of the format names a language other than
// Chinese: its names and AM/PM are then English.
bool NamesInEnglish(std::string_view f) {
  for (size_t at = f.find("[$"); at != std::string_view::npos; at = f.find("[$", at + 2)) {
    const size_t end = f.find(']', at), dash = f.find('-', at);
    if (end == std::string_view::npos || dash == std::string_view::npos || dash > end) continue;
    const unsigned long lcid = std::strtoul(std::string(f.substr(dash + 1, end - dash - 1)).c_str(), nullptr, 16);
    if (lcid != 0 && (lcid & 0x3FF) != 0x04) return true;
  }
  return false;
}

const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// One piece of a format: a run of one letter ('y', 'm', 'd', 'h', 's', 'M' for a minute, 'H',
// 'N', 'S' for elapsed hours, minutes and seconds, 'f' for decimals of a second, 'p' for
// AM/PM, 'a' for A/P, 'c' for 上午/下午) with its length, or a literal text.
struct Piece {
  char kind = 0;
  int count = 0;
  std::string literal;
};

Piece Token(char kind, int count) {
  Piece piece;
  piece.kind = kind;
  piece.count = count;
  return piece;
}

bool IsLetter(char c, char letter) { return c == letter || c == letter - 'a' + 'A'; }

std::vector<Piece> Pieces(std::string_view f) {
  std::vector<Piece> out;
  auto literal = [&out](std::string_view text) {
    if (out.empty() || out.back().kind != 0) out.emplace_back();
    out.back().literal.append(text);
  };
  for (size_t i = 0; i < f.size();) {
    const unsigned char c = static_cast<unsigned char>(f[i]);
    if (f.substr(i, kAmPmCn.size()) == kAmPmCn) {
      out.push_back(Token('c', 1));
      i += kAmPmCn.size();
    } else if (FormatCharLength(f, i) == 2) {  // a double-byte character, whole
      literal(f.substr(i, 2));
      i += 2;
    } else if (c == ';') {
      break;
    } else if (c == '"') {
      const size_t end = f.find('"', i + 1);
      literal(f.substr(i + 1, (end == std::string_view::npos ? f.size() : end) - i - 1));
      i = end == std::string_view::npos ? f.size() : end + 1;
    } else if (c == '\\' || c == '_' || c == '*') {
      // An escaped character shows whole; "_x" leaves a blank, "*x" fills (left out).
      const size_t next = i + 1 < f.size() ? FormatCharLength(f, i + 1) : 0;
      if (c == '\\') literal(f.substr(i + 1, next));
      if (c == '_') literal(" ");
      i += 1 + next;
    } else if (c == '[') {
      const size_t end = f.find(']', i);
      const std::string_view inner = f.substr(i + 1, (end == std::string_view::npos ? f.size() : end) - i - 1);
      if (IsElapsed(inner))
        out.push_back(Token(static_cast<char>(IsLetter(inner[0], 'h') ? 'H' : IsLetter(inner[0], 'm') ? 'N' : 'S'),
                       static_cast<int>(inner.size())));
      i = end == std::string_view::npos ? f.size() : end + 1;
    } else if (f.substr(i, 5) == "AM/PM" || f.substr(i, 5) == "am/pm") {
      out.push_back(Token('p', 5));
      i += 5;
    } else if (f.substr(i, 3) == "A/P" || f.substr(i, 3) == "a/p") {
      out.push_back(Token('a', 3));
      i += 3;
    } else if (c == '.' && !out.empty() && out.back().kind == 's' && i + 1 < f.size() && f[i + 1] == '0') {
      size_t n = i + 1;
      while (n < f.size() && f[n] == '0') ++n;
      out.push_back(Token('f', static_cast<int>(n - i - 1)));
      i = n;
    } else if (std::strchr("yYmMdDhHsSqQ", static_cast<char>(c)) != nullptr) {
      size_t n = i + 1;
      while (n < f.size() && (f[n] | 0x20) == (c | 0x20)) ++n;
      out.push_back(Token(static_cast<char>(c | 0x20), static_cast<int>(n - i)));
      i = n;
    } else if (f.substr(i, 7) == "General" || f.substr(i, 7) == "general") {
      i += 7;
    } else {
      literal(f.substr(i, 1));
      ++i;
    }
  }
  // An "m" right after an hour or right before a second is a minute.
  int lastTime = -1;
  for (size_t k = 0; k < out.size(); ++k) {
    const char kind = out[k].kind;
    if (kind == 0) continue;
    if (kind == 'm' && out[k].count <= 2 && lastTime >= 0 && (out[lastTime].kind == 'h' || out[lastTime].kind == 'H'))
      out[k].kind = 'M';
    if (kind == 's' || kind == 'S') {
      for (int j = static_cast<int>(k) - 1; j >= 0; --j) {
        if (out[j].kind == 0) continue;
        if (out[j].kind == 'm' && out[j].count <= 2) out[j].kind = 'M';
        break;
      }
    }
    lastTime = static_cast<int>(k);
  }
  return out;
}

// Days since 1899-12-30 as year, month, day.
void CivilDate(long long days, int* year, int* month, int* day) {
  const long long z = days - 25569 + 719468;  // days since 0000-03-01
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2));
}

std::string Padded(long long value, int width) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%0*lld", width, value);
  return buffer;
}

}  // namespace

std::string FormatSerial(double serial, std::string_view numberFormat) {
  // Days from 0001-01-01 to 9999-12-31 only: a serial beyond them names no day (and would
  // overflow the arithmetic below), so it shows as the number it is.
  if (!(serial >= -693593.0 && serial < 2958466.0)) return GeneralNumberText(serial);
  const std::vector<Piece> pieces = Pieces(numberFormat);
  const bool english = NamesInEnglish(numberFormat);
  int decimals = 0;
  bool twelve = false, elapsed = false;
  for (const Piece& p : pieces) {
    if (p.kind == 'f') decimals = std::min(p.count, 3);
    if (p.kind == 'p' || p.kind == 'a' || p.kind == 'c') twelve = true;
    if (p.kind == 'H' || p.kind == 'N' || p.kind == 'S') elapsed = true;
  }
  // The time in units of 10^-decimals seconds: rounded to the decimals shown, and to whole
  // seconds for an elapsed time; a clock without decimals shows the seconds begun (21:45:59.875
  // is 21:45:59), counted from the time rounded to a millisecond.
  const long long scale = decimals == 0 ? 1 : decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
  const long long perDay = 86400LL * scale;
  long long units = std::llround(serial * static_cast<double>(perDay));
  // An elapsed time below zero is the time elapsed the other way, with a minus before it unless
  // it shows as zero (a clock time below zero is the time of day of the day before).
  if (elapsed && serial < 0) return (units == 0 ? "" : "-") + FormatSerial(-serial, numberFormat);
  if (decimals == 0 && !elapsed) {
    const long long millis = std::llround(serial * 86400000.0);
    units = millis >= 0 ? millis / 1000 : -((-millis + 999) / 1000);
  }
  // A date with its time shows the next day at midnight where the time rounded to what shows of
  // it makes a whole day (2024-12-01 23:59:59.9 is 2024-12-02 00:00:00).
  bool date = false, time = false;
  for (const Piece& p : pieces) {
    date = date || p.kind == 'y' || p.kind == 'm' || p.kind == 'd' || p.kind == 'q';
    time = time || p.kind == 'h' || p.kind == 'M' || p.kind == 's' || p.kind == 'f';
  }
  if (date && time && !elapsed) {
    const double day = std::floor(serial);
    if (std::llround((serial - day) * static_cast<double>(perDay)) >= perDay)
      units = (static_cast<long long>(day) + 1) * perDay;
  }
  const long long days = units >= 0 ? units / perDay : -((-units + perDay - 1) / perDay);
  const long long inDay = units - days * perDay;
  const long long seconds = inDay / scale, fraction = inDay % scale;
  const long long hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
  int year = 0, month = 0, day = 0;
  CivilDate(days, &year, &month, &day);
  const int weekday = static_cast<int>(((days + 6) % 7 + 7) % 7);  // 1899-12-30 was a Saturday
  std::string out;
  for (const Piece& p : pieces) {
    switch (p.kind) {
      case 0: out += p.literal; break;
      case 'y': out += p.count <= 2 ? Padded(year % 100, 2) : Padded(year, 4); break;
      case 'm':
        if (p.count <= 2) out += Padded(month, p.count);
        else if (english) out += p.count == 3 ? std::string(kMonths[month - 1], 3)
                                 : p.count == 4 ? std::string(kMonths[month - 1]) : std::string(kMonths[month - 1], 1);
        else out += p.count == 3 ? std::to_string(month) + "月" : p.count == 4 ? std::string(kMonthsCn[month - 1])
                    : std::string(kMonthsCn[month - 1], 2);
        break;
      case 'd':
        if (p.count <= 2) out += Padded(day, p.count);
        else if (english) out += p.count == 3 ? std::string(kDays[weekday], 3) : std::string(kDays[weekday]);
        else out += (p.count == 3 ? "" : "星期") + std::string(kDaysCn[weekday]);
        break;
      case 'q': out += "Q" + std::to_string((month + 2) / 3); break;
      case 'h': {
        long long h = hour;
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        out += Padded(h, std::min(p.count, 2));
        break;
      }
      case 'M': out += Padded(minute, std::min(p.count, 2)); break;
      case 's': out += Padded(second, std::min(p.count, 2)); break;
      case 'H': out += Padded(days * 24 + hour, p.count); break;
      case 'N': out += Padded((days * 24 + hour) * 60 + minute, p.count); break;
      case 'S': out += Padded(days * 86400 + seconds, p.count); break;
      case 'f': {
        // The rounded fraction, cut or filled with zeros to this place's own count of digits.
        std::string digits = Padded(fraction, decimals);
        digits.resize(static_cast<size_t>(std::max(p.count, 0)), '0');
        out += "." + digits;
        break;
      }
      case 'p': out += english ? (hour < 12 ? "AM" : "PM") : (hour < 12 ? "上午" : "下午"); break;
      case 'a': out += hour < 12 ? "A" : "P"; break;
      case 'c': out += hour < 12 ? "上午" : "下午"; break;
    }
  }
  return out;
}

bool ShowsCalendarDay(std::string_view numberFormat) {
  const DateKind kind = DateKindOf(numberFormat);
  return kind == DateKind::kDate || kind == DateKind::kDateTime;
}

bool IsDateFormat(std::string_view numberFormat) { return DateKindOf(numberFormat) != DateKind::kNone; }

}  // namespace xls
