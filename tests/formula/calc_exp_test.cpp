#include <gtest/gtest.h>

#include "formula/calc_exp.h"
#include "formula/zz2hz.h"
#include "formula_fixture.h"
#include "support/gbk_print.h"

namespace tw::engine {
namespace {

using testing::FormulaTest;

// A compiled text from its result letter and items.
std::string Compiled(char type, std::initializer_list<const char*> items) {
  std::string s(1, type);
  for (const char* item : items) s += std::string(1, kSep) + item;
  return s;
}

class CalcExpTest : public FormulaTest {};

TEST_F(CalcExpTest, ArithmeticAndLiterals) {
  EXPECT_EQ(Eval("1+2*3"), "7");
  EXPECT_EQ(Eval("7/2"), "3.5");
  EXPECT_EQ(Eval("1-2-3"), "-4");
  EXPECT_EQ(Eval("-(2+3)"), "-5");
  EXPECT_EQ(Eval("\"ab\" ^ \"c\""), "abc");
  EXPECT_EQ(Eval("(1 < 2) & (3 > 2)"), "T");
  EXPECT_EQ(Eval("#2024-01-02# = #20240102#"), "T");
  EXPECT_EQ(Eval("NULL = 0"), "F");
  EXPECT_EQ(Eval("4/0"), "\x03");
  // numeric literals are numbers, so an integer overflow cannot come from literals
  EXPECT_EQ(Eval("2147483647+1"), "2147483648");
}

TEST_F(CalcExpTest, CellsPeriodsAndDefaultReport) {
  provider.SetNumber("A1", 1.5, "1");
  provider.SetInt("B1", 2);
  provider.cells["E1"];  // an empty cell
  EXPECT_EQ(Eval("A1+B1"), "3.5");
  EXPECT_EQ(Eval("E1 = 0"), "T");
  provider.SetInt("I1", 2147483647);
  provider.SetInt("I2", 1);
  EXPECT_EQ(Eval("I1+I2"), "\x03");  // integer overflow of two cells
  SetDataRecInt(&provider.periods["1|R->A1"], 9);
  calc.DefaultReport = "R";
  EXPECT_EQ(calc.Evaluate(Compiled('N', {"@-1A1"})), "9");
  EXPECT_EQ(provider.reads.back(), "@1|R->A1");
  calc.Evaluate(Compiled('N', {"@-1X->A1"}));
  EXPECT_EQ(provider.reads.back(), "@1|X->A1");
  EXPECT_EQ(calc.Evaluate(Compiled('N', {"@-.1A1"})), "\x03");
}

TEST_F(CalcExpTest, AreasPushOneOperandPerCell) {
  provider.SetInt("A1", 1);
  provider.SetInt("A2", 2);
  provider.SetNumber("A3", 0.5);
  provider.areas["A1:A3"] = {"A1", "A2", "A3"};
  provider.areas["B1:B2"] = {};
  EXPECT_EQ(calc.Evaluate(Compiled('N', {"(", "A1:A3", "0", ")"})), "3.5");
  TDataRec r;
  calc.EvaluateValue(Compiled('N', {"(", "B1:B2", "0", ")"}), &r);
  EXPECT_EQ(r.Kind, dkInteger);
  EXPECT_EQ(r.IntValue, 0);
}

TEST_F(CalcExpTest, MalformedTextsGiveTheErrorValue) {
  const std::string bad[] = {"", "N", "N\x01", Compiled('N', {"1", "+"}),
                             Compiled('N', {"1", "2", "0", ")"}), Compiled('N', {"1.2.3"}),
                             Compiled('N', {"?"}), Compiled('N', {"(", "1", "142", ")"}),
                             Compiled('N', {"(", "1", "200", ")"})};
  for (const std::string& text : bad) EXPECT_EQ(calc.Evaluate(text), "\x03") << text;
}

TEST_F(CalcExpTest, FixedResultsAndResultType) {
  EXPECT_EQ(calc.Evaluate(Compiled('M', {"(", "\"a\"", "\"b\"", "123", ")"})), "");
  TDataRec r;
  calc.EvaluateValue(Compiled('C', {"1.5"}), &r);
  EXPECT_EQ(r.Kind, dkText);
  EXPECT_EQ(r.TextValue, "1.5");
  calc.EvaluateValue(Compiled('C', {"TRUE"}), &r);
  EXPECT_EQ(r.Kind, dkText);
  EXPECT_EQ(r.TextValue, "");
  calc.EvaluateValue(Compiled('N', {"-5"}), &r);
  EXPECT_EQ(DataRecToDisplayText(&r), "-5");
  calc.EvaluateValue(Compiled('N', {"1e3"}), &r);
  EXPECT_EQ(DataRecToDisplayText(&r), "1000");
}

TEST_F(CalcExpTest, LazyIfEvaluatesOnlyTheChosenBranch) {
  provider.SetInt("A1", 1);
  provider.SetNumber("N1", 2);
  provider.cells["E1"];
  EXPECT_EQ(Eval("IF(false, 1/0, 2.0)"), "2");
  EXPECT_EQ(Eval("IF(E1 = NULL, 1, 2)"), "1");
  EXPECT_EQ(Eval("IF(true, IF(A1 > 0, 10, 20), 30) + IF(false, 1, 2)"), "12");
  provider.reads.clear();
  Eval("IF(A1 > 5, N1, 0.0)");
  EXPECT_EQ(provider.reads, std::vector<std::string>{"A1"});
  // a condition that is not logical gives the error value; an empty one takes the false branch
  EXPECT_EQ(calc.Evaluate(Compiled('I', {"(", "1", "2", "3", "15", ")"})), "\x03");
  EXPECT_EQ(calc.Evaluate(Compiled('I', {"(", "NULL", "2", "3", "15", ")"})), "3");
  // an IF text result comes back as a literal text: a bracket inside it does not split the call
  EXPECT_EQ(Eval("IF(A1 > 0, \"a)(b\", \"c\") ^ \"!\""), "a)(b!");
  EXPECT_EQ(Eval("IF(A1 > 0, \"(\", \")\")"), "(");
}

TEST_F(CalcExpTest, IfResultsBecomeLiterals) {
  provider.cells["E1"];
  // an empty result becomes the literal NULL, which does not equal 0
  EXPECT_EQ(Eval("IF(true, E1, E1) = 0"), "F");
  EXPECT_EQ(Eval("E1 = 0"), "T");
}

TEST_F(CalcExpTest, KeptFormulasReadTheirCellsAnew) {
  // A formula's tokens are read once and kept: later evaluations still read current values,
  // and IF results put in place of their calls never stay behind in the kept tokens.
  provider.SetInt("A1", 0);
  const std::string conditional = zz.Convert("IF(A1 > 1, A1 * 2, A1 - 1) + 1");
  const std::string plain = zz.Convert("A1 * 3");
  const struct {
    int a1;
    const char* conditional;
    const char* plain;
  } rounds[] = {{5, "11", "15"}, {0, "0", "0"}, {2, "5", "6"}, {5, "11", "15"}};
  for (const auto& round : rounds) {
    provider.SetInt("A1", round.a1);
    EXPECT_EQ(calc.Evaluate(conditional), round.conditional) << round.a1;
    EXPECT_EQ(calc.Evaluate(plain), round.plain) << round.a1;
  }
  // More distinct formulas than an evaluator keeps: the first ones are read again.
  for (int i = 0; i < 70000; ++i) {
    const std::string text = Compiled('N', {std::to_string(i).c_str(), "1", "+"});
    ASSERT_EQ(calc.Evaluate(text), std::to_string(i + 1));
  }
  EXPECT_EQ(calc.Evaluate(conditional), "11");
}

TEST_F(CalcExpTest, ConditionalAggregatesReachTheProvider) {
  provider.SetNumber("A1", 3);
  provider.SetBool("X", true);
  SetDataRecFloat(&provider.answers[48], 10);
  SetDataRecInt(&provider.answers[49], 4);
  EXPECT_EQ(Eval("SUMIF(\"r\", A1, X) + COUNTIF(\"s\", A1 > 0)"), "14");
  ASSERT_EQ(provider.calls.size(), 2u);
  EXPECT_EQ(provider.calls[0].index, 48);
  ASSERT_EQ(provider.calls[0].args.size(), 3u);
  EXPECT_EQ(provider.calls[0].args[0].TextValue, "R");
  EXPECT_EQ(provider.calls[0].args[1].TextValue, std::string("N") + kSep + "A1");
  EXPECT_EQ(provider.calls[0].args[2].TextValue, std::string("L") + kSep + "X");
  EXPECT_EQ(provider.calls[1].index, 49);
  EXPECT_EQ(provider.calls[1].args.size(), 2u);
  // beside an aggregate IF is an ordinary function: both branches are evaluated
  provider.calls.clear();
  provider.reads.clear();
  EXPECT_EQ(Eval("IF(X, 1.0, A1) + COUNTIF(\"s\", X)"), "5");
  EXPECT_EQ(provider.reads, (std::vector<std::string>{"X", "A1"}));
}

// An entry without a routine fails the whole formula, also where an operator would otherwise
// read the failed call as false.
TEST_F(CalcExpTest, CallWithoutRoutineFailsTheWholeFormula) {
  for (const char* index : {"133", "134", "142"}) {
    EXPECT_EQ(calc.Evaluate(Compiled('L', {"(", "1", index, ")", "TRUE", "|"})), "\x03") << index;
    EXPECT_EQ(calc.Evaluate(Compiled('L', {"TRUE", "(", "1", index, ")", "|"})), "\x03") << index;
  }
  EXPECT_EQ(calc.Evaluate(Compiled('L', {"(", "FALSE", "77", ")", "TRUE", "|"})), "T");
}

TEST(CalcExpArgsTest, EmptyIsReadOnlyWhereAllowed) {
  TDataRec empty, number, text;
  SetDataRecFloat(&number, 2.5L);
  SetDataRecString(&text, "x");
  int32_t i = -1;
  long double x = -1;
  std::string s = "?";
  bool b = false;
  EXPECT_FALSE(TCalcExp::ValueToIntArg(&empty, &i, false));
  EXPECT_FALSE(TCalcExp::ValueToFloatArg(&empty, &x, false));
  EXPECT_FALSE(TCalcExp::ValueToTextArg(&empty, &s, false));
  EXPECT_FALSE(TCalcExp::ValueToBoolArg(&empty, &b, false));
  EXPECT_FALSE(TCalcExp::ValueToIntArg(nullptr, &i, true));
  EXPECT_FALSE(TCalcExp::ValueToFloatArg(nullptr, &x, true));
  ASSERT_TRUE(TCalcExp::ValueToIntArg(&empty, &i, true));
  EXPECT_EQ(i, 0);
  ASSERT_TRUE(TCalcExp::ValueToFloatArg(&empty, &x, true));
  EXPECT_EQ(x, 0);
  ASSERT_TRUE(TCalcExp::ValueToTextArg(&empty, &s, true));
  EXPECT_EQ(s, "");
  ASSERT_TRUE(TCalcExp::ValueToBoolArg(&empty, &b, true));
  EXPECT_TRUE(b);
  ASSERT_TRUE(TCalcExp::ValueToIntArg(&number, &i, false));
  EXPECT_EQ(i, 3);  // half away from zero
  ASSERT_TRUE(TCalcExp::ValueToFloatArg(&number, &x, false));
  EXPECT_EQ(x, 2.5L);
  EXPECT_FALSE(TCalcExp::ValueToBoolArg(&text, &b, true));
}

TEST(CalcExpRoutinesTest, EveryIndexButThreeHasARoutine) {
  TCalcExp calc;
  for (int i = 0; i < 154; ++i) {
    bool unbound = i == 133 || i == 134 || i == 142;
    EXPECT_EQ(calc.HasRoutine(i), !unbound) << i;
  }
  EXPECT_FALSE(calc.HasRoutine(154));
}

TEST_F(CalcExpTest, SelfAndBalanceDecimals) {
  provider.SetNumber("A1", 1.004);
  provider.self = "A1";
  EXPECT_EQ(calc.Evaluate(Compiled('*', {"(", "79", ")"})), "1.004");
  provider.balance_decimals = 2;
  EXPECT_EQ(Eval("A1 = 1"), "T");
  provider.balance_decimals = -1;
  EXPECT_EQ(Eval("A1 = 1"), "F");
}

// A provider that calculates a cell by evaluating another formula with the same evaluator.
class ReentrantProvider : public testing::TestProvider {
 public:
  TCalcExp* calc = nullptr;
  std::string inner;
  void GetCellValue(const std::string& ref, TDataRec* value) override {
    if (ref == "F1") {
      calc->EvaluateValue(inner, value);
      return;
    }
    TestProvider::GetCellValue(ref, value);
  }
};

TEST(CalcExpReentryTest, AProviderMayEvaluateWhileAFormulaRuns) {
  ReentrantProvider provider;
  TCalcExp calc;
  provider.calc = &calc;
  calc.Provider = &provider;
  provider.SetInt("A1", 40);
  provider.inner = Compiled('I', {"A1", "2", "+"});
  EXPECT_EQ(calc.Evaluate(Compiled('N', {"F1", "F1", "+", "1", "+"})), "85");
}

}  // namespace
}  // namespace tw::engine

namespace tw::engine {
namespace {

// Compiled texts put together from random items never escape as exceptions or crash: every
// malformed text ends as some value, most often the error value.
TEST(CalcExpRobustnessTest, RandomCompiledTextsEndAsValues) {
  const char* items[] = {"(", ")", "15", "0", "1", "2.5", "-3", "\"a(\"", "#2024-01-02#", "A1",
                         "A1:A3", "@-1A1", "NULL", "T", "+", "-", "*", "/", "~", "!", "&", "|",
                         "^", "=", "<>", "<=", "153", "48", "142", "999", "(SUMIF;", "%)%", ";"};
  testing::TestProvider provider;
  provider.SetInt("A1", 1);
  provider.areas["A1:A3"] = {"A1", "A2", "A3"};
  TCalcExp calc;
  calc.Provider = &provider;
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string text = "N";
    int count = static_cast<int>(next() % 12);
    for (int i = 0; i < count; ++i) {
      text += kSep;
      text += items[next() % (sizeof items / sizeof items[0])];
    }
    TDataRec r;
    EXPECT_NO_THROW(calc.EvaluateValue(text, &r));
    EXPECT_NE(r.Kind, dkBracket);
  }
}

}  // namespace
}  // namespace tw::engine
