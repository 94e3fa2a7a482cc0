// A compiled formula's tokens: each text classified once, the same whether read into a fresh
// token or into one a previous formula used. An IF result stands in its call's place as a
// literal token; made straight from the value it must be the token reading the value's literal
// text gives (the number to the last bit).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formula/data_rec.h"
#include "formula/exp_program.h"
#include "formula/zz2hz.h"

namespace tw::engine {
namespace {

// Every field; a literal token made from a value has no text to compare.
void ExpectSameToken(const TExpToken& a, const TExpToken& b, const std::string& text,
                     bool withText = true) {
  if (withText) { ASSERT_EQ(a.Text, b.Text) << text; }
  // A failed ASSERT leaves only this helper, so the calling loop goes on with its next case.
  ASSERT_EQ(a.Kind, b.Kind) << text;
  ASSERT_EQ(a.Operand, b.Operand) << text;
  ASSERT_EQ(a.Operator, b.Operator) << text;
  // Ten bytes are the value of an 80-bit long double; the rest of its storage is padding with no
  // defined content. Comparing bytes also tells -0 from 0 and lets a NaN match itself, which ==
  // would not.
  ASSERT_EQ(std::memcmp(&a.Number, &b.Number, 10), 0) << text;
  ASSERT_EQ(a.Offset, b.Offset) << text;
  ASSERT_EQ(a.Payload(), b.Payload()) << text;
  ASSERT_EQ(a.Flag, b.Flag) << text;
  ASSERT_EQ(a.IsClose, b.IsClose) << text;
  ASSERT_EQ(a.IsOpen, b.IsOpen) << text;
  ASSERT_EQ(a.IsIfIndex, b.IsIfIndex) << text;
  ASSERT_EQ(a.IsSplit, b.IsSplit) << text;
  ASSERT_EQ(a.Read, b.Read) << text;
  // Only the first token is checked: it is the one that may have been reused and must have dropped
  // an earlier formula's bound reads.
  ASSERT_EQ(a.Bound, nullptr) << text;
}

void ExpectLiteralAsItsText(const TDataRec& value) {
  const std::string text = LiteralText(value);
  ExpectSameToken(LiteralToken(value), ReadExpToken(text), text, false);
}

// One text with the fields it must give. Raise stands both for tokens that are no operand and for
// operands that cannot be read, such as "1x"; the number is 0 wherever none was read.
struct TCase {
  const char* text;
  TTokenKind kind;
  TOperandKind operand;
  TOperatorKind op;
  long double number;
};

constexpr TTokenKind kOperand = TTokenKind::Operand, kOperator = TTokenKind::Operator;
constexpr TOperandKind kRaise = TOperandKind::Raise;
constexpr TOperatorKind kUnknown = TOperatorKind::Unknown;

// A minus with digits is one operator token that carries its number, so "-2.5" holds -2.5, while a
// malformed one such as "-1.2.3" stays an operator of unknown kind. An exponent takes no sign
// ("0.5e-1" is unreadable), "e5" is a cell and not a number, and a number may end with a point but
// not begin with one.
const TCase kCases[] = {
    {"", TTokenKind::Stop, kRaise, kUnknown, 0},
    {"(", TTokenKind::Open, kRaise, kUnknown, 0},
    {")", kOperator, kRaise, TOperatorKind::Call, 0},
    {"!", kOperator, kRaise, TOperatorKind::Not, 0},
    {"~", kOperator, kRaise, TOperatorKind::Negate, 0},
    {"&", kOperator, kRaise, TOperatorKind::And, 0},
    {"|", kOperator, kRaise, TOperatorKind::Or, 0},
    {"+", kOperator, kRaise, TOperatorKind::Add, 0},
    {"-", kOperator, kRaise, TOperatorKind::Sub, 0},
    {"*", kOperator, kRaise, TOperatorKind::Mul, 0},
    {"/", kOperator, kRaise, TOperatorKind::Div, 0},
    {"^", kOperator, kRaise, TOperatorKind::Concat, 0},
    {"=", kOperator, kRaise, TOperatorKind::Equal, 0},
    {"<>", kOperator, kRaise, TOperatorKind::NotEqual, 0},
    {"<", kOperator, kRaise, TOperatorKind::Less, 0},
    {">", kOperator, kRaise, TOperatorKind::Greater, 0},
    {"<=", kOperator, kRaise, TOperatorKind::LessEqual, 0},
    {">=", kOperator, kRaise, TOperatorKind::GreaterEqual, 0},
    {"=<", kOperator, kRaise, kUnknown, 0},
    {"><", kOperator, kRaise, kUnknown, 0},
    {"<<>", kOperator, kRaise, kUnknown, 0},
    {"-2.5", kOperator, kRaise, TOperatorKind::NegativeNumber, -2.5L},
    {"-1e3", kOperator, kRaise, TOperatorKind::NegativeNumber, -1000},
    {"-1.2.3", kOperator, kRaise, kUnknown, 0},
    {"-e", kOperator, kRaise, kUnknown, 0},
    {"15", kOperand, TOperandKind::Number, kUnknown, 15},
    {"0.17", kOperand, TOperandKind::Number, kUnknown, 0.17L},
    {"0.5e-1", kOperand, kRaise, kUnknown, 0},
    {".5", TTokenKind::Bad, kRaise, kUnknown, 0},
    {"5.", kOperand, TOperandKind::Number, kUnknown, 5},
    {"2e3", kOperand, TOperandKind::Number, kUnknown, 2000},
    {"2E3", kOperand, TOperandKind::Number, kUnknown, 2000},
    {"2e", kOperand, kRaise, kUnknown, 0},
    {"2e3e", kOperand, kRaise, kUnknown, 0},
    {"2e3e4", kOperand, kRaise, kUnknown, 0},
    {"1.2.3", kOperand, kRaise, kUnknown, 0},
    {"1x", kOperand, kRaise, kUnknown, 0},
    {"A1", kOperand, TOperandKind::Cell, kUnknown, 0},
    {"e5", kOperand, TOperandKind::Cell, kUnknown, 0},
    {"R2->B3", kOperand, TOperandKind::Cell, kUnknown, 0},
    {"A1:B2", kOperand, TOperandKind::Area, kUnknown, 0},
    {"null", kOperand, TOperandKind::Null, kUnknown, 0},
    {"True", kOperand, TOperandKind::Logical, kUnknown, 0},
    {"f", kOperand, TOperandKind::Logical, kUnknown, 0},
    {"\"a,b\"", kOperand, TOperandKind::Text, kUnknown, 0},
    {"#2024-01-02#", kOperand, TOperandKind::Date, kUnknown, 0},
    {"@-1A1", kOperand, TOperandKind::Period, kUnknown, 0},
    {"@1A1", kOperand, kRaise, kUnknown, 0},
    {"@-1.5A1", kOperand, kRaise, kUnknown, 0},
    {"?", TTokenKind::Bad, kRaise, kUnknown, 0},
};

TEST(ExpTokensTest, EachTextClassified) {
  for (const TCase& c : kCases) {
    const TExpToken t = ReadExpToken(c.text);
    EXPECT_EQ(t.Kind, c.kind) << c.text;
    EXPECT_EQ(t.Operand, c.operand) << c.text;
    EXPECT_EQ(t.Operator, c.op) << c.text;
    // Compared as long double, so 0.17 has to be read at full precision; a detour through double
    // would fail.
    EXPECT_EQ(t.Number, c.number) << c.text;
  }
  EXPECT_TRUE(ReadExpToken("15").IsIfIndex);
  EXPECT_TRUE(ReadExpToken("<>").IsSplit);
  // A closing bracket is classed as an operator like "<>", yet it does not carry the split mark.
  EXPECT_FALSE(ReadExpToken(")").IsSplit);
  EXPECT_EQ(ReadExpToken("\"a,b\"").Payload(), "a,b");
  // The offset is stored without its minus sign and with all its digits, and the payload is only
  // the cell that follows.
  EXPECT_EQ(ReadExpToken("@-12B3").Offset, 12);
  EXPECT_EQ(ReadExpToken("@-12B3").Payload(), "B3");
}

TEST(ExpTokensTest, UsedTokensReadAsFreshOnes) {
  // Every case read into tokens left by every other case (and by an area's bound reads).
  std::vector<TExpToken> room(1);
  for (const TCase& before : kCases) {
    for (const TCase& c : kCases) {
      // The first read fills the token with values that must not survive: after "-2.5", reading
      // "(" has to put the number back to 0.
      ReadExpToken(before.text, room[0]);
      // Put there by hand so that the null check in ExpectSameToken shows the next read removes
      // it.
      room[0].Bound = std::make_unique<TBoundReads>();
      ReadExpToken(c.text, room[0]);
      ExpectSameToken(room[0], ReadExpToken(c.text), c.text);
    }
  }
  // Whole bodies: longer and shorter lists read into the same room.
  std::string body, sep(1, kSep);
  std::vector<std::string> bodies;
  for (const TCase& c : kCases) {
    // Each body extends the one before by a case and a quoted text of 40 characters, longer than
    // the short-string buffers of the common standard libraries, so reused tokens hold allocated
    // text as well. The empty case adds nothing, which makes the first body empty.
    if (*c.text) body += sep + c.text + sep + "\"" + std::string(40, 'x') + "\"";
    bodies.push_back(body);
  }
  bodies.push_back("");
  for (size_t i = 0; i < bodies.size(); ++i) {
    // Steps of 7 mix long and short bodies: indices 0, 7 and so on up to 49, then 5, 12. With 50
    // cases there are 51 bodies, and as 7 does not divide 51 each is visited once. A table that
    // made the count a multiple of 7 would leave bodies out.
    const std::string& each = bodies[(i * 7) % bodies.size()];
    const std::vector<TExpToken> fresh = ReadExpTokens(each);
    // The room may still hold tokens of a longer body past the end of this one, so the returned
    // count, not the size of the room, says how many are valid.
    ASSERT_EQ(ReadExpTokens(each, room), fresh.size());
    for (size_t k = 0; k < fresh.size(); ++k) ExpectSameToken(room[k], fresh[k], fresh[k].Text);
  }
}

TEST(LiteralTokenTest, MadeAsItsTextReads) {
  // The hand-picked values cover signed zeros, the neighbours of 15 about one long double step
  // away, powers of ten from small to huge, and values that are not finite.
  std::vector<long double> numbers = {0.0L, -0.0L, 15, -15, 15.000000000000000001L, 14.999999999999999999L,
                                      1e-4L, 9.99999e-5L, 1e-3L, 1e17L, 1e18L, 999999999999999999.5L,
                                      -1e18L, 0.1L, 31.33L, 2.675L, 1 / 3.0L, -2 / 3.0L, 1e300L,
                                      INFINITY, -INFINITY, NAN};
  std::mt19937_64 random(11);
  std::uniform_real_distribution<double> exponent(-8, 21), mantissa(1, 10);
  for (int i = 0; i < 20000; ++i) {
    // A mantissa from 1 to 10 times a whole power of ten, from 10^-8 to 10^20, spreads the values
    // over the magnitudes; drawn directly from one range, nearly all would be large. The long
    // double product also fills bits a double lacks.
    const long double x = mantissa(random) * std::pow(10.0L, std::floor(exponent(random)));
    numbers.push_back(i % 3 == 0 ? -x : x);
    numbers.push_back(std::nearbyint(x * 100) / 100);  // two decimals, as ROUND leaves them
  }
  for (long double x : numbers) {
    TDataRec value;
    SetDataRecFloat(&value, x);
    ExpectLiteralAsItsText(value);
  }
  // INT_MIN is here because its magnitude does not fit an int32_t, so its text cannot be made by
  // negating first.
  for (int32_t i : {0, 1, -1, 15, -15, 150, INT_MAX, INT_MIN}) {
    TDataRec value;
    SetDataRecInt(&value, i);
    ExpectLiteralAsItsText(value);
  }
  TDataRec empty, yes, no, text, date;
  SetDataRecNull(&empty);
  SetDataRecBool(&yes, true);
  SetDataRecBool(&no, false);
  // The comma and the inner quotes must come back unchanged in the payload, although quotes also
  // enclose the literal.
  SetDataRecString(&text, "a,\"b\"");
  SetDataRecDate(&date, "2026-12-13");
  for (const TDataRec* value : {&empty, &yes, &no, &text, &date}) ExpectLiteralAsItsText(*value);
}

}  // namespace
}  // namespace tw::engine
