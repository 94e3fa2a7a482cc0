#pragma once
// Number formats of the workbook files: those a file may use by number without writing them
// out, and what a format shows of a number, a date and a time.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace xls {

// The built-in formats by their number.
const std::map<int, std::string>& BuiltinNumberFormats();

enum class DateKind : uint8_t { kNone, kDate, kTime, kDateTime };

// Whether the format shows a date, a time or both (quoted texts, escaped characters and
// bracketed colours are passed over; "[h]" counts as time; an "m" is a minute beside an
// "h" or "s", else a month).
DateKind DateKindOf(std::string_view numberFormat);

// A date or time serial (days since 1899-12-30, the fraction the time of day) as the date or
// time format (GBK) shows it: y/yy/yyyy, m/mm/mmm/mmmm, d/dd/ddd/dddd, h/hh, m/mm for minutes
// (beside an hour or a second), s/ss with decimals after "ss.", [h]/[m]/[s] elapsed, AM/PM and
// A/P; quoted texts, "\"-escaped and other characters as written, bracketed colours and
// locales left out; the first section only. Seconds are rounded as the format shows them.
std::string FormatSerial(double serial, std::string_view numberFormat);

// A number in the general way: an integer in decimal, another with up to 15 digits.
std::string GeneralNumberText(double value);

// A number as its format (GBK) shows it: a date or time as FormatSerial; else digit
// placeholders 0 # ?, decimals, group commas and commas that divide by a thousand, percent,
// E+ / E- notation, quoted and "\"-escaped texts, "_x" as a blank, "*x" left out, "General",
// and sections for positive;negative;zero numbers (a minus before a negative number that the
// only section shows as not zero). Bracketed colours are passed over, "[$text-locale]" shows
// its text. Formats it does not show (fractions, conditions, "@" and other letters) give the
// general text: a format never fails.
// A format longer than kLongestNumberFormat also gives the general text.
constexpr size_t kLongestNumberFormat = 255;
std::string FormatNumber(double value, std::string_view numberFormat);

}  // namespace xls
