// Locks from the loopback report server on the control as a real window under a private X
// server: a cell the unit's lock information locks shows the lock hatch on the screen and
// refuses what is typed into it; the server's lock status locks every cell for an operator, and
// the mark switch hides and shows its hatch; a cell locked while editing the lock information
// gets the hatch too. With TW_DESKTOP_SHOTS set the display is written as PNG
// pictures to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/commands/server_fixture.h"
#include "model/cells/context_cell.h"
#include "model/report/report_draw.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "view/report/abstract_report_editor.h"

// Last: Xlib's macros would break the headers above.
#include "support/x_screen.h"

namespace tw::host::testing {
namespace {

using tw::testing::PumpUntil;

constexpr int kHatched = 100, kBare = 20;

// The road's JB with real sizes on the whole frame, and the screen around its cells.
class LockScreenTest : public TaskOnServerTest {
 protected:
  void SetUp() override {
    TaskOnServerTest::SetUp();
    if (HasFatalFailure()) return;
    model::TReportDraw& draw = c->Task()->FindReportProxy("JB")->GetReport()->GetDraw();
    draw.SetOrigin(10, 10);
    draw.SetStoredRowHeight(0, 28);
    for (int col = 0; col < 4; ++col) draw.SetStoredColWidth(col, 90);
    frame = control->Frame()->Handle();
    control->Frame()->SetBounds(0, 0, 800, 600);
    View().RefreshLayout();
  }
  view::TAbstractReportEditor& View() { return *c->Workspace()->GetCurrentView(); }
  std::string Run(const std::string& command) { return control->doCommand2(command); }
  // The server's lock information for unit U1 of the period.
  void ServerLocks(const std::string& text) {
    std::filesystem::create_directories(serverRoot + "/lockinfo");
    std::ofstream(serverRoot + "/lockinfo/" + kRoadId + ".txt") << "202405--;U1;0\t" << text << "\n";
  }
  // The cell's area in the frame's client coordinates.
  win::RECT AreaOf(const std::string& cell) {
    const view::TRect r = View().Draw()->getContextCellByName(cell)->GetRect();
    win::RECT device = View().RectLogicalToDevice(win::RECT{r.Left, r.Top, r.Right, r.Bottom});
    win::POINT corners[2] = {{device.left, device.top}, {device.right, device.bottom}};
    win::MapWindowPoints(View().Handle(), frame, corners, 2);
    return win::RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  }
  std::string Shown(const std::string& cell) { return View().GetCellValue(*View().Draw()->getContextCellByName(cell)); }

  win::HWND frame = nullptr;
};

class LockDesktopTest : public tw::testing::DesktopFixture<LockScreenTest> {
 protected:
  // Waits until the display shows the frame as the layer painted it.
  void Settle() {
    win::UpdateWindow(frame);
    EXPECT_TRUE(tw::testing::PumpUntil([&] { return tw::testing::ScreenMatches(probe_, frame); }));
  }
  // Pixels of the lock hatch's grey that the display shows inside the cell (a hatched cell has
  // hundreds; the smoothing of a figure's edges may hit the grey a few times).
  int HatchIn(const std::string& cell) {
    Settle();
    win::RECT a = AreaOf(cell);
    XImage* image = XGetImage(probe_, win::DesktopWindowId(frame), a.left + 2, a.top + 2, a.right - a.left - 4,
                              a.bottom - a.top - 4, AllPlanes, ZPixmap);
    if (!image) return -1;
    int count = 0;
    for (int y = 0; y < image->height; ++y)
      for (int x = 0; x < image->width; ++x) {
        const unsigned long v = XGetPixel(image, x, y);
        const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        if (r == 0xC0 && g == 0xC0 && b == 0xC0) ++count;
      }
    XDestroyImage(image);
    return count;
  }
  // A click on the cell through the display, then keys typed and Enter.
  void TypeInto(const std::string& cell, const std::string& keys) {
    const win::RECT a = AreaOf(cell);
    win::POINT p{(a.left + a.right) / 2, (a.top + a.bottom) / 2};
    win::ClientToScreen(frame, &p);
    RunProgram({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
    Settle();
    RunProgram({"xdotool", "type", "--delay", "40", keys});
    RunProgram({"xdotool", "key", "Return"});
    Settle();
  }
};

TEST_F(LockDesktopTest, LockedCellsShowTheHatchAndRefuseTyping) {
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, frame); }));
  EXPECT_LT(HatchIn("A1"), kBare);
  ServerLocks("lockbbh=1;jb.allcell=false;jb.cells=A1");
  Run("QueryLockInfo");
  View().Invalidate();  // the lock information alone repaints only while it is edited
  EXPECT_GT(HatchIn("A1"), kHatched);
  EXPECT_LT(HatchIn("B1"), kBare);
  tw::testing::SaveDisplayShot(probe_, "lock_cells");

  // Typed through the display: B1 takes the figure, the locked A1 keeps nothing.
  TypeInto("B1", "6");
  EXPECT_TRUE(PumpUntil([&] { return Shown("B1") == "6"; })) << Shown("B1");
  TypeInto("A1", "5");
  EXPECT_FALSE(View().IsEditing());
  EXPECT_EQ(Shown("A1"), "");
  EXPECT_EQ(Shown("B1"), "6");
  EXPECT_EQ(Value("A1"), "");

  // The server's lock status locks everything for an operator: its marks follow the switch.
  std::filesystem::create_directories(serverRoot + "/lockstatus");
  std::ofstream(serverRoot + "/lockstatus/" + kRoadId + ".txt") << "202405--;U1;0\t1;OpA;Operator A;\n";
  Run("EditLockInfo reloadlock");
  EXPECT_GT(HatchIn("B1"), kHatched);
  TypeInto("B1", "7");
  EXPECT_EQ(Shown("B1"), "6");
  Run("ShowLockInfoSwitch false");
  EXPECT_LT(HatchIn("A1"), kBare);
  EXPECT_LT(HatchIn("B1"), kBare);
  tw::testing::SaveDisplayShot(probe_, "lock_marks_hidden");
  TypeInto("B1", "8");  // hidden marks lock all the same
  EXPECT_EQ(Shown("B1"), "6");
  Run("ShowLockInfoSwitch true");
  EXPECT_GT(HatchIn("B1"), kHatched);
  tw::testing::SaveDisplayShot(probe_, "lock_status");

  // Unlocked again, B1 takes figures; locking it while editing the lock information hatches it.
  Run("EditLockInfo load 0;OpA;Operator A");
  EXPECT_LT(HatchIn("B1"), kBare);
  Run("StartEditLockInfo");
  View().UnselectAll();
  View().SetFocusCell("B1");
  View().AddToSelection("B1");
  Run("EditLockInfo lockcells");
  View().UnselectAll();
  View().SetFocusCell("D1");
  EXPECT_GT(HatchIn("B1"), kHatched);
  EXPECT_EQ(Run("GetLockInfo isinfochange"), "true");
  tw::testing::SaveDisplayShot(probe_, "lock_edited");
}

}  // namespace
}  // namespace tw::host::testing
