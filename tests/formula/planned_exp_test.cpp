// A planned formula gives what evaluating its compiled text gives: the same value to the last
// field and bit, and the same cell reads in the same order; random formulas and random token
// lists (malformed ones too) against the text's own evaluation.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "formula/calc_exp.h"
#include "formula/planned_exp.h"
#include "formula/zz2hz.h"
#include "formula_fixture.h"

namespace tw::engine::testing {
namespace {

// Binds every cell it holds; bound reads are logged like reads by name.
class BindingProvider : public TestProvider {
 public:
  bool BindCellRead(const std::string& ref, TCellBinding* binding) override {
    auto it = cells.find(ref);
    if (it == cells.end()) return false;
    binding->Reader = this;
    binding->Target = &*it;
    return true;
  }
  void ReadBoundCell(const TCellBinding& binding, TDataRec* value) override {
    const auto& cell = *static_cast<const std::pair<const std::string, TDataRec>*>(binding.Target);
    reads.push_back(cell.first);
    *value = cell.second;
  }
};

void ExpectSameValue(const TDataRec& a, const TDataRec& b, const std::string& what) {
  ASSERT_EQ(a.Kind, b.Kind) << what;
  ASSERT_EQ(a.IntValue, b.IntValue) << what;
  ASSERT_EQ(a.BoolValue, b.BoolValue) << what;
  ASSERT_EQ(a.TextValue, b.TextValue) << what;
  ASSERT_EQ(std::memcmp(&a.FloatValue, &b.FloatValue, 10), 0) << what;
  ASSERT_EQ(a.IsLiteral, b.IsLiteral) << what;
  ASSERT_EQ(a.Decimals, b.Decimals) << what;
}

class PlannedExpTest : public ::testing::Test {
 protected:
  PlannedExpTest() : checker(&provider) {
    zz.Checker = &checker;
    byText.Provider = &provider;
    planned.Provider = &provider;
    provider.SetNumber("A1", 2.5L, "2");
    provider.SetInt("A2", -3);
    provider.SetNumber("A3", 0);
    provider.cells["A4"];  // empty
    provider.SetNumber("A5", 15);
    provider.SetNumber("A6", 1e20L);
    provider.SetNumber("A7", 1 / 3.0L, "4");
    provider.SetText("C1", "x)");
    provider.SetBool("B1", true);
    provider.areas["A1:A3"] = {"A1", "A2", "A3"};
    provider.areas["A5:A7"] = {"A5", "A6", "A7"};
  }

  // Compares both ways of evaluating; false when the text is not planned.
  bool Compare(const std::string& compiled) {
    TPlannedCode code;
    TPlannedExp exp;
    // Arrays shared with other formulas: the formula's steps start behind others'.
    code.Ops.resize(3);
    code.Reads.resize(2);
    code.Names.resize(2);
    // One planner for every formula of a test: what one formula leaves in its room must not
    // reach the next.
    if (!planner.Plan(compiled, provider, code, &exp)) return false;
    provider.reads.clear();
    TDataRec expected;
    byText.EvaluateValue(compiled, &expected);
    const std::vector<std::string> readsByText = provider.reads;
    provider.reads.clear();
    TDataRec actual;
    planned.EvaluatePlanned(code, exp, CellBindingGeneration(), &actual);
    ExpectSameValue(expected, actual, Show(compiled));
    EXPECT_EQ(provider.reads, readsByText) << Show(compiled);
    // Once the generation moved on, the reads go by name (and give the same).
    provider.reads.clear();
    TDataRec byName;
    planned.EvaluatePlanned(code, exp, CellBindingGeneration() - 1, &byName);
    ExpectSameValue(expected, byName, Show(compiled));
    EXPECT_EQ(provider.reads, readsByText) << Show(compiled);
    return true;
  }

  static std::string Show(std::string s) {
    for (char& c : s)
      if (c == kSep) c = '|';
    return s;
  }

  BindingProvider provider;
  ProviderChecker checker;
  TZz2Hz zz;
  TCalcExp byText, planned;
  TExpPlanner planner;
};

// A random formula as a user writes it.
std::string RandomFormula(std::mt19937& random, int depth) {
  static const char* kLeaves[] = {"A1", "A2", "A3", "A4", "A5", "A6", "A7", "C1", "B1", "0",
                                  "15", "-2", "0.17", "1000.5", "100", "\"t\"", "true", "NULL",
                                  "2.675", "-0.5"};
  static const char* kBinary[] = {"+", "-", "*", "/", ">", "<", "=", "<>", ">=", "<=", "&",
                                  "|", "^"};
  const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  if (depth <= 0 || pick(4) == 0) return kLeaves[pick(20)];
  const std::string a = RandomFormula(random, depth - 1), b = RandomFormula(random, depth - 1);
  switch (pick(9)) {
    case 0:
      return "IF(" + a + "," + b + "," + RandomFormula(random, depth - 1) + ")";
    case 1:
      return "IF(" + a + ">" + b + "," + a + "," + b + ")";
    case 2:
      return "ROUND(" + a + "," + std::to_string(pick(4)) + ")";
    case 3:
      return pick(2) ? "SUM(A1:A3)+" + a : "MAX(A5:A7," + a + ")";
    case 4:
      return "-(" + a + ")";
    case 5:
      return "ABS(" + a + ")";
    default:
      return "(" + a + kBinary[pick(13)] + b + ")";
  }
}

TEST_F(PlannedExpTest, RandomFormulasAsTheirTexts) {
  std::mt19937 random(42);
  int compiled = 0;
  for (int i = 0; i < 6000; ++i) {
    std::string text;
    try {
      text = zz.Convert(RandomFormula(random, 1 + static_cast<int>(random() % 4)));
    } catch (...) {
      continue;  // not a formula the compiler takes
    }
    ++compiled;
    if (!Compare(text)) ADD_FAILURE() << "not planned: " << Show(text);
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(compiled, 2000);
}

TEST_F(PlannedExpTest, RandomTokenListsAsTheirTexts) {
  // Malformed lists too: brackets and IF indexes anywhere, stray operators and stops.
  static const char* kTokens[] = {"(", ")", "15", "15", "(", ")", "A1", "A4", "A5", "C1",
                                  "B1", "2", "-3", "+", "*", "<", "!", "~", "&", "|",
                                  "NULL", "T", "\"s\"", "#2024-01-02#", "A1:A3", "0", "59", ""};
  const char kTypes[] = {'N', 'I', 'C', 'L', 'D'};
  std::mt19937 random(7);
  int planned = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text(1, kTypes[random() % 5]);
    const int count = 1 + static_cast<int>(random() % 14);
    for (int k = 0; k < count; ++k) {
      text += kSep;
      text += kTokens[random() % (sizeof kTokens / sizeof *kTokens)];
    }
    if (Compare(text)) ++planned;
    if (HasFatalFailure()) return;
  }
  EXPECT_GT(planned, 10000);
}

// Many IF calls side by side and nested: each result slot is found again where its call stood.
TEST_F(PlannedExpTest, FormulasOfManyIfCallsAsTheirTexts) {
  std::string sum = "0", nested = "A7";
  for (int k = 0; k < 300; ++k) {
    const std::string n = std::to_string(k % 7);
    sum += "+IF(A1>" + n + ",A3*" + n + ",IF(B1,A3,A7))";
    if (k < 60) nested = "IF(A5>" + n + "," + nested + "+1,A6-" + n + ")";
  }
  for (const std::string& formula : {sum, nested, sum + "-" + nested})
    EXPECT_TRUE(Compare(zz.Convert(formula))) << formula.substr(0, 60);
}

TEST_F(PlannedExpTest, RefusesWhatItDoesNotRun) {
  TPlannedCode code;
  TPlannedExp exp;
  const std::string sep(1, kSep);
  for (const std::string& text :
       {"N" + sep + "@1A1", "N" + sep + "Q9", "N" + sep + "1x", "N" + sep + "(SUMIF;" + sep + "a%)%",
        std::string("N")}) {
    EXPECT_FALSE(PlanExp(text, provider, code, &exp)) << Show(text);
    EXPECT_TRUE(code.Ops.empty() && code.Reads.empty() && code.Names.empty()) << Show(text);
  }
  // An IF result of 15 standing before a ")" would count as an IF index: left to the text.
  const std::string call = "(" + sep + "(" + sep + "T" + sep + "1" + sep + "2" + sep + "15" + sep + ")";
  EXPECT_FALSE(PlanExp("N" + sep + call + sep + ")", provider, code, &exp));
  EXPECT_TRUE(PlanExp("N" + sep + call + sep + "7" + sep + ")", provider, code, &exp));
}

}  // namespace
}  // namespace tw::engine::testing
