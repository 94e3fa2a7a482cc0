/*
 * Tests a box of check or radio buttons: where the buttons are laid out, how clicks and keys
 * change or leave them, and how the box is painted. Group puts one box on a host form and logs the
 * two events the tests watch, requests to leave and changes of the value. Input arrives as window
 * messages, and results are read from the button rectangles, the checks, the focused index and
 * single pixels. Fixed font metrics make the expected rectangles computable by hand.
 */
#include "ui/controls/check_group_box.h"

#include <gtest/gtest.h>

#include "control_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

// Fixed metrics with the box's 9-point font: every character 12 high, "甲" 12 wide, so a
// button of one character is 12 + (12 + 5) = 29 wide.
struct Group {
  std::unique_ptr<testing::THostForm> form;
  // Declared after the form, so this reference is let go before the host window is destroyed.
  core::Ref<TCheckGroupBox> box;
  std::vector<std::string> leaves;
  int changes = 0;
  Group(int width, int height, const std::vector<std::string>& captions, uint8_t horizontal,
        uint8_t horzAlign) {
    // Set before the box exists, so that its very first layout already uses the fixed metrics.
    SetFixedFontMetrics(true);
    form = testing::MakeHostForm(320, 200);
    box = TFormatedBox::New<TCheckGroupBox>(form->Handle());
    model::TTextLayout format;
    format.horizontal = horizontal;
    format.horzAlign = horzAlign;
    box->SetTextFormat(format);
    box->SetColor(RGB(255, 255, 255));
    model::TBorderLine none;
    none.PenStyle = 5;
    box->SetBorder(none);
    box->SetBounds(10, 10, width, height);
    box->SetCaptions(captions);
    // Both handlers capture this, so a Group must not be moved once built.
    box->SetOnLeave([this](TWindow*, const std::string& direction) { leaves.push_back(direction); });
    box->SetOnTextChanged([this](IFormatedBox&, std::string&, bool&) { ++changes; });
    box->Show();
  }
  RECT Rect(int i) const { return box->Button(i)->Rect; }
  // Sent straight to the box, so the key is fully handled on return and no pumping is needed.
  void Key(int key) {
    SendMessage(box->Handle(), WM_KEYDOWN, key, 0);
  }
  // Takes client coordinates of the box, the same ones its button rectangles use.
  void ClickAt(int x, int y) {
    InjectClickAt(box->Handle(), x, y);
    PumpMessages();
  }
};

const std::vector<std::string> kThree{"甲", "乙", "丙"};
const std::vector<std::string> kFour{"甲", "乙", "丙", "丁"};

using CheckGroupBox = UiTest;

TEST_F(CheckGroupBox, TheThreeLayouts) {
  struct Case {
    const char* name;
    int width, height;
    std::vector<uint8_t> rows;
    uint8_t horizontal, horzAlign;
    std::vector<std::string> captions;
    std::vector<RECT> rects;
    std::vector<std::pair<int, int>> rowsAndColumns;
  };
  // Flow puts 20 pixels between buttons of 29: three take 3 * 29 + 2 * 20 = 127, so centred in 200
  // they start at 73 / 2 = 36. In 80 pixels a second button would end at 86, so each gets its own
  // line, 16 apart, and the 44 pixels of lines start at (60 - 44) / 2 = 8. Columns step by 15:
  // three buttons take 42 and start at 9, and the fourth opens a new column at 57.
  const Case cases[] = {
      {"grid", 200, 60, {2, 1}, 1, 0, kThree,
       {{8, 10, 40, 25}, {104, 10, 136, 25}, {8, 35, 195, 50}},  // a button alone runs wide
       {{0, 0}, {0, 1}, {1, 0}}},
      {"flow left", 200, 40, {}, 1, 0, kThree,
       {{8, 14, 37, 26}, {57, 14, 86, 26}, {106, 14, 135, 26}},
       {{0, 0}, {0, 1}, {0, 2}}},
      {"flow centred", 200, 40, {}, 1, 2, kThree,
       {{36, 14, 65, 26}, {85, 14, 114, 26}, {134, 14, 163, 26}},
       {{0, 0}, {0, 1}, {0, 2}}},
      {"flow wrapped", 80, 60, {}, 1, 0, kThree,
       {{8, 8, 37, 20}, {8, 24, 37, 36}, {8, 40, 37, 52}},
       {{0, 0}, {0, 1}, {0, 2}}},
      {"columns", 200, 60, {}, 0, 0, kFour,
       {{8, 9, 37, 21}, {8, 24, 37, 36}, {8, 39, 37, 51}, {57, 9, 86, 21}},
       {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Group g(c.width, c.height, c.captions, c.horizontal, c.horzAlign);
    if (!c.rows.empty()) g.box->SetRowLayout(c.rows);
    ASSERT_EQ(g.box->ButtonCount(), static_cast<int>(c.rects.size()));
    for (size_t i = 0; i < c.rects.size(); ++i) {
      EXPECT_EQ(g.Rect(static_cast<int>(i)), c.rects[i]) << i;
      // Row and Column follow the picture only in the grid. In flow Row stays 0 and Column counts
      // on even when the line wraps; in columns Row counts on and Column stays 0, also for the
      // fourth button at x 57.
      EXPECT_EQ(g.box->Button(static_cast<int>(i))->Row, c.rowsAndColumns[i].first) << i;
      EXPECT_EQ(g.box->Button(static_cast<int>(i))->Column, c.rowsAndColumns[i].second) << i;
    }
    EXPECT_EQ(g.box->GetFont().Height, -12);  // the shrunk font holds only for the layout
  }
}

TEST_F(CheckGroupBox, TheFontShrinksStepByStepDownToHeightTwo) {
  const std::vector<std::string> many(12, "甲乙丙");
  Group roomy(300, 60, many, 0, 0);
  const int normal = roomy.Rect(0).bottom - roomy.Rect(0).top;
  // Too small for full-size text but not hopeless, so the shrinking must stop somewhere between
  // the normal height and the floor.
  Group tight(120, 40, many, 0, 0);
  const int shrunk = tight.Rect(0).bottom - tight.Rect(0).top;
  EXPECT_LT(shrunk, normal);
  EXPECT_GT(shrunk, 2);
  Group tiny(20, 5, many, 1, 0);  // flow that never fits: 12 -> 10 -> 8 -> 7 -> 6 -> 5 -> 4 -> 3 -> 2
  // Height 2 is the floor: the layout is accepted there although it still does not fit, so the
  // search for a size ends.
  EXPECT_EQ(tiny.Rect(0).bottom - tiny.Rect(0).top, 2);
  EXPECT_EQ(tiny.box->GetFont().Height, -12);
}

// A release counts only left of 57 + 12 + 2 = 71. So x = 60 toggles, while x = 75 is inside the
// rectangle, which ends at 86, and changes nothing.
TEST_F(CheckGroupBox, ClicksToggleWithinTheCaptionsReach) {
  Group g(200, 40, kThree, 1, 0);
  g.ClickAt(60, 20);  // button 1 spans 57-86; a release must be before 57 + 12 + 2
  EXPECT_TRUE(g.box->GetChecked(1));
  EXPECT_EQ(g.box->FocusedIndex(), 1);
  EXPECT_EQ(g.changes, 1);
  g.ClickAt(75, 20);  // pressed on the button, released past the caption's width
  EXPECT_TRUE(g.box->GetChecked(1));
  EXPECT_EQ(g.changes, 1);
  g.ClickAt(60, 20);
  EXPECT_FALSE(g.box->GetChecked(1));
  EXPECT_EQ(g.changes, 2);
  g.box->SetChecked(0, true);
  g.box->SetChecked(2, true);
  EXPECT_TRUE(g.box->GetChecked(0) && g.box->GetChecked(2));  // check boxes: several at once
}

TEST_F(CheckGroupBox, RadioButtonsKeepOneChecked) {
  Group g(200, 40, kThree, 1, 0);
  g.box->SetRadioStyle(true);
  // Setting a check from code raises no change event, so the counter stays at 0. The click then
  // counts once, although it clears one button and checks another.
  g.box->SetChecked(0, true);
  g.ClickAt(60, 20);
  EXPECT_FALSE(g.box->GetChecked(0));
  EXPECT_TRUE(g.box->GetChecked(1));
  EXPECT_EQ(g.changes, 1);
  g.ClickAt(60, 20);  // a checked radio button stays checked and fires nothing
  EXPECT_TRUE(g.box->GetChecked(1));
  EXPECT_EQ(g.changes, 1);
  g.box->SetCaptions({"甲", "乙"});  // checks survive for the buttons that remain
  EXPECT_TRUE(g.box->GetChecked(1));
  EXPECT_EQ(g.box->ButtonCount(), 2);
}

TEST_F(CheckGroupBox, KeysMoveTheMarkOrLeaveTheBox) {
  struct Case {
    const char* name;
    std::vector<uint8_t> rows;
    uint8_t horizontal;
    int start;
    std::vector<int> keys;
    std::vector<int> focus;          // focused index after each key
    std::vector<std::string> leaves;  // directions asked for, in order
  };
  // In the grid, buttons 0 and 1 share the top row and 2 is alone below. Right from 1 has no
  // neighbour and asks to leave, and so does Left from 2, while Up and Down wrap between the rows:
  // 2 to 0 and 0 to 2. In flow only Left and Right move, and Up and Down always leave. With
  // columns both arrows tried here leave at once; Return steps through the buttons and leaves from
  // the last one with an empty direction.
  const Case cases[] = {
      {"grid", {2, 1}, 1, 0,
       {VK_RIGHT, VK_RIGHT, VK_DOWN, VK_DOWN, VK_UP, VK_LEFT, VK_UP},
       {1, 1, 2, 0, 2, 2, 0},
       {"right", "left"}},
      {"flow", {}, 1, 0,
       {VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_UP, VK_DOWN, VK_LEFT},
       {1, 2, 2, 2, 2, 1},
       {"right", "up", "down"}},
      {"columns", {}, 0, 0,
       {VK_RIGHT, VK_DOWN, VK_RETURN, VK_RETURN, VK_RETURN},
       {0, 0, 1, 2, 2},
       {"right", "down", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Group g(200, 60, kThree, c.horizontal, 0);
    if (!c.rows.empty()) g.box->SetRowLayout(c.rows);
    // Taking the focus marks the first button, from which the key sequences start.
    g.box->SetFocus();
    EXPECT_EQ(g.box->FocusedIndex(), c.start);
    for (size_t i = 0; i < c.keys.size(); ++i) {
      g.Key(c.keys[i]);
      EXPECT_EQ(g.box->FocusedIndex(), c.focus[i]) << "after key " << i;
    }
    // Compared once at the end, so a key that moved the mark must have added no direction to the
    // list.
    EXPECT_EQ(g.leaves, c.leaves);
  }
}

TEST_F(CheckGroupBox, SpaceTogglesAndAReadOnlyBoxOnlyPassesClicksOn) {
  Group g(200, 40, kThree, 1, 0);
  g.box->SetFocus();
  g.Key(VK_SPACE);
  EXPECT_TRUE(g.box->GetChecked(0));
  bool editable = false;
  // The handler reads the variable by reference, so changing it later switches the box between
  // read-only and editable.
  g.box->SetOnCanEdit([&](TWindow*, model::TDataCellImpl*, bool& allow) { allow = editable; });
  g.Key(VK_SPACE);
  g.Key(VK_RIGHT);
  EXPECT_TRUE(g.box->GetChecked(0));
  // In a read-only box Space leaves the check alone and the arrow key does not move the mark
  // either.
  EXPECT_EQ(g.box->FocusedIndex(), 0);
  g.form->watched = {WM_LBUTTONDOWN, WM_LBUTTONUP};
  g.ClickAt(60, 20);
  EXPECT_FALSE(g.box->GetChecked(1));
  ASSERT_EQ(g.form->received.size(), 2u);  // the report view still sees a press and a release
  EXPECT_EQ(g.form->received[0].Msg, static_cast<UINT>(WM_LBUTTONDOWN));
  // The press is passed on in the form's coordinates: 60 in the box plus its left edge at 10.
  EXPECT_EQ(GET_X_LPARAM(g.form->received[0].LParam), 70);
  EXPECT_EQ(g.form->received[1].Msg, static_cast<UINT>(WM_LBUTTONUP));
  // The background shows whether the value may be changed.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessage(g.box->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(GetPixel(dc, 2, 2), GetSysColor(COLOR_BTNFACE));
  // Only the flag changes before the second erase, so the box has to ask again whether it may be
  // edited each time it paints its background.
  editable = true;
  SendMessage(g.box->Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

TEST_F(CheckGroupBox, AReleaseLeavesTheFocusMarkFor200Milliseconds) {
  // Switched before the box is made and clicked, so its timer runs on the test clock.
  UseTestClock(1000);
  Group g(200, 40, kThree, 1, 0);
  g.ClickAt(60, 20);
  EXPECT_TRUE(g.box->ClickPending());
  EXPECT_EQ(GetFocus(), g.box->Handle());
  // Moves the focus away while the click is pending, so that the last check can show the box
  // taking it back.
  SetFocus(g.form->Handle());
  AdvanceTestClock(150);
  PumpMessages();
  EXPECT_TRUE(g.box->ClickPending());
  // 150 + 60 = 210 milliseconds, past the limit of 200; at 150 the click was still pending.
  AdvanceTestClock(60);
  PumpMessages();
  EXPECT_FALSE(g.box->ClickPending());
  EXPECT_EQ(GetFocus(), g.box->Handle());  // taken back when the timer ran out
}

TEST_F(CheckGroupBox, DrawsIntoAReportCellAndAsAWindow) {
  Group g(230, 50, {"合格", "不合格", "待定"}, 1, 2);
  g.box->SetChecked(1, true);
  g.box->SetFocus();
  const RECT before = g.Rect(0);
  // Into a cell: laid out for the cell's rectangle, then again for the window.
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 300, 80);
  HGDIOBJ old = SelectObject(dc, bitmap);
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Brush.Color = RGB(0, 0, 255);
    // A blue ground tells painted pixels from untouched ones, as the box itself paints white.
    canvas.FillRect(RECT{0, 0, 300, 80});
    g.box->DrawContent(canvas, RECT{100, 20, 280, 60}, 1.0f, 1.0f, 0x20);
    canvas.SetHandle(nullptr);
  }
  // Drawing into a cell lays the buttons out for another rectangle, so the window's own layout
  // must be back afterwards, or later clicks would miss the buttons.
  EXPECT_EQ(g.Rect(0), before);
  EXPECT_EQ(GetPixel(dc, 50, 40), RGB(0, 0, 255));     // outside the cell: untouched
  EXPECT_EQ(GetPixel(dc, 101, 21), RGB(255, 255, 255));  // the box's colour
  int dark = 0;
  for (int y = 20; y < 60; ++y)
    for (int x = 100; x < 280; ++x)
      if (GetRValue(GetPixel(dc, x, y)) < 100) ++dark;
  // Shows that captions and marks were drawn in the cell, not just its background.
  EXPECT_GT(dark, 40);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  EXPECT_EQ(testing::WindowPixel(g.box->Handle(), 2, 2), RGB(255, 255, 255));
  SaveWindowPicture(g.form->Handle(), "tw_check_group_box.png");  // to look at
  // A selected box (draw state bit 1) shows inverted.
  g.box->SetDrawState(1);
  EXPECT_EQ(testing::WindowPixel(g.box->Handle(), 2, 2), RGB(0, 0, 0));
  // With bit 8 set as well, the selected box is painted without inversion.
  g.box->SetDrawState(1 | 8);
  EXPECT_EQ(testing::WindowPixel(g.box->Handle(), 2, 2), RGB(255, 255, 255));
}

}  // namespace
}  // namespace tw::ui
