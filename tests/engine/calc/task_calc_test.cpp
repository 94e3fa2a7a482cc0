/*
 * Runs the task-wide calculation on a task folder written to disk: the order of formulas over
 * several reports, its text form, its binding to cells, and the functions through which formulas
 * ask about the task. An order passes through two stages, first a list of names, built or loaded
 * from text, then the cells that PrepareCalcSequence binds to them. Values and context belong to a
 * period and a unit, so tests that calculate or ask for context add and select a row first.
 */
#include "engine/calc/task_calc_engine.h"

#include <gtest/gtest.h>

#include "engine/calc/calc_task_folder.h"
#include "engine/calc/report_exp_mgr.h"
#include "engine/calc/task_exp_provider.h"
#include "formula/data_rec.h"
#include "formula/zz2hz.h"
#include "model/fixed_cells.h"
#include "model/prop_text.h"
#include "model/report/exp_compile_helper.h"
#include "model/report/report_managers.h"
#include "model/task/task_folder.h"
#include "model/task/calc/task_engine.h"
#include "support/temp_root.h"

namespace tw::engine {
namespace {

using namespace model::testing;

// The fixed report of the fixture task with formulas: C1 reads this report and the
// information table, D1 the previous period, E1 another formula.
std::unique_ptr<model::TReport> MakeCalcBasic() {
  auto report = std::make_unique<model::TDataReport>();
  report->Name = "JB";
  report->SetRowCount(1);
  report->SetColCount(5);
  PlaceData(*report, 0, 0, 'N', "A1", 3);
  PlaceData(*report, 0, 1, 'C', "B1", 4);
  PlaceData(*report, 0, 2, 'N', "C1", 7);
  PlaceData(*report, 0, 3, 'N', "D1", 8);
  PlaceData(*report, 0, 4, 'N', "E1", 9);
  report->RebuildIndexes();
  return report;
}

void SetFormula(model::TReport& report, const std::string& cell, const std::string& zz) {
  model::TZZ2HzCheck check(report);
  TZz2Hz converter;
  converter.Checker = &check;
  // The checker resolves names from this report's side, so a plain A1 is a cell of the same report
  // and XXB->B1 one of another.
  report.FindDataCell(cell)->EnsureCellExp().Exp = {zz, converter.Convert(zz)};
  report.HasExpressions = true;
}

class TaskCalcTest : public testing::CalcTaskFolderTest {
 protected:
  void SetUp() override {
    CalcTaskFolderTest::SetUp();
    // The callback sets the formulas while the folder is being written, so the tasks the tests
    // load from it have them already.
    WriteFolder(MakeCalcBasic(), MakePlanar(), [](model::TReport& jb) {
      SetFormula(jb, "C1", "A1*2+XXB->B1");
      SetFormula(jb, "D1", "@-1A1");
      SetFormula(jb, "E1", "C1+1");
    });
  }
  static std::string Value(model::TReport& report, const std::string& cell) {
    return report.FindDataCell(cell)->GetValue();
  }
};

TEST_F(TaskCalcTest, CalculatesAcrossReportsAndPeriodsAndRecalculatesDependents) {
  model::TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  task.PrepareCalcSequence();
  auto& engine = dynamic_cast<TTaskCalcEngine&>(task.Engine());
  // Each entry is a formula's cell followed by the cells it reads. The list of D1 is empty because
  // its read of another period is not entered.
  EXPECT_EQ(engine.CalcSequenceText(), "JB->C1=JB->A1,XXB->B1\r\nJB->D1=\r\nJB->E1=JB->C1");

  model::TReportProxy& jb = *task.FindReportProxy("JB");
  model::TReport& report = *jb.GetReport();
  model::TReport& xxb = *task.FindReport("XXB");
  task.AddBbhFields("202401--", "U1", "0", "一号单位", "");
  task.SelectBbh("202401--", "U1", "0");
  report.FindDataCell("A1")->SetValue("5");
  // The 5 has to be saved before another row is selected, since D1 of the next period reads it
  // back.
  jb.SaveCurrentData();

  task.AddBbhFields("202402--", "U1", "0", "一号单位", "");
  task.SelectBbh("202402--", "U1", "0");
  report.FindDataCell("A1")->SetValue("7");
  xxb.FindDataCell("B1")->SetValue("100");
  task.CalcAll(nullptr, false);
  // 7 * 2 + 100 = 114, with B1 coming from the other report; E1 adds 1 to that and so has to run
  // after C1.
  EXPECT_EQ(Value(report, "C1"), "114");
  EXPECT_EQ(Value(report, "D1"), "5");  // the previous period's A1
  EXPECT_EQ(Value(report, "E1"), "115");

  // A change recalculates its dependents only.
  report.FindDataCell("D1")->SetValue("77");
  report.FindDataCell("A1")->SetValue("8");
  report.GetExpMgr()->RecalcDependents("A1");
  // 8 * 2 + 100 = 116, then E1 = 117. D1 does not read this A1 and keeps the entered 77, which its
  // formula would have turned back into 5.
  EXPECT_EQ(Value(report, "C1"), "116");
  EXPECT_EQ(Value(report, "E1"), "117");
  EXPECT_EQ(Value(report, "D1"), "77");
  EXPECT_EQ(report.GetExpMgr()->GetDependentCellNames("A1", false), "JB->C1,JB->E1");
}

TEST_F(TaskCalcTest, TheOrderTextReadsBackEqual) {
  model::TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  task.PrepareCalcSequence();
  const std::string text = task.Engine().CalcSequenceText();
  model::TTask other;
  other.LoadFromFolder(kTaskDir, nullptr, true, true);
  // The second task takes its order from the text. Loading reads the names only; without the
  // PrepareCalcSequence that follows, the entry checked below would have no cell.
  other.Engine().LoadCalcSequence(text);
  other.PrepareCalcSequence();
  EXPECT_EQ(other.Engine().CalcSequenceText(), text);
  EXPECT_EQ(other.Engine().CalcEntryCount(), 3);
  EXPECT_EQ(other.Engine().GetCalcEntry(0).cell, other.FindReport("JB")->FindDataCell("C1"));
}

TEST_F(TaskCalcTest, EntriesBindTheCellsTheirNamesFind) {
  model::TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  // Besides plain names there are a repeat, other letter case, an unknown report, an unknown cell,
  // an empty cell part, a missing report part and a double arrow. Each must keep its entry, so the
  // count equals the number of names.
  const char* names[] = {"JB->C1", "jb->E1", "XXB->B1", "JB->C1", "NOPE->A1", "JB->Z9",
                         "JB->",   "A1",     "JB->a1",  "JB->XXB->B1"};
  std::string text;
  for (const char* name : names) text += std::string(name) + "=\r\n";
  task.Engine().LoadCalcSequence(text);
  task.PrepareCalcSequence();
  ASSERT_EQ(task.Engine().CalcEntryCount(), static_cast<int>(std::size(names)));
  int bound = 0;
  for (int i = 0; i < task.Engine().CalcEntryCount(); ++i) {
    std::string reportName, cellName;
    model::SplitCellReference(names[i], reportName, cellName);
    model::TReport* report = task.FindReport(reportName);
    // The expected cell comes from separate lookups by name, and a name that finds nothing must
    // leave a null cell in its entry.
    model::TDataCell* expected = report ? report->FindDataCell(cellName) : nullptr;
    EXPECT_EQ(task.Engine().GetCalcEntry(i).cell, expected) << names[i];
    bound += expected != nullptr;
  }
  // Makes sure the loop did not just compare nulls with nulls; the repeated JB->C1 counts twice,
  // as both entries bind.
  EXPECT_EQ(bound, 6);
}

// A walk of the order meets the cells of the order as it stands: one replaced is unbound until
// bound again, then gives its own cells.
TEST_F(TaskCalcTest, AReplacedOrderIsWalkedAsReplaced) {
  model::TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  task.Engine().LoadCalcSequence("JB->C1=\r\nJB->E1=\r\nXXB->B1=");
  task.PrepareCalcSequence();
  ASSERT_EQ(task.Engine().GetCalcEntry(0).cell, task.FindReport("JB")->FindDataCell("C1"));
  // The same three names come back in other positions, so a cell kept by position from the first
  // order would be the wrong one.
  task.Engine().LoadCalcSequence("XXB->B1=\r\nJB->C1=\r\nJB->E1=");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(task.Engine().GetCalcEntry(i).cell, nullptr) << i;
  task.PrepareCalcSequence();
  const struct {
    const char* Report;
    const char* Cell;
  } expected[] = {{"XXB", "B1"}, {"JB", "C1"}, {"JB", "E1"}};
  for (int i = 0; i < 3; ++i) {
    const model::TCalcEntry entry = task.Engine().GetCalcEntry(i);
    ASSERT_EQ(entry.report, task.FindReport(expected[i].Report)) << i;
    ASSERT_NE(entry.report, nullptr);
    EXPECT_EQ(entry.cell, entry.report->FindDataCell(expected[i].Cell)) << i;
  }
  // An index past the end gives an entry without a cell instead of failing.
  EXPECT_EQ(task.Engine().GetCalcEntry(3).cell, nullptr);
}

TEST_F(TaskCalcTest, ABuiltOrderMarksTheTaskChangedAndIsSaved) {
  model::TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);  // the folder holds no order: built
  // No PrepareCalcSequence is needed before this: the load itself has built the order.
  const std::string text = task.Engine().CalcSequenceText();
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(task.OptionsChanged);
  task.SaveTaskFile("");
  model::TTask reread;
  reread.LoadFromFolder(kTaskDir, nullptr, true, true);
  // The stored order is read back: nothing is built, nothing changed.
  EXPECT_FALSE(reread.OptionsChanged);
  EXPECT_EQ(reread.Engine().CalcSequenceText(), text);
}

TEST_F(TaskCalcTest, LinkTargetsAreOrderedByTheTaskCalculationOrder) {
  model::TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  task.PrepareCalcSequence();  // JB->C1, JB->D1, JB->E1
  model::TReport& xxb = *task.FindReport("XXB");
  // The link cells go into columns 2 to 4, so the report is widened first.
  xxb.SetColCount(5);
  const char* targets[] = {"JB->E1", "jb->c1", "JB->A1"};
  for (int i = 0; i < 3; ++i) {
    auto cell = std::make_unique<model::TFixCell>();
    cell->SetPropText(std::string("linkcell=") + targets[i]);
    xxb.PlaceCell(std::move(cell), 0, 2 + i);
  }
  EXPECT_EQ(task.CalcOrderPosition("jb->e1"), 2);
  xxb.BuildLinkCellOrder();
  ASSERT_NE(xxb.LinkCellOrder(), nullptr);
  // The numbers are indexes of the link cells, sorted by their targets' places in the order: cell
  // 1 points to C1 at position 0, cell 0 to E1 at position 2.
  EXPECT_EQ(*xxb.LinkCellOrder(), (std::vector<int>{1, 0})) << "A1 has no formula";
}

TEST_F(TaskCalcTest, ContextFunctionsOfTheTask) {
  model::TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  task.AddBbhFields("202402--", "U1", "9", "汇总单位", "P0");
  task.SelectBbh("202402--", "U1", "9");
  TTaskExpProvider& provider = dynamic_cast<TTaskCalcEngine&>(task.Engine()).Provider();
  // Calls a context function by its number and returns the result as display text. The parameter
  // list holds pointers into args, which stays alive until the call is over.
  const auto call = [&](int index, std::vector<TDataRec> args = {}) {
    TExpParams params;
    for (TDataRec& arg : args) params.push_back(&arg);
    TDataRec result;
    provider.CallFunction(index, params, &result);
    return DataRecToDisplayText(&result);
  };
  const auto text = [](const std::string& s) {
    TDataRec value;
    SetDataRecString(&value, s);
    return value;
  };
  const auto integer = [](int n) {
    TDataRec value;
    SetDataRecInt(&value, n);
    return value;
  };
  // This and the next two answers come from the selected row: the unit, its name and the last
  // argument given to AddBbhFields.
  EXPECT_EQ(call(85), "U1");
  EXPECT_EQ(call(86), "汇总单位");
  EXPECT_EQ(call(84), "P0");
  EXPECT_EQ(call(87), "T");
  EXPECT_EQ(call(106), "202402--");
  EXPECT_EQ(call(kPeriodPartFunction, {integer(-1)}), "202401--");
  EXPECT_EQ(call(131, {text("P0")}), "T");
  // With no server event set the answer falls back to MAIN; the event installed next overrides it.
  EXPECT_EQ(call(120), "MAIN");
  provider.OnServerRequest = [](const std::string& request, std::string& result) {
    result = request == "getdataset" ? "LG_WY" : "";
  };
  EXPECT_EQ(call(120), "LG_WY");
  provider.SetDefaultReportName("JB");
  EXPECT_EQ(call(124), "JB");
  // Nothing supplies this information yet, so the answer is empty. The two sources are then tried
  // one at a time, the task's provider being removed before the login event is set.
  EXPECT_EQ(call(125, {integer(3)}), "");
  // Without the event the task's server-information provider answers.
  task.SetServerInfoProvider([](int n) { return "server" + std::to_string(n); });
  EXPECT_EQ(call(125, {integer(4)}), "server4");
  task.SetServerInfoProvider(nullptr);
  provider.OnLoginInfo = [](int n, std::string& text) { text = "login" + std::to_string(n); };
  EXPECT_EQ(call(125, {integer(3)}), "login3");
  EXPECT_EQ(provider.GetBalanceDecimals(), -1);
  std::string compiled;
  EXPECT_TRUE(provider.TranslateExp("A1+1", &compiled));
  EXPECT_EQ(FirstChar(compiled), 'N');
  EXPECT_FALSE(provider.TranslateExp("NOSUCH(", &compiled));
  // TC asks the host for another task's cell.
  std::string asked;
  provider.OnTaskCell = [&asked](const std::string& first, const std::string& second, bool&,
                                 TDataRec* result, const std::string&, const std::string&,
                                 const std::string& rest) {
    asked = first + "|" + second + "|" + rest;
    SetDataRecInt(result, 42);
  };
  // The text is split at the double colon into T2 and A1, and the report between them is the
  // default JB set earlier.
  EXPECT_EQ(call(108, {text("T2::A1"), text(""), text("")}), "42");
  EXPECT_EQ(asked, "T2|JB|A1");
  EXPECT_EQ(call(91, {text("JB")}), "F");  // no row of the unit yet
  EXPECT_EQ(call(150, {text("XXB.USERID")}).substr(0, 2), "U1");
  // A name nobody handles gives NULL and no error. Once the event returns true its value is used,
  // and as arguments reach it as texts, 4 and 4 join to 44.
  EXPECT_EQ(call(122, {text("twice"), integer(4)}), "NULL");
  provider.OnCustomExp = [](const std::string& name, const std::vector<std::string>& args,
                            std::string& value) {
    if (name != "twice") return false;
    value = args.at(0) + args.at(0);
    return true;
  };
  EXPECT_EQ(call(122, {text("twice"), integer(4)}), "44");
  EXPECT_EQ(task.GetReportNames(","), "XXB,JB,BB,CAL");
  EXPECT_FALSE(task.HasFileCells());
  EXPECT_EQ(task.GetDefaultDecimals(), 2);
  TDataRec missing;
  provider.GetCellValue("NOREPORT->A1", &missing);
  // A cell of an unknown report reads as empty and raises nothing.
  EXPECT_EQ(missing.Kind, dkEmpty);
}

// A bound read of another report's number cell gives what its text reads as at the cell's
// decimals, whatever the text holds.
TEST_F(TaskCalcTest, BoundReadsOfAnotherReportReadTheTextAtItsDecimals) {
  model::TTask task;
  task.LoadFromFolder(kTaskDir, nullptr, true, true);
  TTaskExpProvider& provider = dynamic_cast<TTaskCalcEngine&>(task.Engine()).Provider();
  model::TReport& report = *task.FindReport("JB");
  model::TDataCell& cell = *report.FindDataCell("A1");
  TCellBinding binding;
  // Bound once, before the texts are set, so each read below must follow the cell's current text
  // and not a value held since binding.
  ASSERT_TRUE(provider.BindCellRead("JB->A1", &binding));
  for (const char* text : {"5", "-0.25", "12.5", "1234567.891", "abc", "", "NULL"}) {
    cell.SetValue(text);
    TDataRec bound, byText;
    provider.ReadBoundCell(binding, &bound);
    TypedTextToValue('N', cell.GetValue(), report.GetCellDecimals(cell), &byText);
    // The kind is compared as well as the number, since an empty value and a zero could otherwise
    // pass for each other.
    EXPECT_EQ(bound.Kind, byText.Kind) << text;
    EXPECT_EQ(bound.FloatValue, byText.FloatValue) << text;
    EXPECT_EQ(bound.Decimals, byText.Decimals) << text;
  }
}

TEST(TypedTextToValue, LettersGiveKinds) {
  struct Case {
    char type;
    const char* text;
    int kind;
    const char* shown;
  };
  const Case cases[] = {{'C', "abc", dkText, "abc"},   {'M', "m", dkText, "m"},
                        {'I', "12", dkInteger, "12"},  {'I', "x", dkInteger, "0"},
                        {'L', "true", dkLogical, "T"}, {'L', "F", dkLogical, "F"},
                        {'C', "null", dkEmpty, ""},    {'N', "", dkEmpty, ""},
                        {'X', "1", dkEmpty, ""}};
  for (const Case& c : cases) {
    TDataRec value;
    TypedTextToValue(c.type, c.text, -1, &value);
    EXPECT_EQ(value.Kind, c.kind) << c.type << c.text;
    EXPECT_EQ(DataRecToDisplayText(&value), c.shown) << c.type << c.text;
  }
  TDataRec number;
  TypedTextToValue('N', "1.5", 2, &number);
  EXPECT_EQ(number.Kind, dkNumber);
  // The decimals travel with the value as text, not as a number.
  EXPECT_EQ(number.Decimals, "2");
}

}  // namespace
}  // namespace tw::engine
