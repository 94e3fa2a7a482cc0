/*
 * Checks a formatted box through a subclass that counts its change hooks and paints a marker
 * colour as its content. Each test hosts the box in a visible form, holds it in a core::Ref and
 * drives it through its setters, then looks at the counters, at captured pixels or at the messages
 * the form kept. The pixel checks depend on order: the box must be shown and have a repaint
 * pending before WindowPixel updates and captures it.
 */
#include "ui/controls/formatted_box.h"

#include <gtest/gtest.h>

#include "control_fixture.h"
#include "support/gbk_print.h"
#include "ui/win_canvas.h"

namespace tw::ui {
namespace {

using namespace win;

// A kind that counts its change hooks and its destruction, and paints a marker colour.
class CountingBox : public TFormatedBox {
 public:
  // The destructor writes through this pointer, so the int must outlive the last reference; the
  // tests declare it before the Ref.
  CountingBox(HWND parent, int* destroyed) : TFormatedBox(parent), destroyed_(destroyed) {}
  ~CountingBox() override { ++*destroyed_; }
  int colorChanges = 0, formatChanges = 0, fontChanges = 0, draws = 0;
  uint32_t lastState = 0;
  void FireTextChanged() { DoTextChanged(); }
  void DrawContent(TCanvas& canvas, const RECT& rect, float, float, uint32_t state) override {
    ++draws;
    lastState = state;
    canvas.Brush.Color = RGB(10, 200, 30);
    canvas.FillRect(rect);
  }

 protected:
  void ColorChanged() override {
    ++colorChanges;
    TFormatedBox::ColorChanged();
  }
  // Counts without calling the base, while the colour and font hooks also pass the change on.
  void TextFormatChanged() override { ++formatChanges; }
  void FontChanged() override {
    ++fontChanges;
    TFormatedBox::FontChanged();
  }

 private:
  int* destroyed_;
};

using FormattedBox = UiTest;

TEST_F(FormattedBox, ChangesOnlyWhenDifferentAndTheLastReleaseFrees) {
  auto form = testing::MakeHostForm(200, 120);
  int destroyed = 0;
  {
    // The inner block drops the reference held here, so the counter can be read after the box is
    // gone.
    core::Ref<CountingBox> box = TFormatedBox::New<CountingBox>(form->Handle(), &destroyed);
    // Taken as a baseline, so font hooks that ran while the box was being made do not disturb the
    // counts below.
    const int fontsAtStart = box->fontChanges;
    box->SetColor(0);  // the initial colour: no change
    EXPECT_EQ(box->colorChanges, 0);
    box->SetColor(0xFF);
    box->SetColor(0xFF);
    EXPECT_EQ(box->colorChanges, 1);
    TFontState font = box->GetFont();
    box->SetFont(font);  // an equal font is not applied again
    EXPECT_EQ(box->fontChanges, fontsAtStart);
    font.SetSize(12);
    box->SetFont(font);
    EXPECT_EQ(box->fontChanges, fontsAtStart + 1);
    EXPECT_EQ(box->GetFont().Size(), 12);
    EXPECT_EQ(box->Canvas()->Font, box->GetFont());  // the canvas takes a copy
    box->SetTextFormat(box->GetTextFormat());
    EXPECT_EQ(box->formatChanges, 1);
    EXPECT_EQ(box->GetScale(), (std::pair<float, float>{1.0f, 1.0f}));
    box->SetScale(1.5f, 2.0f);
    // Setting X alone must leave Y at the 2.0 of the call before.
    box->SetScaleX(3.0f);
    EXPECT_EQ(box->GetScaleX(), 3.0f);
    EXPECT_EQ(box->GetScaleY(), 2.0f);
    EXPECT_EQ(box->GetWindow(), box.get());
    EXPECT_EQ(box->GetParentHandle(), form->Handle());
    EXPECT_TRUE(box->Reserved2());
    EXPECT_EQ(box->Width(), 100);
    EXPECT_EQ(box->Height(), 100);
    EXPECT_FALSE(box->GetVisible());  // hidden until a caller shows it
  }
  EXPECT_EQ(destroyed, 1);
}

TEST_F(FormattedBox, BorderEventsAndDefaults) {
  auto form = testing::MakeHostForm(200, 120);
  int destroyed = 0;
  core::Ref<CountingBox> box = TFormatedBox::New<CountingBox>(form->Handle(), &destroyed);
  EXPECT_EQ(box->Border().Color, 0xFFFFFFu);
  EXPECT_EQ(box->Border().Width, 5);
  EXPECT_GBK_EQ(box->GetFont().Name, "宋体");
  EXPECT_EQ(box->GetFont().Size(), 9);
  model::TBorderLine line;
  line.Width = 1;
  box->SetBorder(line);
  // SetBorder keeps the line it replaces: the default width 5 becomes the previous border and 1
  // the current one.
  EXPECT_EQ(box->PreviousBorder().Width, 5);
  EXPECT_EQ(box->Border().Width, 1);
  EXPECT_TRUE(box->CanEdit());
  box->SetOnCanEdit([](TWindow*, model::TDataCellImpl*, bool& allow) { allow = false; });
  EXPECT_FALSE(box->CanEdit());
  std::string seen;
  box->SetText("01,02");
  // Joining both strings lets one comparison show that the box's own text and the text passed to
  // the handler agree.
  box->SetOnTextChanged([&](IFormatedBox& b, std::string& text, bool&) { seen = b.GetText() + "|" + text; });
  box->FireTextChanged();
  EXPECT_EQ(seen, "01,02|01,02");
}

TEST_F(FormattedBox, PaintsItsContentAndTheBorderLineThroughTheMiddle) {
  auto form = testing::MakeHostForm(200, 120);
  int destroyed = 0;
  core::Ref<CountingBox> box = TFormatedBox::New<CountingBox>(form->Handle(), &destroyed);
  // A height of 21 gives rows 0 to 20, so the one-pixel line through the middle falls on row 10;
  // row 4 is clear of it and shows the marker colour.
  box->SetBounds(10, 10, 60, 21);
  box->SetDrawState(0x4);
  box->Show();
  model::TBorderLine red;
  red.Color = RGB(255, 0, 0);
  red.Width = 1;
  box->SetBorder(red);
  EXPECT_EQ(testing::WindowPixel(box->Handle(), 30, 10), RGB(255, 0, 0));
  EXPECT_EQ(testing::WindowPixel(box->Handle(), 30, 4), RGB(10, 200, 30));
  EXPECT_EQ(box->lastState, 0x4u);
  red.PenStyle = 5;  // clear: no line
  box->SetBorder(red);
  // WindowPixel calls UpdateWindow, which paints only an invalid area, so the box is invalidated
  // to make sure the old line is drawn over.
  box->Invalidate();
  EXPECT_EQ(testing::WindowPixel(box->Handle(), 30, 10), RGB(10, 200, 30));
  red.PenStyle = 0;
  red.Width = 0;  // no width: no line
  box->SetBorder(red);
  box->Invalidate();
  EXPECT_EQ(testing::WindowPixel(box->Handle(), 30, 10), RGB(10, 200, 30));
}

TEST_F(FormattedBox, PressesGoToTheParentAtItsCoordinates) {
  auto form = testing::MakeHostForm(200, 120);
  form->watched = {WM_LBUTTONDOWN, WM_LBUTTONUP};
  int destroyed = 0;
  core::Ref<CountingBox> box = TFormatedBox::New<CountingBox>(form->Handle(), &destroyed);
  box->SetBounds(30, 20, 60, 20);
  box->Show();
  // The box sits at (30, 20) in the form, so the press at (5, 6) must reach the form as (35, 26).
  InjectClickAt(box->Handle(), 5, 6);
  PumpMessages();
  ASSERT_EQ(form->received.size(), 2u);
  EXPECT_EQ(form->received[0].Msg, static_cast<UINT>(WM_LBUTTONDOWN));
  EXPECT_EQ(GET_X_LPARAM(form->received[0].LParam), 35);
  EXPECT_EQ(GET_Y_LPARAM(form->received[0].LParam), 26);
  EXPECT_EQ(form->received[1].Msg, static_cast<UINT>(WM_LBUTTONUP));
}

}  // namespace
}  // namespace tw::ui
