/*
 * Checks the window helpers against real windows made on the test's own thread, so each
 * expectation compares a helper's answer with what Windows reports or with pixels worked out by
 * hand. Popup supplies the top-level windows, and the tests add child windows, styles and scroll
 * bars as they need them. Messages are handled only when a test sends them or drains the queue
 * with ProcessPendingMessages. The tests destroy the windows they create before they end.
 */
#include "ui/window_utils.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

using WindowUtils = UiTest;

HWND Popup(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE) {
  WNDCLASS wc;
  // A class name can be registered once per process, so only the first call that does not find it
  // registers it. The structure is cleared first, leaving every field not set here at zero.
  if (!GetClassInfo(ModuleInstance(), "TwUtilTest", &wc)) {
    wc = WNDCLASS{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TwUtilTest";
    RegisterClass(wc);
  }
  return CreateWindowEx(0, "TwUtilTest", "", style, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(WindowUtils, BoundsAndMetrics) {
  HWND parent = Popup(100, 100, 300, 200, WS_POPUP | WS_BORDER | WS_VISIBLE);
  HWND child = CreateWindowEx(0, "TwUtilTest", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 50, 40, parent, nullptr,
                              nullptr, nullptr);
  // -1 keeps the current value: four of them leave 10, 20, 50 x 40, and the next call changes only
  // x and width, so right becomes 15 + 70 = 85.
  SetWindowBounds(child, -1, -1, -1, -1);
  EXPECT_EQ(GetWindowBoundsRect(child), (RECT{10, 20, 60, 60}));
  SetWindowBounds(child, 15, -1, 70, -1);
  EXPECT_EQ(GetWindowBoundsRect(child), (RECT{15, 20, 85, 60}));
  EXPECT_EQ(GetWindowMetric(child, 'x'), 15);
  EXPECT_EQ(GetWindowMetric(child, 'h'), 40);
  EXPECT_EQ(GetWindowMetric(child, 'z'), 0);
  SetWindowClientWidth(child, 100);
  EXPECT_EQ(GetWindowClientWidth(child), 100);
  // One border pixel on each side of the client width: 100 + 2 = 102.
  EXPECT_EQ(GetWindowMetric(child, 'w'), 102);
  EXPECT_TRUE(IsAncestorWindow(parent, child));
  EXPECT_FALSE(IsAncestorWindow(child, child));
  EXPECT_EQ(GetRootWindow(child), parent);
  EXPECT_EQ(GetRootWindow(parent), parent);
  EXPECT_TRUE(HasWindowStyle(child, WS_CHILD | WS_BORDER));
  RemoveWindowStyle(child, WS_BORDER);
  // All the asked bits must be present; WS_CHILD alone is not enough.
  EXPECT_FALSE(HasWindowStyle(child, WS_CHILD | WS_BORDER));
  SetWindowTextString(child, "单位名称");
  EXPECT_EQ(GetWindowTextString(child), "单位名称");
  EXPECT_EQ(GetWindowClassNameString(child), "TwUtilTest");
  // 100 + 1 + 15 + 1 = 117: the child's border pixel still counts here, although its style bit was
  // removed above.
  RECT screen = ClientRectToScreen(child, RECT{0, 0, 1, 1});
  EXPECT_EQ(screen.left, 100 + 1 + 15 + 1);  // both borders
  DestroyWindow(parent);
}

TEST_F(WindowUtils, CentringAndScrollBars) {
  HWND w = Popup(0, 0, 100, 50);
  // Left is 100 + (400 - 100) / 2 = 250 and top is 100 + (200 - 50) / 2 = 175. In the second call
  // left would be (10 - 100) / 2 = -45, but 0 is expected.
  CenterWindowOnRect(w, RECT{100, 100, 500, 300}, 0);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 250);
  EXPECT_EQ(r.top, 175);
  CenterWindowOnRect(w, RECT{0, 0, 10, 10}, 7);
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 0);
  AddWindowStyle(w, WS_VSCROLL);
  SetScrollBarRange(w, 'v', 0, 500);
  SetScrollBarPage(w, 'V', 100);
  SetScrollBarPos(w, 'v', 450);
  EXPECT_EQ(GetScrollBarPos(w, 'V'), 401);  // kept within max - (page - 1)
  EXPECT_EQ(GetScrollBarInfo(w, 'v').nPage, 100u);
  EXPECT_EQ(GetScrollBarInfo(w, 'h').nMax, 100);  // the other bar is untouched
  DestroyWindow(w);
}

TEST_F(WindowUtils, MessageWindowsRouteToTheirMethod) {
  std::vector<UINT> got;
  HWND h = CreateMessageWindow([&](TMessage& m) {
    got.push_back(m.Msg);
    if (m.Msg == WM_USER + 3) m.Result = 9;
  });
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetWindowClassNameString(h), "TPUtilWindow");
  EXPECT_EQ(SendMessage(h, WM_USER + 3, 0, 0), 9);
  // SendMessage calls the handler directly and returns its Result; a posted message waits until
  // the queue is drained.
  PostMessage(h, WM_USER + 4, 0, 0);
  ProcessPendingMessages();
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 3, WM_USER + 4}));
  DestroyMessageWindow(h);
  EXPECT_FALSE(IsWindow(h));
  ProcessPendingMessages();  // an empty queue returns at once
}

TEST_F(WindowUtils, NestedDisablingKeepsTheOuterWindowsDisabled) {
  HWND a = Popup(0, 0, 10, 10), b = Popup(0, 0, 10, 10), c = Popup(0, 0, 10, 10);
  HWND hidden = Popup(0, 0, 10, 10, WS_POPUP);
  auto outer = DisableThreadWindows(c);
  EXPECT_FALSE(IsWindowEnabled(a));
  EXPECT_FALSE(IsWindowEnabled(b));
  EXPECT_TRUE(IsWindowEnabled(c));
  EXPECT_TRUE(IsWindowEnabled(hidden));
  HWND d = Popup(0, 0, 10, 10);
  auto inner = DisableThreadWindows(d);
  EXPECT_EQ(inner->windows, std::vector<HWND>{c});  // only those still enabled then
  DestroyWindow(b);
  // The inner list goes first and holds only c, so a stays disabled until the outer list is given
  // back.
  EnableThreadWindows(std::move(inner));
  EXPECT_TRUE(IsWindowEnabled(c));
  EXPECT_FALSE(IsWindowEnabled(a));
  EnableThreadWindows(std::move(outer));  // b is gone and skipped
  EXPECT_TRUE(IsWindowEnabled(a));
  for (HWND h : {a, c, d, hidden}) DestroyWindow(h);
}

}  // namespace
}  // namespace tw::ui
