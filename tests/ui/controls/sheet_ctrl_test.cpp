#include "ui/controls/sheet_ctrl.h"

#include <gtest/gtest.h>

#include "control_fixture.h"
#include "ui/win_canvas.h"

namespace tw::ui {
namespace {

using namespace win;

// A strip as the report views make it: height 18, then button width 16 and button top 2. With
// fixed metrics and a 12-pixel font, "表1" is 18 wide, so each tab is 18 + slant 10 + 4 = 32;
// the tab area starts at 64.
struct Strip {
  std::unique_ptr<testing::THostForm> form;
  std::unique_ptr<TSheetCtrl> sheet;
  std::vector<std::string> log;
  explicit Strip(int tabs, int width = 164) {
    SetFixedFontMetrics(true);
    form = testing::MakeHostForm(400, 120);
    sheet = TWindow::Make<TSheetCtrl>(form->Handle());
    sheet->Canvas()->Font.Height = -12;
    sheet->SetBounds(0, 60, width, 18);
    sheet->SetButtonWidth(16);
    sheet->SetButtonTop(2);
    sheet->Clear();
    for (int i = 1; i <= tabs; ++i) sheet->AddSheet("表" + std::to_string(i));
    if (tabs) sheet->SetActiveIndex(0);
  }
  void Press(int x, int y) {
    POINT p = testing::ScreenPoint(sheet->Handle(), x, y);
    InjectMouseDown(MouseButton::Left, p.x, p.y);
    PumpMessages();
  }
  void Move(int x, int y) {
    POINT p = testing::ScreenPoint(sheet->Handle(), x, y);
    InjectMouseMove(p.x, p.y);
    PumpMessages();
  }
  void Up(int x, int y) {
    POINT p = testing::ScreenPoint(sheet->Handle(), x, y);
    InjectMouseUp(MouseButton::Left, p.x, p.y);
    PumpMessages();
  }
  void Click(int x, int y) {
    Press(x, y);
    Up(x, y);
  }
  void Wait(int ms) {
    AdvanceTestClock(ms);
    PumpMessages();
  }
};

using SheetCtrl = UiTest;

TEST_F(SheetCtrl, GeometryOfTheStrip) {
  Strip s(5);
  EXPECT_EQ(s.sheet->Slant(), 10);
  EXPECT_EQ(s.sheet->ButtonWidth(), 16);
  EXPECT_EQ(s.sheet->TabsLeft(), 64);
  EXPECT_EQ(s.sheet->TabsAreaWidth(), 100);
  EXPECT_EQ(s.sheet->GetSheetInfo(0)->NormalWidth, 32);
  EXPECT_EQ(s.sheet->TabsWidth(1, 3), 64);
  EXPECT_EQ(s.sheet->TabsWidth(-5, 2), 64);
  EXPECT_EQ(s.sheet->TabsWidth(3, 99), 64);
  EXPECT_EQ(s.sheet->TabsWidth(3, 2), 0);
  EXPECT_EQ(s.sheet->TabsWidth(5, 9), 0);
  EXPECT_EQ(s.sheet->LastVisibleTab(), 2);  // partly visible counts
  EXPECT_EQ(s.sheet->MaxFirstTab(), 3);
  EXPECT_FALSE(s.sheet->IsButtonEnabled(1));
  EXPECT_FALSE(s.sheet->IsButtonEnabled(2));
  EXPECT_TRUE(s.sheet->IsButtonEnabled(3));
  EXPECT_TRUE(s.sheet->IsButtonEnabled(4));
  EXPECT_TRUE(s.sheet->IsButtonEnabled(9));
  EXPECT_EQ(s.sheet->GetCaption(9), "");
  EXPECT_EQ(s.sheet->GetSheetInfo(-1), nullptr);
  Strip roomy(2, 300);
  EXPECT_EQ(roomy.sheet->LastVisibleTab(), 1);
  EXPECT_EQ(roomy.sheet->MaxFirstTab(), 0);
  EXPECT_FALSE(roomy.sheet->IsButtonEnabled(3));
}

TEST_F(SheetCtrl, ButtonSizeAndTop) {
  Strip s(0);
  s.sheet->SetButtonWidth(30);  // above the height less the top: cut to it
  EXPECT_EQ(s.sheet->ButtonWidth(), 16);
  s.sheet->SetButtonWidth(0);
  EXPECT_EQ(s.sheet->ButtonWidth(), 16);
  s.sheet->SetButtonTop(18);
  s.sheet->SetButtonTop(-1);
  EXPECT_EQ(s.sheet->ButtonTop(), 2);
  auto fresh = TWindow::Make<TSheetCtrl>(s.form->Handle());
  fresh->SetBounds(0, 0, 200, 22);
  EXPECT_EQ(fresh->ActiveIndex(), 0);
  fresh->AddSheet("甲");
  EXPECT_FALSE(fresh->GetSheetInfo(0)->Active);  // the new tab is not flagged active
  EXPECT_EQ(fresh->ButtonWidth(), 22);            // fixed by the height at first use
  fresh->SetBounds(0, 0, 200, 30);
  EXPECT_EQ(fresh->ButtonWidth(), 22);
}

TEST_F(SheetCtrl, ScrollButtonHitTest) {
  Strip s(5);
  const struct {
    int x, y, button;
  } cases[] = {{0, 5, 0}, {1, 5, 1}, {20, 5, 2}, {40, 5, 3}, {63, 5, 4},
               {70, 5, 5}, {20, 1, 0}, {20, 2, 2}, {20, 18, 2}, {20, 19, 0}};
  for (const auto& c : cases) EXPECT_EQ(s.sheet->ScrollButtonAt(c.x, c.y), c.button) << c.x << "," << c.y;
}

TEST_F(SheetCtrl, TabHitTestFollowsTheSlantedEdges) {
  struct Case {
    int active, x, y, tab;
  };
  const Case cases[] = {
      {0, 64, 9, -1},   // the button row
      {0, 110, 9, 1},   // inside tab 1
      {0, 97, 15, 0},   // left of tab 1's edge: tab 0's slanted right end
      {0, 97, 2, 0},
      {1, 97, 15, 0},   // the active tab 1 starts right of its own edge
      {1, 100, 2, 1},
      {0, 165, 15, -1}, // past the last visible tab's slot, right of its edge
      {0, 161, 5, 2},   // ... left of it
      {0, 171, 5, -1},
      {0, 66, 9, -1},   // the strip's left end: left of tab 0's edge
      {0, 72, 4, 0},
      {1, 72, 4, 0},
      {0, 72, 19, -1},  // below the strip
  };
  for (const auto& c : cases) {
    Strip s(5);
    s.sheet->SetActiveIndex(c.active);
    EXPECT_EQ(s.sheet->TabAt(c.x, c.y), c.tab) << "active " << c.active << " at " << c.x << "," << c.y;
  }
}

TEST_F(SheetCtrl, ClickingTabsSelectsAndScrolls) {
  Strip s(5);
  int asked = -1;
  s.sheet->OnChanging = [&](TSheetCtrl*, int index, bool& allow) {
    asked = index;
    allow = index != 4;
  };
  s.Click(140, 9);  // the partly visible tab 2: selected, scrolled until it fits
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(s.sheet->ActiveIndex(), 2);
  EXPECT_TRUE(s.sheet->GetSheetInfo(2)->Active);
  EXPECT_FALSE(s.sheet->GetSheetInfo(0)->Active);
  EXPECT_EQ(s.sheet->FirstVisible(), 1);
  s.Click(65, 12);  // the notch of the first visible tab: the hidden tab before it
  EXPECT_EQ(s.sheet->ActiveIndex(), 0);
  EXPECT_EQ(s.sheet->FirstVisible(), 0);
  s.sheet->SetActiveIndex(3);
  EXPECT_EQ(s.sheet->FirstVisible(), 3);  // out of view: it becomes the first visible
  s.Click(110, 9);  // tab 4 is refused
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(s.sheet->ActiveIndex(), 3);
  s.sheet->SetActiveIndex(7);
  s.sheet->SetActiveIndex(-1);
  EXPECT_EQ(s.sheet->ActiveIndex(), 3);
  s.sheet->Clear();
  EXPECT_EQ(s.sheet->ActiveIndex(), -1);
  s.Click(100, 9);  // nothing to hit
  EXPECT_EQ(s.sheet->ActiveIndex(), -1);
  EXPECT_EQ(asked, 4);
}

TEST_F(SheetCtrl, ScrollButtonsAndAutoRepeatOnTheTestClock) {
  UseTestClock(10000);
  Strip s(8);  // MaxFirstTab 6
  ASSERT_EQ(s.sheet->MaxFirstTab(), 6);
  s.Press(40, 10);  // next: one step at once
  EXPECT_EQ(s.sheet->PressedButton(), 3);
  EXPECT_EQ(s.sheet->FirstVisible(), 1);
  EXPECT_EQ(GetCapture(), s.sheet->Handle());
  s.Wait(100);
  s.Wait(100);
  EXPECT_EQ(s.sheet->FirstVisible(), 1);  // half a second before it repeats
  s.Wait(300);
  EXPECT_EQ(s.sheet->FirstVisible(), 2);
  s.Wait(100);
  EXPECT_EQ(s.sheet->FirstVisible(), 3);
  s.Move(120, 10);  // leaving the button stops the repeat
  s.Wait(100);
  s.Wait(100);
  EXPECT_EQ(s.sheet->FirstVisible(), 3);
  s.Move(40, 10);  // back on it: repeating again, from the first press's time
  s.Wait(100);
  EXPECT_EQ(s.sheet->FirstVisible(), 4);
  s.Up(40, 10);
  EXPECT_EQ(s.sheet->PressedButton(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
  s.Wait(200);
  EXPECT_EQ(s.sheet->FirstVisible(), 4);
  s.Click(60, 10);  // last
  EXPECT_EQ(s.sheet->FirstVisible(), 6);
  s.Press(40, 10);  // next at the end: disabled, nothing happens but the capture
  EXPECT_EQ(s.sheet->FirstVisible(), 6);
  EXPECT_EQ(GetCapture(), s.sheet->Handle());
  s.Wait(600);
  EXPECT_EQ(s.sheet->FirstVisible(), 6);
  s.Up(40, 10);
  s.Press(20, 10);  // previous repeats the other way
  EXPECT_EQ(s.sheet->FirstVisible(), 5);
  s.Wait(400);
  EXPECT_EQ(s.sheet->FirstVisible(), 5);
  s.Wait(100);
  EXPECT_EQ(s.sheet->FirstVisible(), 4);
  s.Up(20, 10);
  s.Click(5, 10);  // first
  EXPECT_EQ(s.sheet->FirstVisible(), 0);
  s.Press(20, 10);  // previous at the start: disabled, no repeat
  s.Wait(700);
  EXPECT_EQ(s.sheet->FirstVisible(), 0);
  s.Up(20, 10);
}

TEST_F(SheetCtrl, QuickClicksOnAScrollButtonEachScroll) {
  Strip s(8);
  s.Click(40, 10);
  s.Click(40, 10);  // the second press comes as a double click
  EXPECT_EQ(s.sheet->FirstVisible(), 2);
}

TEST_F(SheetCtrl, PaintsTabsButtonsAndColoursAsAPicture) {
  SetFixedFontMetrics(false);
  auto form = testing::MakeHostForm(360, 80);
  auto sheet = TWindow::Make<TSheetCtrl>(form->Handle());
  sheet->SetBounds(0, 40, 340, 18);
  sheet->SetButtonWidth(16);
  sheet->SetButtonTop(2);
  sheet->Clear();
  for (const char* name : {"资产负债表", "利润表", "现金流量表", "附注"}) sheet->AddSheet(name);
  sheet->OnGetTabColor = [](TSheetCtrl*, int index, TColor&, TColor& fill) {
    if (index == 2) fill = RGB(255, 230, 200);
  };
  sheet->SetActiveIndex(1);
  UpdateWindow(sheet->Handle());
  EXPECT_EQ(sheet->GetText(), "利润表");
  // The active tab takes the button face colour, its top edge open to the area above.
  const int active = sheet->TabLeft(1) + sheet->Slant() - 5;
  EXPECT_EQ(testing::WindowPixel(sheet->Handle(), active, 2), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(testing::WindowPixel(sheet->Handle(), active, 0), GetSysColor(COLOR_BTNFACE));
  const int third = sheet->TabLeft(2) + sheet->GetSheetInfo(2)->NormalWidth + 3;
  EXPECT_EQ(testing::WindowPixel(sheet->Handle(), third, 3), RGB(255, 230, 200));
  SaveWindowPicture(form->Handle(), "tw_sheet_ctrl.png");  // to look at
}

// Whatever the strip's place showed before (a list docked there that went away) is painted
// over beyond the last tab and around the buttons.
TEST_F(SheetCtrl, APaintCoversWhatThePlaceShowedBefore) {
  Strip s(2, 300);
  UpdateWindow(s.sheet->Handle());
  HDC dc = GetDC(s.sheet->Handle());
  RECT all{0, 0, 300, 18};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ReleaseDC(s.sheet->Handle(), dc);
  InvalidateRect(s.sheet->Handle(), nullptr, TRUE);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  for (const POINT p : {POINT{250, 9}, POINT{299, 17}, POINT{8, 0}, POINT{40, 0}})
    EXPECT_EQ(testing::WindowPixel(s.sheet->Handle(), p.x, p.y), face) << p.x << "," << p.y;
}

}  // namespace
}  // namespace tw::ui
