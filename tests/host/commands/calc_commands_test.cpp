// Calculation, cell value and property commands driven through the control as the page sends
// them, over the road task with unit U1 open (JB: C1 = A1 + B1).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/commands/open_task_fixture.h"
#include "model/task/task.h"
#include "platform/win/constants.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host::testing {
namespace {

using CalcCommandsTest = OpenTaskTest;

// JB's C1 is A1 + B1, so 10 and 30 must give 40. The first CalculateAll still has those values to
// post and so raises the audit question; it runs ahead of the loop so that the loop can demand
// that no box appears.
TEST_F(CalcCommandsTest, CalculateFormsRunTheirReportsAfterTheValuesPool) {
  Run("SetCellValue rpt=JB;cell=A1;value=10");
  Run("SetCellValue cell=JB->B1;value=30");
  // The first post audits JB (C1 still stale): the user does not look at the results.
  answers = {win::IDNO};
  EXPECT_EQ(Run("CalculateAll"), "OK");
  EXPECT_EQ(boxes, std::vector<std::string>{"审核没有通过是否显示审核信息?"});
  boxes.clear();
  // Just "*" and CalculateAll answer OK. The other forms calculate too but answer an empty text,
  // so the loop checks C1 and the step count rather than trusting the result.
  struct Case {
    std::string command, result;
  } cases[] = {{"Calculate *", "OK"}, {"CalculateAll", "OK"}, {"Calculate -", ""}, {"Calculate", ""},
               {"Calculate JB,BB,JB", ""}, {"calculatereport JB", ""}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.command);
    Cell("JB", "C1").SetValue("0");  // stale, with nothing to post
    // Clearing the steps makes the count belong to one command: "JB,BB,JB" must give a single
    // InitTCCache+ although it names JB twice.
    c->steps.clear();
    EXPECT_EQ(Run(k.command), k.result);
    EXPECT_EQ(Count("InitTCCache+"), 1);
    EXPECT_EQ(Stored("JB", "C1"), "40");
    EXPECT_EQ(Run("GetCellValue rpt=JB;cell=C1"), "40");
  }
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(Run("Calculate NOSUCH"), "");
}

TEST_F(CalcCommandsTest, CalcEvaluatesAnExpressionAndSetParamsValueCalculates) {
  EXPECT_EQ(Run("calc 1+2*3"), "7");
  EXPECT_EQ(Run("calc"), "");
  Run("SetCellValue rpt=JB;cell=A1;value=4");
  Run("SetCellValue rpt=JB;cell=B1;value=5");
  // Posting here leaves nothing pending, so the 9 (4 + 5) read at the end comes from the
  // calculation SetParamsValue starts, not from a late post. Neither parameter name needs to be
  // known for that.
  ws->PostChanges(false, false);
  Cell("JB", "C1").SetValue("0");
  c->steps.clear();
  EXPECT_EQ(Run("SetParamsValue nosuch=1;.other=2"), "OK");
  EXPECT_EQ(Count("InitTCCache+"), 1);
  EXPECT_EQ(Stored("JB", "C1"), "9");
}

TEST_F(CalcCommandsTest, InitReportDataIsRefusedWhileReadOnly) {
  ws->SetReadOnly(true);
  // The refusal reaches the caller twice, as the result behind "EXCEPTION " and as one box. The
  // box count must still be 1 at the end, which shows that the unknown NOSUCH in a list raises no
  // message.
  EXPECT_EQ(Run("InitReportData *"), "EXCEPTION 只读状态下无法进行此操作！");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "只读状态下无法进行此操作！");
  ws->SetReadOnly(false);
  EXPECT_EQ(Run("InitReportData *"), "");
  EXPECT_EQ(Run("InitReportData JB,NOSUCH"), "");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(CalcCommandsTest, InitReport2DataIsRefusedWhileReadOnly) {
  ws->GetTabset().SelectReport("BB");
  ws->SetReadOnly(true);
  EXPECT_EQ(Run("InitReport2Data"), "EXCEPTION 只读状态下无法进行此操作！");
}

TEST_F(CalcCommandsTest, DefValueculateTakesItsReportList) {
  for (const char* p : {"*", "-", "", "JB,NOSUCH"}) EXPECT_EQ(Run(std::string("DefValueculate ") + p), "") << p;
  EXPECT_TRUE(boxes.empty());
}

// The contradicting rpt=BB is deliberate: a report given in the cell reference, with "->" or with
// ".", decides where the value goes and where it is read.
TEST_F(CalcCommandsTest, TheReportPartOfACellReferenceWins) {
  Run("SetCellValue cell=JB->A1;rpt=BB;value=12");
  EXPECT_EQ(Stored("JB", "A1"), "12");
  Run("SetCellValue cell=JB.B1;rpt=BB;value=13");
  EXPECT_EQ(Stored("JB", "B1"), "13");
  EXPECT_EQ(Run("GetCellValue cell=JB->A1;rpt=BB"), "12");
  EXPECT_EQ(Run("GetCellValue cell=A1"), "12");  // the current report
  EXPECT_EQ(Run("GetCellValue rpt=NOSUCH;cell=A1"), "");
}

// An unforced write to the formula cell C1 is dropped without an error being checked here; with
// force=TRUE the 77 is stored and stands in place of the formula's result.
TEST_F(CalcCommandsTest, AFormulaCellTakesOnlyForcedWrites) {
  Run("SetCellValue rpt=JB;cell=C1;value=77");
  EXPECT_NE(Stored("JB", "C1"), "77");
  Run("SetCellValue rpt=JB;cell=C1;value=77;force=TRUE");
  EXPECT_EQ(Stored("JB", "C1"), "77");
}

TEST_F(CalcCommandsTest, SetReportCellValuesSkipsItsOwnKeys) {
  c->steps.clear();
  Run("setReportCellValues rpt=JB;A1=3;B1=4;k=1");
  EXPECT_EQ(Stored("JB", "A1"), "3");
  EXPECT_EQ(Stored("JB", "B1"), "4");
  // Two cells are written, yet the cache is prepared once for the whole command and not once per
  // cell.
  EXPECT_EQ(Count("InitTCCache+"), 1);
}

TEST_F(CalcCommandsTest, CellListings) {
  // A range given backwards comes out in sheet order, and a report prefix is repeated on every
  // cell. A single cell or a broken range such as A1:9 is no range and gives an empty text.
  struct Case {
    std::string command, result;
  } cases[] = {{"expandcellarray B1:A1", "A1,B1"},
               {"expandcellarray JB->A1:B1", "JB->A1,JB->B1"},
               {"expandcellarray A1", ""},
               {"expandcellarray A1:9", ""},
               {"getCells  ", ""},
               {"getCellType C1", "N"},
               {"getCellType JB->A1", "N"}};
  for (const Case& k : cases) EXPECT_EQ(Run(k.command), k.result) << k.command;
  std::string data = Run("getCells data"), numbers = Run("getCells n"), all = Run("getCells all");
  EXPECT_NE(data.find("A1"), std::string::npos);
  EXPECT_NE(data.find("C1"), std::string::npos);
  // The number list includes the formula cell C1 but leaves out the text cell D1. Types can be
  // joined with a comma, and "text,data" must equal "all".
  EXPECT_EQ(numbers, "A1,B1,C1");
  EXPECT_GE(all.size(), data.size());
  EXPECT_EQ(Run("getCells text,data"), all);
}

TEST_F(CalcCommandsTest, PropertiesRoundTrip) {
  Run("setproperty foo=1;bar=x");
  EXPECT_EQ(Run("getproperty foo"), "1");
  EXPECT_EQ(Run("getproperty bar"), "x");
  // An unknown property reads as an empty text, not as an error.
  EXPECT_EQ(Run("getproperty none"), "");
}

TEST_F(CalcCommandsTest, GetCodeTextWantsGroupAndCode) {
  EXPECT_EQ(Run("GetCodeText"), "");
  EXPECT_EQ(Run("GetCodeText NOGROUP"), "");
  EXPECT_EQ(Run("GetCodeText NOGROUP 01 1"), "");
}

}  // namespace
}  // namespace tw::host::testing
