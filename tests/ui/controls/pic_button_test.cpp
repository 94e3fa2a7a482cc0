/*
 * Checks a button drawn from ten bitmap slots, with a main part and an optional arrow part. Slots
 * 0 to 4 serve the main part and 5 to 9 the arrow; the hot, pressed and enabled states choose the
 * slot, and an empty one falls back to another. Most tests give each slot its own colour and read
 * one pixel in each part to see which slot was painted. Others inject mouse input and follow
 * clicks, the hot part, the capture and the message to the parent.
 */
#include "ui/controls/pic_button.h"

#include <gtest/gtest.h>

#include "control_fixture.h"
#include "support/gbk_print.h"

namespace tw::ui {
namespace {

using namespace win;
using testing::MakeHostForm;
using testing::ScreenPoint;
using testing::SolidBitmap;
using testing::WindowPixel;

// Ten bitmaps of distinct colours, one a slot.
struct SlotBitmaps {
  HBITMAP bitmaps[TPicButton::kSlots];
  // Red rises by 20 and green falls by 15 a slot, from (10, 200, 40) for slot 0 to (190, 65, 40)
  // for slot 9, so a pixel identifies its slot.
  static COLORREF Colour(int slot) { return RGB(20 * slot + 10, 200 - 15 * slot, 40); }
  SlotBitmaps() {
    for (int i = 0; i < TPicButton::kSlots; ++i) bitmaps[i] = SolidBitmap(Colour(i), 8, 8);
  }
  // The bitmaps stay the property of the test; giving one to a button does not hand over the duty
  // to delete it.
  ~SlotBitmaps() {
    for (HBITMAP b : bitmaps) DeleteObject(b);
  }
};

struct Button {
  std::unique_ptr<testing::THostForm> form = MakeHostForm(200, 100);
  // Initialised from the form's handle, so it must be declared after the form; it is also
  // destroyed before it.
  std::unique_ptr<TPicButton> button = TWindow::Make<TPicButton>(form->Handle());
  Button() {
    button->SetBounds(10, 10, 100, 24);
    button->HasArrow = true;  // main part 0-78, arrow part 78-100
  }
  // The probes lie near the middles of their parts, 39 for 0-78 and 89 for 78-100, where even an
  // 8-pixel bitmap centred in the part covers them.
  COLORREF Main() { return WindowPixel(button->Handle(), 40, 12); }
  COLORREF Arrow() { return WindowPixel(button->Handle(), 90, 12); }
};

using PicButton = UiTest;

TEST_F(PicButton, SlotsAnswerTheirPreviousBitmap) {
  Button b;
  SlotBitmaps bits;
  EXPECT_EQ(b.button->SetBitmap(3, bits.bitmaps[3]), nullptr);
  EXPECT_EQ(b.button->SetBitmap(3, bits.bitmaps[4]), bits.bitmaps[3]);
  // Valid slots are 0 to 9. An index outside is answered with null, and slot 3 keeps its bitmap.
  EXPECT_EQ(b.button->SetBitmap(10, bits.bitmaps[0]), nullptr);
  EXPECT_EQ(b.button->SetBitmap(-1, bits.bitmaps[0]), nullptr);
  EXPECT_EQ(b.button->Bitmap(3), bits.bitmaps[4]);
}

TEST_F(PicButton, HitPartsOnTheShrunkRectangles) {
  Button b;
  struct Case {
    POINT p;
    int part;
  };
  // The main part takes x from 2 and y from 3 to 21, the arrow x from 80 to 98. In the strip from
  // 77 to 79 between them the second argument, here 7, comes back unchanged; outside the answer is
  // 0.
  const Case cases[] = {
      {{40, 12}, 1},  {{90, 12}, 2},  {{2, 3}, 1},    {{1, 12}, 0},   {{40, 2}, 0},
      {{40, 21}, 1},  {{40, 22}, 0},  {{77, 12}, 7},  {{78, 12}, 7},  {{79, 12}, 7},  {{80, 12}, 2},
      {{98, 12}, 2},  {{99, 12}, 0},  {{200, 12}, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(b.button->HitPart(c.p, 7), c.part) << c.p.x << "," << c.p.y;
  b.button->HasArrow = false;
  EXPECT_EQ(b.button->HitPart({90, 12}, 7), 1);
}

TEST_F(PicButton, EachStateShowsItsSlotWithFallbacks) {
  Button b;
  SlotBitmaps bits;
  for (int i = 0; i < TPicButton::kSlots; ++i) b.button->SetBitmap(i, bits.bitmaps[i]);
  auto colour = SlotBitmaps::Colour;
  EXPECT_EQ(b.Main(), colour(0));
  EXPECT_EQ(b.Arrow(), colour(5));
  // A hot part shows its own hot slot, 2 or 7, while the other part shows 1 or 6. So hot part 1
  // gives slots 2 and 6, and hot part 2 gives 1 and 7.
  b.button->SetHotPart(1);
  EXPECT_EQ(b.Main(), colour(2));
  EXPECT_EQ(b.Arrow(), colour(6));
  b.button->SetHotPart(2);
  EXPECT_EQ(b.Main(), colour(1));
  EXPECT_EQ(b.Arrow(), colour(7));
  // Without slot 7 the hot arrow falls back to 6, and without slot 2 the hot main part falls back
  // to 1.
  b.button->SetBitmap(7, nullptr);
  // Reading a pixel paints only what is already invalid, so a repaint is asked for after the
  // bitmap changes.
  b.button->Invalidate();
  EXPECT_EQ(b.Arrow(), colour(6));
  b.button->SetHotPart(1);
  b.button->SetBitmap(2, nullptr);
  b.button->Invalidate();
  EXPECT_EQ(b.Main(), colour(1));
  // Pressed on the main part while hot.
  POINT p = ScreenPoint(b.button->Handle(), 40, 12);
  InjectMouseDown(MouseButton::Left, p.x, p.y);
  PumpMessages();
  EXPECT_TRUE(b.button->Pressed());
  EXPECT_EQ(b.button->PressedPart(), 1);
  EXPECT_EQ(b.Main(), colour(3));
  EXPECT_EQ(b.Arrow(), colour(6));
  InjectMouseUp(MouseButton::Left, p.x + 500, p.y);  // released outside: no click
  PumpMessages();
  EXPECT_FALSE(b.button->Pressed());
  // Down flips with a click, so it staying false confirms that the release outside was not one.
  EXPECT_FALSE(b.button->Down());
  // Disabled: slots 4 and 9; an empty slot falls back to 0 (main) and 5 (arrow).
  b.button->SetEnabled(false);
  b.button->Invalidate();
  EXPECT_EQ(b.Main(), colour(4));
  EXPECT_EQ(b.Arrow(), colour(9));
  b.button->SetBitmap(4, nullptr);
  b.button->SetBitmap(9, nullptr);
  b.button->Invalidate();
  EXPECT_EQ(b.Main(), colour(0));
  EXPECT_EQ(b.Arrow(), colour(5));
  // Nothing to fall back to: white.
  b.button->SetBitmap(0, nullptr);
  // Slots 1, 3, 6 and 8 are still filled, so white shows that a disabled button tries only 4 then
  // 0, and 9 then 5.
  b.button->SetBitmap(5, nullptr);
  b.button->Invalidate();
  EXPECT_EQ(b.Main(), RGB(255, 255, 255));
  EXPECT_EQ(b.Arrow(), RGB(255, 255, 255));
}

TEST_F(PicButton, ClicksOfTheMainAndTheArrowPart) {
  Button b;
  int clicks = 0;
  std::vector<bool> asked;
  b.button->OnClick = [&](TWindow*) { ++clicks; };
  // The flag tells which part was clicked. This handler leaves the last argument alone, so a click
  // on the main part goes on to OnClick.
  b.button->OnBeforeClick = [&](TPicButton*, bool arrow, bool&) { asked.push_back(arrow); };
  InjectClickAt(b.button->Handle(), 40, 12);
  PumpMessages();
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(b.button->Down());  // the down state flips with every click
  EXPECT_EQ(b.button->HotPart(), 0);
  InjectClickAt(b.button->Handle(), 90, 12);
  PumpMessages();
  EXPECT_EQ(clicks, 1);  // the arrow part asks only
  EXPECT_FALSE(b.button->Down());
  EXPECT_EQ(asked, (std::vector<bool>{false, true}));
  b.button->OnBeforeClick = [&](TPicButton*, bool, bool& handled) { handled = true; };
  InjectClickAt(b.button->Handle(), 40, 12);
  PumpMessages();
  EXPECT_EQ(clicks, 1);  // handled before
  // The handler is removed so that being disabled is the only thing left to stop the click.
  b.button->OnBeforeClick = nullptr;
  b.button->SetEnabled(false);
  InjectClickAt(b.button->Handle(), 40, 12);
  PumpMessages();
  EXPECT_EQ(clicks, 1);  // a disabled button does not click
}

TEST_F(PicButton, TheMouseMakesAPartHotAndTellsTheParent) {
  Button b;
  b.form->watched = {WM_PICBUTTON_HOT};
  POINT p = ScreenPoint(b.button->Handle(), 90, 12);
  InjectMouseMove(p.x, p.y);
  PumpMessages();
  EXPECT_EQ(b.button->HotPart(), 2);
  EXPECT_EQ(GetCapture(), b.button->Handle());  // kept so that leaving is seen
  ASSERT_EQ(b.form->received.size(), 1u);
  // The message carries the sender's handle, which lets a receiver tell its own announcement from
  // another button's.
  EXPECT_EQ(reinterpret_cast<HWND>(b.form->received[0].WParam), b.button->Handle());
  // The point is outside the button; the move still arrives because of the capture, and the button
  // then clears its hot part and lets the capture go.
  InjectMouseMove(p.x + 300, p.y);
  PumpMessages();
  EXPECT_EQ(b.button->HotPart(), 0);
  EXPECT_EQ(GetCapture(), nullptr);
  // Another button announcing itself takes the hot part away.
  b.button->SetHotPart(1);
  SendMessage(b.button->Handle(), WM_PICBUTTON_HOT, reinterpret_cast<WPARAM>(b.button->Handle()), 0);
  EXPECT_EQ(b.button->HotPart(), 1);
  // The form's handle stands for another button: any handle but the button's own clears the hot
  // part.
  SendMessage(b.button->Handle(), WM_PICBUTTON_HOT, reinterpret_cast<WPARAM>(b.form->Handle()), 0);
  EXPECT_EQ(b.button->HotPart(), 0);
}

TEST_F(PicButton, CaptionOverCentredBitmapsAsAPicture) {
  auto form = MakeHostForm(220, 80);
  HBITMAP face = SolidBitmap(RGB(200, 220, 250), 120, 30);
  HBITMAP arrow = SolidBitmap(RGB(160, 190, 230), 22, 30);
  auto button = TWindow::Make<TPicButton>(form->Handle());
  button->SetBounds(10, 10, 140, 30);
  button->HasArrow = true;
  button->SetBitmap(0, face);
  button->SetBitmap(5, arrow);
  button->Caption = "上报数据";
  std::string shown;
  // The copy is taken before "(S)" is added, so it shows the caption as the handler received it.
  button->OnGetCaption = [&](TPicButton*, std::string& caption) { shown = caption; caption += "(S)"; };
  auto small = TWindow::Make<TPicButton>(form->Handle());  // as the report view places one
  small->SetBounds(160, 10, 16, 16);
  small->SetBitmap(0, arrow);
  small->SetBitmap(1, arrow);
  small->SetTransparent(true);
  EXPECT_TRUE(small->Transparent());
  // The caption is dark over the light face, centred in the main part.
  int dark = 0;
  // Painting also has to ask for the caption, so this must run before the received text is checked
  // below.
  UpdateWindow(button->Handle());
  HBITMAP shot = CaptureWindow(button->Handle());
  const BitmapPixels px = GetBitmapPixels(shot);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 140; ++x)
      if ((px.data[y * px.stride + x] & 0xFF) < 100) {
        ++dark;
        // The main part ends at 140 - 22 = 118, and the caption must keep 4 pixels clear of that.
        EXPECT_LT(x, 118 - 4) << "caption only in the main part";
      }
  DeleteObject(shot);
  EXPECT_GT(dark, 30);
  EXPECT_GBK_EQ(shown, "上报数据");
  EXPECT_EQ(WindowPixel(button->Handle(), 130, 2), RGB(160, 190, 230));
  SaveWindowPicture(form->Handle(), "tw_pic_button.png");  // to look at
  // Both buttons go before the bitmaps they still show are deleted.
  small.reset();
  button.reset();
  DeleteObject(face);
  DeleteObject(arrow);
}

}  // namespace
}  // namespace tw::ui
