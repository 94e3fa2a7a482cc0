#pragma once
// Dates a workbook writes as text: the ISO 8601 value of a date cell (t="d").
#include <string_view>

namespace xls {

// "2024-12-05", "2024-12-05T13:30", "2024-12-05T13:30:15.250" (a zone, "Z" or "+08:00", is
// passed over: the cell shows the time as written) as a date serial, days since 1899-12-30
// (before it the whole days count back and the time forward). False for another text or an
// impossible date or time.
bool IsoDateSerial(std::string_view text, double* serial);

}  // namespace xls
