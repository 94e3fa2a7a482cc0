/*
 * Evaluates aggregate, rounding, integer and mathematical formulas, with the weight on empty
 * cells, arguments of the wrong kind and results at the edge of the integer range. Most results
 * are compared as shown text; those rounded to a double are compared as doubles, and a random one
 * only by its range.
 */
#include "function_cases.h"

namespace tw::engine {
namespace {

using testing::kError;

class NumericFunctionsTest : public testing::FunctionTest {
 protected:
  void SetUp() override {
    AddAnyTypeCells();
    // Naming a cell is enough to create it empty. The area lists its cells, so E1:E2 reaches both.
    provider.cells["E1"];
    provider.cells["E2"];
    provider.areas["E1:E2"] = {"E1", "E2"};
    // This is the value of the double nearest 2.675, just below it; ROUND must still give 2.68.
    provider.SetNumber("N1", 2.67499999999999982L);
  }
};

// Empty cells count as 0 and also in the divisor: AVE(1, E1, 3) is 4 / 3. A text ends SUM without
// an error, and the 2 after it is not added. VAR divides by one less than the count: for 1 and 3
// that is 2 / 1, and for a single value nothing is left to divide by.
TEST_F(NumericFunctionsTest, Aggregates) {
  Check({{"SUM(1, 2.5)", "3.5", dkNumber},
         {"SUM(VI, VT, 2)", "-3", dkInteger},
         {"SUM(E1:E2)", "0", dkInteger},
         {"AVE(1, E1, 3)", "1.33333333333333333"},
         {"AVE(E1, E2)", "", dkEmpty},
         {"AVE(1, VT)", kError},
         {"MAX(E1, -5)", "0", dkNumber},
         {"MIN(3, 4.5)", "3", dkNumber},
         {"MAX(1, VT)", kError},
         {"PRODUCT(2, 3, 4)", "24"},
         {"PRODUCT(2, E1, VT)", "0"},
         {"VAR(4)", kError},
         {"VAR(1, 3)", "2"},
         {"STDEV(1, 3)", "1.41421356237309505"},
         {"STDEV(4)", kError}});
}

// Results of C and FACT must fit 32 bits: 13! is 6227020800 and fails. For a negative n the
// product formula holds: C(-2, 3) = (-2)(-3)(-4) / 6 = -4. C(-2, k) has magnitude k + 1, so k =
// 2000000000 still fits.
TEST_F(NumericFunctionsTest, RoundingAndIntegers) {
  Check({{"ROUND(2.5, 0)", "3", dkInteger},
         {"ROUND(-2.5, 0)", "-3", dkInteger},
         {"ROUND(1234.5, -2)", "1200", dkNumber},
         {"ROUND(VE, VE)", "0", dkInteger},
         // beyond 32 bits the rounded value stays a number
         {"ROUND(5000000000.4, 0)", "5000000000", dkNumber},
         {"ROUND(-5000000000.5, 0)", "-5000000001", dkNumber},
         {"TRUNC(-1.99, 0)", "-1", dkNumber},
         {"INT(-0.5)", "0", dkInteger},
         {"INT(7.9)", "7"},
         {"INT(3000000000.5)", "0"},
         {"EVEN(1.2)", "2"},
         {"EVEN(-3)", "-4"},
         {"ODD(2)", "3"},
         {"ODD(0)", "1"},
         {"MOD(-7, 3)", "-1"},
         {"MOD(7, 0)", kError},
         {"C(5, 2)", "10"},
         {"C(5, 0)", "1"},
         {"C(30, 15)", "155117520"},
         {"C(40, 20)", kError},
         // Answered at once however large k is: none chosen past n, the sign rule below 0.
         {"C(1, 2000000000)", "0"},
         {"C(3, 5)", "0"},
         {"C(-1, 2000000000)", "1"},
         {"C(-1, 3)", "-1"},
         {"C(-2, 3)", "-4"},
         {"C(-2, 2000000000)", "2000000001"},
         {"C(-3, 2000000000)", kError},
         {"FACT(5)", "120"},
         {"FACT(13)", kError},
         {"SIGN(-2.5)", "-1", dkInteger},
         {"SIGN(E1)", "0"},
         {"ABS(VI)", "3", dkInteger},
         {"ABS(-2.5)", "2.5", dkNumber},
         {"ABS(E1)", "", dkEmpty},
         {"ABS(VT)", kError}});
  // results rounded to doubles
  CheckDouble("ROUND(0.125, 2)", 0.13);
  CheckDouble("ROUND(N1, 2)", 2.68);
  CheckDouble("ROUND(2.675, 2)", 2.68);
  CheckDouble("TRUNC(1.987, 2)", 1.98);
  CheckDouble("ROUND(-1.005, 2)", -1.01);
}

// The functions use 3.1415926 for pi, as PI() shows, so DEGREES(3.1415926) is exactly 180; a more
// precise constant would break these cases. An empty argument stays empty: EXP(E1) is not 1.
TEST_F(NumericFunctionsTest, MathematicalFunctions) {
  Check({{"LOG(2, 8)", "3"},
         {"LOG(10, 0)", kError},
         {"LN(0)", kError},
         {"LN(1)", "0"},
         {"SQRT(-1)", kError},
         {"SQRT(16)", "4"},
         {"POWER(2, 10)", "1024"},
         {"POWER(0, 3)", "0"},
         {"POWER(5, 0)", "1"},
         {"POWER(-8, 0.5)", kError},
         {"DEGREES(3.1415926)", "180"},
         {"RADIANS(180)", "3.14159260000000007"},
         {"RADIANS(E1)", "", dkEmpty},
         {"PI()", "3.1415926"},
         {"EXP(0)", "1"},
         {"EXP(E1)", "", dkEmpty},
         {"SINH(0)", "0"},
         {"ASIN(2)", kError},
         {"COS(0)", "1"}});
  TDataRec r;
  calc.EvaluateValue(zz.Convert("RAND()"), &r);
  // FloatValue means something only for a number, so a wrong kind stops the test before the range
  // is checked.
  ASSERT_EQ(r.Kind, dkNumber);
  EXPECT_GE(r.FloatValue, 0);
  EXPECT_LT(r.FloatValue, 1);
}

}  // namespace
}  // namespace tw::engine
