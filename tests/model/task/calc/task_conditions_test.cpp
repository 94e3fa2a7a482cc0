// The task's conditions on its reports: row and column hiding formulas, the cell-invisible
// condition and the query conditions typed in query-by-example mode.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/string_map.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/report/report_managers.h"
#include "model/task/task.h"
#include "model/task/task_folder.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// Answers each formula text from a table ('' for any other) and remembers what was asked.
std::map<std::string, std::string> g_answers;
std::vector<std::string> g_asked;

// The text is looked up exactly as passed in, so the keys of g_answers must be formulas with their
// placeholders already filled in, such as "h(JB,1)".
class TableExpMgr : public IReportExpMgr {
 public:
  bool IsCellExpEnabled(const TDataCell&) override { return false; }
  void SetReportData(IRpData*) override {}
  std::string CalcPostfix(const std::string& postfix) override {
    g_asked.push_back(postfix);
    auto it = g_answers.find(postfix);
    return it == g_answers.end() ? std::string() : it->second;
  }
};

class TaskConditionsTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    g_answers.clear();
    g_asked.clear();
    // The creators are set before the task is loaded, so that its reports get the table manager.
    SetReportManagerCreators(
        [](TReport&, bool) { return std::make_unique<TableExpMgr>(); }, {});
    WriteTaskFolder();
    task_.LoadFromFolder(kTaskDir, nullptr, true, true);
  }
  void TearDown() override {
    // The query mode and the creators are global; left set, they would reach into later tests.
    QueryInputMode = false;
    SetReportManagerCreators({}, {});
    TempRootTest::TearDown();
  }
  // Setting the texts is not enough: LoadRowColExps has to run after them to make the entries that
  // GetRowExp and GetColExp look up.
  void SetConditions(const std::string& rows, const std::string& cols,
                     const std::string& cells = "") {
    task_.VisibilityFormulas.rowVisibleHz = rows;
    task_.VisibilityFormulas.colVisibleHz = cols;
    task_.VisibilityFormulas.cellVisibleHz = cells;
    task_.LoadRowColExps();
  }
  // The flag passed in must start as true, because a row that comes in hidden is left hidden
  // without a calculation.
  bool Visible(TReportDraw& draw, bool isRow, int index) {
    bool visible = true;
    task_.IsRowColVisible(draw, isRow, visible, index);
    return visible;
  }
  TTask task_;
};

TEST_F(TaskConditionsTest, OwnEntriesComeBeforeAll) {
  SetConditions("JB.exp3=own;all=every", "");
  EXPECT_TRUE(task_.HasRowColExps());
  // The number in "exp3" counts from 1 and the index from 0, so exp3 answers for index 2, while
  // index 1 falls back to "all".
  EXPECT_EQ(task_.GetRowExp("JB", 2), "own");
  EXPECT_EQ(task_.GetRowExp("JB", 1), "every");
  EXPECT_EQ(task_.GetRowExp("BB", 2), "every");
  EXPECT_EQ(task_.GetColExp("JB", 0), "");
  // A whole text naming "@rpt" and the placeholder is the formula of every row.
  SetConditions("", "f(@RPT,@col)");
  EXPECT_EQ(task_.GetColExp("BB", 4), "f(@RPT,@col)");
  EXPECT_EQ(task_.GetRowExp("BB", 4), "");
  SetConditions("", "");
  // Loading empty texts drops the entries of the earlier load.
  EXPECT_FALSE(task_.HasRowColExps());
}

TEST_F(TaskConditionsTest, RowsHideWhenTheFormulaIsNotFalse) {
  SetConditions("all=h(@rpt,@row)", "all=c(@rpt,@col)");
  // The formulas get numbers counted from 1, so index 0 asks "h(JB,1)". "T" hides the row; "F" and
  // an empty answer both leave it visible.
  g_answers = {{"h(JB,1)", "T"}, {"h(JB,2)", ""}, {"h(JB,3)", "F"}, {"c(JB,1)", "T"}};
  TReportDraw draw(*task_.FindReport("JB"));
  EXPECT_FALSE(Visible(draw, true, 0));
  EXPECT_TRUE(Visible(draw, true, 1));
  EXPECT_TRUE(Visible(draw, true, 2));
  EXPECT_FALSE(Visible(draw, false, 0));
  // A row already hidden stays hidden without asking.
  g_asked.clear();
  bool visible = false;
  task_.IsRowColVisible(draw, true, visible, 1);
  EXPECT_FALSE(visible);
  EXPECT_TRUE(g_asked.empty());
  // Query-by-example shows everything.
  QueryInputMode = true;
  // Index 0 was hidden above in both directions; the mode overrides the same formulas and answers.
  EXPECT_TRUE(Visible(draw, true, 0));
  EXPECT_TRUE(Visible(draw, false, 0));
}

TEST_F(TaskConditionsTest, CellsShowOnlyWhenTheConditionIsFalse) {
  TReport& report = *task_.FindReport("JB");
  EXPECT_TRUE(task_.IsCellVisible(report, "A1"));  // no condition
  SetConditions("", "", "v(@rpt,@cell)");
  // C1 is left out of the table on purpose: its answer is empty, which hides a cell although it
  // would leave a row visible.
  g_answers = {{"v(JB,A1)", "F"}, {"v(JB,B1)", "T"}};
  EXPECT_TRUE(task_.IsCellVisible(report, "A1"));
  EXPECT_FALSE(task_.IsCellVisible(report, "B1"));
  EXPECT_FALSE(task_.IsCellVisible(report, "C1"));  // an empty answer hides
}

// The operator is the run of operator characters at the start. In ",a=b" the run ends at "a", so
// the later "=" stays in the value; "!=" is all operator and leaves the value empty.
TEST(SplitConditionOperatorTest, LeadingOperatorCharacters) {
  struct Case {
    const char* text;
    const char* op;
    const char* value;
  } cases[] = {{">=12", ">=", "12"}, {"abc", "", "abc"}, {"<>x", "<>", "x"},
               {"!=", "!=", ""},     {"", "", ""},       {",a=b", ",", "a=b"}};
  for (const Case& c : cases) {
    std::string op, value;
    SplitConditionOperator(c.text, op, value);
    EXPECT_EQ(op, c.op) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
}

TEST_F(TaskConditionsTest, TypedValuesBecomeQueryConditions) {
  TReport& report = *task_.FindReport("JB");
  core::TStringMap conditions(";", "=");
  // Collecting empties the list first: the count of 2 below is A1 and B1, without this entry.
  conditions.setValue("stale", "1");
  report.FindDataCell("A1")->SetValue(">=12");
  report.FindDataCell("B1")->SetValue("abc");
  task_.CollectQbeConditions("jb", conditions);
  EXPECT_EQ(conditions.count(), 2);
  // A typed operator with a number is kept as it is under the cell's name. Text without an
  // operator becomes a search inside the cell's text, stored under the name between "@" signs.
  EXPECT_EQ(conditions.getValueDef("A1", ""), ">=12");
  EXPECT_EQ(conditions.getValueDef("@B1@", ""), "FIND(\"abc\",B1)>=0");
  // With a code group the text is compared whole; a quote cannot leave the quoted text.
  report.FindDataCell("B1")->SetPropText("id=4\r\ninput.type=code\r\ninput.CodeName=G1");
  // The inner quotes are dropped, so a"+x+"b ends up as one quoted text, a+x+b.
  report.FindDataCell("B1")->SetValue("a\"+x+\"b");
  // Split into "=" and "1 or 1"; unlike 12 above, that value is no number and is quoted, so its
  // "or" does not act as an operator.
  report.FindDataCell("A1")->SetValue("=1 or 1");
  task_.CollectQbeConditions("JB", conditions);
  EXPECT_EQ(conditions.getValueDef("B1", ""), "=\"a+x+b\"");
  EXPECT_EQ(conditions.getValueDef("A1", ""), "=\"1 or 1\"");
  // Only an operator, or nothing typed, gives no condition.
  report.FindDataCell("A1")->SetValue(">=");
  report.FindDataCell("B1")->SetValue("");
  task_.CollectQbeConditions("JB", conditions);
  EXPECT_EQ(conditions.count(), 0);
  task_.CollectQbeConditions("NOPE", conditions);
  EXPECT_EQ(conditions.count(), 0);
}

TEST_F(TaskConditionsTest, ClearReportCellsEmptiesEveryDataCell) {
  TReport& report = *task_.FindReport("JB");
  report.FindDataCell("A1")->SetValue("5");
  report.FindDataCell("B1")->SetValue("x");
  task_.ClearReportCells("JB");
  // An unknown report name is passed over without an exception.
  task_.ClearReportCells("NOPE");
  EXPECT_EQ(report.FindDataCell("A1")->GetValue(), "");
  EXPECT_EQ(report.FindDataCell("B1")->GetValue(), "");
}

}  // namespace
}  // namespace tw::model
