// The control as a real window on a private X server: its frame with the test skin's cool bar,
// the workspace below it with the road task opened from a local folder, and a tool-bar command
// disabled while the commander's progress dialog shows, each compared with what the display shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "core/folder_funcs.h"
#include "host/commands/startup_fixture.h"
#include "host/plugin/plugin_paths.h"
#include "platform/text/win_path.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "support/x_session.h"
#include "ui/bars/rp_cool_bar.h"
#include "ui/bars/tool_bar.h"
#include "ui/dialogs/res_progress.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

// Last: Xlib's macros would break the headers above.
#include "support/x_screen.h"

namespace tw::host::testing {
namespace {

using tw::testing::PumpUntil;

class ControlDesktopTest : public tw::testing::DesktopFixture<StartUpTest> {
 protected:
  bool Viewable(win::HWND top) {
    const ::Window xid = win::DesktopWindowId(top);
    XWindowAttributes a;
    return xid && XGetWindowAttributes(probe_, xid, &a) && a.map_state == IsViewable;
  }
  // The display shows the top-level window just as the layer painted it.
  bool Shown(win::HWND top) { return Viewable(top) && tw::testing::ScreenMatches(probe_, top); }
  // Pixels of the screen near the colour, as the X server shows them (the control alone shows).
  int ShownPixels(int red, int green, int blue) {
    const int width = DisplayWidth(probe_, 0), height = DisplayHeight(probe_, 0);
    XImage* image = XGetImage(probe_, DefaultRootWindow(probe_), 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image) return -1;
    int count = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const unsigned long v = XGetPixel(image, x, y);
        const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        if (std::abs(r - red) < 40 && std::abs(g - green) < 40 && std::abs(b - blue) < 40) ++count;
      }
    XDestroyImage(image);
    return count;
  }
};

TEST_F(ControlDesktopTest, TheControlShowsItsCoolBarAndTheTaskAndDisablesCommandsDuringProgress) {
  ShowTestCoolBar("DESKTOP");
  ASSERT_NE(control->CoolBar(), nullptr);
  control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) +
                      ";bbq=202405--;userid=U1;btype=0;username=一号单位;upid=");
  ASSERT_NE(c->Task(), nullptr);
  win::HWND frame = control->Frame()->Handle();
  control->Frame()->SetBounds(0, 0, 800, 600);  // wholly on the display, to be read back
  ASSERT_TRUE(PumpUntil([&] { return Viewable(frame); }));
  EXPECT_EQ(c->Workspace()->Top(), control->CoolBar()->Height());
  EXPECT_GT(control->CoolBar()->Height(), 0);

  ASSERT_TRUE(c->Workspace()->GetTaskBook().ShowReport("JB"));
  // The fixture's report keeps no sizes.
  model::TReportDraw& draw = c->Task()->FindReportProxy("JB")->GetReport()->GetDraw();
  for (int col = 0; col < 4; ++col) draw.SetColWidth(col, 96);
  draw.SetRowHeight(0, 26);
  EXPECT_EQ(control->doCommand2("SetCellValue rpt=JB;cell=A1;value=77"), "");
  c->Workspace()->GetCurrentView()->Invalidate();
  EXPECT_TRUE(c->UnitCurrent());
  auto* tools = dynamic_cast<ui::TToolBar2*>(control->CoolBar()->FindBand("tools"));
  ASSERT_NE(tools, nullptr);
  ASSERT_EQ(tools->GetButtonName(0), "refreshCmdCtrls");
  control->CoolBar()->UpdateCommandStates();
  EXPECT_TRUE(tools->IsButtonEnabled(0));
  EXPECT_TRUE(tools->IsButtonEnabled(1));  // calculateall
  // The cool bar's buttons, the tabs and the report's value are on the display.
  ASSERT_TRUE(PumpUntil([&] { return Shown(frame); }));
  EXPECT_GT(tw::testing::DarkPixelsShownOf(probe_, frame, tools->Handle()), 20);
  EXPECT_GT(tw::testing::DarkPixelsShownOf(probe_, frame, c->Workspace()->GetCurrentView()->Handle()), 10);
  EXPECT_GT(tw::testing::DarkPixelsShownOf(probe_, frame, c->Workspace()->GetTabset().Handle()), 10);

  c->ProgressWindow().SetCaption("请稍等...");
  c->ProgressWindow().ShowState("正在计算...");
  c->ProgressWindow().Show();
  control->CoolBar()->UpdateCommandStates();
  EXPECT_FALSE(tools->IsButtonEnabled(0));
  EXPECT_FALSE(tools->IsButtonEnabled(1));
  EXPECT_FALSE(c->GetCommandState(nullptr, "refreshCmdCtrls"));
  // The progress window shows its texts.
  const win::HWND progress = c->ProgressWindow().Handle();
  ASSERT_TRUE(PumpUntil([&] { return Shown(progress); }));
  win::RECT box{};
  win::GetClientRect(progress, &box);
  EXPECT_GT(tw::testing::DarkPixelsShown(probe_, progress, box), 20);
  c->ProgressWindow().Hide();
  control->CoolBar()->UpdateCommandStates();
  EXPECT_TRUE(tools->IsButtonEnabled(0));
}

TEST_F(ControlDesktopTest, SetGuiSkinColoursTheTabsAndHeadersOnTheScreen) {
  control->doCommand2("InitPluginTaskDir taskdir=" + std::string(kRoadNrp) +
                      ";bbq=202405--;userid=U1;btype=0;username=一号单位;upid=");
  ASSERT_NE(c->Task(), nullptr);
  win::HWND frame = control->Frame()->Handle();
  control->Frame()->SetBounds(0, 0, 800, 600);  // wholly on the display, to be read back
  ASSERT_TRUE(PumpUntil([&] { return Viewable(frame); }));
  ASSERT_TRUE(c->Workspace()->GetTaskBook().ShowReport("JB"));
  c->Workspace()->ShowRowColHeader(true);
  ASSERT_TRUE(PumpUntil([&] { return Shown(frame); }));
  const int red = ShownPixels(255, 0, 0), green = ShownPixels(0, 255, 0);
  ASSERT_GE(red, 0);
  EXPECT_EQ(control->doCommand2("SetGuiSkin tabset.color=#FF0000;rowcolheader.color=#00FF00"), "");
  EXPECT_TRUE(PumpUntil([&] { return Shown(frame); }));
  EXPECT_GT(ShownPixels(255, 0, 0), red + 100);
  EXPECT_GT(ShownPixels(0, 255, 0), green + 100);
}

}  // namespace
}  // namespace tw::host::testing
