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

// The integer part of x; 0 when x > 2147483647 or |x| < 1. Raises below the integer range.
int32_t TruncToIntText(long double x);

}  // namespace tw::engine
