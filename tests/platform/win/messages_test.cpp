/*
 * Checks the order and timing of window messages: sent against posted ones, merged paints, timers,
 * injected keys and clicks, and message boxes. Most tests follow one path: create a window, pump
 * until its first messages are gone, clear the recorder, act, pump again and compare what the
 * window received. Where time matters the test clock replaces the real one and moves only when
 * told to, so nothing waits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

using Queue = WindowTest;

TEST_F(Queue, SentMessagesArriveAtOncePostedOnesAfterThePump) {
  HWND h = Top(0, 0, 10, 10);
  PumpMessages();  // the first paint
  RecorderLog().clear();
  PostMessage(h, WM_USER + 1, 1, 0);
  SendMessage(h, WM_USER + 2, 2, 0);
  PostMessage(h, WM_USER + 3, 3, 0);
  // Only the sent message has arrived: it goes straight to the window and overtakes the one posted
  // before it.
  EXPECT_EQ(Messages(h), std::vector<UINT>{WM_USER + 2});
  MSG msg;
  ASSERT_TRUE(PeekMessage(&msg, h, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, WM_USER + 1);
  ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));  // filter
  EXPECT_EQ(msg.message, WM_USER + 3);
  // Both peeks left their messages in the queue, so the pump still finds two.
  EXPECT_EQ(PumpMessages(), 2);
  EXPECT_EQ(Messages(h), (std::vector<UINT>{WM_USER + 2, WM_USER + 1, WM_USER + 3}));
  EXPECT_EQ(PumpMessages(), 0);  // an empty queue returns at once
  EXPECT_FALSE(PostMessage(reinterpret_cast<HWND>(0x12345), WM_USER, 0, 0));
}

TEST_F(Queue, MessagesPostedFromAnotherThreadReachTheWindowsThread) {
  HWND h = Top(0, 0, 10, 10);
  PumpMessages();
  RecorderLog().clear();
  // The join makes sure the message is queued before this thread pumps.
  std::thread([h] { PostMessage(h, WM_USER + 9, 0, 0); }).join();
  PumpMessages();
  EXPECT_EQ(Messages(h), std::vector<UINT>{WM_USER + 9});
}

TEST_F(Queue, InvalidationsCoalesceIntoOnePaint) {
  HWND h = Top(0, 0, 100, 100);
  PumpMessages();
  RecorderLog().clear();
  RECT a{0, 0, 10, 10}, b{50, 50, 60, 70}, c{5, 5, 20, 20};
  InvalidateRect(h, &a, FALSE);
  InvalidateRect(h, &b, TRUE);
  InvalidateRect(h, &c, FALSE);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(h, &update, FALSE));
  // The update area is the box around all three: left and top come from a, right 60 and bottom 70
  // from b, and c lies inside.
  EXPECT_EQ(update, (RECT{0, 0, 60, 70}));
  PumpMessages();
  EXPECT_EQ(Messages(h, {WM_PAINT}).size(), 1u);
  EXPECT_EQ(Messages(h, {WM_ERASEBKGND}).size(), 1u);  // one of them asked to erase
  EXPECT_FALSE(GetUpdateRect(h, &update, FALSE));
  RecorderLog().clear();
  PumpMessages();
  EXPECT_TRUE(Messages(h, {WM_PAINT}).empty());
}

TEST_F(Queue, ABurstOfSmallInvalidationsStillGivesOnePaintOfTheirArea) {
  HWND h = Top(0, 0, 400, 400);
  PumpMessages();
  RecorderLog().clear();
  // The left edges take every value from 0 to 389, since 7 and 390 share no factor and 2000 steps
  // are more than 390; the rightmost box therefore ends at 394.
  for (int i = 0; i < 2000; ++i) {
    RECT r{(i * 7) % 390, (i * 13) % 390, (i * 7) % 390 + 5, (i * 13) % 390 + 5};
    InvalidateRect(h, &r, FALSE);
  }
  RECT update;
  ASSERT_TRUE(GetUpdateRect(h, &update, FALSE));
  EXPECT_LE(update.left, 0);
  EXPECT_GE(update.right, 390);
  PumpMessages();
  EXPECT_EQ(Messages(h, {WM_PAINT}).size(), 1u);
}

TEST_F(Queue, HiddenWindowsGetNoPaint) {
  // WS_POPUP without WS_VISIBLE leaves the window hidden.
  HWND h = Top(0, 0, 100, 100, WS_POPUP);
  InvalidateRect(h, nullptr, TRUE);
  RecorderLog().clear();
  PumpMessages();
  EXPECT_TRUE(Messages(h, {WM_PAINT}).empty());
  UpdateWindow(h);  // asked for directly, it paints
  EXPECT_EQ(Messages(h, {WM_PAINT}).size(), 1u);
}

void CALLBACK_TimerProc(HWND, UINT, UINT_PTR id, DWORD);
int g_callbacks = 0;
void CALLBACK_TimerProc(HWND, UINT, UINT_PTR, DWORD) { ++g_callbacks; }

TEST_F(Queue, TimersFireWhenTheTestClockPassesTheirInterval) {
  UseTestClock(5000);
  HWND h = Top(0, 0, 10, 10);
  PumpMessages();
  RecorderLog().clear();
  EXPECT_EQ(SetTimer(h, 7, 100, nullptr), 7u);
  PumpMessages();
  // The timer is due at 5100: at 5099 it must stay silent, one tick later it fires.
  AdvanceTestClock(99);
  PumpMessages();
  EXPECT_TRUE(Messages(h, {WM_TIMER}).empty());
  AdvanceTestClock(1);
  PumpMessages();
  ASSERT_EQ(Messages(h, {WM_TIMER}).size(), 1u);
  EXPECT_EQ(RecorderLog().back().wParam, 7u);
  AdvanceTestClock(350);  // overdue several times over: one message, no pile-up
  PumpMessages();
  // One from before and one for the 350 ms, although three whole intervals fitted into them.
  EXPECT_EQ(Messages(h, {WM_TIMER}).size(), 2u);
  EXPECT_TRUE(KillTimer(h, 7));
  AdvanceTestClock(1000);
  PumpMessages();
  EXPECT_EQ(Messages(h, {WM_TIMER}).size(), 2u);

  g_callbacks = 0;
  SetTimer(h, 8, 50, CALLBACK_TimerProc);
  AdvanceTestClock(50);
  PumpMessages();
  EXPECT_EQ(g_callbacks, 1);
  DestroyWindow(h);  // a window's timers die with it
  AdvanceTestClock(500);
  PumpMessages();
  EXPECT_EQ(g_callbacks, 1);
}

TEST_F(Queue, GetMessageNeverBlocksOnTheTestClock) {
  UseTestClock();
  MSG msg;
  // With nothing queued a real wait would hang the test, as no one moves the clock; the call
  // answers -1 instead.
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), -1);
  PostQuitMessage(3);
  // A zero result marks the quit message, which is what ends a message loop; the exit code travels
  // in wParam.
  EXPECT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(Queue, TranslateMakesCharactersOfKeys) {
  HWND h = Top(0, 0, 10, 10);
  SetFocus(h);
  RecorderLog().clear();
  InjectKey('A');
  PumpMessages();
  // The character has to land between the press and the release. No shift key is held, so it is a
  // small a.
  EXPECT_EQ(Messages(h, {WM_KEYDOWN, WM_CHAR, WM_KEYUP}),
            (std::vector<UINT>{WM_KEYDOWN, WM_CHAR, WM_KEYUP}));
  for (auto& r : RecorderLog())
    if (r.message == WM_CHAR) {
      EXPECT_EQ(r.wParam, static_cast<WPARAM>('a'));
    }
  InjectKeyDown(VK_SHIFT);
  // The high bit of the state means the key is down, which makes the signed value negative.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  InjectKeyUp(VK_SHIFT);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

TEST_F(Queue, ClicksReachTheWindowUnderTheMouseAndDoubleClicksNeedTheClassStyle) {
  UseTestClock(1000);
  HWND h = Top(100, 100, 50, 50);
  RecorderLog().clear();
  InjectClick(MouseButton::Left, 110, 120);
  // The test clock stands still between the clicks, so the second press counts as a double click
  // and replaces the second WM_LBUTTONDOWN.
  InjectClick(MouseButton::Left, 110, 120);
  PumpMessages();
  EXPECT_EQ(Messages(h, {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK}),
            (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP}));
  auto down = std::find_if(RecorderLog().begin(), RecorderLog().end(),
                           [](auto& r) { return r.message == WM_LBUTTONDOWN; });
  // The position is relative to the window: 110 - 100 and 120 - 100.
  EXPECT_EQ(GET_X_LPARAM(down->lParam), 10);
  EXPECT_EQ(GET_Y_LPARAM(down->lParam), 20);
  // One for each of the four button messages above.
  EXPECT_EQ(Messages(h, {WM_SETCURSOR}).size(), 4u);
  EXPECT_EQ(CursorShapeId(GetCursor()), IDC_ARROW);
}

TEST_F(Queue, MessageBoxesAskTheProviderOrAnswerTheirDefault) {
  // Without a provider the default button answers: the first one, unless MB_DEFBUTTON2 or
  // MB_DEFBUTTON3 moves it, so the third of yes, no and cancel gives IDCANCEL.
  EXPECT_EQ(MessageBox(nullptr, "保存吗?", "", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(nullptr, "保存吗?", "", MB_YESNOCANCEL | MB_DEFBUTTON3), IDCANCEL);
  EXPECT_EQ(MessageBox(nullptr, "x", "", MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
  std::string asked;
  SetAnswerProvider([&](Question& q) {
    asked = q.text;
    return IDNO;
  });
  EXPECT_EQ(MessageBox(nullptr, "保存吗?", "", MB_YESNO), IDNO);
  EXPECT_EQ(asked, "保存吗?");
}

}  // namespace
}  // namespace tw::testing
