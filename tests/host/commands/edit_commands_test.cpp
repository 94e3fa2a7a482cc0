// Editing commands through the control over the road task: clipboard and parameter pastes,
// cut with undo and redo, post and refresh, frozen panes, the cell-move direction, clearing a
// report and the read-only and silent switches.
#include <gtest/gtest.h>

#include <string>

#include "host/commands/derived_report.h"
#include "host/commands/edit_task_fixture.h"
#include "host/commands/planar_list_fixture.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/task/data/report_dataset_def.h"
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

  // TABs at the start reach the cells further right and leave the first ones alone; empty
  // fields after a value still clear their cells.
  struct Case {
    const char* text;
    const char* a1;
    const char* b1;
    const char* c1;
    const char* d1;
  } cases[] = {
      {"\t7", "1", "7", "8", ""},
      {"5\t", "5", "", "5", ""},
      {"\t\t\t字", "5", "", "5", "字"},
      {"\t6\t\t", "5", "6", "11", ""},
  };
  for (const Case& k : cases) {
    Focus("A1");
    Run(std::string("Paste ") + k.text);
    EXPECT_EQ(Shown("A1"), k.a1) << k.text;
    EXPECT_EQ(Shown("B1"), k.b1) << k.text;
    EXPECT_EQ(Shown("C1"), k.c1) << k.text;
    EXPECT_EQ(Shown("D1"), k.d1) << k.text;
  }

  Run("Paste");
  EXPECT_EQ(Shown("A1"), "9");
  EXPECT_EQ(Shown("B1"), "8");
  EXPECT_EQ(Shown("C1"), "17");
  // The clipboard's own block keeps the editor's rule: its empty first field empties A1.
  ui::GetClipboard().SetAsText("\t3");
  Run("Paste");
  EXPECT_EQ(Shown("A1"), "");
  EXPECT_EQ(Shown("B1"), "3");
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
}

// "auto" freezes the rows above and the columns left of each fixed report's first data cell
// when the report does not fit the window: FB has a caption row and column before its first
// figure; JB begins with its data at A1, so nothing can stay fixed there.
TEST_F(EditCommandsTest, LockRowcolAutoFreezesBeforeTheFirstDataCell) {
  ws->CloseTask();
  DeriveCaptionedReport();
  OpenRoad();
  LayOutRoad();
  LayOut("FB", 2, 3);
  ws->GetTabset().SelectReport("FB");
  View().RefreshLayout();
  auto fixPoint = [&](const char* report) {
    const view::TPoint fix = c->Task()->FindReportProxy(report)->GetReport()->GetDraw().GetFixPoint();
    return std::to_string(fix.Y) + "," + std::to_string(fix.X);
  };
  view::TRpTaskBook& book = ws->GetTaskBook();

  book.SetBounds(book.Left(), book.Top(), 2000, 2000);  // both fit: nothing to freeze
  Run("LockRowcol auto");
  EXPECT_FALSE(View().IsRowColLocked());

  book.SetBounds(book.Left(), book.Top(), 100, 2000);  // FB is wider than the window
  Run("LockRowcol auto");
  EXPECT_EQ(View().GetFixRow(), 0);
  EXPECT_EQ(View().GetFixCol(), 0);
  EXPECT_TRUE(c->IsCommandChecked(nullptr, "LockRowcol"));
  EXPECT_EQ(fixPoint("JB"), "-1,-1");

  // A report frozen already keeps its point; unlock frees every report.
  Run("LockRowcol unlock");
  EXPECT_EQ(fixPoint("FB"), "-1,-1");
  Run("LockRowcol C2");
  Run("LockRowcol auto");
  EXPECT_EQ(fixPoint("FB"), "0,1");
  Run("LockRowcol unlock");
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
    if (k.readOnly) { EXPECT_EQ(reason, k.reason) << k.command; }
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

// PB, a list derived from BB with the changed-row mark "PTAG": the command resets the marks of
// the current unit's rows, not those of its total row, of another unit or of another period.
TEST_F(EditCommandsTest, ClearPlanarUpdateDataResetsTheCurrentUnitsMarks) {
  ws->CloseTask();
  DeriveRoadReport("BB", "PB", "planar",
                   {{"<body rowCount=2 colCount=3>", "<body rowCount=2 colCount=4>"},
                    {"colwidths=0;0;0;", "colwidths=0;0;0;0;"},
                    {"</body>", "<cl r=0 c=3>\r\nText=PTAG\r\n</cl>\r\n"
                                "<cl r=1 c=3 t=C l=1 b=0,0,0>\r\nid=10\r\nDBFieldName=PTAG\r\n</cl>\r\n</body>"}});
  OpenRoad();
  model::TReportProxy& list = *c->Task()->FindReportProxy("PB");
  ASSERT_TRUE(list.GetReport() && list.IsPlanar() && list.Dataset());
  model::IDataset& data = *list.Dataset();
  struct Row {
    const char* bbq;
    const char* unit;
    bool total;
    const char* mark;
    const char* after;
  } cases[] = {
      {"202405--", "U1", false, "1", "0"}, {"202405--", "U1", false, "", ""},
      {"202405--", "U1", false, "1", "0"}, {"202405--", "U1", true, "1", "1"},
      {"202405--", "U2", false, "1", "1"}, {"202404--", "U1", false, "1", "1"},
  };
  std::vector<int> recNos;
  for (const Row& k : cases) {
    model::AppendBbhRow(data, k.bbq, k.unit, "0", k.total, false);
    data.SetStringByName("PTAG", k.mark);
    data.Post(true);
    recNos.push_back(data.GetRecNo());
  }
  EXPECT_EQ(Run("ClearPlanarUpdateData"), "");
  for (size_t i = 0; i < recNos.size(); ++i) {
    ASSERT_TRUE(data.SetRecNo(recNos[i]));
    EXPECT_EQ(data.GetStringByName("PTAG"), cases[i].after) << i;
  }
}

using EditPlanarTest = PlanarListTest;

// In a list the same holds for the rows from the current one: leading TABs keep their codes, a
// trailing empty field empties the amount.
TEST_F(EditPlanarTest, PasteTextOverARowKeepsItsLeadingCells) {
  editor->Grid().SetCurrentCell(0, editor->Grid().ColumnOfName("A2"));
  Run("Paste \t9\r\n\t8");
  EXPECT_EQ(Code(recNos[0]), "11");
  EXPECT_EQ(Code(recNos[1]), "12");
  EXPECT_EQ(Amounts(), (std::vector<std::string>{"9", "8", "5"}));
  editor->Grid().SetCurrentCell(0, editor->Grid().ColumnOfName("A2"));
  Run("Paste 11\t");
  EXPECT_EQ(Code(recNos[0]), "11");
  rows->SetRecNo(recNos[0]);
  EXPECT_EQ(rows->GetStringByName("B2"), "");
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
}  // namespace tw::host::testing
