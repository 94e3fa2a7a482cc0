// The rounding routines answer most numbers without writing their 18-digit text or calling
// pow and log; these tests hold them to the text-based definitions, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/number_text.h"
#include "formula/data_rec.h"
#include "formula/numeric_helpers.h"

namespace tw::engine {
namespace {

// The definitions: the integer part read from the 18-digit text, the tolerance by pow.
long double TruncByText(long double x) {
  // Cutting the text at the dot drops the fraction without a further rounding step.
  std::string plain = core::FloatToPlainText(18, x);
  if (size_t dot = plain.find('.'); dot != std::string::npos) plain.erase(dot);
  long double whole = 0;
  core::TryParseFloat(plain, &whole);
  return whole;
}

// The tolerance grows with the number. For 267.5 the logarithm plus a half is about 2.93, which
// rounds to 3, so the result is 1e-10.
long double Tolerance(long double x) {
  return std::pow(10.0L, std::nearbyint(std::log10(std::fabs(x)) + 0.5L) - 13);
}

// A fraction just short of a half still rounds away from zero. For 267.499999999999982, t is 267
// and d about -1.8e-14, well inside the tolerance of 1e-10, so the result is 268.
long double RoundByText(long double x) {
  // Zero has no logarithm to take a tolerance from.
  if (x == 0) return 0;
  long double t = TruncByText(x);
  long double e = Tolerance(x);
  // Just above 1e12 the tolerance reaches 1. As d lies between -0.5 and 0.5, every number would
  // then be rounded away from zero without this cap.
  if (e >= 1) e = 0.05L;
  long double d = std::fabs(x - t) - 0.5L;
  if (d >= 0 || std::fabs(d) < e) return x >= 0 ? t + 1 : t - 1;
  return t;
}

// Takes the tolerance without the 0.05 cap of RoundByText, so the two definitions can differ above
// 1e12 and are checked separately.
int64_t RoundToInt64ByText(long double x) {
  if (x == 0) return 0;
  const long double t = TruncByText(x);
  long double d = std::fabs(x - t) - 0.5L;
  if (d >= 0 || std::fabs(d) < Tolerance(x)) return static_cast<int64_t>(x >= 0 ? t + 1 : t - 1);
  return static_cast<int64_t>(t);
}

std::vector<long double> Numbers() {
  std::vector<long double> numbers = {
      0.5L, -0.5L, 1.5L, 2.5L, -2.5L, 0.49999999999999L, 2.67499999999999982L * 100,
      1.005L * 100, 0.3L, -0.3L, 1e-30L, -1e-30L, 1e-18L, -1e-18L, 4.9e-19L, 0.9995L, 0.999L,
      123.9995L, 2.9999999999999999999L, -2.9999999999999999999L, 999999999999999.5L, 1e15L,
      1e15L - 0.5L, 1e12L + 0.5L, 1e13L - 0.4L, 1e18L, 3.1e19L, 7, -7, 15, 1e12L, 123456789.5L,
      std::nextafter(0.5L, 0.0L), std::nextafter(0.5L, 1.0L), std::nextafter(1.0L, 0.0L),
      std::nextafter(-1.0L, 0.0L), std::nextafter(1e-18L, 0.0L)};
  // The fixed seed repeats the same numbers on each run, so a failure can be reproduced.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> exponent(-20, 19), mantissa(1, 10);
  std::uniform_int_distribution<int> whole(-100000, 100000), nines(1, 16);
  for (int i = 0; i < 20000; ++i) {
    long double x = mantissa(random) * std::pow(10.0L, std::floor(exponent(random)));
    numbers.push_back(i % 2 ? -x : x);
    // Near halves and near whole numbers, where the tolerance decides.
    const long double near = std::pow(10.0L, -nines(random));
    // The distance from the half runs from 0.1 down to 1e-16, so these numbers fall on both sides
    // of the tolerance.
    numbers.push_back(whole(random) + 0.5L - near);
    numbers.push_back(whole(random) + 1 - near);
    numbers.push_back((whole(random) + 0.5L) * (1 + near));
  }
  return numbers;
}

TEST(RoundingShortcuts, AgreeWithTheTextDefinitions) {
  for (long double x : Numbers()) {
    const long double t = TruncValue(x), expectedT = TruncByText(x);
    ASSERT_EQ(t, expectedT) << static_cast<double>(x);
    // 0.0 and -0.0 compare equal, so the sign of a zero needs its own check.
    ASSERT_EQ(std::signbit(t), std::signbit(expectedT)) << static_cast<double>(x);
    const long double r = RoundHalfAway(x), expectedR = RoundByText(x);
    ASSERT_EQ(r, expectedR) << static_cast<double>(x);
    ASSERT_EQ(std::signbit(r), std::signbit(expectedR)) << static_cast<double>(x);
    // Beyond about 9.22e18 the conversion to int64_t in the definition would be undefined.
    if (std::fabs(x) < 9e18L) {
      ASSERT_EQ(RoundToInt64(x), RoundToInt64ByText(x)) << static_cast<double>(x);
    }
  }
}

TEST(RoundingShortcuts, PowersOfTenAreThoseOfPow) {
  for (int k = -30; k <= 40; ++k) {
    const long double n = k;
    // Equality is exact: even a closer power of ten fails if its bits differ from those of pow.
    EXPECT_EQ(PowerOfTen(n), std::pow(10.0L, n)) << k;
  }
  EXPECT_EQ(PowerOfTen(2.5L), std::pow(10.0L, 2.5L));
}

// Every exponent near the point, both signs, random significands, and the edges: the value
// std::trunc and the integer conversion give, to the bit.
TEST(RoundingShortcuts, WholePartsReadFromTheBitsAreTruncations) {
  // 1e-4000L is smaller than a double can hold, so the code under test has to work at long
  // double's own range.
  std::vector<long double> numbers = {0.0L, -0.0L, 0.5L, -0.5L, 1, -1, 1.5L, -1.5L, 1e-4000L,
                                      -1e-4000L, 9.2233720368547758e18L, -9.2233720368547758e18L,
                                      std::nextafter(1.0L, 0.0L), std::nextafter(-1.0L, 0.0L),
                                      std::numeric_limits<long double>::denorm_min(),
                                      std::numeric_limits<long double>::max(),
                                      std::numeric_limits<long double>::infinity(),
                                      -std::numeric_limits<long double>::infinity()};
  std::mt19937_64 random(5);
  for (int exponent = -70; exponent <= 70; ++exponent)
    for (int i = 0; i < 400; ++i) {
      // The forced top bit puts the significand between 2^63 and 2^64, so the result has just the
      // wanted exponent: 0 gives numbers from 1 up to 2.
      const long double x = std::ldexp(static_cast<long double>(random() | (uint64_t{1} << 63)),
                                       exponent - 63);
      numbers.push_back(i % 2 ? -x : x);
    }
  for (long double x : numbers) {
    const long double whole = WholePart(x), expected = std::trunc(x);
    ASSERT_EQ(whole, expected) << static_cast<double>(x);
    ASSERT_EQ(std::signbit(whole), std::signbit(expected)) << static_cast<double>(x);
    // Keeps infinities and values outside int64_t away from the integer conversion.
    if (std::fabs(expected) < 9.2233720368547758e18L) {
      ASSERT_EQ(WholeToInt64(expected), static_cast<int64_t>(expected)) << static_cast<double>(x);
    }
  }
  // NaN equals nothing, itself included, so it can't go through the loop above.
  EXPECT_TRUE(std::isnan(WholePart(std::numeric_limits<long double>::quiet_NaN())));
}

}  // namespace
}  // namespace tw::engine
