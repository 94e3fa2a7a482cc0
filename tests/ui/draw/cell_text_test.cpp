#include "ui/draw/cell_text.h"

#include <gtest/gtest.h>

#include "support/gbk_print.h"
#include "ui/draw_helpers.h"
#include "ui/draw/test_canvas.h"

namespace tw::view {
namespace {

using testing::TestCanvas;

model::TTextLayout Format(int wrap, int horizontal, int vert, int horz) {
  model::TTextLayout f;
  f.wrap = static_cast<uint8_t>(wrap);
  f.noWrap = static_cast<uint8_t>(!wrap);
  f.horizontal = static_cast<uint8_t>(horizontal);
  f.vertAlign = static_cast<uint8_t>(vert);
  f.horzAlign = static_cast<uint8_t>(horz);
  return f;
}

struct PlaceCase {
  int vert, horz;
  int x0, y0, x1, y1;
};

TEST(CellText, HorizontalLinesArePlacedByAlignment) {
  const TRect rect{10, 20, 110, 70};
  const PlaceCase cases[] = {
      {0, 0, 11, 22, 11, 34},  // top, left
      {2, 2, 54, 33, 54, 45},  // centre: (50 - 24) div 2 below the top
      {1, 1, 97, 46, 97, 58},  // bottom: the last line ends on the bottom edge
  };
  for (const auto& c : cases) {
    TestCanvas canvas;
    DrawCellText(canvas, rect, "ab\r\ncd", Format(1, 1, c.vert, c.horz));
    ASSERT_EQ(canvas.texts.size(), 2u);
    EXPECT_EQ(canvas.texts[0].x, c.x0);
    EXPECT_EQ(canvas.texts[0].y, c.y0);
    EXPECT_EQ(canvas.texts[1].x, c.x1);
    EXPECT_EQ(canvas.texts[1].y, c.y1);
    EXPECT_TRUE(canvas.texts[0].clipped);
    EXPECT_EQ(canvas.texts[0].clip, rect);
    EXPECT_EQ(canvas.GetBrushStyle(), TBrushStyle::Clear);
  }
}

TEST(CellText, EmptyLinesKeepTheirPlace) {
  TestCanvas canvas;
  DrawCellText(canvas, {0, 0, 100, 100}, "a\n\nb", Format(1, 1, 0, 0));
  ASSERT_EQ(canvas.texts.size(), 2u);
  EXPECT_EQ(canvas.texts[1].y, 2 + 2 * 12);
  TestCanvas none;
  DrawCellText(none, {0, 0, 100, 100}, "", Format(1, 1, 0, 0));
  EXPECT_TRUE(none.texts.empty());
}

TEST(CellText, WrapsToTheWidth) {
  TestCanvas canvas;
  DrawCellText(canvas, {0, 0, 40, 100}, "啊啊啊啊啊", Format(1, 1, 0, 0));
  ASSERT_EQ(canvas.texts.size(), 2u);
  EXPECT_GBK_EQ(canvas.texts[0].text, "啊啊啊");
  EXPECT_GBK_EQ(canvas.texts[1].text, "啊啊");
  // A rectangle with a negative bottom (a measuring pass) does not break lines.
  TestCanvas unbroken;
  DrawCellText(unbroken, {0, -50, 40, -1}, "啊啊啊啊啊", Format(1, 1, 0, 0));
  EXPECT_EQ(unbroken.texts.size(), 1u);
}

TEST(CellText, ShrinksTheFontToFit) {
  TestCanvas canvas;
  DrawCellText(canvas, {0, 0, 30, 50}, "啊啊啊啊", Format(0, 1, 0, 0));
  ASSERT_EQ(canvas.texts.size(), 1u);
  EXPECT_EQ(canvas.texts[0].fontHeight, -7);  // 4 x 7 = 28 fits 30
  EXPECT_EQ(canvas.GetFontHeight(), -7);      // the canvas font stays shrunk
  TestCanvas fits;
  DrawCellText(fits, {0, 0, 100, 50}, "啊啊", Format(0, 1, 0, 0));
  EXPECT_EQ(fits.GetFontHeight(), -12);
}

TEST(CellText, ShrinkStepsTowardsSmallerFonts) {
  TestCanvas canvas;
  EXPECT_TRUE(ShrinkFontStep(canvas));
  EXPECT_EQ(canvas.GetFontHeight(), -11);
  canvas.SetFontHeight(12);  // positive heights shrink the other way
  EXPECT_TRUE(ShrinkFontStep(canvas));
  EXPECT_EQ(canvas.GetFontHeight(), 11);
  canvas.SetFontHeight(0);
  EXPECT_FALSE(ShrinkFontStep(canvas));  // nothing is narrower than nothing: no step helps
  EXPECT_EQ(canvas.GetFontHeight(), 1);  // and the font stays at the second try
}

// A canvas whose widths are whole units of a coarser scale, as a printed page's cells are
// measured in the sheet's units: one height step may leave "啊" as wide as before.
class CoarseCanvas : public TestCanvas {
 public:
  TSize TextExtent(const std::string& text) override {
    const TSize fine = TestCanvas::TextExtent(text);
    return {(fine.Width * 2 + 2) / 3, fine.Height};
  }
};

TEST(CellText, ShrinkingGoesOnPastAStepThatLeavesTheProbeAsWide) {
  CoarseCanvas canvas;
  canvas.SetFontHeight(-13);
  const std::string text = "华东区域重点客户年度框架协议首批交付设备";
  ShrinkFontToFit(canvas, 100, 25, text);
  EXPECT_LE(canvas.TextExtent(text).Width, 100);
  EXPECT_EQ(canvas.GetFontHeight(), -7);
}

// A font whose widths are not steady across sizes (wider one step down, narrower back up):
// shrinking must not step between the two for ever but stop where no step narrows the probe.
class UnsteadyCanvas : public TestCanvas {
 public:
  TSize TextExtent(const std::string& text) override {
    const int h = GetFontHeight() < 0 ? -GetFontHeight() : GetFontHeight();
    const int perChar = h == 5 ? 10 : h <= 4 ? 11 : 2 * h;
    return {perChar * static_cast<int>(text.size() / 2), TestCanvas::TextExtent(text).Height};
  }
};

TEST(CellText, ShrinkingStopsWhereASmallerFontIsWider) {
  UnsteadyCanvas canvas;
  canvas.SetFontHeight(-8);
  ShrinkFontToFit(canvas, 20, 25, "华东区域重点客户");
  // From -5 neither -6 nor -4 narrows it; the font stays at the second try, -4, as a step that
  // narrows nothing always left it.
  EXPECT_EQ(canvas.GetFontHeight(), -4);
}

TEST(CellText, ScriptLinesRaiseAndLower) {
  TestCanvas canvas;
  DrawCellText(canvas, {0, 0, 100, 30}, "~H_2O", Format(1, 1, 0, 0));
  ASSERT_EQ(canvas.texts.size(), 3u);
  EXPECT_EQ(canvas.texts[0].text, "H");
  EXPECT_EQ(canvas.texts[0].x, 1);
  EXPECT_EQ(canvas.texts[0].y, 2);
  EXPECT_EQ(canvas.texts[1].text, "2");
  EXPECT_EQ(canvas.texts[1].x, 7);
  EXPECT_EQ(canvas.texts[1].y, 5);  // lowered by width("1jML啊") div 10
  EXPECT_EQ(canvas.texts[1].fontHeight, -9);
  EXPECT_EQ(canvas.texts[2].text, "O");
  EXPECT_EQ(canvas.texts[2].x, 11);
  EXPECT_EQ(canvas.texts[2].fontHeight, -12);
}

TEST(CellText, ScriptModeCoversEveryLineAlsoBottomAligned) {
  TestCanvas canvas;
  DrawCellText(canvas, {0, 0, 100, 60}, "~a^2\nb", Format(1, 1, 1, 0));
  ASSERT_EQ(canvas.texts.size(), 3u);
  EXPECT_EQ(canvas.texts[0].text, "a");
  EXPECT_EQ(canvas.texts[0].y, 60 - 24);
  EXPECT_EQ(canvas.texts[1].y, 60 - 24 - 3);
  EXPECT_EQ(canvas.texts[2].text, "b");  // "~" put in front, then not drawn
  EXPECT_EQ(canvas.texts[2].y, 60 - 12);
}

TEST(CellText, VerticalColumns) {
  TestCanvas canvas;
  DrawCellText(canvas, {0, 0, 60, 30}, "啊啊啊", Format(1, 0, 2, 2));
  ASSERT_EQ(canvas.texts.size(), 3u);
  EXPECT_EQ(canvas.texts[0].x, 15);
  EXPECT_EQ(canvas.texts[0].y, 3);
  EXPECT_EQ(canvas.texts[1].x, 15);
  EXPECT_EQ(canvas.texts[1].y, 15);
  EXPECT_EQ(canvas.texts[2].x, 33);
  EXPECT_EQ(canvas.texts[2].y, 9);
  TestCanvas low;
  DrawCellText(low, {0, 0, 60, 5}, "啊啊", Format(1, 0, 0, 0));
  EXPECT_TRUE(low.texts.empty());  // fewer than half a character high: count rounds to 0
}

TEST(CellText, TextRectanglesFollowTheLayout) {
  TestCanvas canvas;
  std::vector<TRect> rects{{1, 1, 2, 2}};
  GetCellTextRects(canvas, {10, 20, 110, 70}, "ab\r\n\r\ncd", rects, Format(1, 1, 0, 0));
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], (TRect{11, 22, 23, 34}));
  EXPECT_EQ(rects[1], (TRect{11, 46, 23, 58}));
  EXPECT_TRUE(canvas.texts.empty());
  GetCellTextRects(canvas, {0, 0, 60, 30}, "啊啊啊", rects, Format(1, 0, 2, 2));
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[2], (TRect{33, 9, 45, 21}));
  GetCellTextRects(canvas, {0, 0, 60, 30}, "", rects, Format(1, 0, 2, 2));
  EXPECT_TRUE(rects.empty());
}

TEST(CellText, CharacterCounting) {
  EXPECT_EQ(ui::DisplayCharCount("ab啊c"), 4);
  EXPECT_EQ(ui::DisplayCharCount("a\x81"), 2);
  EXPECT_EQ(ui::DisplayCharCount("\xFF\x01z"), 2);  // any byte from 0x81 on takes the next one
}

TEST(CellText, WrappedCaptionCutsWithDots) {
  TestCanvas canvas;
  // 26 pixels high: two lines of 13 fit; the text needs three even at the smallest font.
  canvas.SetFontSize(6);
  DrawWrappedCaption(canvas, {0, 0, 30, 26}, "啊啊啊啊啊啊啊啊啊啊啊啊啊啊啊啊啊啊");
  ASSERT_FALSE(canvas.texts.empty());
  const auto& last = canvas.texts.back();
  EXPECT_EQ(last.text.substr(last.text.size() - 3), "...");
  EXPECT_FALSE(last.clipped);
  EXPECT_EQ(canvas.texts[0].y, 1);
  TestCanvas grey;
  DrawGreyCaption(grey, {0, 0, 200, 40}, "file.txt");
  EXPECT_EQ(grey.GetFont().color, 0x808080u);
  ASSERT_EQ(grey.texts.size(), 1u);
  EXPECT_EQ(grey.texts[0].text, "file.txt");
}

}  // namespace
}  // namespace tw::view
