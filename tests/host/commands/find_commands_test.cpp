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

// Fills the form's texts and whole-word switch and presses one of its buttons.
void Press(TRpBaseCommander& c, int button, const std::string& text, bool wholeWord, const std::string& by = "") {
  output::TfmMyFindDialog& form = *c.FindForm();
  SetDlgItemText(form.Handle(), output::kFindTextEdit, text.c_str());
  SetDlgItemText(form.Handle(), output::kReplaceTextEdit, by.c_str());
  CheckDlgButton(form.Handle(), output::kWholeWordCheck, wholeWord ? BST_CHECKED : BST_UNCHECKED);
  PumpMessages();
  SendMessage(GetDlgItem(form.Handle(), button), BM_CLICK, 0, 0);
  PumpMessages();
}

void Find(TRpBaseCommander& c, const std::string& text, bool wholeWord) {
  Press(c, output::kFindNextButton, text, wholeWord);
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

// A letter is found as a character, never as the second byte of a Chinese one: "盇" is B1 41,
// whose second byte is the letter A.
TEST_F(FindFixedTest, ALetterIsNotFoundInsideAChineseCharacter) {
  Run("SetCellValue rpt=JB;cell=D1;value=盇A");
  view->SetFocusCell("D1");
  Press(*c, output::kReplaceButton, "A", false, "B");
  EXPECT_EQ(Run("GetCellValue rpt=JB;cell=D1"), "盇B");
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

// Replace in the list: the found cell of its record takes the replacement, then the next match
// is found.
TEST_F(FindPlanarTest, ReplaceTakesTheFoundCellAndFindsTheNext) {
  ASSERT_EQ(Run("FindReplace"), "");
  view::TRpDBGrid& grid = editor->Grid();
  grid.SetCurrentCell(0, grid.ColumnOfName("A2"));
  Find(*c, "5", true);
  ASSERT_EQ(grid.GetCurRecNo(), recNos[0]);
  Press(*c, output::kReplaceButton, "5", true, "6");
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"6", "7", "5"}));
  EXPECT_EQ(grid.GetCurRecNo(), recNos[2]);
  EXPECT_EQ(grid.GetCurCol(), grid.ColumnOfName("B2"));
  EXPECT_TRUE(boxes.empty());
}

// Replace all in the list: every record's matching cells take the replacement as typed values
// (the formula C2 = B2 * 2 of a changed row follows); a value typing refuses is left out of the
// count, and the calculated C2 takes nothing.
TEST_F(FindPlanarTest, ReplaceAllReplacesEveryMatchingRecord) {
  ASSERT_EQ(Run("FindReplace"), "");
  struct Case {
    const char* find;
    bool wholeWord;
    const char* by;
    const char* told;
    std::vector<std::string> codes, amounts, doubled;
  };
  const Case cases[] = {
      // B2 of the first and last records; C2's 10 holds no 5.
      {"5", false, "8", "已替换2处。", {"11", "12", "13"}, {"8", "7", "8"}, {"16", "", "16"}},
      // "8x" is no number: refused in both amounts, nothing replaced.
      {"8", true, "8x", "没有查找到匹配文字!", {"11", "12", "13"}, {"8", "7", "8"}, {"16", "", "16"}},
      // The codes' first "1" (the middle row, now changed, is calculated); C2's 16 matches too
      // but is calculated, not typed into.
      {"1", false, "9", "已替换3处。", {"91", "92", "93"}, {"8", "7", "8"}, {"16", "14", "16"}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.find);
    boxes.clear();
    Press(*c, output::kReplaceAllButton, k.find, k.wholeWord, k.by);
    EXPECT_EQ(boxes, std::vector<std::string>{k.told});
    std::vector<std::string> codes, doubled;
    for (rows->First(); !rows->Eof(); rows->Next()) {
      codes.push_back(rows->GetStringByName("A2"));
      doubled.push_back(rows->GetStringByName("C2"));
    }
    EXPECT_EQ(codes, k.codes);
    EXPECT_EQ(Amounts(), k.amounts);
    EXPECT_EQ(doubled, k.doubled);
  }
}

}  // namespace
}  // namespace tw::host::testing
