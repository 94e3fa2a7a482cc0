#pragma once
// Number formats of the workbook files: those a file may use by number without writing them
// out, and what a format shows of a date and a time.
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

}  // namespace xls
