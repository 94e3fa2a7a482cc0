/*
 * Cuts, joins and converts date and time texts by fixed character positions. A date text is first
 * reduced to its ASCII digits by SplitDate8, on which FormatDate8 and DecodeDate8 build; a time
 * text is cut by SplitTime8 without a look at the separators. The decoding functions write only
 * parts that read as numbers, so whatever an output already holds acts as its default. Date8ToDate
 * works on its own: it drops no characters and answers 0 for a text it cannot convert.
 */
#include "core/date8_text.h"

#include <cstdio>

#include "core/strfunc.h"

namespace tw::core {
namespace {

std::string DigitsOnly(std::string_view s) {
  std::string out;
  for (char c : s)
    if (c >= '0' && c <= '9') out += c;
  return out;
}

// substr raises for a start beyond the end, so such a part comes back empty; a part cut short
// gives what is there, as "20081" gives the month "1".
std::string Part(const std::string& s, size_t from, size_t length) {
  return from < s.size() ? s.substr(from, length) : std::string();
}

// The text as a number 0..65535; false when it is none.
bool ReadNumber(std::string_view s, uint16_t* value) {
  // Five digits reach at most 99999, so v cannot overflow before the test against 65535.
  if (s.empty() || s.size() > 5) return false;
  unsigned v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  if (v > 65535) return false;
  *value = static_cast<uint16_t>(v);
  return true;
}

std::string Padded(unsigned v) {
  return v < 10 ? "0" + std::to_string(v) : std::to_string(v);
}

}  // namespace

void SplitDate8(std::string_view text, std::string* year, std::string* month, std::string* day) {
  std::string d = DigitsOnly(text);
  *year = Part(d, 0, 4);
  *month = Part(d, 4, 2);
  *day = Part(d, 6, 2);
}

std::string FormatDate8(std::string_view date, std::string_view pattern) {
  std::string y, m, d;
  SplitDate8(date, &y, &m, &d);
  // The inserted texts hold digits only, so a later replacement cannot match inside an earlier
  // one.
  std::string out = ReplaceAllStr(pattern, "YYYY", y);
  out = ReplaceAllStr(out, "MM", m);
  return ReplaceAllStr(out, "DD", d);
}

void DecodeDate8(std::string_view text, uint16_t* year, uint16_t* month, uint16_t* day) {
  int ty, tm, td;
  // Today must go in before the parts are read, because ReadNumber leaves its output alone when it
  // fails.
  DecodeDate(Today(), &ty, &tm, &td);
  *year = static_cast<uint16_t>(ty);
  *month = static_cast<uint16_t>(tm);
  *day = static_cast<uint16_t>(td);
  std::string y, m, d;
  SplitDate8(text, &y, &m, &d);
  ReadNumber(y, year);
  ReadNumber(m, month);
  ReadNumber(d, day);
}

void SplitTime8(std::string_view text, std::string* hour, std::string* minute, std::string* second) {
  *hour = *minute = *second = "00";
  if (text.size() != 8) return;
  *hour = std::string(text.substr(0, 2));
  *minute = std::string(text.substr(3, 2));
  *second = std::string(text.substr(6, 2));
}

void DecodeTime8(std::string_view text, uint16_t* hour, uint16_t* minute, uint16_t* second) {
  std::string h, m, s;
  // A text of the wrong length comes back as "00" parts, which do read as numbers, so all three
  // outputs become 0.
  SplitTime8(text, &h, &m, &s);
  ReadNumber(h, hour);
  ReadNumber(m, minute);
  ReadNumber(s, second);
}

std::string TimeToChineseText(std::string_view time) {
  std::string h, m, s;
  SplitTime8(time, &h, &m, &s);
  return h + "时" + m + "分" + s + "秒";
}

std::string JoinDateText(uint16_t year, uint16_t month, uint16_t day, std::string_view separator) {
  return std::to_string(year) + std::string(separator) + Padded(month) + std::string(separator) +
         Padded(day);
}

std::string JoinTimeText(uint16_t hour, uint16_t minute, uint16_t second) {
  return Padded(hour) + ":" + Padded(minute) + ":" + Padded(second);
}

int DaysInMonthOfDate(TDateTime date) {
  int y, m, d;
  DecodeDate(date, &y, &m, &d);
  return DaysInMonth(y, m);
}

TDateTime Date8ToDate(std::string_view text) {
  if (text.size() != 8) return 0;
  // Only digits pass, so the stoi calls below cannot raise.
  for (char c : text)
    if (c < '0' || c > '9') return 0;
  int y = std::stoi(std::string(text.substr(0, 4)));
  int m = std::stoi(std::string(text.substr(4, 2)));
  int d = std::stoi(std::string(text.substr(6, 2)));
  if (y == 0 || m == 0 || d == 0) return 0;
  TDateTime date = 0;
  return TryEncodeDate(y, m, d, &date) ? date : 0;
}

}  // namespace tw::core
