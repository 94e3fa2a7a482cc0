/*
 * Checks the formula functions that get their answers from the provider instead of computing them.
 * A test presets provider.answers under a function index, evaluates a formula with Value, and then
 * looks at the result or at provider.calls, which records the index and arguments of each call.
 * The calls pile up over evaluations, so a test that counts them clears the list first.
 */
#include "function_cases.h"

namespace tw::engine {
namespace {

class ContextFunctionsTest : public testing::FunctionTest {
 protected:
  void SetUp() override { AddAnyTypeCells(); }
  // The texts of the arguments of the last provider call.
  std::vector<std::string> LastArgs() {
    // A call must already be recorded, since back() on an empty list is undefined. Display texts
    // let arguments of different kinds be compared as strings, for example the number 2 as "2" and
    // true as "T".
    std::vector<std::string> out;
    for (const TDataRec& v : provider.calls.back().args) out.push_back(DataRecToDisplayText(&v));
    return out;
  }
};

TEST_F(ContextFunctionsTest, PassingFunctionsHandTheirArgumentsInCallOrder) {
  struct Case {
    const char* formula;
    int index;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"PC(\"A1\", 2)", 117, {"A1", "2"}},
      {"PCELL(\"R\", \"A1\")", 80, {"R", "A1"}},
      {"UPID()", 84, {}},
      {"ID()", 85, {}},
      {"USERID()", 85, {}},
      {"NAME()", 86, {}},
      {"CODESTRN(\"a\", \"b\", 3)", 89, {"a", "b", "3"}},
      {"L_ID(7)", 98, {"7"}},
      {"D2EX_CELL(\"x\", 1, 2)", 101, {"x", "1", "2"}},
      {"RANK(1.5, \"c\", 2)", 107, {"1.5", "c", "2"}},
      {"OFFSETCODESTR(\"a\", \"b\", 1, 2)", 130, {"a", "b", "1", "2"}},
      {"QS(\"a\", \"b\", \"c\", \"d\", \"e\")", 132, {"a", "b", "c", "d", "e"}},
      {"PMN(\"p\")", 136, {"p"}},
      {"CODEISCHILD(\"a\", \"b\", \"c\", true)", 145, {"a", "b", "c", "T"}},
      {"SCRIPTEXP(\"f\", 1, VT)", 122, {"f", "1", "x"}},
      {"W(\"t\", 1, 2, 3)", 152, {"t", "1", "2", "3"}},
      {"OD(#2009-03-31#, \"m-1\")", 153, {"2009-03-31", "m-1"}},
  };
  for (const Case& c : cases) {
    provider.calls.clear();
    Value(c.formula);
    ASSERT_EQ(provider.calls.size(), 1u) << c.formula;
    EXPECT_EQ(provider.calls[0].index, c.index) << c.formula;
    EXPECT_EQ(LastArgs(), c.args) << c.formula;
  }
}

TEST_F(ContextFunctionsTest, AProviderThatAnswersNothingLeavesResultsEmpty) {
  for (const char* formula : {"UPID()", "PC(\"A1\", 1)", "TASK_CELL(\"a\",\"b\",\"c\",\"d\",\"e\")",
                              "DSUM(\"a\",\"b\",\"c\",\"d\",1)", "PAGES()", "SVAL()"}) {
    EXPECT_EQ(Value(formula).Kind, dkEmpty) << formula;
  }
  // Entries without a routine, such as _N (133) and PLANAR (142), end in the error value, not in
  // an empty one.
  EXPECT_EQ(Value("_N(1)").Kind, dkError);
  EXPECT_EQ(Value("_S(1)").Kind, dkError);
  EXPECT_EQ(Value("PLANAR(1, \"a\", \"b\")").Kind, dkError);
}

TEST_F(ContextFunctionsTest, TaskCellAnswersText) {
  SetDataRecFloat(&provider.answers[102], 1.5);
  TDataRec r = Value("TASK_CELL(\"a\",\"b\",\"c\",\"d\",\"e\")");
  EXPECT_EQ(r.Kind, dkText);
  EXPECT_EQ(r.TextValue, "1.5");
}

TEST_F(ContextFunctionsTest, PeriodParts) {
  // Entry 106 supplies the period, and parts 1, 2 and 3 are cut from it here: 20240301 gives 2024,
  // 03 and 01. Another part number, such as 4, leads to a second call under kPeriodPartFunction
  // with that number as its argument.
  SetDataRecString(&provider.answers[106], "20240301");
  SetDataRecString(&provider.answers[kPeriodPartFunction], "part");
  Check({{"BBQ(1)", "2024", dkText}, {"T(2)", "03"}, {"BBQ(3)", "01"}, {"BBQ(VE)", "part"}});
  provider.calls.clear();
  Value("BBQ(4)");
  ASSERT_EQ(provider.calls.size(), 2u);
  EXPECT_EQ(provider.calls[0].index, 106);
  EXPECT_EQ(provider.calls[1].index, kPeriodPartFunction);
  EXPECT_EQ(LastArgs(), std::vector<std::string>{"4"});
  EXPECT_EQ(Value("BBQ(VT)").Kind, dkError);
  // a period that is not a text leaves the provider's answer alone
  SetDataRecInt(&provider.answers[106], 5);
  TDataRec answer = Value("BBQ(1)");
  EXPECT_EQ(DataRecToDisplayText(&answer), "5");
}

TEST_F(ContextFunctionsTest, HistoryAndTaskReferences) {
  calc.DefaultReport = "DEF";
  // HIS is rewritten into a call of entry 108, the index of TC: the report and cell become :R:A1
  // and the offset 1 becomes @-1. A cell without a report takes DefaultReport, and HIS1 hands its
  // period text on unchanged.
  Value("HIS(\"R->A1\", 1)");
  EXPECT_EQ(provider.calls.back().index, 108);
  EXPECT_EQ(LastArgs(), (std::vector<std::string>{":R:A1", "@-1", ""}));
  Value("HIS(\"B2\", 2)");
  EXPECT_EQ(LastArgs(), (std::vector<std::string>{":DEF:B2", "@-2", ""}));
  Value("HIS1(VT, \"@-3\")");
  EXPECT_EQ(LastArgs(), (std::vector<std::string>{":DEF:x", "@-3", ""}));
  Value("HIS1(1.5, \"@-3\")");
  EXPECT_EQ(LastArgs(), (std::vector<std::string>{":DEF:", "@-3", ""}));

  Value("TC(\":X@t:A1\", \"\", \"\")");
  EXPECT_TRUE(calc.References.empty());
  calc.CollectReferences = true;
  Value("TC(\":X@t:A1\", \"\", \"\")");
  Value("TC(\" :X@t:A2\", \"\", \"\")");
  // Neither this reference, with text before its first colon, nor the next, with no @ part, is
  // collected.
  Value("TC(\"a:Y@t:A1\", \"\", \"\")");
  Value("TC(\":Z:A1\", \"\", \"\")");
  EXPECT_EQ(calc.References, (std::set<std::string>{"T->X"}));
}

}  // namespace
}  // namespace tw::engine
