/*
 * Checks how formula results become cell texts and which cells a calculation touches. Reports,
 * cells and formulas are placed in a test host, the calculation order is built from them, and then
 * a full calculation or a recalculation of one cell's dependents is run and the stored texts are
 * compared. Host options, hidden reports, query forms and a global input switch decide whether a
 * formula runs at all.
 */
#include "engine/calc/report_exp_mgr.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/calc/calc_fixture.h"
#include "engine/calc/cell_array_iterator.h"
#include "engine/calc/exp_calc_provider.h"
#include "formula/data_rec.h"
#include "model/query_form.h"
#include "support/raised_message.h"

namespace tw::engine {
namespace {

using testing::CalcTest;

TEST(FormatResultText, ResultsBecomeCellTexts) {
  struct Case {
    char type;
    const char* result;
    const char* text;
  };
  const Case cases[] = {
      {'N', "\x03", ""},         {'C', "\x03", ""},      {'C', "NULL", ""},
      {'D', "NULL", ""},         {'I', "NULL", "NULL"},  {'L', "NULL", "F"},
      {'N', "NULL", "NULL"},     {'C', "\"abc\"", "abc"}, {'C', "abc", "abc"},
      {'D', "#2009-03-31#", "20090331"}, {'D', "2009-03-31", "2009-03-31"},
      {'I', "12.7", "12"},       {'L', "T", "T"},        {'L', "TRUE", "F"},
      {'N', "3.25", "3.25"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TReportExpMgr::FormatResultText(c.type, c.result), c.text)
        << c.type << " " << c.result;
}

TEST_F(CalcTest, CalcAllFollowsTheOrderAndWritesTypedResults) {
  auto& r = AddReport("R1");
  Cell(r, "A1").SetValue("2");
  Cell(r, "B1");
  // C1 is placed before the formula of B1, which it reads, so its result hangs on the built order:
  // B1 = 2 + 1 = 3 first, then C1 = 3 * 10.
  Formula(r, "C1", "B1*10");
  Formula(r, "B1", "A1+1");
  Formula(r, "A2", "IF(A1>1,\"big\",\"small\")", 'C');
  Formula(r, "B2", "A1>1", 'L');
  Formula(r, "C2", "ROUND(A1/3,2)");
  Formula(r, "D2", "A1/0");  // an evaluation that fails stores an empty text
  Formula(r, "A3", "#2009-03-31#", 'D');
  Formula(r, "B3", "NULL", 'I');
  BuildOrder();
  // The leftover 5 shows that the failing division overwrites the cell instead of leaving it
  // alone.
  Cell(r, "D2").SetValue("5");
  CalcAll();
  EXPECT_EQ(Value(r, "B1"), "3.00");
  EXPECT_EQ(Value(r, "C1"), "30.00");
  EXPECT_EQ(Value(r, "A2"), "big");
  EXPECT_EQ(Value(r, "B2"), "T");
  EXPECT_EQ(Value(r, "C2"), "0.67");
  EXPECT_EQ(Value(r, "D2"), "");
  EXPECT_EQ(Value(r, "A3"), "20090331");
  EXPECT_EQ(Value(r, "B3"), "");
}

TEST_F(CalcTest, ConditionSelfAndClosedFormulas) {
  auto& r = AddReport("R1");
  Cell(r, "A1").SetValue("4");
  Formula(r, "B1", "A1*2", 'N', "A1>10");
  Formula(r, "C1", "self()");
  // The last argument is the default that stands in for the formula's result when default values
  // are calculated.
  Formula(r, "D1", "A1+1", 'N', "", "100");
  BuildOrder();
  Cell(r, "B1").SetValue("7");
  Cell(r, "C1").SetValue("9");
  CalcAll();
  EXPECT_EQ(Value(r, "B1"), "7.00");  // the condition gave "F": old value kept
  EXPECT_EQ(Value(r, "C1"), "9.00");
  EXPECT_EQ(Value(r, "D1"), "5.00");

  Host.Options["TaskOption.CloseExp"] = "true";
  Cell(r, "A1").SetValue("1");
  CalcAll();
  // The closed formula is not run: 1 + 1 would give 2.00, but 5.00 stays until the default values
  // are asked for.
  EXPECT_EQ(Value(r, "D1"), "5.00");
  r.GetExpMgr()->CalcDefaultValues(nullptr);
  EXPECT_EQ(Value(r, "D1"), "100.00");

  Host.Options.clear();
  // This switch is global and not part of the fixture's host, so it must be turned off again below
  // or it would reach later tests.
  model::QueryInputMode = true;
  CalcAll();
  EXPECT_EQ(Value(r, "D1"), "100.00");
  model::QueryInputMode = false;
  CalcAll();
  EXPECT_EQ(Value(r, "D1"), "2.00");

  // The vector is indexed like the report's data cells and has one entry for each. D1's entry gets
  // the raw default 100, not 100.00, and A1, having no formula, keeps its x.
  std::vector<std::string> defaults(r.getDataCellCount(), "x");
  r.GetExpMgr()->CalcDefaultValuesInto(defaults);
  EXPECT_EQ(defaults[r.IndexOfDataCell(&Cell(r, "D1"))], "100");
  EXPECT_EQ(defaults[r.IndexOfDataCell(&Cell(r, "A1"))], "x");
}

TEST_F(CalcTest, HiddenReportsAreCalculatedOnlyWhenAskedTo) {
  auto& r = AddReport("R1");
  Cell(r, "A1").SetValue("1");
  Formula(r, "B1", "A1+1");
  BuildOrder();
  Host.Hidden.insert("R1");
  CalcAll();
  EXPECT_EQ(Value(r, "B1"), "");
  Host.Options["needCalcHideRpt"] = "true";
  CalcAll();
  EXPECT_EQ(Value(r, "B1"), "2.00");
}

TEST_F(CalcTest, RecalculatesOnlyTheDependentsOfAChangedCell) {
  auto& r1 = AddReport("R1");
  auto& r2 = AddReport("R2");
  Cell(r1, "A1").SetValue("1");
  Formula(r1, "B1", "A1+1");
  Formula(r2, "C1", "R1->B1*2");
  Formula(r1, "D1", "5");
  BuildOrder();
  // The formula of D1 would give 5, so a surviving 77 shows that it was not run.
  Cell(r1, "D1").SetValue("77");
  Cell(r1, "A1").SetValue("10");
  // The lookup ignores case and follows the chain: B1 reads A1, and C1 of R2 reads B1.
  EXPECT_EQ(r1.GetExpMgr()->GetDependentCellNames("a1", true), "R1->B1,R2->C1");
  r1.GetExpMgr()->RecalcDependents("A1");
  EXPECT_EQ(Value(r1, "B1"), "11.00");
  // Another report's cell is read through the task's context: without one it reads as empty,
  // but the dependent is recalculated all the same.
  EXPECT_EQ(Value(r2, "C1"), "0.00");
  EXPECT_EQ(Value(r1, "D1"), "77.00");
}

// A change finds its dependents by their names at each change: what a name finds after cells
// were replaced or shadowed, from which report the change comes, and whether the report is
// calculated at all are asked anew, whatever the changes before found.
TEST_F(CalcTest, DependentsAreWhatTheirNamesFindAtEachChange) {
  AddChainOverTwoReports();
  auto& r1 = *Host.Reports[0];
  auto& r2 = *Host.Reports[1];
  BuildOrder();
  // The plans are prepared once, before cells are replaced, so anything remembered from them would
  // go stale in the later steps.
  PrepareCalcPlans(Host.Sequence);
  const auto placeFormula = [&](int col, const std::string& name) {
    model::TDataCell& fresh = ReplaceCell(r1, 0, col, name, "");
    fresh.EnsureCellExp().Exp = {"A1+1", Compile(r1, "A1+1")};
    // The new cell has the old name but is another object, so the indexes are rebuilt for the name
    // to find it.
    r1.RebuildIndexes();
  };
  struct Step {
    const char* what;
    std::function<void()> before;
    const char* from;  // the report the change is made in
    const char* input;
    const char* b1;
    const char* c1;
    const char* d1;
  };
  // Each step starts from what the steps before it left, so their order counts. While R1 is
  // hidden, 4.00 and 8.00 remain from the third step; once it is shown again, input 5 gives 5 + 1
  // = 6 and 6 * 2 = 12.
  const Step steps[] = {
      {"first change", [] {}, "R1", "1", "2.00", "4.00", "5.00"},
      {"again", [] {}, "R1", "2", "3.00", "6.00", "5.00"},
      {"from the other report", [] {}, "R2", "3", "4.00", "8.00", "5.00"},
      {"report hidden", [&] { Host.Hidden.insert("R1"); }, "R1", "4", "4.00", "8.00", "5.00"},
      {"shown again", [&] { Host.Hidden.clear(); }, "R1", "5", "6.00", "12.00", "5.00"},
      {"B1 replaced", [&] { placeFormula(1, "B1"); }, "R1", "6", "7.0", "14.00", "5.00"},
      {"a header named B1 without formula",
       [&] {
         auto header = std::make_unique<model::TDataCell>();
         header->SetName("B1");
         r1.AddHeader("b1", std::move(header), {0, 0, 10, 10});
       },
       "R1", "7", "7.0", "0.00", "5.00"},  // C1 reads the empty header now
  };
  for (const Step& step : steps) {
    step.before();
    Cell(r1, "A1").SetValue(step.input);
    model::TReport& from = text::AnsiSameText(step.from, "R1") ? r1 : r2;
    from.GetExpMgr()->RecalcDependents(&from == &r1 ? "A1" : "R1->A1");
    // In the last step the formulas' name B1 means the header, which has no formula, so the grid's
    // B1 keeps 7.0 instead of becoming 8, and C1 gives 0 * 2.
    EXPECT_EQ(model::AsDataCell(r1.FindHeaderOrGridCell("B1", false))->GetValue(), step.b1)
        << step.what;
    EXPECT_EQ(Value(r1, "C1"), step.c1) << step.what;
    EXPECT_EQ(Value(r2, "D1"), step.d1) << step.what;  // (other reports read as empty here)
  }
}

TEST_F(CalcTest, ErrorsNameTheReportAndTheCell) {
  auto& r = AddReport("R1");
  auto& cell = Formula(r, "B1", "1");
  Mgr(r).OnBeforeCalc = [](TReportExpMgr&, const std::string&) {
    throw core::Exception("boom");
  };
  // An ordinary exception gets the report and cell names put before its text, while a cancel
  // passes through with its message unchanged.
  EXPECT_EQ(tw::testing::RaisedMessage([&] { Mgr(r).CalcCell(cell); }),
            "计算报表R1的表元B1出现异常:boom");
  Mgr(r).OnBeforeCalc = [](TReportExpMgr&, const std::string&) { core::RaiseCancel(); };
  EXPECT_EQ(tw::testing::RaisedMessage([&] { Mgr(r).CalcCell(cell); }), "cancel");
}

TEST_F(CalcTest, AreasAreReadRowByRow) {
  auto& r1 = AddReport("R1");
  auto& r2 = AddReport("R2");
  for (const char* name : {"A1", "B1", "A2", "B2"}) Cell(r1, name);
  Cell(r2, "A1");
  // The corners may come in either order. A prefix naming the report itself is dropped, one naming
  // another report is kept, and positions without a cell are left out, as in R2, which has only
  // A1.
  EXPECT_EQ(CellArrayNames(r1, "B2:A1"), (std::vector<std::string>{"A1", "B1", "A2", "B2"}));
  EXPECT_EQ(CellArrayNames(r1, "R2->A1:R2->B2"), (std::vector<std::string>{"R2->A1"}));
  EXPECT_EQ(CellArrayNames(r1, "R1->A1:R1->A2"), (std::vector<std::string>{"A1", "A2"}));
  EXPECT_EQ(tw::testing::RaisedMessage([&] { CellArrayNames(r1, "R1->A1:R2->B2"); }),
            "非法表元数组格式！(R1->A1:R2->B2)");
  EXPECT_EQ(tw::testing::RaisedMessage([&] { CellArrayNames(r1, "A1:B"); }),
            "非法表元数组格式！(A1:B)");
  // A large area lists each name once too: the last rows repeat names of the first rows, in
  // other cases as well, but for one new name.
  auto& r3 = AddReport("R3");
  std::vector<std::string> listed;
  for (int row = 0; row < 10; ++row) {
    for (int col = 0; col < 6; ++col) {
      std::string name = core::GetCellNameByRowCol(row, col);
      // Repeats come from shifted rows: row 8, column 1 takes the name of row 2, column 1. The
      // area has 60 cells, but the expected list holds the 42 names of the first seven rows plus
      // d1 and Z99.
      if (row >= 7) name = core::GetCellNameByRowCol(row - 7 + col % 2, col);
      if (row == 9 && col == 3) name = "d1";
      if (row == 9 && col == 5) name = "Z99";
      ReplaceCell(r3, row, col, name, "1");
      if (row < 7 || name == "d1" || name == "Z99") listed.push_back(name);
    }
  }
  EXPECT_EQ(CellArrayNames(r3, "A1:F10"), listed);
  Cell(r1, "A1").SetValue("1");
  Cell(r1, "B2").SetValue("2.5");
  Formula(r1, "C1", "SUM(A1:B2)");
  BuildOrder();
  CalcAll();
  EXPECT_EQ(Value(r1, "C1"), "3.50");
}

TEST_F(CalcTest, ProviderReadsTypedValuesAndRecordsNames) {
  auto& r = AddReport("R1");
  Cell(r, "A1", 'I').SetValue("12");
  Cell(r, "B1", 'L').SetValue("T");
  Cell(r, "C1", 'N').SetValue("1.005");
  TExpCalcProvider& provider = Mgr(r).Provider();
  provider.SetRecording(true);
  TDataRec value;
  provider.GetCellValue("A1", &value);
  EXPECT_EQ(value.Kind, dkInteger);
  EXPECT_EQ(value.IntValue, 12);
  provider.GetCellValue("R1->A1", &value);  // its cell part is listed already
  provider.GetCellValue("B1", &value);
  EXPECT_EQ(value.Kind, dkLogical);
  provider.GetCellValue("D1", &value);
  EXPECT_EQ(value.Kind, dkEmpty);
  // A1, B1 and D1: a name is recorded even when no cell answers to it, and reading A1 again adds
  // nothing.
  EXPECT_EQ(provider.GetRecordedCount(), 3);
  EXPECT_EQ(provider.GetRecordedName(0), "A1");
  EXPECT_EQ(provider.GetRecordedName(2), "D1");
  TDataRec number;
  provider.GetCellValue("C1", &number);
  EXPECT_EQ(number.Kind, dkNumber);
  EXPECT_EQ(number.Decimals, "2");
  std::string self;
  provider.SetCurrentCell("C1");
  EXPECT_TRUE(provider.GetSelfCellName(&self));
  EXPECT_EQ(self, "C1");
  EXPECT_EQ(provider.GetBalanceDecimals(), -1);
  EXPECT_TRUE(provider.HasCell("A1"));
  EXPECT_FALSE(provider.HasCell("F9"));
}

TEST_F(CalcTest, ReportsWithoutATaskOrderUseTheirOwn) {
  // The host gives no order now, so the report works out its own: B1 = 3 * 3 = 9, then C1 = 9 + 3
  // = 12, though C1 was placed first.
  Host.UseSequence = false;
  auto& r = AddReport("V1", "RpType_View");
  Cell(r, "A1").SetValue("3");
  Cell(r, "B1");
  Formula(r, "C1", "B1+A1");
  Formula(r, "B1", "A1*A1");
  r.GetExpMgr()->CalcAll(nullptr);
  EXPECT_EQ(Value(r, "C1"), "12.00");
  Cell(r, "A1").SetValue("1");
  r.GetExpMgr()->RecalcDependents("A1");
  EXPECT_EQ(Value(r, "C1"), "2.00");

  model::SetQueryForm(&r, true);  // a query form holds conditions: nothing is calculated
  Cell(r, "A1").SetValue("2");
  r.GetExpMgr()->CalcAll(nullptr);
  // A calculation would have given 2 * 2 + 2 = 6.00.
  EXPECT_EQ(Value(r, "C1"), "2.00");
  model::SetQueryForm(&r, false);
}

}  // namespace
}  // namespace tw::engine
