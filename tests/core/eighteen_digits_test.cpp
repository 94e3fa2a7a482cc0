// EighteenDigits works the digits out by whole-number arithmetic where it can; it must give
// what printf gives, digit for digit, halves included.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/number_text.h"

namespace tw::core {
namespace {

// Takes the expected digits from printf: %.17Le writes one digit, a point and 17 more, eighteen in
// all. The loop drops the point and stops at the e. The sign is removed first, so a negative value
// must give the same digits as its positive counterpart.
void ExpectPrintfDigits(long double v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%.17Le", std::fabs(v));
  std::string expected;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') expected.push_back(*p);
  // The exponent counts from the first digit, hence the + 1: 2.675 has exponent 0 and one integer
  // digit, while 1e-10 gives -9.
  const int place = std::atoi(p + 1) + 1;
  std::string digits;
  int intDigits = 0;
  EighteenDigits(v, &digits, &intDigits);
  ASSERT_EQ(digits, expected) << buf;
  ASSERT_EQ(intDigits, place) << buf;
}

TEST(EighteenDigitsTest, GivesPrintfsDigits) {
  const long double edges[] = {
      1, -1, 0.5L, 0.1L, 1e-10L, std::nextafter(1e-10L, 0.0L), 9.99999999999999999e-11L,
      1e17L, 1e17L + 0.5L, 1e17L + 1.5L, 1e17L - 0.5L, std::nextafter(1e18L, 0.0L), 1e18L,
      999999999999999999.5L, 99999999999999999.95L, 0.99999999999999999995L, 2.675L, 1.005L,
      123456789012345678.0L, 3e-5L, 1e300L, 1e-300L, 17.17L * 0.17L};
  for (long double v : edges) ExpectPrintfDigits(v);
  // The seed is fixed, so a value that fails turns up again on the next run.
  std::mt19937_64 random(5);
  std::uniform_real_distribution<double> exponent(-14, 20), mantissa(1, 10);
  std::uniform_int_distribution<uint64_t> bits;
  for (int i = 0; i < 200000; ++i) {
    ExpectPrintfDigits(mantissa(random) * std::pow(10.0L, std::floor(exponent(random))));
    // Every bit of the long double mantissa in play.
    const long double full = std::ldexp(static_cast<long double>(bits(random) | (1ull << 63)),
                                        static_cast<int>(bits(random) % 140) - 140);
    // The forced top bit keeps all 64 bits significant, and the exponent of -140 to -1 spreads the
    // values from 2^-77 to just under 2^63.
    ExpectPrintfDigits(full);
    // Halves at the eighteenth digit: whole numbers and a half.
    const long double whole = 1e17L + static_cast<long double>(bits(random) % 800000000000000000ull);
    // The whole part stays between 1e17 and 9e17, so it has exactly eighteen digits and the half
    // decides the rounding. It is also below 2^60, which leaves room for the half in a 64-bit
    // mantissa.
    ExpectPrintfDigits(whole + 0.5L);
  }
}

TEST(FixedNumberTextTest, FixedTextsReadBackUnchanged) {
  struct Case {
    const char* text;
    int decimals;
    bool fixed;
  };
  // A text counts as fixed only in the one spelling the formatter would give: no leading zeros,
  // separators, blanks or negative zero, and exactly the asked decimals. Eighteen digits in total
  // are accepted (16 + 2), nineteen are not (17 + 2).
  const Case cases[] = {
      {"1.50", 2, true},   {"-1.50", 2, true},  {"0.00", 2, true},  {"-0.00", 2, false},
      {"-0.01", 2, true},  {"01.50", 2, false}, {"1.5", 2, false},  {"1.500", 2, false},
      {"7", 0, true},      {"7.", 0, false},    {"-0", 0, false},   {"0", 0, true},
      {"", 0, false},      {"-", 0, false},     {".50", 2, false},  {"1,000.00", 2, false},
      {" 1.50", 2, false}, {"1e3", 0, false},   {"1.50", -1, false},
      {"12345678901234567.89", 2, false},       {"1234567890123456.78", 2, true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFixedNumberText(c.text, c.decimals), c.fixed) << c.text;
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> exponent(-8, 19), mantissa(1, 10);
  for (int i = 0; i < 50000; ++i) {
    const long double x = mantissa(random) * std::pow(10.0L, std::floor(exponent(random)));
    const int decimals = i % 8;
    const std::string text = FloatToFixedText(i % 2 ? -x : x, decimals);
    // A refused text, such as one with too many digits, carries no promise of reading back
    // unchanged.
    if (!IsFixedNumberText(text, decimals)) continue;
    ASSERT_EQ(FloatToFixedText(ParseFloatDef(text, 0), decimals), text);
  }
}

}  // namespace
}  // namespace tw::core
