// The editing commands on the control as a real window under a private X server: values typed
// through the display's keyboard, copied, pasted, cut, undone and redone, posted and refreshed;
// frozen panes drawn, a read-only refusal and where Enter moves. With TW_DESKTOP_SHOTS set the
// display is written as PNG pictures to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/commands/derived_report.h"
#include "host/commands/edit_task_fixture.h"
#include "model/report/report.h"
#include "platform/win/win.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"

// Last: Xlib's macros would break the headers above.
#include "support/desktop_session.h"

namespace tw::host::testing {
namespace {

using tw::testing::PumpUntil;

class EditDesktopTest : public EditTaskTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!desktop.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    EditTaskTest::SetUp();
    frame = control->Frame()->Handle();
    // The whole frame on the screen, so that the display can be read back.
    control->Frame()->SetBounds(0, 0, 800, 600);
    Run("RowColHeaderSwitch true");
    Settle();
  }
  void TearDown() override {
    if (!desktop.Started()) return;
    EditTaskTest::TearDown();
    desktop.Stop();
  }
  // Waits until the display shows the frame as the layer painted it.
  void Settle() {
    win::UpdateWindow(frame);
    EXPECT_TRUE(desktop.ShowsAsPainted(frame));
  }
  // The cell's area in the frame's client coordinates.
  win::RECT AreaOf(const std::string& cell) {
    const view::TRect r = DrawnCell(cell).GetRect();
    win::RECT device = View().RectLogicalToDevice(win::RECT{r.Left, r.Top, r.Right, r.Bottom});
    win::POINT corners[2] = {{device.left, device.top}, {device.right, device.bottom}};
    win::MapWindowPoints(View().Handle(), frame, corners, 2);
    return win::RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  win::POINT ScreenCentre(const std::string& cell) {
    const win::RECT a = AreaOf(cell);
    win::POINT p{(a.left + a.right) / 2, (a.top + a.bottom) / 2};
    win::ClientToScreen(frame, &p);
    return p;
  }
  // Dark pixels (text) the display shows in the cell.
  int InkIn(const std::string& cell) {
    Settle();
    return desktop.CountPixels(frame, AreaOf(cell), [](int r, int g, int b) { return r < 96 && g < 96 && b < 96; });
  }
  // A click on the cell through the display makes it current and gives the view the keyboard.
  void ClickOn(const std::string& cell) {
    desktop.MouseTo(ScreenCentre(cell), 1);
    ASSERT_TRUE(PumpUntil([&] { return win::GetFocus() == View().Handle() && View().FocusName() == cell; }))
        << View().FocusName();
  }
  // Keys typed into the cell through the display, ended by Enter.
  void TypeInto(const std::string& cell, const std::string& keys) {
    ClickOn(cell);
    desktop.Run({"xdotool", "type", "--delay", "40", keys});
    desktop.Run({"xdotool", "key", "Return"});
  }
  // Pixels of the frozen panes' blue line in the view.
  int BlueLine() {
    Settle();
    win::RECT area{};
    win::GetClientRect(View().Handle(), &area);
    win::POINT corners[2] = {{area.left, area.top}, {area.right, area.bottom}};
    win::MapWindowPoints(View().Handle(), frame, corners, 2);
    return desktop.CountPixels(frame, win::RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y},
                               [](int r, int g, int b) { return r < 40 && g < 40 && b > 200; });
  }
  void Shot(const std::string& name) {
    tw::testing::SaveDisplayShot(desktop.Probe(), name);
  }

  tw::testing::TDesktopSession desktop;
  win::HWND frame = nullptr;
};

TEST_F(EditDesktopTest, TypedValuesGoThroughTheClipboardUndoAndPosting) {
  const int blank = InkIn("B1");
  TypeInto("A1", "12");
  ASSERT_TRUE(PumpUntil([&] { return Shown("A1") == "12"; })) << Shown("A1");
  EXPECT_EQ(Shown("C1"), "12");

  // Copy A1, paste into B1: the display shows the figure there, C1 follows.
  Focus("A1");
  Run("Copy");
  Focus("B1");
  Run("Paste");
  EXPECT_EQ(Shown("B1"), "12");
  EXPECT_EQ(Shown("C1"), "24");
  EXPECT_GT(InkIn("B1"), blank + 10);
  Shot("edit_pasted");

  // A text that begins with a TAB fills from the second cell on and leaves A1 showing its
  // figure; an empty field after a value still clears its cell.
  const int twelve = InkIn("A1");
  Focus("A1");
  Run("Paste \t5\t");
  EXPECT_EQ(Shown("A1"), "12");
  EXPECT_EQ(Shown("B1"), "5");
  EXPECT_EQ(Shown("C1"), "17");
  EXPECT_EQ(InkIn("A1"), twelve);
  Focus("A1");
  Run("Paste 12\t");
  EXPECT_EQ(Shown("B1"), "");
  EXPECT_LE(InkIn("B1"), blank + 2);
  Focus("B1");
  Run("Paste 5");

  Focus("B1");
  Run("Cut");
  EXPECT_EQ(Shown("B1"), "");
  EXPECT_LE(InkIn("B1"), blank + 2);
  Run("Undo");
  EXPECT_EQ(Shown("B1"), "5");
  EXPECT_GT(InkIn("B1"), blank + 5);
  Run("Redo");
  EXPECT_EQ(Shown("B1"), "");
  Run("Undo");

  Run("Post");
  EXPECT_EQ(Stored("JB", "B1"), "5");
  Run("Refresh JB");
  EXPECT_EQ(Shown("B1"), "5");
  EXPECT_GT(InkIn("B1"), blank + 5);
  Shot("edit_refreshed");
}

TEST_F(EditDesktopTest, FrozenPanesDrawTheirLine) {
  const int before = BlueLine();
  Run("LockRowcol B1");
  EXPECT_EQ(View().GetFixCol(), 0);
  EXPECT_GT(BlueLine(), before + 10);
  Shot("edit_frozen");
  Run("LockRowcol unlock");
  EXPECT_FALSE(View().IsRowColLocked());
  EXPECT_LE(BlueLine(), before);
  // JB begins with its data cells: "auto" has nothing to keep fixed before them.
  Run("LockRowcol auto");
  EXPECT_FALSE(View().IsRowColLocked());
}

// FB (a caption row and column before its first figure), wider than the window: "auto"
// freezes it at B2 and the display shows the line.
TEST_F(EditDesktopTest, LockRowcolAutoDrawsTheLineBeforeTheFirstFigure) {
  ws->CloseTask();
  DeriveCaptionedReport();
  OpenRoad();
  LayOutRoad();
  LayOut("FB", 2, 3, 400);
  ws->GetTabset().SelectReport("FB");
  View().RefreshLayout();
  const int before = BlueLine();
  Run("LockRowcol auto");
  EXPECT_EQ(View().GetFixRow(), 0);
  EXPECT_EQ(View().GetFixCol(), 0);
  EXPECT_GT(BlueLine(), before + 10);
  Shot("edit_frozen_auto");
}

TEST_F(EditDesktopTest, AReadOnlyWorkspaceRefusesTypingWithItsReason) {
  Run("SetReadOnly readonly=true;readonlytype=1");
  boxes.clear();
  // F2 asks to edit the cell: the refusal names the reason. A typed figure changes nothing.
  ClickOn("A1");
  desktop.Run({"xdotool", "key", "F2"});
  EXPECT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
  EXPECT_EQ(boxes, std::vector<std::string>{"数据被锁定，无法编辑"});
  TypeInto("A1", "7");
  EXPECT_FALSE(View().IsEditing());
  EXPECT_EQ(Shown("A1"), "");
  Run("SetReadOnly false");
  TypeInto("A1", "7");
  EXPECT_TRUE(PumpUntil([&] { return Shown("A1") == "7"; }));
}

TEST_F(EditDesktopTest, CellMoveColMovesEnterDownTheColumn) {
  // JB gets a second row of figures, so that a column has a cell below A1.
  ws->CloseTask();
  std::string row;
  for (int col = 0; col < 4; ++col)
    row += "<cl r=1 c=" + std::to_string(col) + " t=N l=12 b=0,0,0>\r\nid=" + std::to_string(20 + col) + "\r\n</cl>\r\n";
  ChangeRoadReport("JB", {{"<body rowCount=1 colCount=4>", "<body rowCount=2 colCount=4>"},
                          {"rowheights=0;\r\n", "rowheights=0;0;\r\n"},
                          {"</body>", row + "</body>"}});
  OpenRoad();
  LayOut("JB", 2, 4);
  View().RefreshLayout();
  Settle();

  // Each case types into another cell (a second click on one spot would be a double click).
  struct Case {
    const char* mode;
    const char* cell;
    const char* next;
  } cases[] = {{"row", "A1", "B1"}, {"col", "B1", "B2"}, {"COL", "A2", "B2"}};
  for (const Case& k : cases) {
    Run(std::string("CellMove ") + k.mode);
    TypeInto(k.cell, "3");
    EXPECT_TRUE(PumpUntil([&] { return Shown(k.cell) == "3" && View().FocusName() == k.next; }))
        << k.mode << ": " << View().FocusName();
  }
  Shot("edit_cell_move");
}

}  // namespace
}  // namespace tw::host::testing
