#pragma once
// Rounding helpers of the function routines, shared by the numeric, text and date families.
#include <cstdint>

namespace tw::engine {

// The integer part of x as a float, through its 18-digit text (so a value a hair below an
// integer in its last binary digits counts as that integer).
long double TruncValue(long double x);

// Halves away from zero; a value within about 13 significant digits below a half counts as
// a half (2.67499999999999982 rounds to 2.68 at two places).
long double RoundHalfAway(long double x);

// TruncValue(x) without writing the text, when plain truncation surely gives the same value
// (sign of a zero included); false when it might not.
bool TruncValueQuick(long double x, long double* whole);

// |d| < 10^(nearbyint(log10|x| + 0.5) - 13), the tolerance of the rounding routines; capped:
// a tolerance of 1 or more counts as 0.05. x must not be 0.
bool BelowRoundingTolerance(long double x, long double d, bool capped);

// 10^n for a whole n: exact powers from a table where pow gives exactly those, else pow.
long double PowerOfTen(long double n);

// The integer part of x; 0 when x > 2147483647 or |x| < 1. Raises below the integer range.
int32_t TruncToIntText(long double x);

}  // namespace tw::engine
