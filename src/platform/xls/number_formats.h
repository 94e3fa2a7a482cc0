#pragma once
// Number formats of the workbook files: those a file may use by number without writing them
// out, and what a format shows of a number, a date and a time.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace xls {

// The built-in formats by their number.
const std::map<int, std::string>& BuiltinNumberFormats();

// Length of the character at i of a format (GBK): 2 for a double-byte character, else 1.
size_t FormatCharLength(std::string_view format, size_t i);

enum class DateKind : uint8_t { kNone, kDate, kTime, kDateTime };

// Whether the format shows a date, a time or both (quoted texts, escaped characters and
// bracketed colours are passed over; "[h]" counts as time; an "m" is a minute beside an
// "h" or "s", else a month).
DateKind DateKindOf(std::string_view numberFormat);

// Days from day 0 of the 1904 date system (1904-01-01) to that of the 1900 system (1899-12-30).
constexpr double k1904DateOffset = 1462;
// Whether a number under the format is a day of the calendar (a date, with or without its
// time): a workbook in the 1904 date system stores k1904DateOffset days less for it. A time of
// day or an elapsed time ("[h]:mm") is the same number in both systems.
bool ShowsCalendarDay(std::string_view numberFormat);

// A date or time serial (days since 1899-12-30, the fraction the time of day) as the date or
// time format (GBK) shows it on a Chinese system: y/yy/yyyy, m/mm, mmm/mmmm/mmmmm ("12月",
// "十二月", "十"), d/dd, ddd/dddd ("四", "星期四"), q (the quarter, "Q4"), h/hh, m/mm for minutes
// (beside an hour or a second), s/ss with decimals after "ss.", [h]/[m]/[s] elapsed, AM/PM and
// 上午/下午 (both "上午"/"下午"), A/P; under a "[$-LCID]" of another language than Chinese the
// names are English and AM/PM stays. Quoted texts, "\"-escaped and other characters as written
// (double-byte characters whole), bracketed colours and locales left out; the first section
// only. Seconds are rounded as the format shows them.
std::string FormatSerial(double serial, std::string_view numberFormat);

// A number in the general way: an integer in decimal, another with up to 15 digits.
std::string GeneralNumberText(double value);

// A number as its format (GBK) shows it: a date or time as FormatSerial; else digit
// placeholders 0 # ?, decimals, group commas and commas that divide by a thousand, percent,
// E+ / E- notation, fractions ("# ?/?", "?/8"), quoted and "\"-escaped texts, "_x" as a blank,
// "*x" left out, "General", "[DBNum2]" (Chinese capital digits of a whole number), and sections
// for positive;negative;zero numbers (a minus before a negative number that the only section
// shows as not zero) or under conditions ("[>100]"). Bracketed colours are passed over,
// "[$text-locale]" shows its text. Nothing for what it does not show as the producers do ("@" and
// other letters, a fraction of 0, a character GBK cannot hold, a format longer than
// kLongestNumberFormat): *why (when given) then says why.
constexpr size_t kLongestNumberFormat = 255;
std::optional<std::string> ShownNumber(double value, std::string_view numberFormat, std::string* why);

// ShownNumber, or the general text where it gives nothing: a format never fails.
std::string FormatNumber(double value, std::string_view numberFormat);

}  // namespace xls
