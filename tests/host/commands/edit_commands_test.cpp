// Editing commands through the control over the road task: clipboard and parameter pastes,
// cut with undo and redo, post and refresh, frozen panes, the cell-move direction, clearing a
// report and the read-only and silent switches.
#include <gtest/gtest.h>

#include <string>

#include "host/commands/edit_task_fixture.h"
#include "model/cells/context_cell.h"
#include "model/report/report_draw.h"
#include "output/tools/paste_option_form.h"
#include "platform/win/dialogs/dialogs.h"
#include "platform/win/win.h"
#include "ui/clipboard.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host::testing {
namespace {

class EditCommandsTest : public EditTaskTest {
 protected:
  std::string Clipboard() {
    ui::TClipboard& board = ui::GetClipboard();
    board.Open();
    std::string text = board.GetText();
    board.Close();
    return text;
  }
};

TEST_F(EditCommandsTest, PasteTakesAParameterTextAsSentElseTheClipboard) {
  ui::GetClipboard().SetAsText("9\t8");
  Focus("A1");
  EXPECT_EQ(Run("Paste 1\t2"), "");
  EXPECT_EQ(Shown("A1"), "1");
  EXPECT_EQ(Shown("B1"), "2");
  EXPECT_EQ(Shown("C1"), "3");  // recalculated
  EXPECT_EQ(ws->GetChangedReports(), std::vector<std::string>{"JB"});

  // A leading TAB is kept: the first field is the first cell's (empty), the value lands in B1.
  Run("Paste \t7");
  EXPECT_EQ(Shown("A1"), "");
  EXPECT_EQ(Shown("B1"), "7");
  EXPECT_EQ(Shown("C1"), "7");

  Run("Paste");
  EXPECT_EQ(Shown("A1"), "9");
  EXPECT_EQ(Shown("B1"), "8");
  EXPECT_EQ(Shown("C1"), "17");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EditCommandsTest, SelectPasteAppliesTheChosenOptionsAndACancelPastesNothing) {
  Focus("A1");
  Run("Paste 5\t5");
  ui::GetClipboard().SetAsText("2\t3");
  int dialogs = 0;
  win::SetAnswerProvider([&](win::Question& q) {
    if (q.kind != "Dialog") return 0;
    ++dialogs;
    // First time: "加" with skip-empty off; second time cancelled.
    if (dialogs == 1) {
      win::CheckRadioButton(q.dialog, output::kPasteOpNone, output::kPasteOpDivide, output::kPasteOpNone + 1);
      return win::IDOK;
    }
    return win::IDCANCEL;
  });
  Run("SelectPaste");
  EXPECT_EQ(Shown("A1"), "7");
  EXPECT_EQ(Shown("B1"), "8");
  Run("Paste selectpaste");
  EXPECT_EQ(dialogs, 2);
  EXPECT_EQ(Shown("A1"), "7");
  EXPECT_EQ(Shown("B1"), "8");
}

TEST_F(EditCommandsTest, CopyCutUndoRedo) {
  Focus("A1");
  Run("Paste 4\t6");
  Focus("A1");
  View().AddToSelection("B1");
  EXPECT_TRUE(c->GetCommandState(nullptr, "Paste"));
  Run("Copy");
  EXPECT_EQ(Clipboard(), "4\t6");
  Run("Cut");
  EXPECT_EQ(Clipboard(), "4\t6");
  EXPECT_EQ(Shown("A1"), "");
  EXPECT_EQ(Shown("B1"), "");
  EXPECT_TRUE(c->GetCommandState(nullptr, "Undo"));
  Run("Undo");
  EXPECT_EQ(Shown("A1"), "4");
  EXPECT_EQ(Shown("B1"), "6");
  EXPECT_TRUE(c->GetCommandState(nullptr, "Redo"));
  Run("Redo");
  EXPECT_EQ(Shown("A1"), "");
  Run("Undo");
  Run("SelectNone");
  EXPECT_EQ(View().GetSelectedCount(), 0);
  EXPECT_FALSE(c->GetCommandState(nullptr, "Paste"));
  Run("SelectAll");
  EXPECT_GE(View().GetSelectedCount(), 2);
  Run("clear");
  EXPECT_EQ(Shown("A1"), "");
  EXPECT_EQ(Shown("B1"), "");
}

TEST_F(EditCommandsTest, PostThenRefreshKeepsTheTypedValue) {
  Type("A1", "12");
  EXPECT_TRUE(c->GetCommandState(nullptr, "Post"));
  EXPECT_EQ(Run("Post JB"), "");
  EXPECT_FALSE(View().GetModified());
  EXPECT_EQ(Stored("JB", "A1"), "12");
  EXPECT_EQ(Run("Refresh JB"), "");
  EXPECT_EQ(Shown("A1"), "12");
  EXPECT_EQ(Run("Refresh NOSUCH"), "");
  EXPECT_EQ(Run("Refresh"), "");
  EXPECT_EQ(Shown("A1"), "12");
}

TEST_F(EditCommandsTest, LockRowcolFreezesAtACellTheFocusCellOrNothing) {
  Focus("C1");
  Run("LockRowcol B1");
  EXPECT_EQ(View().GetFixCol(), 0);
  EXPECT_EQ(View().GetFixRow(), -1);
  EXPECT_TRUE(c->IsCommandChecked(nullptr, "LockRowcol"));
  Run("LockRowcol NOSUCH");  // the focus cell C1
  EXPECT_EQ(View().GetFixCol(), 1);
  Run("LockRowcol unlock");
  EXPECT_FALSE(View().IsRowColLocked());
  EXPECT_FALSE(c->IsCommandChecked(nullptr, "LockRowcol"));

  // "auto": the road reports begin with their data cells, so nothing stays fixed before
  // them even in a window smaller than the report.
  view::TRpTaskBook& book = ws->GetTaskBook();
  book.SetBounds(book.Left(), book.Top(), 20, 20);
  Run("LockRowcol B1");
  Run("LockRowcol auto");  // a frozen report keeps its point
  EXPECT_EQ(View().GetFixCol(), 0);
  Run("LockRowcol unlock");
  Run("LockRowcol auto");
  EXPECT_FALSE(View().IsRowColLocked());
}

// The control registers the cell editors when it starts: a typed character opens one.
TEST_F(EditCommandsTest, TypingIntoACellOpensItsEditorAndReadOnlyRefusesWithTheReason) {
  Focus("A1");
  win::SendMessage(View().Handle(), win::WM_CHAR, '7', 0);
  EXPECT_TRUE(View().IsEditing());
  View().EndEdit(true);
  Run("SetReadOnly readonly=true;readonlytype=1");
  boxes.clear();
  win::SendMessage(View().Handle(), win::WM_CHAR, '7', 0);
  EXPECT_FALSE(View().IsEditing());
  Focus("A1");
  View().BeginEdit(&DrawnCell("A1"), '7');
  EXPECT_FALSE(View().IsEditing());
  EXPECT_EQ(boxes, std::vector<std::string>{"数据被锁定，无法编辑"});
}

// Each command disables the control's panel while it runs, and the view's own paint runs one:
// the view keeps the keyboard through both.
TEST_F(EditCommandsTest, CommandsAndTheViewsPaintLeaveTheKeyboardWithTheView) {
  win::SetFocus(View().Handle());
  Run("GetReadOnly");
  EXPECT_EQ(win::GetFocus(), View().Handle());
  win::InvalidateRect(View().Handle(), nullptr, win::TRUE);
  win::UpdateWindow(View().Handle());
  EXPECT_EQ(win::GetFocus(), View().Handle());
  EXPECT_TRUE(control->GetEnabled());
}

TEST_F(EditCommandsTest, CellMoveIsColumnWiseOnlyForExactlyCol) {
  view::TRpTaskBook& book = ws->GetTaskBook();
  struct Case {
    const char* param;
    bool columnWise;
  } cases[] = {{"col", true}, {"COL", false}, {"col", true}, {"", false}};
  for (const Case& k : cases) {
    Run(std::string("CellMove ") + k.param);
    EXPECT_EQ(book.CellMove(), k.columnWise) << k.param;
    EXPECT_EQ(c->IsCommandChecked(nullptr, "CellMove col"), k.columnWise) << k.param;
  }
}

TEST_F(EditCommandsTest, ReadOnlyCommands) {
  const char* locked = "只读数据，无法编辑，原因是：\r\n1：数据被锁定，无法编辑\r\n2：任务设置为不允许在线填报";
  struct Case {
    const char* command;
    bool readOnly;
    const char* reason;  // the refusal of an edit while read-only
  } cases[] = {
      {"SetReadOnly true", true, "只读数据，无法编辑！"},
      {"SetReadOnly readonly=true;readonlytype=3", true, locked},
      {"SetReadOnly readonly=false;readonlytype=3", false, ""},
      {"ReadOnlySwitch   ", true, locked},  // the switch keeps the type
      {"ReadOnlySwitch yes", false, ""},
      {"ReadOnlySwitch true", true, locked},
      {"ReadOnlySwitch", false, ""},
  };
  model::TContextCell* a1 = View().Draw()->getContextCellByName("A1");
  for (const Case& k : cases) {
    Run(k.command);
    EXPECT_EQ(Run("GetReadOnly"), k.readOnly ? "true" : "false") << k.command;
    EXPECT_EQ(c->IsCommandChecked(nullptr, "ReadOnlySwitch"), k.readOnly) << k.command;
    std::string reason;
    EXPECT_EQ(View().CanChangeCell(a1, reason, false, false), !k.readOnly) << k.command;
    if (k.readOnly) EXPECT_EQ(reason, k.reason) << k.command;
  }
}

TEST_F(EditCommandsTest, SetSilentSetsErrorBoxesAndReadOnlyWarningsApart) {
  struct Case {
    const char* command;
    bool silent, readOnlySilent;
  } cases[] = {{"SetSilent silent=true;readonlySilent=true", true, true},
               {"SetSilent true", true, false},
               {"SetSilent silent=false;readonlySilent=true", false, true},
               {"SetSilent", false, false}};
  for (const Case& k : cases) {
    Run(k.command);
    EXPECT_EQ(c->Silent, k.silent) << k.command;
    EXPECT_EQ(ws->SilentMode(), k.silent) << k.command;
    EXPECT_EQ(ws->ReadOnlySilent(), k.readOnlySilent) << k.command;
  }
  boxes.clear();
  Run("SetSilent true");
  EXPECT_TRUE(Run("NoSuchCommand").starts_with("EXCEPTION "));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(EditCommandsTest, ClearSheetEmptiesTheReportAndSetsItsRowLink) {
  Focus("A1");
  Run("Paste 3\t4\t\t文字");
  ASSERT_EQ(Shown("D1"), "文字");
  view::TRpTaskBook& book = ws->GetTaskBook();
  Run("ClearSheet rpt=NOSUCH");
  EXPECT_EQ(Shown("A1"), "3");
  Run("ClearSheet delete=true");
  EXPECT_EQ(book.FormRow("JB"), -1);
  EXPECT_EQ(Shown("A1"), "");
  EXPECT_EQ(Shown("B1"), "");
  EXPECT_EQ(Shown("D1"), "");
  Run("ClearSheet rpt=jb");
  EXPECT_EQ(book.FormRow("JB"), 0);
}

}  // namespace
}  // namespace tw::host::testing
