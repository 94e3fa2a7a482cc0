// FindReplace through the control: the find form over the road task, searching the fixed form
// JB (one row: A1 2010, B1 5, C1 = A1 + B1, D1 "x10") and the list BB (rows 11|5, 12|7, 13|5).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/commands/planar_list_fixture.h"
#include "output/tools/find_form.h"
#include "platform/win/win.h"
#include "ui/window_utils.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host::testing {
namespace {

using namespace win;

// Presses the form's find button with the text and the whole-word switch.
void Find(TRpBaseCommander& c, const std::string& text, bool wholeWord) {
  output::TfmMyFindDialog& form = *c.FindForm();
  SetDlgItemText(form.Handle(), output::kFindTextEdit, text.c_str());
  CheckDlgButton(form.Handle(), output::kWholeWordCheck, wholeWord ? BST_CHECKED : BST_UNCHECKED);
  PumpMessages();
  SendMessage(GetDlgItem(form.Handle(), output::kFindNextButton), BM_CLICK, 0, 0);
  PumpMessages();
}

class FindFixedTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    Run("SetCellValue rpt=JB;cell=A1;value=2010");
    Run("SetCellValue rpt=JB;cell=B1;value=5");
    Run("SetCellValue rpt=JB;cell=D1;value=x10");
    model::TReport& form = *c->Task()->FindReportProxy("JB")->GetReport();
    model::TReportDraw& draw = form.GetDraw();  // a drawn layout: cells have sizes
    for (int r = 0; r < form.RowCount(); ++r) draw.SetStoredRowHeight(r, 24);
    for (int col = 0; col < form.ColCount(); ++col) draw.SetStoredColWidth(col, 80);
    view = ws->GetCurrentView();
    view->UpdateLayout();
    ASSERT_EQ(Run("FindReplace"), "");
  }
  view::TAbstractReportEditor* view = nullptr;
};

TEST_F(FindFixedTest, FindsTheNextCellContainingOrEqualToTheText) {
  output::TfmMyFindDialog& form = *c->FindForm();
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
  EXPECT_EQ(ui::GetWindowTextString(form.Handle()), "查找和替换");
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(form.Handle(), output::kReplaceButton)));

  view->SetFocusCell("A1");
  Find(*c, "10", false);
  EXPECT_EQ(view->GetCurrentCellName(), "D1");
  EXPECT_TRUE(boxes.empty());
  // The view's next cell after the last one is the first: found there without a question.
  Find(*c, "10", false);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(view->GetCurrentCellName(), "A1");
  // Whole word: "10" equals no cell. At the last cell the user is asked; yes searches once
  // more from the first cell, then tells; the current cell stays.
  answers = {IDYES};
  Find(*c, "10", true);
  EXPECT_EQ(boxes, (std::vector<std::string>{"没有查找到匹配文字!需要重新查找吗?", "没有查找到匹配文字!"}));
  EXPECT_EQ(view->GetCurrentCellName(), "A1");
  boxes.clear();
  answers = {IDNO};
  Find(*c, "10", true);
  EXPECT_EQ(boxes, std::vector<std::string>{"没有查找到匹配文字!需要重新查找吗?"});
  Find(*c, "X10", true);  // letters compared without case
  EXPECT_EQ(view->GetCurrentCellName(), "D1");
  // The same form serves again.
  ASSERT_EQ(Run("FindReplace"), "");
  EXPECT_EQ(c->FindForm().get(), &form);
}

using FindPlanarTest = PlanarListTest;

TEST_F(FindPlanarTest, FindsRecordByRecordAndSkipsNothingButTotals) {
  ASSERT_EQ(Run("FindReplace"), "");
  view::TRpDBGrid& grid = editor->Grid();
  const int codeColumn = grid.ColumnOfName("A2"), amountColumn = grid.ColumnOfName("B2");
  grid.SetCurrentCell(0, codeColumn);
  Find(*c, "5", false);
  EXPECT_EQ(grid.GetCurRecNo(), recNos[0]);
  EXPECT_EQ(grid.GetCurCol(), amountColumn);
  Find(*c, "5", false);
  EXPECT_EQ(grid.GetCurRecNo(), recNos[2]);
  EXPECT_EQ(list->MasterRecNo, recNos[2]);
  answers = {IDYES};
  Find(*c, "5", false);  // past the end: asked, then from the first record again
  EXPECT_EQ(boxes, std::vector<std::string>{"没有查找到匹配文字!需要重新查找吗?"});
  EXPECT_EQ(grid.GetCurRecNo(), recNos[0]);
  // Nothing equals "1": asked once, then told.
  boxes.clear();
  answers = {IDYES};
  Find(*c, "1", true);
  EXPECT_EQ(boxes, (std::vector<std::string>{"没有查找到匹配文字!需要重新查找吗?", "没有查找到匹配文字!"}));
  EXPECT_EQ(grid.GetCurRecNo(), recNos[0]);
}

}  // namespace
}  // namespace tw::host::testing
