/*
 * Checks the window layer by the messages its windows receive and the state it reports afterwards.
 * Recorder windows write what reaches them into one shared log, and Messages picks out those of
 * one window, optionally only the listed kinds, in order of arrival. A test therefore sets up its
 * windows, clears the log, performs one action and compares what was recorded. Tests that replace
 * a window's procedure put the earlier one back before freeing theirs, because the fixture still
 * destroys the window afterwards.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

using Win = WindowTest;

TEST_F(Win, CreationSendsItsMessagesInOrder) {
  HWND h = Top(10, 10, 200, 100, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  ASSERT_TRUE(IsWindow(h));
  std::vector<UINT> expected{WM_NCCREATE,  WM_NCCALCSIZE,        WM_CREATE,
                             WM_SIZE,      WM_MOVE,              WM_SHOWWINDOW,
                             WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED};
  EXPECT_EQ(Messages(h, {WM_NCCREATE, WM_NCCALCSIZE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW,
                         WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}),
            expected);
  EXPECT_TRUE(IsWindowVisible(h));
}

// Covers two ways to get no window: a procedure that refuses WM_CREATE with -1, and a class name
// that was never registered. The lambda captures nothing, so it converts to the plain function
// pointer the class needs.
TEST_F(Win, ACreateAnswerOfMinusOneFailsTheCreation) {
  WNDCLASS wc;
  wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    return msg == WM_CREATE ? -1 : DefWindowProc(hwnd, msg, w, l);
  };
  wc.lpszClassName = "TwRefuses";
  RegisterClass(wc);
  EXPECT_EQ(CreateWindowEx(0, "TwRefuses", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(CreateWindowEx(0, "TwNoSuchClass", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
            nullptr);
}

TEST_F(Win, DestroyGoesParentFirstThenFinalMessagesChildFirst) {
  HWND parent = Top(0, 0, 100, 100);
  // The child is not handed to Keep, since destroying its parent takes it along.
  HWND child = MakeRecorder(parent, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE);
  RecorderLog().clear();
  DestroyWindow(parent);
  std::vector<std::pair<HWND, UINT>> seen;
  // Both windows share the log, so the order across parent and child can be compared, not just the
  // order within each.
  for (auto& r : RecorderLog())
    if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) seen.emplace_back(r.hwnd, r.message);
  std::vector<std::pair<HWND, UINT>> expected{
      {parent, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {parent, WM_NCDESTROY}};
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(IsWindow(parent));
  EXPECT_FALSE(IsWindow(child));
}

TEST_F(Win, ResizeAndShowMessages) {
  HWND h = Top(0, 0, 100, 100, WS_POPUP);
  RecorderLog().clear();
  // SWP_NOMOVE makes the 0, 0 position irrelevant; only the size changes, to 150 by 80.
  SetWindowPos(h, nullptr, 0, 0, 150, 80, SWP_NOMOVE | SWP_NOZORDER);
  std::vector<UINT> sized{WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE};
  // WM_MOVE is asked for but not expected, so a move message sent for a pure resize would fail the
  // comparison.
  EXPECT_EQ(Messages(h, {WM_WINDOWPOSCHANGING, WM_NCCALCSIZE, WM_WINDOWPOSCHANGED, WM_SIZE, WM_MOVE}), sized);
  auto size = std::find_if(RecorderLog().begin(), RecorderLog().end(), [](auto& r) { return r.message == WM_SIZE; });
  // WM_SIZE packs the client size into lParam, width in the low word and height in the high one. A
  // popup without a border has a client area as large as the window.
  EXPECT_EQ(LOWORD(size->lParam), 150);
  EXPECT_EQ(HIWORD(size->lParam), 80);

  RecorderLog().clear();
  // ShowWindow returns whether the window was visible before the call: false for the first show,
  // true for the hide after it.
  EXPECT_FALSE(ShowWindow(h, SW_SHOW));
  EXPECT_TRUE(ShowWindow(h, SW_HIDE));
  std::vector<UINT> shown{WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED,
                          WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED};
  EXPECT_EQ(Messages(h, {WM_SHOWWINDOW, WM_WINDOWPOSCHANGING, WM_WINDOWPOSCHANGED}), shown);
  EXPECT_FALSE(IsWindowVisible(h));
}

TEST_F(Win, ChildIsVisibleOnlyWhenItsParentIs) {
  HWND parent = Top(0, 0, 100, 100, WS_POPUP);
  HWND child = MakeRecorder(parent, 0, 0, 10, 10, WS_CHILD | WS_VISIBLE);
  // The child carries WS_VISIBLE itself, yet counts as hidden until its parent is shown.
  EXPECT_FALSE(IsWindowVisible(child));
  ShowWindow(parent, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(child));
  EXPECT_EQ(GetParent(child), parent);
  EXPECT_TRUE(IsChild(parent, child));
  EXPECT_EQ(GetWindow(parent, GW_CHILD), child);
}

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
// A window procedure is a plain function pointer without captures, so the procedure to chain to
// and the count live at namespace scope. The test sets both before it sends messages.
WNDPROC g_previous = nullptr;
int g_counted = 0;
LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg == WM_USER + 5) {
    ++g_counted;
    return 42;
  }
  return CallWindowProc(g_previous, hwnd, msg, w, l);
}

TEST_F(Win, SubclassingRoutesMessagesThroughTheNewProcedure) {
  HWND h = Top(0, 0, 50, 50);
  g_counted = 0;
  // SetWindowLongPtr returns the procedure it replaces, which CountingProc needs for every message
  // it does not answer itself.
  g_previous = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LPARAM>(&CountingProc)));
  ASSERT_NE(g_previous, nullptr);
  EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, 0), 42);
  EXPECT_EQ(g_counted, 1);
  RecorderLog().clear();
  SendMessage(h, WM_USER + 6, 0, 0);  // passes on to the recorder
  EXPECT_EQ(Messages(h), std::vector<UINT>{WM_USER + 6});

  // A bound procedure reaches a callable and can chain to the one it replaced.
  int seen = 0;
  WNDPROC bound = MakeBoundProc([&](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    // The callable keeps state through its capture: seen goes from 0 to 1, so the first answer is
    // 101.
    if (msg == WM_USER + 7) return ++seen + 100;
    return CallWindowProc(&CountingProc, hwnd, msg, w, l);
  });
  SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LPARAM>(bound));
  EXPECT_EQ(SendMessage(h, WM_USER + 7, 0, 0), 101);
  // This message passes through two layers: the bound procedure does not know it and calls
  // CountingProc, which answers 42.
  EXPECT_EQ(SendMessage(h, WM_USER + 5, 0, 0), 42);
  EXPECT_EQ(GetWindowLongPtr(h, GWL_WNDPROC), reinterpret_cast<LPARAM>(bound));
  // The recorder's procedure goes back first, because a window still pointing at a freed procedure
  // would call it on its next message, at the latest when it is destroyed.
  SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LPARAM>(g_previous));
  FreeBoundProc(bound);
  WNDPROC other = MakeBoundProc([](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return 0; });
  EXPECT_NE(other, nullptr);
  FreeBoundProc(other);
}

// A report view may hold thousands of windows: bound procedures have no fixed limit, stay
// distinct, and reach their own callables through message delivery.
TEST_F(Win, BoundProceduresGrowWithTheWindows) {
  HWND h = Top(0, 0, 10, 10);
  const WNDPROC original = reinterpret_cast<WNDPROC>(GetWindowLongPtr(h, GWL_WNDPROC));
  std::vector<WNDPROC> procs;
  for (int i = 0; i < 5000; ++i)
    procs.push_back(MakeBoundProc([i](HWND, UINT, WPARAM, LPARAM) -> LRESULT { return i; }));
  // Sorting a copy brings equal pointers together for std::unique, while procs keeps its order, in
  // which position i holds the procedure that answers i.
  std::vector<WNDPROC> sorted = procs;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(std::unique(sorted.begin(), sorted.end()), sorted.end());
  // Samples the first, the last and two neighbours in between, each reached both through the
  // window and by a direct call.
  for (int i : {0, 2047, 2048, 4999}) {
    SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LPARAM>(procs[static_cast<size_t>(i)]));
    EXPECT_EQ(SendMessage(h, WM_USER, 0, 0), i);
    EXPECT_EQ(CallWindowProc(procs[static_cast<size_t>(i)], h, WM_USER, 0, 0), i);
  }
  // Restored before the frees, so that the window's later messages go to the recorder again.
  SetWindowLongPtr(h, GWL_WNDPROC, reinterpret_cast<LPARAM>(original));
  for (WNDPROC p : procs) FreeBoundProc(p);
}

TEST_F(Win, UserDataAndProperties) {
  HWND h = Top(0, 0, 10, 10);
  // The setter returns the earlier value, which is 0 on a new window.
  EXPECT_EQ(SetWindowLongPtr(h, GWL_USERDATA, 1234), 0);
  EXPECT_EQ(GetWindowLongPtr(h, GWL_USERDATA), 1234);
  int value = 0;
  SetProp(h, "obj", &value);
  EXPECT_EQ(GetProp(h, "obj"), &value);
  EXPECT_EQ(RemoveProp(h, "obj"), &value);
  EXPECT_EQ(GetProp(h, "obj"), nullptr);
  EXPECT_EQ(GetWindowLongPtr(h, GWL_STYLE) & WS_POPUP, static_cast<LPARAM>(WS_POPUP));
}

TEST_F(Win, CaptureChangesAreAnnounced) {
  HWND a = Top(0, 0, 50, 50);
  HWND b = Top(100, 0, 50, 50);
  RecorderLog().clear();
  SetCapture(a);
  EXPECT_EQ(GetCapture(), a);
  SetCapture(b);
  ASSERT_EQ(Messages(a, {WM_CAPTURECHANGED}).size(), 1u);
  // The window losing the capture is told which one gains it, in lParam.
  EXPECT_EQ(RecorderLog().back().lParam, reinterpret_cast<LPARAM>(b));
  // The captured window gets the mouse even outside itself.
  RecorderLog().clear();
  // The point (400, 400) lies outside both windows, so only the capture can bring the move to b.
  InjectMouseMove(400, 400);
  PumpMessages();
  EXPECT_EQ(Messages(b, {WM_MOUSEMOVE}).size(), 1u);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  ASSERT_FALSE(Messages(b, {WM_CAPTURECHANGED}).empty());
  // No window takes over after a release, so lParam is 0.
  EXPECT_EQ(RecorderLog().back().lParam, 0);
}

TEST_F(Win, CoordinatesMapThroughFramesAndParents) {
  HWND parent = Top(100, 50, 200, 100, WS_POPUP | WS_BORDER | WS_VISIBLE);
  HWND child = Keep(CreateWindowEx(WS_EX_CLIENTEDGE, RecorderClass(), "", WS_CHILD | WS_VISIBLE, 10, 20, 50, 30,
                                   parent, nullptr, nullptr, nullptr));
  RECT r;
  GetClientRect(parent, &r);
  // The one-pixel border on each side leaves 200 - 2 = 198 by 100 - 2 = 98.
  EXPECT_EQ(r, (RECT{0, 0, 198, 98}));
  GetWindowRect(child, &r);
  // A child's position counts from its parent's client origin, (101, 51) on screen: 101 + 10 = 111
  // and 51 + 20 = 71.
  EXPECT_EQ(r, (RECT{111, 71, 161, 101}));
  GetClientRect(child, &r);
  // The client edge takes two pixels on each side: 50 - 4 = 46 and 30 - 4 = 26. The child's client
  // origin is thus (113, 73) on screen, or (12, 22) within the parent.
  EXPECT_EQ(r, (RECT{0, 0, 46, 26}));
  POINT p{0, 0};
  ClientToScreen(child, &p);
  EXPECT_EQ(p, (POINT{113, 73}));
  ScreenToClient(parent, &p);
  EXPECT_EQ(p, (POINT{12, 22}));
  POINT q{5, 5};
  MapWindowPoints(child, parent, &q, 1);
  EXPECT_EQ(q, (POINT{17, 27}));
  EXPECT_EQ(WindowFromPoint(POINT{120, 80}), child);
  // This point is inside the parent but left of and above the child, which starts at (111, 71).
  EXPECT_EQ(WindowFromPoint(POINT{105, 55}), parent);
  EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
  MoveWindow(child, 30, 40, 20, 20, TRUE);
  GetWindowRect(child, &r);
  EXPECT_EQ(r, (RECT{131, 91, 151, 111}));
}

TEST_F(Win, EnumThreadWindowsListsTopLevelWindowsOfTheThread) {
  HWND a = Top(0, 0, 10, 10);
  HWND b = Top(0, 0, 10, 10, WS_POPUP);
  MakeRecorder(a, 0, 0, 5, 5, WS_CHILD);
  std::vector<HWND> seen;
  ForEachThreadWindow(0, [&](HWND h) {
    seen.push_back(h);
    return true;
  });
  // The hidden popup b is listed too, but the child of a is not.
  EXPECT_EQ(seen, (std::vector<HWND>{a, b}));
  std::vector<HWND> other;
  // The same call on a thread that owns no windows finds none. Joining at once makes the list
  // complete before it is read.
  std::thread([&] { ForEachThreadWindow(0, [&](HWND h) { other.push_back(h); return true; }); }).join();
  EXPECT_TRUE(other.empty());
}

TEST_F(Win, FocusMovesWithKillAndSetFocus) {
  HWND a = Top(0, 0, 10, 10);
  HWND b = Top(0, 0, 10, 10);
  SetFocus(a);
  RecorderLog().clear();
  EXPECT_EQ(SetFocus(b), a);
  // Exactly one message for each window: the loser is told first, with the gaining window in
  // wParam.
  ASSERT_EQ(RecorderLog().size(), 2u);
  EXPECT_EQ(RecorderLog()[0].hwnd, a);
  EXPECT_EQ(RecorderLog()[0].message, static_cast<UINT>(WM_KILLFOCUS));
  EXPECT_EQ(RecorderLog()[0].wParam, reinterpret_cast<WPARAM>(b));
  EXPECT_EQ(RecorderLog()[1].message, static_cast<UINT>(WM_SETFOCUS));
  EXPECT_EQ(GetFocus(), b);
  // Disabling the focused window itself leaves no window with the focus.
  EnableWindow(b, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
  EXPECT_FALSE(IsWindowEnabled(b));
}

TEST_F(Win, DisablingAnAncestorForAMomentKeepsTheFocusInside) {
  HWND top = Top(0, 0, 100, 100);
  HWND panel = MakeRecorder(top, 0, 0, 80, 80, WS_CHILD | WS_VISIBLE);
  HWND view = MakeRecorder(panel, 0, 0, 40, 40, WS_CHILD | WS_VISIBLE);
  SetFocus(view);
  RecorderLog().clear();
  // The focus sits in a child of the panel, so switching the panel off and on must neither move it
  // nor send WM_KILLFOCUS.
  EnableWindow(panel, FALSE);
  EnableWindow(panel, TRUE);
  EXPECT_EQ(GetFocus(), view);
  for (const Recorded& r : RecorderLog()) EXPECT_NE(r.message, static_cast<UINT>(WM_KILLFOCUS));
  EnableWindow(view, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(Win, TextGoesThroughTheTextMessages) {
  HWND h = Top(0, 0, 10, 10);
  SetWindowText(h, "报表");
  // The length counts bytes, not characters: two characters of two bytes each.
  EXPECT_EQ(GetWindowTextLength(h), 4);
  char buffer[3];
  // Three bytes hold one two-byte character and the terminating null, so 2 bytes are copied.
  EXPECT_EQ(GetWindowText(h, buffer, sizeof buffer), 2);  // cut to the buffer
  EXPECT_EQ(std::string(buffer), std::string("报表").substr(0, 2));
}

}  // namespace
}  // namespace tw::testing
