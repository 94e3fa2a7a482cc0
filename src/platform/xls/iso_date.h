#pragma once
// Dates a workbook writes as text: the ISO 8601 value of a date cell (t="d").
#include <string_view>

namespace xls {

// "2024-12-05", "2024-12-05T13:30", "2024-12-05T13:30:15.250" as a date serial, days since
// 1899-12-30 (before it a negative day plus the time of day: 1899-12-29T12:00 is -0.5). A time
// with a zone ("Z", "+08:00") is the same instant in UTC: 2024-12-05T23:30-05:00 is
// 2024-12-06 04:30. False for another text or an impossible date or time.
bool IsoDateSerial(std::string_view text, double* serial);

}  // namespace xls
