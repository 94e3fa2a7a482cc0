/*
 * Calls the TDataRec operations directly, with no formula compiled: arithmetic, text joining,
 * logic, comparison, reading values out and rounding, then the number comparison that works to a
 * count of decimals. Small builders make the operands, and Apply and Cmp turn an outcome into one
 * string, so a case fits on a line. The operations fail in two ways, and the cases keep them
 * apart: kinds that do not fit return false, shown as "refused", while a result outside the
 * integer range throws core::Exception.
 */
#include <gtest/gtest.h>

#include <climits>

#include "core/exception.h"
#include "formula/data_rec.h"
#include "formula/number_compare.h"

namespace tw::engine {
namespace {

TDataRec Int(int v) {
  TDataRec r;
  SetDataRecInt(&r, v);
  return r;
}
// The decimals text is assigned after the setter, so the text passed here stands whatever the
// setter leaves in that field. The default is a number that states no decimals.
TDataRec Num(long double v, const char* decimals = "") {
  TDataRec r;
  SetDataRecFloat(&r, v);
  r.Decimals = decimals;
  return r;
}
TDataRec Text(const char* s) {
  TDataRec r;
  SetDataRecString(&r, s);
  return r;
}
TDataRec Date(const char* s) {
  TDataRec r;
  SetDataRecDate(&r, s);
  return r;
}
TDataRec Bool(bool b) {
  TDataRec r;
  SetDataRecBool(&r, b);
  return r;
}
// Relies on a new record being empty. The literal mark matters only to the comparison cases: an
// unmarked empty equals 0, a marked one does not.
TDataRec Empty(bool literal = false) {
  TDataRec r;
  r.IsLiteral = literal;
  return r;
}
TDataRec Error() {
  TDataRec r;
  SetDataRecError(&r);
  return r;
}

using BinaryOp = bool (*)(const TDataRec&, const TDataRec&, TDataRec*);

// Result display text, or "refused" when the operation does not accept the kinds.
std::string Apply(BinaryOp op, const TDataRec& a, const TDataRec& b) {
  // The kind's number leads the text because different kinds can show the same digits: "0:3" is
  // the integer 3, "3:3" would be the number. The cases below use 0 for integer, 1 for logical, 2
  // for text, 3 for number and 6 for empty. Exceptions pass through, as the EXPECT_THROW cases
  // need.
  TDataRec r;
  if (!op(a, b, &r)) return "refused";
  return std::to_string(r.Kind) + ":" + DataRecToDisplayText(&r);
}

// Two integers give an integer or throw; they are not widened to a number. A single empty operand
// counts as 0, while two empties stay empty. Division gives a number even for two integers, so 7 /
// 2 is 3.5.
TEST(DataRecTest, ArithmeticKindsAndResults) {
  EXPECT_EQ(Apply(DataRecAdd, Int(1), Int(2)), "0:3");
  // The same sum that throws for two integers goes through here, because one number operand makes
  // the result a number, which can hold 2147483648.
  EXPECT_EQ(Apply(DataRecAdd, Int(2147483647), Num(1.0)), "3:2147483648");
  EXPECT_EQ(Apply(DataRecAdd, Int(2), Empty()), "0:2");
  EXPECT_EQ(Apply(DataRecAdd, Empty(), Empty()), "6:");
  EXPECT_EQ(Apply(DataRecSub, Empty(), Int(2)), "0:-2");
  EXPECT_EQ(Apply(DataRecSub, Empty(), Num(2.5)), "3:-2.5");
  EXPECT_EQ(Apply(DataRecMul, Int(3), Empty()), "0:0");
  EXPECT_EQ(Apply(DataRecMul, Empty(), Num(3)), "3:0");
  EXPECT_EQ(Apply(DataRecDiv, Int(7), Int(2)), "3:3.5");
  EXPECT_EQ(Apply(DataRecDiv, Int(4), Int(0)), "refused");
  EXPECT_EQ(Apply(DataRecDiv, Int(4), Num(0)), "refused");
  EXPECT_EQ(Apply(DataRecDiv, Int(4), Empty()), "refused");
  // An empty dividend outranks the zero divisor: this gives the number 0, though 4 divided by the
  // same 0 is refused.
  EXPECT_EQ(Apply(DataRecDiv, Empty(), Int(0)), "3:0");
  EXPECT_EQ(Apply(DataRecDiv, Empty(), Empty()), "6:");
  EXPECT_EQ(Apply(DataRecAdd, Text("a"), Int(1)), "refused");
  EXPECT_EQ(Apply(DataRecAdd, Int(1), Error()), "refused");
  EXPECT_THROW(Apply(DataRecAdd, Int(2147483647), Int(1)), core::Exception);
  // 65536 * 65536 is 2^32, whose low 32 bits are all zero, so a product that wrapped would pass
  // for 0.
  EXPECT_THROW(Apply(DataRecMul, Int(65536), Int(65536)), core::Exception);
  TDataRec r;
  // Negating INT_MIN needs 2147483648, one more than INT_MAX.
  EXPECT_THROW(DataRecNegate(Int(INT_MIN), &r), core::Exception);
}

// A product adds the counts of its factors (2 + 1 = 3), negation keeps the count, and a quotient
// states none, whatever its operands had.
TEST(DataRecTest, DecimalsTravelWithNumbers) {
  TDataRec r;
  ASSERT_TRUE(DataRecAdd(Num(1.25, "2"), Int(1), &r));
  EXPECT_EQ(r.Decimals, "2");
  EXPECT_EQ(DataRecToDisplayText(&r), "2.25");
  TDataRec m;
  DataRecMul(Num(1.25, "2"), Num(0.5, "1"), &m);
  EXPECT_EQ(m.Decimals, "3");
  TDataRec s;
  DataRecSub(Num(1), Num(2), &s);
  // Two numbers without decimals give "0" here, not an empty text: the difference writes a count.
  // With an integer as the other operand the number's own text is handed on instead, as the copies
  // in the next test show.
  EXPECT_EQ(s.Decimals, "0");
  TDataRec n;
  DataRecNegate(Num(1.5, "1"), &n);
  EXPECT_EQ(n.Decimals, "1");
  TDataRec q;
  DataRecDiv(Num(1, "2"), Num(4, "2"), &q);
  EXPECT_EQ(q.Decimals, "");
}

// A decimals text is kept as given; a sum or product counts it as std::from_chars reads it in
// full (else 0) and writes its count as std::to_string does.
TEST(DataRecTest, DecimalsTextsKeepTheirTextAndCountAsReadInFull) {
  // "02" is read in full as 2, so the product has 2 + 2 = 4. " 3", "3x" and "+3" are not, since
  // std::from_chars takes neither a leading blank nor a plus sign and stops at the x; they count 0
  // and leave "2". A negative count is used as it is: -1 + 2 = 1.
  const struct {
    const char* text;
    const char* timesTwo;  // the decimals of a product with a number of "2"
  } cases[] = {{"3", "5"},  {"", "2"},   {"-1", "1"},  {"02", "4"},         {" 3", "2"},
               {"3x", "2"}, {"+3", "2"}, {"12", "14"}, {"99", "101"}};
  for (const auto& c : cases) {
    TDataRec product;
    ASSERT_TRUE(DataRecMul(Num(1.5, c.text), Num(2, "2"), &product)) << c.text;
    EXPECT_EQ(product.Decimals, c.timesTwo) << c.text;
    TDataRec copy;
    // Adding an integer must not rewrite the text: "02" stays "02" and "3x" stays "3x".
    ASSERT_TRUE(DataRecAdd(Num(1.5, c.text), Int(1), &copy));
    EXPECT_EQ(copy.Decimals, c.text);
  }
  TDataRec r;
  // The field has a limited length, and a text of twelve characters throws instead of being cut
  // short.
  EXPECT_THROW(r.Decimals = "123456789012", core::Exception);
}

// OR takes an operand that is not logical as false, so even the integer 5 or an error gives F
// beside false. AND is stricter and refuses true with an integer, but both AND and NOT read an
// empty operand as false.
TEST(DataRecTest, TextJoiningAndLogic) {
  EXPECT_EQ(Apply(DataRecConcat, Text("ab"), Text("c")), "2:abc");
  EXPECT_EQ(Apply(DataRecConcat, Text("ab"), Empty()), "2:ab");
  EXPECT_EQ(Apply(DataRecConcat, Text("ab"), Int(1)), "refused");
  EXPECT_EQ(Apply(DataRecOr, Bool(false), Int(5)), "1:F");
  EXPECT_EQ(Apply(DataRecOr, Bool(true), Int(5)), "1:T");
  EXPECT_EQ(Apply(DataRecOr, Error(), Bool(false)), "1:F");
  EXPECT_EQ(Apply(DataRecAnd, Bool(true), Int(5)), "refused");
  EXPECT_EQ(Apply(DataRecAnd, Bool(true), Empty()), "1:F");
  TDataRec r;
  ASSERT_TRUE(DataRecNot(Empty(), &r));
  EXPECT_EQ(DataRecToDisplayText(&r), "T");
  EXPECT_FALSE(DataRecNot(Int(1), &r));
}

// The text d is the count of decimals to compare by: with "2", 1.004 equals 1 and 1.006 does not.
// The result carries no kind prefix, unlike Apply's.
std::string Cmp(CompareOp op, const TDataRec& a, const TDataRec& b, const char* d = "-1") {
  TDataRec r;
  if (!DataRecCompare(op, a, b, d, &r)) return "refused";
  return DataRecToDisplayText(&r);
}

// An empty value takes the zero or empty text of the other side's kind, so it is less than 3,
// greater than -1 and less than "x". One marked as a literal equals only another empty or the
// empty text, not 0 or false. Dates compare alike with or without dashes.
TEST(DataRecTest, Comparisons) {
  using enum CompareOp;
  EXPECT_EQ(Cmp(Equal, Empty(), Int(0)), "T");
  EXPECT_EQ(Cmp(Equal, Int(0), Empty()), "T");
  EXPECT_EQ(Cmp(Equal, Empty(true), Int(0)), "F");
  EXPECT_EQ(Cmp(Equal, Empty(true), Empty()), "T");
  EXPECT_EQ(Cmp(Equal, Empty(true), Text("")), "T");
  EXPECT_EQ(Cmp(Equal, Empty(true), Bool(false)), "F");
  EXPECT_EQ(Cmp(Equal, Date("2024-01-02"), Date("20240102")), "T");
  EXPECT_EQ(Cmp(Equal, Num(1.004), Num(1.0), "2"), "T");
  EXPECT_EQ(Cmp(Equal, Num(1.006), Num(1.0), "2"), "F");
  EXPECT_EQ(Cmp(Equal, Num(0.1L + 0.2L), Num(0.3L)), "T");
  EXPECT_EQ(Cmp(Equal, Int(1), Num(1.0)), "T");
  EXPECT_EQ(Cmp(Equal, Int(1), Text("1")), "refused");
  EXPECT_EQ(Cmp(Equal, Error(), Error()), "refused");
  EXPECT_EQ(Cmp(NotEqual, Text("a"), Text("b")), "T");
  EXPECT_EQ(Cmp(Greater, Text("b"), Text("a")), "T");
  // Ordering uses the same tolerance as equality. At two decimals 1.004 counts as equal to 1, so
  // Greater is false and GreaterEqual true; 1.006 lies beyond half of 0.01 and is greater.
  EXPECT_EQ(Cmp(Greater, Num(1.006), Num(1.0), "2"), "T");
  EXPECT_EQ(Cmp(Greater, Num(1.004), Num(1.0), "2"), "F");
  EXPECT_EQ(Cmp(GreaterEqual, Num(1.004), Num(1.0), "2"), "T");
  EXPECT_EQ(Cmp(Less, Empty(), Int(3)), "T");
  EXPECT_EQ(Cmp(Less, Empty(), Text("x")), "T");
  EXPECT_EQ(Cmp(Less, Text("x"), Empty()), "F");
  EXPECT_EQ(Cmp(Greater, Empty(), Int(-1)), "T");
  EXPECT_EQ(Cmp(Less, Bool(false), Bool(true)), "T");
  EXPECT_EQ(Cmp(LessEqual, Int(2), Int(2)), "T");
  EXPECT_EQ(Cmp(LessEqual, Int(3), Int(2)), "F");
  EXPECT_EQ(Cmp(Greater, Date("2024-02-01"), Date("20240131")), "T");
}

TEST(DataRecTest, AccessAndDisplay) {
  TDataRec v;
  EXPECT_EQ(DataRecToDisplayText(&v), "");
  SetDataRecError(&v);
  EXPECT_EQ(DataRecToDisplayText(&v), "\x03");
  SetDataRecBracket(&v, "(");
  // A bracket shows the same mark as an error, and reading it as text is refused.
  EXPECT_EQ(DataRecToDisplayText(&v), "\x03");
  std::string s;
  EXPECT_FALSE(GetDataRecText(&v, &s));
  SetDataRecFloat(&v, 2.5);
  int32_t i;
  ASSERT_TRUE(GetDataRecInt(&v, &i));
  // Reading a number as an integer rounds a half away from zero. Out of range it throws, as 3e9
  // does below, whereas a kind that cannot be read, such as a logical, returns false.
  EXPECT_EQ(i, 3);
  SetDataRecFloat(&v, 3e9);
  EXPECT_THROW(GetDataRecInt(&v, &i), core::Exception);
  SetDataRecBool(&v, true);
  EXPECT_FALSE(GetDataRecInt(&v, &i));
  EXPECT_FALSE(SetDataRecInt(nullptr, 1));
  // setting a kind keeps the other payloads
  SetDataRecInt(&v, 7);
  // This 1 is left over from SetDataRecBool above, so Kind has to be looked at before any payload
  // is used.
  EXPECT_EQ(v.BoolValue, 1);
}

// Halves go away from zero, and a value a hair below a half is taken as one: 0.49999999999999
// gives 1.
TEST(DataRecTest, RoundingRoutines) {
  const std::pair<long double, int> cases[] = {
      {2.5L, 3}, {-2.5L, -3}, {2.4L, 2}, {-2.6L, -3}, {0, 0}, {0.49999999999999L, 1},
      {2147483647.0L, 2147483647}};
  for (auto [x, expected] : cases) EXPECT_EQ(RoundToInt(x), expected) << static_cast<double>(x);
  // The range is judged after rounding: 2147483647.6 becomes 2147483648, one too many.
  EXPECT_THROW(RoundToInt(2147483647.6L), core::Exception);
  EXPECT_THROW(RoundToInt(-3e9L), core::Exception);
  EXPECT_EQ(RoundToInt64(3e9L + 0.5L), 3000000001LL);
  // Unlike RoundToInt, truncation answers 0 for a value out of range and does not throw.
  EXPECT_EQ(TruncToInt(3e9L), 0);
  EXPECT_EQ(TruncToInt(-7.9L), -7);
  EXPECT_EQ(CompareDateText("2024-01-02", "20240102"), 0);
  EXPECT_LT(CompareDateText("2024-01-02", "20240103"), 0);
}

// The expected value is the sign of a against b. Stated decimals set a tolerance of half a unit in
// the last place: 0.005 for "2", 0.5 for "0". With neither side stating any, 0 and 0.00001 are
// equal, but a "6" on one side is enough to tell them apart.
TEST(NumberCompareTest, ToleranceByDecimals) {
  struct Case {
    const char* da;
    const char* db;
    // Kept as doubles, so that 0.1 + 0.2 and 0.3 are two different values that must still compare
    // equal.
    double a, b;
    int expected;
  };
  const Case cases[] = {
      {"2", "2", 1.004, 1.0, 0},   {"2", "2", 1.006, 1.0, 1},   {"", "", 0.1 + 0.2, 0.3, 0},
      {"", "", 0, 0.00001, 0},     {"6", "", 0, 0.00001, -1},   {"", "", 1, 2, -1},
      {"2", "", 1.0, 1.004, 0},    {"", "", 1.25, 1.26, -1},    {"", "", 1e-9, 0, 0},
      {"0", "0", 3.4, 3.0, 0},     {"0", "0", 3.6, 3.0, 1},
      // Balancing to -24 decimals: the tolerance 5 * 10^23 holds the run-time pow's 10^23,
      // one step above the correctly rounded power a compiler would fold.
      {"-24", "-24", 0x1.a784379d99db4p+78, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareNumbers(c.da, c.db, c.a, c.b), c.expected) << c.a << " " << c.b;
  }
}

// The count of decimals stops at 8, for 1/3 as for 2.5e-10. Cutting a run leaves its first digit
// in place and does not round: "0.2999999" becomes "0.29", not "0.3". Zeros before the point are
// no run to cut, so "100000.5" stays whole.
TEST(NumberCompareTest, SignificantDecimalsAndRuns) {
  EXPECT_EQ(SignificantDecimals(0.1), 1);
  EXPECT_EQ(SignificantDecimals(1.0 / 3), 8);
  EXPECT_EQ(SignificantDecimals(2.5e-10), 8);
  EXPECT_EQ(SignificantDecimals(1.5e20), 0);
  EXPECT_EQ(SignificantDecimals(12), 0);
  EXPECT_EQ(CutZeroRun("1.2300000001"), "1.230");
  EXPECT_EQ(CutNineRun("0.2999999"), "0.29");
  EXPECT_EQ(CutZeroRun("100000.5"), "100000.5");
}

}  // namespace
}  // namespace tw::engine
