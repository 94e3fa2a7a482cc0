// The print preview as a real window on a private X server: xdotool clicks the ">" button of
// its tool bar and the page steps, then chooses 50 % in the rate list, and the screen shows the
// page the preview painted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "output/print/planar_print_fixture.h"
#include "output/print/preview/preview_form.h"
#include "output/print/preview/preview_window.h"
#include "ui/bars/tool_bar.h"
#include "ui/controls/my_combobox.h"
#include "platform/win/busy_work.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "support/witness_window.h"
#include "support/x_session.h"
#include "support/x_screen.h"

namespace tw::output {
namespace {

using namespace win;

// What the timer steps see and do while the preview runs its own loop.
struct TDesktopRun {
  Display* probe = nullptr;
  std::string display;
  TPreviewForm* form = nullptr;
  std::unique_ptr<tw::testing::XProgram> click;
  int step = 0;
  int ticks = 0;
  bool stepped = false;
  double rate = 0;
  int ink = -1;
};
TDesktopRun* g_run = nullptr;

BOOL FindPreview(HWND hwnd, LPARAM) {
  if (auto* form = dynamic_cast<TPreviewForm*>(ui::TWindow::FromHandle(hwnd))) g_run->form = form;
  return TRUE;
}

// Dark pixels on the screen over the part of a window's client area that the screen shows.
int ScreenInk(Display* probe, HWND hwnd) {
  RECT client;
  GetClientRect(hwnd, &client);
  POINT at{0, 0};
  ClientToScreen(hwnd, &at);
  const int screenWidth = DisplayWidth(probe, DefaultScreen(probe));
  const int screenHeight = DisplayHeight(probe, DefaultScreen(probe));
  const int left = std::max<int>(at.x, 0), top = std::max<int>(at.y, 0);
  const int width = std::min<int>(at.x + client.right, screenWidth) - left;
  const int height = std::min<int>(at.y + client.bottom, screenHeight) - top;
  if (width <= 0 || height <= 0) return -1;
  XImage* image = XGetImage(probe, DefaultRootWindow(probe), left, top, width, height, AllPlanes, ZPixmap);
  if (!image) return -1;
  int dark = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 300) ++dark;
    }
  XDestroyImage(image);
  return dark;
}

void Tick(HWND, UINT, UINT_PTR, DWORD) {
  TDesktopRun& run = *g_run;
  if (++run.ticks > 300) {  // patience: 30 s
    if (run.form) SendMessage(run.form->Handle(), WM_CLOSE, 0, 0);
    return;
  }
  if (!run.form) EnumThreadWindows(0, FindPreview, 0);
  if (!run.form) return;
  HWND form = run.form->Handle();
  if (run.step == 0) {
    if (!tw::testing::ScreenMatches(run.probe, form)) return;
    auto* bar = dynamic_cast<ui::TToolBar2*>(run.form->CoolBar().FindBand("toolbar"));
    if (!bar) return;
    RECT button{};
    SendMessage(bar->Handle(), TB_GETITEMRECT, 4, reinterpret_cast<LPARAM>(&button));  // ">"
    POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ClientToScreen(bar->Handle(), &at);
    run.click = std::make_unique<tw::testing::XProgram>(
        std::vector<std::string>{"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"},
        run.display);
    run.step = 1;
    return;
  }
  if (run.step == 1 && run.form->PageArea().PageIndex() == 1) {
    run.stepped = true;
    // Then the rate list: its arrow drops the list, and "50%" (the third item) is clicked.
    ui::TMyCombobox& rates = *run.form->CoolBar().RateList();
    RECT box{};
    GetClientRect(rates.Handle(), &box);
    POINT arrow{box.right - 6, box.bottom / 2};
    ClientToScreen(rates.Handle(), &arrow);
    run.click = std::make_unique<tw::testing::XProgram>(
        std::vector<std::string>{"xdotool", "mousemove", std::to_string(arrow.x), std::to_string(arrow.y), "click", "1"},
        run.display);
    run.step = 2;
    return;
  }
  if (run.step == 2 && run.form->CoolBar().RateList()->IsDroppedDown()) {
    ui::TMyCombobox& rates = *run.form->CoolBar().RateList();
    RECT box{};
    GetClientRect(rates.Handle(), &box);
    const int item = static_cast<int>(SendMessage(rates.Handle(), CB_GETITEMHEIGHT, 0, 0));
    POINT at{box.right / 2, box.bottom + item * 2 + item / 2 + 1};
    ClientToScreen(rates.Handle(), &at);
    run.click = std::make_unique<tw::testing::XProgram>(
        std::vector<std::string>{"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"},
        run.display);
    run.step = 3;
    return;
  }
  if (run.step == 3 && run.form->Rate() != 1) {
    run.rate = run.form->Rate();
    run.step = 4;
    return;
  }
  if (run.step == 4 && tw::testing::ScreenMatches(run.probe, form)) {
    run.ink = ScreenInk(run.probe, run.form->PageArea().Paper().Handle());
    if (const char* folder = std::getenv("TW_DESKTOP_SHOTS")) WriteWindowPng(form, std::string(folder) + "/preview.png");
    SendMessage(form, WM_CLOSE, 0, 0);
  }
}

class PreviewDesktopTest : public testing::PlanarPrintTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!xserver.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    ASSERT_TRUE(StartDesktop(xserver.Display().c_str()));
    run.probe = XOpenDisplay(xserver.Display().c_str());
    ASSERT_NE(run.probe, nullptr);
    run.display = xserver.Display();
    PlanarPrintTest::SetUp();
    planar->setPrintOption(Option(1));
    g_run = &run;
  }
  void TearDown() override {
    if (!run.probe) return;
    g_run = nullptr;
    run.click.reset();
    PlanarPrintTest::TearDown();
    StopDesktop();
    XCloseDisplay(run.probe);
  }
  tw::testing::XvfbServer xserver;
  TDesktopRun run;
};

// Dark pixels (arrows, the thumb's edges) the screen shows over a scroll bar of a window.
int BarInk(Display* probe, HWND hwnd, int bar) {
  RECT r;
  GetWindowRect(hwnd, &r);
  const int size = GetSystemMetrics(bar == SB_VERT ? SM_CXVSCROLL : SM_CYHSCROLL);
  const RECT area = bar == SB_VERT ? RECT{r.right - 2 - size, r.top + 2, r.right - 2, r.bottom - 2 - size}
                                   : RECT{r.left + 2, r.bottom - 2 - size, r.right - 2 - size, r.bottom - 2};
  XImage* image = XGetImage(probe, DefaultRootWindow(probe), area.left, area.top, area.right - area.left,
                            area.bottom - area.top, AllPlanes, ZPixmap);
  if (!image) return -1;
  int dark = 0;
  for (int y = 0; y < area.bottom - area.top; ++y)
    for (int x = 0; x < area.right - area.left; ++x) {
      const unsigned long v = XGetPixel(image, x, y);
      if (((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF) < 200) ++dark;
    }
  XDestroyImage(image);
  return dark;
}

// What the scroll bar test saw: the bars' ink when the preview showed, and the paper's top
// before and after a click on the vertical bar below its thumb.
struct TBarsSeen {
  bool printFirst = false;  // print from the preview (by its tool bar) before looking
  bool printed = false;
  int vertical = -1, horizontal = -1;
  int paperTop = 0, paperTopAfter = 0;
  bool scrolled = false;
};
TBarsSeen g_bars;

void BarsTick(HWND, UINT, UINT_PTR, DWORD) {
  TDesktopRun& run = *g_run;
  if (++run.ticks > 300) {
    if (run.form) SendMessage(run.form->Handle(), WM_CLOSE, 0, 0);
    return;
  }
  if (!run.form) EnumThreadWindows(0, FindPreview, 0);
  if (!run.form) return;
  HWND form = run.form->Handle();
  HWND area = run.form->PageArea().Handle();
  RECT paper;
  GetWindowRect(run.form->PageArea().Paper().Handle(), &paper);
  if (run.step == 0 && g_bars.printFirst && !g_bars.printed) {
    // "打印", the tool bar's first button, by the mouse; Enter answers each of its dialogs.
    HWND active = GetActiveWindow();
    if (run.click && !run.click->Finished()) return;
    if (active && active != form && IsWindowVisible(active)) {
      if (tw::testing::ScreenMatches(run.probe, active))
        run.click = std::make_unique<tw::testing::XProgram>(std::vector<std::string>{"xdotool", "key", "Return"}, run.display);
      g_bars.printed = run.click != nullptr;
      return;
    }
    if (run.click || !tw::testing::ScreenMatches(run.probe, form)) return;
    auto* bar = dynamic_cast<ui::TToolBar2*>(run.form->CoolBar().FindBand("toolbar"));
    RECT button{};
    if (bar) SendMessage(bar->Handle(), TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&button));
    POINT at{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    if (bar) ClientToScreen(bar->Handle(), &at);
    run.click = std::make_unique<tw::testing::XProgram>(
        std::vector<std::string>{"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"},
        run.display);
    return;
  }
  if (run.step == 0) {
    if (GetActiveWindow() != form || (run.click && !run.click->Finished())) return;
    if (!tw::testing::ScreenMatches(run.probe, form)) return;
    g_bars.vertical = BarInk(run.probe, area, SB_VERT);
    g_bars.horizontal = BarInk(run.probe, area, SB_HORZ);
    g_bars.paperTop = paper.top;
    if (const char* folder = std::getenv("TW_DESKTOP_SHOTS")) WriteWindowPng(form, std::string(folder) + "/preview_bars.png");
    // The vertical bar's page area, just above its lower arrow.
    RECT r;
    GetWindowRect(area, &r);
    const int size = GetSystemMetrics(SM_CXVSCROLL);
    POINT at{r.right - 2 - size / 2, r.bottom - 2 - 2 * size - 4};
    run.click = std::make_unique<tw::testing::XProgram>(
        std::vector<std::string>{"xdotool", "mousemove", std::to_string(at.x), std::to_string(at.y), "click", "1"},
        run.display);
    run.step = 1;
    return;
  }
  if (run.step == 1 && run.click->Finished() && tw::testing::ScreenMatches(run.probe, form)) {
    g_bars.paperTopAfter = paper.top;
    g_bars.scrolled = run.form->PageArea().VertPos() > 0;
    SendMessage(form, WM_CLOSE, 0, 0);
  }
}

// The page is taller than the window: both bars show with their arrows as soon as the preview
// opens, and a click on the vertical one scrolls the page up.
TEST_F(PreviewDesktopTest, TheScrollBarsShowAndScrollFromTheStartAndAfterPrinting) {
  for (const bool printFirst : {false, true}) {
    g_bars = TBarsSeen{};
    g_bars.printFirst = printFirst;
    run.step = 0;
    run.ticks = 0;
    run.form = nullptr;
    run.click.reset();
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, &BarsTick);
    ShowPrintPreview(nullptr, task.GetITask(false), planar);
    KillTimer(nullptr, timer);
    EXPECT_EQ(g_bars.printed, printFirst);
    EXPECT_GT(g_bars.vertical, 10) << "the vertical bar's arrows; printed first: " << printFirst;
    EXPECT_GT(g_bars.horizontal, 10) << "the horizontal bar's arrows; printed first: " << printFirst;
    EXPECT_TRUE(g_bars.scrolled) << "printed first: " << printFirst;
    EXPECT_LT(g_bars.paperTopAfter, g_bars.paperTop) << "the page moved up; printed first: " << printFirst;
  }
}

TEST_F(PreviewDesktopTest, ClicksStepThePageAndChangeTheRate) {
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, &Tick);
  ShowPrintPreview(nullptr, task.GetITask(false), planar);
  KillTimer(nullptr, timer);
  EXPECT_TRUE(run.stepped);
  EXPECT_DOUBLE_EQ(run.rate, 0.5);
  EXPECT_GT(run.ink, 500) << "the page's lines and texts on the screen";
}

// Closes the preview once the screen has shown it for a while (what waits for it is handled
// by then).
void CloseWhenShown(HWND, UINT, UINT_PTR, DWORD) {
  TDesktopRun& run = *g_run;
  if (!run.form) EnumThreadWindows(0, FindPreview, 0);
  if (!run.form) return;
  if (run.step == 0 && tw::testing::ScreenMatches(run.probe, run.form->Handle())) run.step = 1;
  if (run.step > 0 && ++run.step > 5) SendMessage(run.form->Handle(), WM_CLOSE, 0, 0);
}

// Work that waits (a page's command) with a click and 12 made in one of two other windows
// meanwhile, then opens the preview: the preview takes none of them; once it closes and the work is done, the
// click and 12 reach the window they were made in, once.
TEST_F(PreviewDesktopTest, InputMadeDuringWorkWaitsPastThePreviewForItsWindow) {
  HWND second = tw::testing::ShowWitnessWindow(300);  // a second window the work disables
  HWND other = tw::testing::ShowWitnessWindow();
  ASSERT_TRUE(tw::testing::PumpUntil([&] { return tw::testing::ScreenMatches(run.probe, other); }));
  {
    BusyWork work;
    ASSERT_NO_FATAL_FAILURE(tw::testing::ClickAndTypeIntoWitness(other, run.display));
    const UINT_PTR timer = SetTimer(nullptr, 0, 100, &CloseWhenShown);
    ShowPrintPreview(nullptr, task.GetITask(false), planar);
    KillTimer(nullptr, timer);
    EXPECT_GT(run.step, 5) << "the preview showed";
    EXPECT_EQ(tw::testing::WitnessSaw().presses, 0) << "the click reached its window before the work was done";
  }
  tw::testing::ExpectTheWitnessGetsTheClickAndTheKeys();
  DestroyWindow(other);
  DestroyWindow(second);
}

}  // namespace
}  // namespace tw::output
