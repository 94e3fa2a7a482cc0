/*
 * Checks the size, placement, lifetime and shape of the hint window. The fixture fixes the font
 * metrics and the screen size first, so that sizes and rectangles can be compared as exact
 * numbers. ShowHintAt measures the text, picks a corner and places the window; after that the hint
 * goes away by a call, by a click on its cross or by its timer, which the tests drive with a test
 * clock and a message pump.
 */
#include "ui/controls/hint_window.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/win/win.h"
#include "ui/ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

class HintWindow : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetFixedFontMetrics(true);
    SetScreenSize(800, 600);
    hint = TWindow::Make<TCustomHintWindow>(nullptr);
  }
  void TearDown() override {
    // The window goes before the base fixture is torn down, and the screen size is set back for
    // tests that follow.
    hint.reset();
    SetScreenSize(1280, 1024);
    UiTest::TearDown();
  }
  std::unique_ptr<TCustomHintWindow> hint;
};

// Fixed metrics: "啊" is 13 x 13 in the 10-point font, so a short text measures 50 x 35.
TEST_F(HintWindow, MeasuresShortWideAndSeveralLines) {
  // Each further row adds 15 to the height: 35 for one, 50 for two, 65 for three. Both "\r\n" and
  // a lone "\n" count as one line break.
  struct Case {
    std::string text;
    int width, height;
  };
  const std::string wide(60, '\xB0');  // thirty double-byte characters, 390 pixels
  const Case cases[] = {
      {"a", 50, 35},
      {std::string("\xB0\xA1\xB0\xA1\xB0\xA1\xB0\xA1"), 72, 35},  // four characters: 52 + 20
      {wide, 308, 50},                                             // 22 x 14 wide, two rows
      {"a\r\nb\nc", 50, 65},
  };
  for (const Case& c : cases) {
    SIZE s = hint->MeasureText(c.text);
    EXPECT_EQ(s.cx, c.width) << c.text;
    EXPECT_EQ(s.cy, c.height) << c.text;
  }
}

TEST_F(HintWindow, PlacesThePointerCornerForTheScreen) {
  struct Case {
    int x, y, preferred;
    bool balloon;
    int corner;
    RECT window;
  };
  // The text "a" gives a 58 x 63 window for corners 0, 2 and 3 with a balloon, and 55 x 39 for the
  // plain box and corner 4. Corner 3 reaches 44 pixels right of the pointer, so at x = 790 it
  // would end at 834, past the 800-pixel screen, and corner 2 is taken instead.
  const Case cases[] = {
      {400, 300, 3, true, 3, {386, 233, 444, 296}},
      {790, 590, 3, true, 2, {727, 523, 785, 586}},  // lower right: pointer bottom-right
      {5, 5, 3, true, 0, {2, 1, 60, 64}},            // upper left: pointer top-left
      {400, 300, 0, true, 0, {386, 276, 444, 339}},
      {400, 300, 3, false, 0, {388, 298, 443, 337}},  // a plain box sits like corner 0
      {400, 300, 4, true, 4, {388, 298, 443, 337}},
  };
  for (const Case& c : cases) {
    hint->PreferredCorner = c.preferred;
    hint->Balloon = c.balloon;
    // Several cases in a row use the same point and text; hiding first makes each one a fresh
    // showing and not a repeat that a visible hint may ignore.
    hint->Hide();
    hint->ShowHintAt(c.x, c.y, "a");
    EXPECT_EQ(hint->Corner(), c.corner) << c.x << "," << c.y;
    const RECT& w = hint->WindowRect();
    EXPECT_EQ(w.left, c.window.left) << c.x << "," << c.y;
    EXPECT_EQ(w.top, c.window.top) << c.x << "," << c.y;
    EXPECT_EQ(w.right, c.window.right) << c.x << "," << c.y;
    EXPECT_EQ(w.bottom, c.window.bottom) << c.x << "," << c.y;
    RECT actual;
    GetWindowRect(hint->Handle(), &actual);
    EXPECT_TRUE(EqualRect(&actual, &w));
    EXPECT_TRUE(hint->GetVisible());
    EXPECT_TRUE(GetWindowLongPtr(hint->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  }
}

TEST_F(HintWindow, EmptyTextAndTinyMovesAreIgnored) {
  hint->ShowHintAt(400, 300, "");
  EXPECT_FALSE(hint->Shown());
  hint->ShowHintAt(400, 300, "note");
  RECT first = hint->WindowRect();
  hint->ShowHintAt(401, 301, "note");
  EXPECT_TRUE(EqualRect(&first, &hint->WindowRect()));
  // Two pixels count from the last real placement at 400. Against the ignored call at (401, 301)
  // this is again a move of one pixel each way, so an ignored call must not become the new
  // reference.
  hint->ShowHintAt(402, 300, "note");
  EXPECT_EQ(hint->WindowRect().left, first.left + 2);
}

TEST_F(HintWindow, HidesAfterTheDelayUnlessKeptShown) {
  for (bool keep : {false, true}) {
    // Each pass starts again from zero; the two steps below stop at 9990 and 10010, just before
    // and just after the hiding time.
    UseTestClock(0);
    hint->KeepShown = keep;
    hint->ShowHintAt(400, 300, "note");
    AdvanceTestClock(9990);
    PumpMessages();
    EXPECT_TRUE(hint->GetVisible());
    AdvanceTestClock(20);
    PumpMessages();
    EXPECT_EQ(hint->GetVisible(), keep);
    hint->Hide();
  }
}

TEST_F(HintWindow, EveryWayOfHidingClearsShown) {
  // The three ways are a direct call, a click on the close cross and the timer running out.
  // Visibility and the Shown flag are checked apart, since each way has to update both.
  const std::function<void()> hides[] = {
      [&] { hint->Hide(); },
      [&] {
        // The pending paint is carried out before the close rectangle is read.
        UpdateWindow(hint->Handle());
        const RECT close = hint->CloseRect();
        SendMessage(hint->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(close.left + 3, close.top + 3));
      },
      [&] {
        UseTestClock(0);
        hint->ShowHintAt(400, 300, "again");  // restarts the timer on the test clock
        AdvanceTestClock(10010);
        PumpMessages();
      },
  };
  for (const auto& hide : hides) {
    hint->ShowHintAt(400, 300, "note");
    ASSERT_TRUE(hint->Shown());
    hide();
    EXPECT_FALSE(hint->GetVisible());
    EXPECT_FALSE(hint->Shown());
  }
}

TEST_F(HintWindow, TheCloseCrossHidesAndTheShapeFollowsTheBalloon) {
  hint->ShowHintAt(400, 300, "note");
  UpdateWindow(hint->Handle());
  const RECT close = hint->CloseRect();
  const RECT body = hint->BodyRect();
  EXPECT_EQ(close.right, body.right);
  EXPECT_EQ(close.bottom - close.top, 16);
  // GetWindowRgn copies the shape into a region that must already exist; the copy belongs to the
  // test, which deletes it below.
  HRGN shape = CreateRectRgn(0, 0, 0, 0);
  ASSERT_NE(GetWindowRgn(hint->Handle(), shape), ERROR);
  EXPECT_FALSE(PtInRegion(shape, body.left, body.top));  // rounded corner
  EXPECT_TRUE(PtInRegion(shape, body.left + 20, body.top + 10));
  EXPECT_TRUE(PtInRegion(shape, body.left + 11, body.bottom + 15));  // the pointer below
  // At the same depth below the body the pointer covers a spot near the left end but none near the
  // right, so the shape is more than one tall rectangle.
  EXPECT_FALSE(PtInRegion(shape, body.right - 5, body.bottom + 15));
  DeleteObject(shape);
  SaveWindowPicture(hint->Handle(), "balloon_hint.png");
  SendMessage(hint->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(close.left + 3, close.top + 3));
  EXPECT_FALSE(hint->GetVisible());
}

TEST_F(HintWindow, TheSharedInstanceIsMadeOnce) {
  // Hiding comes before this test asks for the window, so it may run when no shared instance has
  // been made.
  HideSharedHint();
  TCustomHintWindow& shared = GetSharedHintWindow();
  EXPECT_EQ(&shared, &GetSharedHintWindow());
  shared.ShowHintAt(100, 100, "x");
  HideSharedHint();
  EXPECT_FALSE(shared.GetVisible());
}

}  // namespace
}  // namespace tw::ui
