// Focus, selection, keys, mouse, notices and copying of the report view.
#include <gtest/gtest.h>

#include "core/iterator.h"
#include "core/listeners.h"
#include "core/string_map.h"
#include "model/cells/context_cell.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/win/answers.h"
#include "model/defs/lock_parser.h"
#include "model/task/rights/lock_processor.h"
#include "ui/clipboard.h"
#include "ui/controls/hint_window.h"
#include "ui/controls/pic_button.h"
#include "ui/dialogs/shell_open.h"
#include "view/report/mouse_notices.h"
#include "view/report/view_fixture.h"

namespace tw::view::testing {
namespace {

using ReportViewSelect = ViewTest;

// Row 5 (index 4) hidden by the task's visibility.
void HideRow(model::TReport& report, int row) {
  report.GetDraw().VisibilityHook = [row](model::TReportDraw&, int kind, bool& visible, int index) {
    if (kind == 1 && index == row) visible = false;
  };
}

TEST_F(ReportViewSelect, KeysMoveOverMergedCellsAndHiddenRows) {
  auto* report = Keep(MakeGridReport());
  HideRow(*report, 4);
  Show(*report);
  view->SetFocusCell("B2");
  struct Step {
    int key;
    const char* focus;
  } steps[] = {
      {win::VK_DOWN, "B3"},  {win::VK_RIGHT, "D3"}, {win::VK_LEFT, "B3"}, {win::VK_DOWN, "B4"},
      {win::VK_DOWN, "B6"},  // row 5 is hidden
      {win::VK_UP, "B4"},    {win::VK_RETURN, "C4"}, {win::VK_TAB, "D4"},   {win::VK_UP, "D3"},
      {win::VK_UP, "D2"},    {win::VK_UP, "C12"},    // back past the captions to the column before
      {'A', "C12"},
  };
  for (const Step& s : steps) {
    Key(s.key);
    EXPECT_EQ(view->FocusName(), s.focus) << s.key;
    EXPECT_EQ(view->GetSelectedCount(), 1) << s.key;
    EXPECT_TRUE(view->IsSelected(s.focus));
  }
  // A modifier alone keeps a selection (Ctrl+C is coming).
  view->AddToSelection("B2");
  Key(win::VK_CONTROL);
  EXPECT_EQ(view->GetSelectedCount(), 2);
  view->EnterDown = true;
  Key(win::VK_RETURN);
  EXPECT_EQ(view->FocusName(), "D2");
  EXPECT_EQ(log.Last("focuscell"), "D2");
}

// A script's "onKeyCellMove" sees the move and may change its target.
TEST_F(ReportViewSelect, KeyMovesAskTheTaskScript) {
  struct Scripts : model::ITaskScripts {
    std::vector<std::string>* calls;
    bool HasEvent(const std::string& object, const std::string& event) override {
      return object == "onEditReport" && event == "onKeyCellMove";
    }
    void Run(const std::string&, const std::string&, model::TScriptEventArgs& args) override {
      calls->push_back(args.Text("rpt") + " " + args.Text("curcl") + " " + args.Text("newcl"));
      if (args.Text("newcl") == "D2") args.Text("newcl") = "F9";
    }
  };
  std::vector<std::string> calls;
  model::SetTaskScriptsCreator([&](model::TTask&) {
    auto s = std::make_unique<Scripts>();
    s->calls = &calls;
    return s;
  });
  model::TTask task;
  TTaskOwner withTask(task);
  auto* report = Keep(MakeGridReport());
  Show(*report);
  view->SetOwner(&withTask);
  view->SetFocusCell("B2");
  Key(win::VK_RIGHT);
  Key('Q');  // a letter key re-selects the focus alone
  Key(win::VK_RIGHT);
  model::SetTaskScriptsCreator(nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"JB B2 C2", "JB C2 C2", "JB C2 D2"}));
  EXPECT_EQ(view->FocusName(), "F9");
}

TEST_F(ReportViewSelect, RubberBandSelectsTheCellsInside) {
  auto* report = Keep(MakeGridReport());
  Show(*report);
  view->OnCellSelected = [](TReportView*) {};
  const win::POINT a = Centre("B2");
  model::TContextCell* b2 = view->Draw()->getContextCellByName("B2");
  const TRect r2 = b2->GetRect();
  model::TContextCell* d4 = view->Draw()->getContextCellByName("D4");
  const TRect r4 = d4->GetRect();
  Press(r2.Left + 2, r2.Top + 2);
  MoveTo(a.x, a.y);
  MoveTo(r4.Right - 2, r4.Bottom - 2);
  Release(r4.Right - 2, r4.Bottom - 2);
  EXPECT_FALSE(view->MouseIsDown());
  // B3:C3 is one merged cell.
  EXPECT_EQ(view->Selection(), (std::vector<std::string>{"B2", "B3", "B4", "C2", "C4", "D2", "D3", "D4"}));
  EXPECT_EQ(view->FocusName(), "D4");
  EXPECT_EQ(log.Last("cellselected"), "JB->B2:JB->D4");
  // A band 1 pixel high is a click on the cell under the release.
  Press(r2.Left + 2, r2.Top + 2);
  MoveTo(r4.Right - 2, r2.Top + 3);
  Release(r4.Right - 2, r2.Top + 3);
  EXPECT_EQ(view->Selection(), (std::vector<std::string>{"D2"}));
  EXPECT_EQ(view->FocusName(), "D2");
  EXPECT_EQ(log.Last("cellselected"), "JB->D2");
}

// Shift with the arrows or a click selects the block from the focus cell to a far corner; the
// focus stays where the block began.
TEST_F(ReportViewSelect, ShiftExtendsTheSelectionFromTheFocusCell) {
  auto* report = Keep(MakeGridReport());
  Show(*report);
  view->SetFocusCell("B2");
  win::InjectKeyDown(win::VK_SHIFT);
  Key(win::VK_RIGHT);
  EXPECT_EQ(view->Selection(), (std::vector<std::string>{"B2", "C2"}));
  Key(win::VK_DOWN);  // past B3:C3, one merged cell, which the block takes in
  EXPECT_EQ(view->Selection(), (std::vector<std::string>{"B2", "B3", "B4", "C2", "C4"}));
  Key(win::VK_DOWN);
  Key(win::VK_LEFT);
  EXPECT_EQ(view->Selection(), (std::vector<std::string>{"B2", "B3", "B4", "B5"}));
  EXPECT_EQ(view->FocusName(), "B2");
  const win::POINT d4 = Centre("D4");
  Click(d4.x, d4.y);
  EXPECT_EQ(view->Selection(), (std::vector<std::string>{"B2", "B3", "B4", "C2", "C4", "D2", "D3", "D4"}));
  EXPECT_EQ(view->FocusName(), "B2");
  win::InjectKeyUp(win::VK_SHIFT);
  win::PumpMessages();
  // Without Shift the block goes: a plain move or click selects one cell again.
  Key(win::VK_RIGHT);
  EXPECT_EQ(view->Selection(), (std::vector<std::string>{"C2"}));
  Click(d4.x, d4.y);
  EXPECT_EQ(view->Selection(), (std::vector<std::string>{"D4"}));
}

TEST_F(ReportViewSelect, ClicksSendTheirNotices) {
  auto* report = Keep(MakeGridReport());
  Show(*report);
  std::vector<std::string> clicked;
  view->OnCellClick = [&](TReportView*, const std::string& rpt, const std::string& cell) {
    clicked.push_back(rpt + "->" + cell);
  };
  std::vector<std::string> queued;
  auto listener = core::MakeListener(&queued, [&](core::INotifyInfo* n) {
    auto* mouse = dynamic_cast<TMouseNotify*>(n);
    queued.push_back((dynamic_cast<TClickCellNotify*>(n) ? "click " : "over ") + mouse->GetText());
  });
  view->AddClickListener(listener);
  const win::POINT c = Centre("C4");
  MoveTo(c.x, c.y);
  log.notices.clear();
  Click(c.x, c.y);
  EXPECT_EQ(view->FocusName(), "C4");
  EXPECT_EQ(clicked, (std::vector<std::string>{"JB->C4"}));
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"focuscell", "mousedown"}));
  const win::POINT s = Screen(c.x, c.y);
  EXPECT_EQ(log.Last("mousedown"), "report x=" + std::to_string(s.x) + ";y=" + std::to_string(s.y) + ";button=left");
  // Delivered through the message loop (the test's release pumped it).
  EXPECT_EQ(queued, (std::vector<std::string>{"click " + std::to_string(c.x) + "," + std::to_string(c.y) + ",bk=-1"}));
  // Outside every cell: the focus goes, and the owner hears of the report instead.
  log.notices.clear();
  Click(5, 5);
  EXPECT_EQ(view->FocusName(), "");
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"mousedown", "focusrpf"}));
  EXPECT_EQ(log.Last("focusrpf"), "JB");
  // Moves: a notice to the owner and a queued mouse-over notice.
  view->AddMouseOverListener(listener);
  queued.clear();
  MoveTo(c.x, c.y);
  EXPECT_EQ(log.Names().back(), "mousemove");
  EXPECT_EQ(log.Last("mousemove"), "report x=" + std::to_string(s.x) + ";y=" + std::to_string(s.y));
  // Whether the task finished its start is asked of the owner: empty or "true" says yes.
  for (const auto& [answer, done] : {std::pair{"", true}, {"TRUE", true}, {"false", false}}) {
    log.statusAnswer = answer;
    EXPECT_EQ(view->IsInitDone(), done) << answer;
    EXPECT_EQ(log.Last("getstatus"), "initdone");
  }
  win::PumpMessages();
  ASSERT_FALSE(queued.empty());
  EXPECT_EQ(queued.back().rfind("over " + std::to_string(c.x) + "," + std::to_string(c.y) + ",", 0), 0u);
  view->RemoveMouseListener(listener);
}

TEST_F(ReportViewSelect, RightClicksAndTheCloseButton) {
  struct Owner : IReportViewOwner {
    bool ShowsCloseButtons() override { return true; }
    bool HasCloseButtonTarget() override { return true; }
  } closing;
  auto* report = Keep(MakeGridReport());
  Show(*report);
  view->SetOwner(&closing);
  std::vector<win::POINT> menus;
  view->OnCellMenu = [&](TReportView*, win::HWND, bool& handled, win::POINT p) {
    menus.push_back(p);
    handled = true;
  };
  const win::POINT c = Centre("C4");
  MoveTo(c.x, c.y);
  log.notices.clear();
  const win::POINT s = Screen(c.x, c.y);
  win::InjectMouseDown(win::MouseButton::Right, s.x, s.y);
  win::InjectMouseUp(win::MouseButton::Right, s.x, s.y);
  win::PumpMessages();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].x, c.x);
  EXPECT_EQ(menus[0].y, c.y);
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"mousedown", "focusrpf"}));
  EXPECT_EQ(log.notices.front().second,
            "report x=" + std::to_string(s.x) + ";y=" + std::to_string(s.y) + ";button=right");
  // The close button sits at the top right and tells the owner when it is clicked.
  view->UpdateLayout();
  view->Invalidate();
  win::UpdateWindow(view->Handle());
  EXPECT_EQ(view->CloseRect().left, view->ClientWidth() - 18);
  ASSERT_NE(view->CloseButton(), nullptr);
  ASSERT_TRUE(view->CloseButton()->GetVisible());
  log.notices.clear();
  const win::POINT b = ui::testing::ScreenPoint(view->Handle(), view->ClientWidth() - 10, 10);
  win::InjectMouseMove(b.x, b.y);
  win::InjectMouseDown(win::MouseButton::Left, b.x, b.y);
  win::InjectMouseUp(win::MouseButton::Left, b.x, b.y);
  win::PumpMessages();
  EXPECT_EQ(log.Names(), (std::vector<std::string>{"clickclosebtn"}));
}

// Locks tell of themselves in the shared hint: the report's over the lock mark, a cell's over
// its top-left corner.
TEST_F(ReportViewSelect, LockHints) {
  model::TTask task;
  model::TLockInfoTextParser operators("");
  task.LockProcessor().SetMode("1", "op9", "管理员");
  task.LockProcessor().SetOperators(&operators);
  task.LockProcessor().EnsureLockInfo();
  ASSERT_TRUE(task.HasLockProcessor());
  TTaskOwner withTask(task);
  auto* report = Keep(MakeGridReport());
  Show(*report);
  view->SetOwner(&withTask);
  ui::TCustomHintWindow& hint = ui::GetSharedHintWindow();
  struct Over {
    int x, y, kind;
    const char* text;
  } overs[] = {
      {35, 35, 2, "报表的所有表元已被锁定！"},
      {72, 32, 3, "锁定者代码：op9\r\n锁定者名称：管理员"},
      {100, 45, 0, ""},
  };
  for (const Over& o : overs) {
    MoveTo(o.x, o.y);
    EXPECT_EQ(view->HintKind(), o.kind) << o.x;
    EXPECT_EQ(hint.GetVisible(), o.kind != 0) << o.x;
    if (o.kind) {
      EXPECT_EQ(hint.HintText(), o.text) << o.x;
    }
  }
}

TEST_F(ReportViewSelect, CopyTextOfTheSelection) {
  auto* report = Keep(MakeGridReport());
  Show(*report);
  EXPECT_EQ(view->GetCopyText(), "");
  view->SetFocusCell("B4");
  EXPECT_EQ(view->GetCopyText(), "31");
  view->AddToSelection("D4");
  EXPECT_EQ(view->GetCopyText(), "31\t\t33");  // C4 unselected: an empty column
  view->AddToSelection("C5");
  view->AddToSelection("B3");  // the merged B3:C3
  EXPECT_EQ(view->GetCopyText(), "21\t\t\r\n31\t\t33\r\n\t42\t");
  // A hidden column is left out with the skip flag, kept without it.
  report->GetDraw().VisibilityHook = [](model::TReportDraw&, int kind, bool& visible, int index) {
    if (kind == 0 && index == 2) visible = false;
  };
  report->GetDraw().UpdateVisibility();
  view->ClearSelection();
  view->AddToSelection("B4");
  view->AddToSelection("D4");
  EXPECT_EQ(view->GetCopyText(), "31\t33");
  view->SkipHiddenOnCopy = false;
  EXPECT_EQ(view->GetCopyText(), "31\t\t33");
  // Onto the clipboard as text.
  view->CopyToClipboard();
  ui::TClipboard& clipboard = ui::GetClipboard();
  clipboard.Open();
  EXPECT_EQ(clipboard.GetText(), "31\t\t33");
  clipboard.Close();
}

TEST_F(ReportViewSelect, NamesOfTheSelection) {
  auto* report = Keep(MakeGridReport());
  report->PlaceNewCell("", 3, 3).SetPropText("Text=说明");
  Show(*report);
  view->SetFocusCell("B2");
  view->AddToSelection("D4");
  view->AddToSelection("ZZ99");  // no longer resolves: skipped
  EXPECT_EQ(view->GetSelectedCellNames(false, ",", false, "", true), "JB->B2,JB->D4");
  EXPECT_EQ(view->GetSelectedCellNames(true, ";", false, "", false), "B2");
  EXPECT_EQ(view->GetSelectedCellNames(true, ";", false, "C,N", false), "B2");
  EXPECT_EQ(view->GetSelectedCellNames(true, ";", false, "C", false), "");
  EXPECT_EQ(view->GetDataCellNames(",", false, "N").substr(0, 8), "B2,C2,D2");
  const win::RECT bounds = view->GetSelectionBounds();
  EXPECT_EQ(bounds.left, 1);
  EXPECT_EQ(bounds.top, 1);
  EXPECT_EQ(bounds.right, 2);
  EXPECT_EQ(bounds.bottom, 2);
  int count = 0;
  for (auto it = view->GetSelectedCellIterator(); it->HasNext(); it->Next()) ++count;
  EXPECT_EQ(count, 3);
}

TEST_F(ReportViewSelect, HeaderCellsByKeyboardAndMouse) {
  auto* report = Keep(MakeGridReport(4, 4));
  // Two lines of header cells below the grid's top: H1 H2 on one line, H3 below them.
  report->AddHeader("H1", std::make_unique<model::TFixCell>(), {20, 150, 80, 170});
  report->AddHeader("H2", std::make_unique<model::TFixCell>(), {100, 150, 160, 170});
  report->AddHeader("H3", std::make_unique<model::TFixCell>(), {60, 200, 120, 220});
  Show(*report);
  view->SetFocusCell("H1");
  Key(win::VK_RIGHT);
  EXPECT_EQ(view->FocusName(), "H2");
  Key(win::VK_RIGHT);  // last of its line: the leftmost of the next line below
  EXPECT_EQ(view->FocusName(), "H3");
  Key(win::VK_UP);
  EXPECT_EQ(view->FocusName(), "H2");
  Key(win::VK_UP);  // nothing above
  EXPECT_EQ(view->FocusName(), "H2");
  // Dragging handle 0 of a 20 x 20 header by (+30, +30) leaves 10 x 10 with its corners in order.
  report->AddHeader("H4", std::make_unique<model::TFixCell>(), {200, 40, 220, 60});
  view->Invalidate();
  Press(201, 41);
  EXPECT_EQ(view->FocusName(), "H4");
  MoveTo(231, 71);
  Release(231, 71);
  const TRect r = report->GetDraw().GetHeaderRect(report->IndexOfHeader("H4"));
  EXPECT_EQ(r, (TRect{220, 60, 230, 70}));
  EXPECT_TRUE(report->GetDraw().Changed);
  // The cursor over the focus header tells what a drag would do.
  struct Over {
    int x, y, cursor;
  } overs[] = {{221, 61, win::IDC_SIZENWSE}, {225, 61, win::IDC_SIZENS}, {228, 65, win::IDC_SIZEWE},
               {225, 65, win::IDC_HAND},     {300, 200, win::IDC_ARROW}};
  for (const Over& o : overs) {
    MoveTo(o.x, o.y);
    EXPECT_EQ(view->Cursor(), o.cursor) << o.x << "," << o.y;
  }
}

TEST_F(ReportViewSelect, WebLinksOpenOnlyAsWebAddresses) {
  auto* report = Keep(MakeGridReport());
  report->FindDataCell("B2")->SetPropText("id=1\r\nDBFieldName=B2\r\naddprops=linkwebocx=https://example.test/a");
  report->FindDataCell("C2")->SetPropText("id=2\r\naddprops=linkwebocx=file:///etc/passwd");
  Show(*report);
  std::vector<std::string> opened;
  ui::SetFileLauncher([&](const std::string& what) {
    opened.push_back(what);
    return true;
  });
  win::SetAnswerProvider([](const win::Question& q) { return q.kind == "ShellOpen" ? win::IDOK : win::IDCANCEL; });
  for (const char* name : {"B2", "C2"}) {
    const win::POINT c = Client(Centre(name).x, Centre(name).y);
    win::SendMessage(view->Handle(), win::WM_LBUTTONDBLCLK, 0, win::MAKELPARAM(c.x, c.y));
  }
  ui::SetFileLauncher(nullptr);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.test/a"}));
}

}  // namespace
}  // namespace tw::view::testing
