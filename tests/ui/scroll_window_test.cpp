/*
 * Drives a scroll window with scroll bar, wheel and custom messages and checks the position it
 * ends at. A shared setup fixes the sizes, so that the vertical position runs from 0 to 800 and
 * the horizontal one cannot move. Each reported move is collected for checks on its direction and
 * number.
 */
#include "ui/scroll_window.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

using ScrollWindow = UiTest;

struct Scrolled {
  std::unique_ptr<TScrollWindow> w;
  std::vector<std::pair<int, int>> moves;
  Scrolled() {
    w = TWindow::Make<TScrollWindow>(nullptr, 0, WS_POPUP | WS_VISIBLE);
    w->SetBounds(0, 0, 217, 217);  // a client area of 200 x 200 beside the bars
    w->SetVertRange(1000);
    w->SetVertPage(200);
    w->SetHorzRange(100);
    w->SetHorzPage(300);
    // The handler captures this, so a Scrolled object must stay where it was constructed.
    w->OnScroll = [this](TWindow*, int dx, int dy) { moves.emplace_back(dx, dy); };
  }
  LRESULT Send(UINT msg, int code) { return SendMessage(w->Handle(), msg, static_cast<WPARAM>(code), 0); }
};

TEST_F(ScrollWindow, ScrollCodesMoveByLinesPagesAndEnds) {
  Scrolled s;
  EXPECT_EQ(s.w->ClientWidth(), 200);
  // The cases build on each other, each starting from the position before it. A line is 30 and a
  // page step 180, less than the page size of 200: 60 + 180 = 240. The bottom is 1000 - 200 = 800,
  // where another line down stays.
  struct Case {
    int code;
    int expected;
  } cases[] = {{SB_LINEDOWN, 30}, {SB_LINEDOWN, 60}, {SB_PAGEDOWN, 240}, {SB_LINEUP, 210},
               {SB_PAGEUP, 30},   {SB_BOTTOM, 800},  {SB_LINEDOWN, 800}, {SB_TOP, 0}};
  for (const auto& c : cases) {
    s.Send(WM_VSCROLL, c.code);
    EXPECT_EQ(s.w->VertPos(), c.expected) << c.code;
  }
  // The reported move is that of the content, opposite in sign to the position: down by 30 gives
  // dy = -30.
  EXPECT_EQ(s.moves.front(), (std::pair<int, int>{0, -30}));
  size_t before = s.moves.size();
  EXPECT_EQ(s.Send(WM_VSCROLL, SB_ENDSCROLL), 0);  // changes nothing, leaves the result
  EXPECT_EQ(s.moves.size(), before);
}

TEST_F(ScrollWindow, ScrollToStopsAtMaximumLessPageAndAPageBeyondTheRangeDoesNothing) {
  Scrolled s;
  // The second argument chooses the bar, 1 for vertical and 0 for horizontal.
  s.w->ScrollTo(5000, 1);
  EXPECT_EQ(s.w->VertPos(), 800);
  s.w->ScrollTo(50, 0);  // horizontal page 300 > range 100
  EXPECT_EQ(s.w->HorzPos(), 0);
  SendMessage(s.w->Handle(), CM_VSCROLLTO, 120, 0);
  EXPECT_EQ(s.w->VertPos(), 120);
  s.w->SetVertPos(10);  // the bar only
  // Only the moves to 800 and to 120 were reported; the horizontal attempt and the direct
  // SetVertPos add none.
  EXPECT_EQ(s.moves.size(), 2u);
}

TEST_F(ScrollWindow, OneWheelMessageScrollsOneLine) {
  Scrolled s;
  // Only the direction of the wheel counts: three notches in one message still move 30, not 90.
  SendMessage(s.w->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -3 * WHEEL_DELTA), 0);
  EXPECT_EQ(s.w->VertPos(), 30);
  SendMessage(s.w->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(s.w->VertPos(), 0);
}

TEST_F(ScrollWindow, ScrollingMovesPixelsAndChildren) {
  Scrolled s;
  auto child = TWindow::Make<TWindow>(s.w->Handle(), 0, WS_CHILD | WS_VISIBLE);
  child->SetBounds(10, 100, 20, 20);
  PaintNow(s.w->Handle());
  s.Send(WM_VSCROLL, SB_LINEDOWN);
  // The child moves with the content: 100 - 30 = 70.
  EXPECT_EQ(child->Top(), 70);
}

}  // namespace
}  // namespace tw::ui
