// An IF result stands in its call's place as a literal token; made straight from the value it
// must be the token reading the value's literal text gives (the number to the last bit).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "formula/data_rec.h"
#include "formula/exp_program.h"

namespace tw::engine {
namespace {

// The expected token takes the long way, from value to literal text to reader; the other is made
// from the value directly. Text, Offset, Read and Bound are left out of the comparison.
void ExpectSameToken(const TDataRec& value) {
  const std::string text = LiteralText(value);
  const TExpToken expected = ReadExpToken(text), made = LiteralToken(value);
  ASSERT_EQ(made.Kind, expected.Kind) << text;
  ASSERT_EQ(made.Operand, expected.Operand) << text;
  ASSERT_EQ(made.Operator, expected.Operator) << text;
  // A byte comparison over the ten value bytes of the 80-bit format skips the padding and still
  // works for NAN and -0.0L, both in the list below.
  ASSERT_EQ(std::memcmp(&made.Number, &expected.Number, 10), 0) << text;
  ASSERT_EQ(made.Flag, expected.Flag) << text;
  ASSERT_EQ(made.Payload(), expected.Payload()) << text;
  ASSERT_EQ(made.IsIfIndex, expected.IsIfIndex) << text;
  ASSERT_EQ(made.IsSplit, expected.IsSplit) << text;
  ASSERT_EQ(made.IsOpen, expected.IsOpen) << text;
  ASSERT_EQ(made.IsClose, expected.IsClose) << text;
}

TEST(LiteralTokenTest, MadeAsItsTextReads) {
  std::vector<long double> numbers = {0.0L, -0.0L, 15, -15, 15.000000000000000001L, 14.999999999999999999L,
                                      1e-4L, 9.99999e-5L, 1e-3L, 1e17L, 1e18L, 999999999999999999.5L,
                                      -1e18L, 0.1L, 31.33L, 2.675L, 1 / 3.0L, -2 / 3.0L, 1e300L,
                                      INFINITY, -INFINITY, NAN};
  // A constant seed gives the same numbers on each run of a build, so a failure can be repeated.
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> exponent(-8, 21), mantissa(1, 10);
  for (int i = 0; i < 20000; ++i) {
    const long double x = mantissa(random) * std::pow(10.0L, std::floor(exponent(random)));
    // Every third value is negative, because a minus sign makes the reader take another path:
    // "-15" is an operator token, "15" an operand.
    numbers.push_back(i % 3 == 0 ? -x : x);
    numbers.push_back(std::nearbyint(x * 100) / 100);  // two decimals, as ROUND leaves them
  }
  for (long double x : numbers) {
    TDataRec value;
    SetDataRecFloat(&value, x);
    ExpectSameToken(value);
  }
  // 15 and 150 show whether trailing zeros survive, and the two limits give the longest texts an
  // int32_t can have.
  for (int32_t i : {0, 1, -1, 15, -15, 150, INT_MAX, INT_MIN}) {
    TDataRec value;
    SetDataRecInt(&value, i);
    ExpectSameToken(value);
  }
  // One value for each remaining kind: these literals carry a flag or a payload, or nothing, in
  // place of a number.
  TDataRec empty, yes, no, text, date;
  SetDataRecNull(&empty);
  SetDataRecBool(&yes, true);
  SetDataRecBool(&no, false);
  SetDataRecString(&text, "a,\"b\"");
  SetDataRecDate(&date, "2026-12-13");
  for (const TDataRec* value : {&empty, &yes, &no, &text, &date}) ExpectSameToken(*value);
}

}  // namespace
}  // namespace tw::engine
