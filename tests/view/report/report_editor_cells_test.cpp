// What the fixed report editor does around a cell of the road's JB report: the cells whose style
// formulas read a changed cell repaint, a formula evaluates for the report, a double click in
// cell-permission marking mode moves the cell's permission instead of editing, a cell with a
// check formula confirms its value in the check-digit dialog, a list cell's focus frame carries
// the drop-down button, and a logical cell shown as a live check box stores its tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "model/defs/lock_info.h"
#include "model/defs/style_sequence.h"
#include "model/task/rights/bbh_permission.h"
#include "platform/win/answers.h"
#include "support/raised_message.h"
#include "ui/controls/check_group_box.h"
#include "ui/controls/formatted_box.h"
#include "ui/draw/selection_draw.h"
#include "ui/window.h"
#include "ui/window_utils.h"
#include "view/report/road_editor_fixture.h"

namespace tw::view::testing {
namespace {

class EditorCells : public RoadEditor {
 protected:
  // The cells painted by the next paint of the view.
  std::set<std::string> NextPainted() {
    win::UpdateWindow(view->Handle());
    std::set<std::string> painted;
    view->OnPaintCell = [&](TReportView*, model::TContextCell& cell, bool&, const std::string&, uint32_t&,
                            const win::RECT&) { painted.insert(cell.GetName()); };
    win::PumpMessages();
    win::UpdateWindow(view->Handle());
    view->OnPaintCell = nullptr;
    return painted;
  }
  void AddProps(const std::string& name, const std::string& props) {
    model::TDataCell* cell = report_->FindDataCell(name);
    cell->SetPropText(cell->GetPropText() + "\r\n" + props);
  }
  // Dark pixels (text, lines, arrows) of a logical rectangle of the view.
  int DarkPixels(const TRect& logical) {
    win::UpdateWindow(view->Handle());
    const win::RECT d = view->RectLogicalToDevice(win::RECT{logical.Left, logical.Top, logical.Right, logical.Bottom});
    win::HBITMAP shot = win::CaptureWindow(view->Handle());
    const win::BitmapPixels p = win::GetBitmapPixels(shot);
    int dark = 0;
    for (int y = d.top; y < d.bottom; ++y)
      for (int x = d.left; x < d.right; ++x) {
        const uint32_t c = p.data[y * p.stride + x];
        dark += (c & 0xFF) < 0x60 && ((c >> 8) & 0xFF) < 0x60 && ((c >> 16) & 0xFF) < 0x60;
      }
    win::DeleteObject(shot);
    return dark;
  }
};

// Every stored value tells the owner which report it went into (the workspace rebuilds its
// report tabs); an equal value stores nothing and tells nothing.
TEST_F(EditorCells, StoredValuesTellTheOwnerTheirReport) {
  struct TRecordingOwner : TTaskOwner {
    using TTaskOwner::TTaskOwner;
    std::vector<std::string> stored;
    void ReportValueStored(model::TReport& report) override { stored.push_back(report.Name); }
  } owner(road_->task);
  editor->SetOwner(&owner);
  Set("A1", "12");
  Set("A1", "12");
  Set("D1", "新");
  editor->SetOwner(taskOwner_.get());
  EXPECT_EQ(owner.stored, (std::vector<std::string>{"JB", "JB"}));
}

// A changed cell repaints the cells whose style, font-colour, visibility or enabled formulas
// read it, named with or without the report; cells reading nothing are left alone.
TEST_F(EditorCells, ChangedCellRepaintsTheCellsWhoseStyleReadsIt) {
  struct Case {
    int sequence;  // 0 style, 1 font colour, 2 visibility, 3 enabled, -1 none
    const char* text;
    bool repainted;
  } cases[] = {{0, "A1=JB->D1", true}, {1, "A1=jb->d1,JB->B1", true}, {2, "A1=JB->D1", true},
               {3, "A1=JB->D1", true}, {0, "A1=JB->B1", false}, {-1, "", false}};
  for (const Case& c : cases) {
    model::TStyleExpSequence* sequences[] = {&report_->StyleSequence(), &report_->FontColorSequence(),
                                             &report_->NonVisibleSequence(), &report_->EnabledSequence()};
    for (model::TStyleExpSequence* s : sequences) s->Clear();
    if (c.sequence >= 0) sequences[c.sequence]->SetText(c.text);
    NextPainted();
    Set("D1", std::string("新") + std::to_string(c.sequence) + c.text);
    const std::set<std::string> painted = NextPainted();
    EXPECT_EQ(painted.count("A1"), c.repainted ? 1u : 0u) << c.sequence << " " << c.text;
    EXPECT_EQ(painted.count("C1"), 0u) << "two columns away from A1, and D1 itself is not repainted";
  }
}

// The batch value commands' source: a formula of the report's cells; nothing for an empty one,
// the conversion's message for one that does not convert.
TEST_F(EditorCells, EvaluatesAFormulaForTheReport) {
  EXPECT_NE(editor->EvalExpression("A1+B1").find("40"), std::string::npos) << editor->EvalExpression("A1+B1");
  EXPECT_NE(editor->EvalExpression("A1*3").find("30"), std::string::npos);
  EXPECT_EQ(editor->EvalExpression(""), "");
  EXPECT_EQ(tw::testing::RaisedMessage([&] { editor->EvalExpression("A1+"); }), "表达式错误:A1+");
}

// In marking mode a double click moves the unit's permission of the cell (read, write under a
// writing limit) and never opens an editor.
TEST_F(EditorCells, DoubleClickInPermissionModeTogglesThePermission) {
  model::TBbhPermission& unit = road_->task.UnitPermission();
  unit.SetLimit(&road_->task.Permission());
  road_->task.Permission().SetPermissionText("table:W=JB");
  unit.SetPermissionText("table:R=JB");
  ASSERT_FALSE(unit.IsCellWritable("JB", "A1"));
  model::CellPermissionEditMode = true;
  const win::POINT a1 = Centre("A1");
  const win::POINT at = Client(a1.x, a1.y);
  win::SendMessage(view->Handle(), win::WM_LBUTTONDBLCLK, 0, win::MAKELPARAM(at.x, at.y));
  win::PumpMessages();
  const bool afterFirst = unit.IsCellWritable("JB", "A1");
  win::SendMessage(view->Handle(), win::WM_LBUTTONDBLCLK, 0, win::MAKELPARAM(at.x, at.y));
  win::PumpMessages();
  model::CellPermissionEditMode = false;
  EXPECT_TRUE(afterFirst);
  EXPECT_FALSE(unit.IsCellWritable("JB", "A1"));
  EXPECT_FALSE(editor->IsEditing());
  unit.SetLimit(nullptr);
  // Outside the mode the double click edits.
  win::SendMessage(view->Handle(), win::WM_LBUTTONDBLCLK, 0, win::MAKELPARAM(at.x, at.y));
  win::PumpMessages();
  EXPECT_TRUE(editor->IsEditing());
  editor->EndEdit(true);
}

// A cell with a check formula is confirmed in the check-digit dialog: OK stores the confirmed
// text with an undo step, Cancel stores nothing; no in-place editor opens. Query input edits
// the cell in place.
TEST_F(EditorCells, CheckFormulaCellsConfirmInTheCheckDigitDialog) {
  AddProps("D1", "autoCheckExp=self()\r\nautoCheckLen=3");
  std::vector<std::string> dialogs;
  std::string typed = "123";
  int button = win::IDOK;
  win::SetAnswerProvider([&](win::Question& q) {
    dialogs.push_back(q.kind);
    if (q.dialog) ui::SetWindowTextString(win::GetDlgItem(q.dialog, 101), typed);
    return button;
  });
  editor->BeginEdit(&Cell("D1"));
  EXPECT_FALSE(editor->IsEditing());
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(Value("D1"), "123");
  EXPECT_EQ(editor->UndoCount(), 1);
  button = win::IDCANCEL;
  typed = "999";
  editor->BeginEdit(&Cell("D1"));
  EXPECT_EQ(Value("D1"), "123");
  EXPECT_EQ(editor->UndoCount(), 1);
  TAbstractReportEditor::SetQueryMode(true);
  editor->BeginEdit(&Cell("D1"));
  TAbstractReportEditor::SetQueryMode(false);
  EXPECT_TRUE(editor->IsEditing());
  EXPECT_EQ(dialogs.size(), 2u);
  editor->EndEdit(true);
}

// The focus frame of a list cell carries the drop-down button: a text cell's button is one line
// of its font high, centred; a plain cell has none.
TEST_F(EditorCells, ListCellFocusFrameCarriesTheDropDownButton) {
  model::TReportDraw& draw = *view->Draw();
  draw.SetStoredRowHeight(0, 60);
  view->UpdateLayout();
  AddProps("D1", "input.type=enum\r\ninput.enums=甲\r\n乙");
  const TRect d1 = Cell("D1").GetRect();
  const TRect box = *DropDownButtonBox(TRect{d1.Left, d1.Top + 19, d1.Right, d1.Top + 41});
  const int plain = DarkPixels(box);
  editor->SetFocusCell("D1");
  view->Invalidate();
  const int focused = DarkPixels(box);
  EXPECT_GT(focused, plain + 4) << "the arrow of the button";
  // Above the centred button the frame shows nothing of it.
  EXPECT_EQ(DarkPixels(TRect{box.Left, d1.Top + 4, box.Right, d1.Top + 16}), 0);
  editor->SetFocusCell("B1");
  view->Invalidate();
  EXPECT_EQ(DarkPixels(box), plain);
}

// A logical cell shown as a check box is a live box window on the cell (2 pixels inside it),
// enabled while the cell may change; a tick stores the value with an undo step and marks the
// report changed; a locked cell's box takes no tick.
TEST_F(EditorCells, LogicalCellIsALiveCheckBoxThatStoresItsTick) {
  model::TDataCell* d1 = report_->FindDataCell("D1");
  d1->SetDataType('L');
  AddProps("D1", "LogicFormat=是,否\r\ninput.mode=1");
  d1->SetValue("F");
  view->Invalidate();
  win::UpdateWindow(view->Handle());
  ui::IFormatedBox* box = editor->GetCellBox(Cell("D1"));
  ASSERT_NE(box, nullptr);
  ui::TWindow* window = box->GetWindow();
  EXPECT_EQ(box->GetParentHandle(), view->Handle());
  EXPECT_TRUE(window->GetVisible());
  EXPECT_TRUE(window->GetEnabled());
  const TRect r = Cell("D1").GetRect();
  win::RECT expected = view->RectLogicalToDevice(win::RECT{r.Left, r.Top, r.Right, r.Bottom});
  win::InflateRect(&expected, -2, -2);
  const win::RECT bounds = window->GetBoundsRect();
  EXPECT_EQ(std::vector<int>({bounds.left, bounds.top, bounds.right, bounds.bottom}),
            std::vector<int>({expected.left, expected.top, expected.right, expected.bottom}));
  EXPECT_EQ(editor->GetCellBox(Cell("A1")), nullptr) << "a number cell has no box";

  auto* checks = dynamic_cast<ui::TCheckGroupBox*>(window);
  ASSERT_NE(checks, nullptr);
  ASSERT_EQ(checks->ButtonCount(), 1);
  const win::RECT button = checks->Button(0)->Rect;
  auto tick = [&] {
    const win::LPARAM at = win::MAKELPARAM(button.left + 3, (button.top + button.bottom) / 2);
    win::SendMessage(window->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, at);
    win::SendMessage(window->Handle(), win::WM_LBUTTONUP, 0, at);
    win::PumpMessages();
  };
  dynamic_cast<model::TDataReport*>(report_)->SetModified(false);
  tick();
  EXPECT_EQ(Value("D1"), "T");
  EXPECT_EQ(editor->UndoCount(), 1);
  EXPECT_TRUE(dynamic_cast<model::TDataReport*>(report_)->Modified());
  editor->Undo();
  EXPECT_EQ(Value("D1"), "F");

  road_->task.LockInfo().LockCells("JB", "D1");
  view->Invalidate();
  win::UpdateWindow(view->Handle());
  EXPECT_FALSE(window->GetEnabled());
  tick();
  EXPECT_EQ(Value("D1"), "F");

  // The view gone, its box goes back to the desktop window and serves the next view.
  view.reset();
  EXPECT_TRUE(win::IsWindow(window->Handle()));
  EXPECT_EQ(win::GetParent(window->Handle()), nullptr) << "a top-level window again, as made";
  EXPECT_FALSE(window->GetVisible());
  ShowEditor(*report_);
  editor->SetOwner(taskOwner_.get());
  view->Invalidate();
  win::UpdateWindow(view->Handle());
  EXPECT_EQ(box->GetParentHandle(), view->Handle());
  EXPECT_TRUE(window->GetVisible());
}

}  // namespace
}  // namespace tw::view::testing
