/*
 * Turns date texts into yyyymmdd, reads date-and-time texts and writes durations in words. There
 * are two separate ways in: DateTextToYmd fits a loose text into shape without checking it, and
 * DateTextToDate adds the check through TryYmdToDate. ParseDateTimeText is strict instead:
 * ParseDate and ParseTime accept only short digit groups with the right separator and answer
 * false, which it turns into an exception.
 */
#include "core/date_text.h"

#include <cstdio>

#include "core/datetime.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "core/strfunc.h"

namespace tw::core {

namespace {

// Trims control characters as well as blanks. The unsigned cast matters: bytes of Chinese
// characters can be negative as plain char and would otherwise be trimmed too.
std::string_view TrimControl(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Reads "a<sep>b<sep>c..." of up to maxParts unsigned numbers; false for anything else.
bool ReadNumbers(std::string_view s, char sep, int maxParts, int* parts, int* count) {
  *count = 0;
  while (true) {
    size_t p = s.find(sep);
    std::string_view piece = s.substr(0, p);
    // An empty piece fails, so doubled or trailing separators are refused. Four digits keep stoi
    // in range, and testing the count before the store keeps parts from being overrun.
    if (!AllDigits(piece) || piece.size() > 4 || *count == maxParts) return false;
    parts[(*count)++] = std::stoi(std::string(piece));
    if (p == std::string_view::npos) return true;
    s.remove_prefix(p + 1);
  }
}

int FullYear(int year, size_t digits) {
  if (digits > 2) return year;
  // Years of one or two digits turn over at 30: 29 gives 2029, 30 gives 1930. With more digits the
  // year is taken literally, so "0008" is the year 8.
  return year > 29 ? 1900 + year : 2000 + year;
}

bool ParseTime(std::string_view s, double* time) {
  int parts[3] = {0, 0, 0};
  int msec = 0;
  size_t dot = s.find('.');
  if (dot != std::string_view::npos) {
    std::string_view ms = s.substr(dot + 1);
    if (!AllDigits(ms) || ms.size() > 3) return false;
    msec = std::stoi(std::string(ms));
    // The digits are a decimal fraction: ".5" is 500 milliseconds and ".05" is 50.
    for (size_t n = ms.size(); n < 3; ++n) msec *= 10;
    s = s.substr(0, dot);
  }
  int count;
  if (!ReadNumbers(s, ':', 3, parts, &count) || count < 2) return false;
  // A fraction needs seconds before it, so "08:30.5" is refused.
  if (dot != std::string_view::npos && count < 3) return false;
  return TryEncodeTime(parts[0], parts[1], parts[2], msec, time);
}

bool ParseDate(std::string_view s, double* date) {
  int parts[3];
  int count;
  if (!ReadNumbers(s, '-', 3, parts, &count) || count != 3) return false;
  // The year comes first, so the position of the first "-" is its number of digits.
  return TryEncodeDate(FullYear(parts[0], s.find('-')), parts[1], parts[2], date);
}

}  // namespace

std::string DateTextToYmd(std::string_view text) {
  std::string_view trimmed = TrimControl(text);
  if (trimmed.empty()) return std::string();
  std::string s(trimmed);
  s = ReplaceAllStr(s, "年", "-");
  s = ReplaceAllStr(s, "月", "-");
  s = ReplaceAllStr(s, "日", " ");
  s = ReplaceAllStr(s, "时", ":");
  s = ReplaceAllStr(s, "分", ":");
  s = ReplaceAllStr(s, "秒", " ");
  for (char c : {'.', '\t', ' ', '/'}) ReplaceCharInPlace(&s, c, '-');
  // A closing "日" or "秒" has become a blank and then "-" by now: "2008年1月2日" stands here as
  // "2008-1-2-".
  if (!s.empty() && s.back() == '-') s.pop_back();

  std::string year, month, day;
  if (CharPos(s, '-') == std::string::npos) {
    year = s.substr(0, 4);
    month = s.size() > 4 ? s.substr(4, 2) : "";
    day = s.size() > 6 ? s.substr(6, 2) : "";
  } else {
    year = strCut(&s, "-");
    month = strCut(&s, "-");
    day = std::string(TrimControl(s));
  }
  if (year.size() == 1) {
    year = "200" + year;
  } else if (year.size() == 2) {
    // The same turning point as in FullYear: "29" gives 2029, "30" gives 1930.
    year = (ParseIntDef(year, 0) > 29 ? "19" : "20") + year;
  }
  PadLeftToWidth(&year, 4, '0');
  PadLeftToWidth(&month, 2, '0');
  PadLeftToWidth(&day, 2, '0');
  // Must follow the padding, which turns an absent part into "00": "2008" ends as "20080101".
  if (month == "00") month = "01";
  if (day == "00") day = "01";
  return year + month + day;
}

TDateTime DateTextToDate(std::string_view text) {
  double date;
  // A blank text arrives as '' and fails the eight-digit test, so it raises as well.
  if (!TryYmdToDate(DateTextToYmd(text), &date))
    throw Exception("'" + std::string(text) + "' is not a valid date");
  return date;
}

std::string TodayAsYmd() { return DateToYmd(Today()); }

std::string NowText() {
  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(Now(), &y, &mo, &d, &h, &mi, &s, &ms);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return buf;
}

TDateTime ParseDateTimeText(std::string_view text) {
  // Only a text of no characters means now; one made of blanks goes on to ParseTime, fails there
  // and raises.
  if (text.empty()) return Now();
  std::string_view s = TrimControl(text);
  size_t blank = s.find(' ');
  std::string_view first = s.substr(0, blank);
  std::string_view rest = blank == std::string_view::npos ? "" : TrimControl(s.substr(blank));
  double date = 0, time = 0;
  bool ok;
  // A single part without "-" is a time alone and keeps date 0, so "06:00" gives 0.25.
  if (rest.empty() && first.find('-') == std::string_view::npos)
    ok = ParseTime(first, &time);
  else
    ok = ParseDate(first, &date) && (rest.empty() || ParseTime(rest, &time));
  if (!ok) throw Exception("'" + std::string(text) + "' is not a valid date and time");
  return date + time;
}

std::string DurationToTextMs(uint32_t milliseconds, bool withMilliseconds) {
  uint32_t total = milliseconds / 1000;
  // Hours are not folded into days: 90000000 milliseconds give "25小时".
  uint32_t hours = total / 3600, minutes = (total / 60) % 60, seconds = total % 60;
  std::string out;
  if (hours) out += std::to_string(hours) + "小时";
  if (minutes) out += std::to_string(minutes) + "分";
  if (seconds) out += std::to_string(seconds) + "秒";
  if (withMilliseconds) out += std::to_string(milliseconds % 1000) + "毫秒";
  return out;
}

std::string DurationToText(uint32_t milliseconds) {
  return DurationToTextMs(milliseconds, false);
}

}  // namespace tw::core
