#pragma once
// Rounding helpers of the function routines, shared by the numeric, text and date families.
#include <cstdint>
#include <cstring>
#include <limits>

namespace tw::engine {

// std::trunc of a long double, worked on its bits (64-bit significand with its integer bit,
// then sign and 15-bit exponent): truncating on the x87 unit switches its control word twice,
// which stalls it. The same value to the bit, the sign of a zero included.
static_assert(std::numeric_limits<long double>::digits == 64, "x87 extended long double");
inline long double WholePart(long double x) {
  uint64_t significand;
  uint16_t signExponent;
  std::memcpy(&significand, &x, sizeof significand);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&x) + 8, sizeof signExponent);
  const int exponent = (signExponent & 0x7FFF) - 16383;
  if (exponent >= 63) return x;  // whole already, infinite or not a number
  if (exponent < 0) {            // below 1: a zero of the same sign
    significand = 0;
    signExponent &= 0x8000;
  } else {
    significand &= ~uint64_t{0} << (63 - exponent);
  }
  long double whole = 0;
  std::memcpy(&whole, &significand, sizeof significand);
  std::memcpy(reinterpret_cast<char*>(&whole) + 8, &signExponent, sizeof signExponent);
  return whole;
}

// static_cast<int64_t> of a whole number below 2^63 in size, read from its bits (no control
// word switch either).
inline int64_t WholeToInt64(long double whole) {
  uint64_t significand;
  uint16_t signExponent;
  std::memcpy(&significand, &whole, sizeof significand);
  std::memcpy(&signExponent, reinterpret_cast<const char*>(&whole) + 8, sizeof signExponent);
  const int exponent = (signExponent & 0x7FFF) - 16383;
  if (exponent < 0) return 0;
  const auto size = static_cast<int64_t>(significand >> (63 - exponent));
  return signExponent & 0x8000 ? -size : size;
}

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
