// The workspace-wide query mode (QBE) over the road task: the form JB and the list BB have
// views; JB holds values and BB three rows of unit U1 before the query starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/commands/planar_list_fixture.h"
#include "host/commands/startup_fixture.h"
#include "platform/vcl/file_utils.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/report/cell_editor_factory.h"

namespace tw::host::testing {
namespace {

class QbeModeTest : public PlanarListTest {
 protected:
  void SetUp() override {
    PlanarListTest::SetUp();
    Cell("JB", "A1").SetValue("3");
    Cell("JB", "D1").SetValue("北京");
    form = ws->GetTaskBook().GetReportView("JB");
    ASSERT_NE(form, nullptr);
  }
  void TearDown() override {
    view::TAbstractReportEditor::SetQueryMode(false);
    view::CheckInputCodes = true;
    PlanarListTest::TearDown();
  }
  // The query flags of the workspace and the views: query mode, read-only, formulas closed.
  std::string Flags() {
    std::string out = ws->QueryMode() ? "Q" : "-";
    out += view::TAbstractReportEditor::IsQueryMode() ? "q" : "-";
    out += ws->ReadOnly() ? "R" : "-";
    out += form->ExpClosed() ? "X" : "-";
    out += editor->NoAutoAudit ? "A" : "-";
    out += view::CheckInputCodes ? "C" : "-";
    return out;
  }

  view::TAbstractReportEditor* form = nullptr;
};

TEST_F(QbeModeTest, ConditionsAreSetCollectedAndClearedInEveryReport) {
  ws->Task()->CurrentBbh.id.clear();  // no unit: nothing is set aside
  ws->SetReadOnly(true);
  EXPECT_EQ(Flags(), "--R--C");
  EXPECT_EQ(Run("QBE start"), "");
  EXPECT_EQ(Flags(), "Qq-XA-");
  EXPECT_EQ(Stored("JB", "D1"), "");
  EXPECT_TRUE(Amounts().empty());

  EXPECT_EQ(Run("QBE setcondition JB->B1=>5;jb->D1=北;XX->A1=1;BB->B2=9\r\n<row>\r\nBB->A2=1;BB->B2=<3\r\n"
                "B2=7\r\n</row>\r\nJB->A1=2\r\n"),
            "OK");
  EXPECT_EQ(Stored("JB", "B1"), ">5");
  EXPECT_EQ(Stored("JB", "D1"), "北");
  EXPECT_EQ(Stored("JB", "A1"), "");  // pairs are ";"-separated: that one is inside a value
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"9", "7", "<3"}));  // the list's order

  const std::string collected = Run("QBE collect");
  EXPECT_EQ(collected,
            "JB->B1=>5;JB->D1=北;BB->B2=9\r\nBB->B2=7\r\nBB->A2=1;BB->B2=<3");
  EXPECT_EQ(Run("QBE collectcells"), "");  // BB, the last report, holds no cell value of its own
  EXPECT_EQ(Run("QBE clear"), "BB->B2=9\r\nBB->B2=7\r\nBB->A2=1;BB->B2=<3");
  EXPECT_EQ(Stored("JB", "B1"), "");
  EXPECT_TRUE(Amounts().empty());
  EXPECT_EQ(Run("QBE other"), "");

  EXPECT_EQ(Run("QBE end"), "");
  EXPECT_EQ(Flags(), "--R--C");
}

TEST_F(QbeModeTest, AConditionForAReportWithoutAViewFails) {
  EXPECT_EQ(Run("QBE start"), "");
  EXPECT_EQ(Run("QBE setcondition JB->D1=上海;SHMX->A1=甲"), "EXCEPTION 报表SHMX没有打开,不能设置查询条件!");
  EXPECT_EQ(Stored("JB", "D1"), "");  // nothing of the text is set
  EXPECT_EQ(Run("QBE end"), "");
}

TEST_F(QbeModeTest, StartStopsWhenTheDataCannotBeSetAside) {
  c->failing.insert("makeDataPackage");
  const std::string result = Run("QBE start");
  EXPECT_EQ(result.rfind("EXCEPTION ", 0), 0u) << result;
  EXPECT_EQ(Flags(), "-----C");
  EXPECT_EQ(Stored("JB", "D1"), "北京");
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"5", "7", "5"}));
}

TEST_F(QbeModeTest, TheRoundTripGivesTheDataBack) {
  ws->PostChanges(false, false);
  ws->PostReport("JB");  // the form's values are stored too (BB is the current view)
  EXPECT_EQ(Run("QBE start"), "");
  EXPECT_EQ(Stored("JB", "D1"), "");
  EXPECT_TRUE(Amounts().empty());
  Run("QBE setcondition JB->D1=上海\r\nBB->B2=>1");
  EXPECT_EQ(Amounts(), (std::vector<std::string>{">1"}));
  EXPECT_EQ(Run("QBE end"), "");
  EXPECT_EQ(Flags(), "-----C");
  EXPECT_EQ(Stored("JB", "A1"), "3");
  EXPECT_EQ(Stored("JB", "D1"), "北京");
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"5", "7", "5"}));
}

// Typed conditions are never data: submitting or closing the page ends the query first and the
// data set aside comes back.
TEST_F(QbeModeTest, SubmittingAndClosingEndTheQueryFirst) {
  ws->PostChanges(false, false);
  ws->PostReport("JB");
  for (const char* how : {"submit", "close"}) {
    SCOPED_TRACE(how);
    EXPECT_EQ(Run("QBE start"), "");
    Run("QBE setcondition JB->D1=上海\r\nBB->B2=>1");
    if (std::string(how) == "submit") {
      Run("SubmitData tofile=true");
    } else {
      c->Changed = false;
      EXPECT_TRUE(c->CloseQuestion());
    }
    EXPECT_EQ(Flags(), "-----C");
    EXPECT_EQ(Stored("JB", "D1"), "北京");
    EXPECT_EQ(Amounts(), (std::vector<std::string>{"5", "7", "5"}));
  }
}

}  // namespace
}  // namespace tw::host::testing
