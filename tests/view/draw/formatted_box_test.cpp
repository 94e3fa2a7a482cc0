/*
 * Drives a TFormatedBox through a small subclass that counts the change hooks, so a setter that
 * fires too often or not at all shows up as a wrong number. The box is held by core::Ref, and its
 * destructor raises a counter owned by the test, which proves when the last reference lets go. The
 * second test covers the default border and font, and the handlers a user of the box can install.
 */
#include "view/draw/formatted_box.h"

#include <gtest/gtest.h>

namespace tw::view {
namespace {

// A kind that counts its change hooks and its destruction.
class CountingBox : public TFormatedBox {
 public:
  // The counter must outlive the box, because the destructor writes through this pointer; the
  // tests declare it before the Ref.
  explicit CountingBox(int* destroyed) : destroyed_(destroyed) {}
  ~CountingBox() override { ++*destroyed_; }
  int colorChanges = 0, formatChanges = 0, fontChanges = 0;
  void FireTextChanged() { DoTextChanged(); }

 protected:
  void ColorChanged() override { ++colorChanges; }
  void TextFormatChanged() override { ++formatChanges; }
  void FontChanged() override { ++fontChanges; }

 private:
  int* destroyed_;
};

TEST(FormattedBox, ChangesOnlyWhenDifferent) {
  int destroyed = 0;
  {
    core::Ref<CountingBox> box(new CountingBox(&destroyed));
    box->SetColor(0);  // the initial colour: no change
    EXPECT_EQ(box->colorChanges, 0);
    box->SetColor(0xFF);
    box->SetColor(0xFF);
    EXPECT_EQ(box->colorChanges, 1);
    model::TFontRec font = box->GetFont();
    box->SetFont(font);  // equal font: not applied again
    EXPECT_EQ(box->fontChanges, 0);
    font.size = 12;
    box->SetFont(font);
    EXPECT_EQ(box->fontChanges, 1);
    EXPECT_EQ(box->GetFont().size, 12);
    // Unlike the colour and the font, setting the format it already has still calls the hook.
    box->SetTextFormat(box->GetTextFormat());
    EXPECT_EQ(box->formatChanges, 1);
    EXPECT_EQ(box->GetScaleX(), 1.0f);
    box->SetScale(1.5f, 2.0f);
    EXPECT_EQ(box->GetScaleY(), 2.0f);
  }
  EXPECT_EQ(destroyed, 1);  // the last reference frees the box
}

TEST(FormattedBox, BorderEventsAndDefaults) {
  int destroyed = 0;
  core::Ref<CountingBox> box(new CountingBox(&destroyed));
  EXPECT_EQ(box->Border().Color, 0xFFFFFFu);
  EXPECT_EQ(box->Border().Width, 5);
  EXPECT_EQ(box->GetFont().name, "宋体");
  EXPECT_EQ(box->GetFont().size, 9);
  TBorderLine line;
  line.Width = 1;
  box->SetBorder(line);
  // SetBorder keeps the border it replaced, here the default of width 5.
  EXPECT_EQ(box->PreviousBorder().Width, 5);
  EXPECT_EQ(box->Border().Width, 1);
  EXPECT_TRUE(box->CanEdit());
  box->SetOnCanEdit([](bool& allow) { allow = false; });
  EXPECT_FALSE(box->CanEdit());
  std::string seen;
  box->SetText("01,02");
  box->SetOnTextChanged([&](IFormatedBox& b, std::string& text, bool&) { seen = b.GetText() + "|" + text; });
  box->FireTextChanged();
  EXPECT_EQ(seen, "01,02|01,02");
}

}  // namespace
}  // namespace tw::view
