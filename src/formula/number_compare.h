#pragma once
// Decimal-place aware comparison of numbers, shared by formula values and audits.
#include <string>
#include <string_view>

namespace tw::engine {

// -1, 0 or 1 for a compared with b. da and db are decimal places as text ("2"; empty when not
// given); numbers count as equal within the tolerance their decimals (given or shown) allow.
int CompareNumbers(std::string_view da, std::string_view db, double a, double b);

// For a number compared with an exact 0 by CompareNumbers: the size below which it counts as
// equal (at or above it the signs decide); negative when neither decimals is given, as the
// answer then depends on the digits the number shows.
double ZeroTolerance(std::string_view da, std::string_view db);

// Number of decimal places (0..8) that x shows.
int SignificantDecimals(double x);

// After the ".", a run of five "0" (or "9") is cut after its first character.
std::string CutZeroRun(std::string_view number);
std::string CutNineRun(std::string_view number);

}  // namespace tw::engine
