// The print settings sheet as a real window on a private X server: xdotool clicks a tab and
// types a margin, the screen shows the sheet as it painted itself, and OK saves the value.
#include <gtest/gtest.h>
#include <unistd.h>

#include "output/print/dialogs/print_set.h"
#include "output/print/dialogs/print_set_templates.h"
#include "output/print/road_print_fixture.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/dialogs/property_sheet.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "support/x_session.h"
#include "support/x_screen.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

class PrintSetDesktopTest : public testing::RoadPrintTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!xserver.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    ASSERT_TRUE(StartDesktop(xserver.Display().c_str()));
    probe = XOpenDisplay(xserver.Display().c_str());
    ASSERT_NE(probe, nullptr);
    RoadPrintTest::SetUp();
  }
  void TearDown() override {
    if (!probe) return;
    RoadPrintTest::TearDown();
    StopDesktop();
    XCloseDisplay(probe);
  }
  // Runs xdotool with the arguments and waits until it ends.
  void XDo(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    tw::testing::XProgram program(argv, xserver.Display());
    EXPECT_TRUE(program.Started());
    tw::testing::PumpUntil([&] { return program.Finished(); });
  }
  // The screen point of a client point of a window.
  static POINT Screen(HWND hwnd, int x, int y) {
    POINT at{x, y};
    ClientToScreen(hwnd, &at);
    return at;
  }

  tw::testing::XvfbServer xserver;
  Display* probe = nullptr;
};

TEST_F(PrintSetDesktopTest, ATabClickedAndAMarginTypedAreSavedByOk) {
  bool onMargins = false, typed = false, shown = false;
  SetAnswerProvider([&](Question& q) {
    if (q.kind != "PropertySheet") return 0;
    HWND sheet = q.dialog;
    shown = tw::testing::PumpUntil([&] { return tw::testing::ScreenMatches(probe, sheet); });
    // The second tab lies after the first: 6 pixels in, each tab its caption's width + 12.
    HDC dc = GetDC(sheet);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessage(sheet, WM_GETFONT, 0, 0)));
    SIZE first{};
    GetTextExtentPoint32(dc, "页面(P)", -1, &first);  // the tab shows its letter without its mark
    SelectObject(dc, old);
    ReleaseDC(sheet, dc);
    const POINT tab = Screen(sheet, 6 + first.cx + 12 + 10, 6 + 10);
    XDo({"mousemove", std::to_string(tab.x), std::to_string(tab.y), "click", "1"});
    HWND margin = nullptr;
    onMargins = tw::testing::PumpUntil([&] {
      margin = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0));
      return margin && GetDlgItem(margin, kPsTop);
    });
    if (!onMargins) return IDCANCEL;
    HWND top = GetDlgItem(margin, kPsTop);
    SetWindowText(top, "");
    RECT r{};
    GetClientRect(top, &r);
    const POINT in = Screen(top, r.right / 2, r.bottom / 2);
    XDo({"mousemove", std::to_string(in.x), std::to_string(in.y), "click", "1", "type", "25"});
    typed = tw::testing::PumpUntil([&] { return ui::GetWindowTextString(top) == "25"; });
    EXPECT_TRUE(tw::testing::PumpUntil([&] { return tw::testing::ScreenMatches(probe, sheet); }));
    if (const char* folder = std::getenv("TW_DESKTOP_SHOTS")) WriteWindowPng(sheet, std::string(folder) + "/print_set.png");
    return IDOK;
  });
  ShowPrintSetup(report, task.GetITask(false));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(onMargins);
  EXPECT_TRUE(typed);
  EXPECT_EQ(report->getPrintOption().marginTop, 25);
}

}  // namespace
}  // namespace tw::output
