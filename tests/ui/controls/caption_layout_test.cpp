/*
 * Checks caption layout from the small steps up to finished drawing: measuring, cutting, wrapping,
 * splitting into lines or columns, and placing with alignment and markup. Most tests use
 * RecordingCaption, whose fixed metrics let each expected position be worked out by hand and which
 * stores the draws instead of painting. The last test goes through the toolkit canvas and inspects
 * real pixels. Texts are byte strings in which a Chinese character takes two bytes, so many cases
 * check that such a pair is never cut.
 */
#include "ui/controls/caption_layout.h"

#include <gtest/gtest.h>

#include "model/defs/text_layout.h"
#include "platform/win/win.h"
#include "support/gbk_print.h"
#include "ui/canvas.h"
#include "ui/ui_fixture.h"

namespace tw::ui {
namespace {

using win::RECT;

// Fixed metrics: a single-byte character is half the font height wide, a double-byte one the
// height; every text is that high. It keeps what is drawn.
class RecordingCaption : public ICaptionCanvas {
 public:
  // One draw call. The height is the font height at that moment, which shows whether marked text
  // was drawn smaller, -9 instead of -12.
  struct Drawn {
    int x, y;
    std::string text;
    int height;
    bool operator==(const Drawn&) const = default;
  };
  std::vector<Drawn> drawn;
  RECT lastClip{};

  win::SIZE TextExtent(const std::string& text) override {
    const int h = height_ < 0 ? -height_ : height_;
    int w = 0;
    for (size_t i = 0; i < text.size();) {
      // A lead byte with nothing after it counts as a single byte. At height 12 "a啊" is 6 + 12 =
      // 18 wide; at height 9 a single byte is 9 / 2 = 4 wide, as the division drops the rest.
      const bool pair = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size();
      w += pair ? h : h / 2;
      i += pair ? 2 : 1;
    }
    return {w, h};
  }
  void TextRect(const RECT& clip, int x, int y, const std::string& text) override {
    lastClip = clip;
    drawn.push_back({x, y, text, height_});
  }
  int FontHeight() override { return height_; }
  void SetFontHeight(int height) override { height_ = height; }

 private:
  int height_ = -12;
};

// Takes the vertical alignment before the horizontal one. As the cases below show, 0 is top or
// left, 1 bottom or right and 2 centred; horizontal 1 sets rows and 0 sets columns.
model::TTextLayout Options(uint8_t wrap, uint8_t horizontal, uint8_t vert, uint8_t horz) {
  model::TTextLayout o;
  o.wrap = wrap;
  o.horizontal = horizontal;
  o.vertAlign = vert;
  o.horzAlign = horz;
  return o;
}

TEST(CaptionLayout, MoveRectKeepsTheSize) {
  RECT r{10, 20, 40, 35};
  // The width 40 - 10 = 30 and the height 35 - 20 = 15 are added to the new corner: 3 + 30 = 33
  // and 4 + 15 = 19.
  MoveRect(r, {3, 4});
  EXPECT_EQ(r, (RECT{3, 4, 33, 19}));
}

TEST(CaptionLayout, MeasureTextByLinesAndProbe) {
  RecordingCaption c;
  // With true the lines are rows: the widest is 3 * 12 = 36 and two rows are 24 high. With false
  // they are columns: two of 12 make 24, and the longest holds three characters, 36 high.
  EXPECT_EQ(MeasureText(c, "ab\r\n啊啊啊", true), (win::SIZE{36, 24}));
  EXPECT_EQ(MeasureText(c, "ab\r\n", true), (win::SIZE{12, 24}));  // the empty last line counts
  EXPECT_EQ(MeasureText(c, "ab\r\n啊啊啊", false), (win::SIZE{24, 36}));
  EXPECT_EQ(MeasureText(c, "a\xB0", false), (win::SIZE{12, 24}));  // a lead byte last counts one
}

// The count is in characters, not bytes: two of "啊啊a啊" are four bytes in the first piece and three
// in the second. A count of zero gives no pieces at all.
TEST(CaptionLayout, CutByCountNeverSplitsAPair) {
  struct Case {
    std::string text;
    int count;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"啊啊a啊", 2, {"啊啊", "a啊"}},
      {"a啊bc", 1, {"a", "啊", "b", "c"}},
      {"a\xB0", 1, {"a", "\xB0"}},
      {"abc", 0, {}},
      {"", 3, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> pieces;
    CutByCount(pieces, c.text, c.count);
    EXPECT_EQ(pieces, c.pieces) << c.text << " by " << c.count;
  }
}

TEST(CaptionLayout, WrapLineKeepsLatinRunsTogether) {
  struct Case {
    int width;  // of the rectangle; "A" is 6 wide, "啊" 12
    std::string line;
    std::vector<std::string> lines;
  };
  // In 61 pixels "hello " takes 36 and "world" 30 more, which is too much, so the line breaks and
  // the space stays at its end. In 25 pixels 25 / 6 = 4 single bytes fit, which is how an overlong
  // word is cut. "ab123" fills 12 for the word and 6 for each digit, so the 3 would reach 30 and
  // moves down.
  const Case cases[] = {
      {61, "hello world", {"hello ", "world"}},
      {61, "abc123", {"abc123"}},
      {25, "ab123", {"ab12", "3"}},                 // digits after a word are single units
      {25, "abcdefghij", {"abcd", "efgh", "ij"}},   // a word wider than the rectangle: N bytes
      {25, "x abcdefghij", {"x ", "abcd", "efgh", "ij"}},
      {25, "啊啊啊", {"啊啊", "啊"}},
      {3, "abcdef", {"abcdef"}},                    // not one "A" fits: unchanged
      {5, "啊", {"", "啊"}},                         // a unit that never fits ends an empty line
  };
  for (const auto& c : cases) {
    RecordingCaption canvas;
    std::vector<std::string> lines;
    WrapLine(lines, canvas, RECT{0, 0, c.width, 50}, c.line);
    EXPECT_EQ(lines, c.lines) << c.line << " in " << c.width;
  }
}

TEST(CaptionLayout, SplitCaptionLinesWrapsOnlyWhenAsked) {
  RecordingCaption canvas;
  std::vector<std::string> lines;
  SplitCaptionLines(lines, canvas, RECT{0, 0, 25, 30}, false, true, "ab123\r\nc");
  EXPECT_EQ(lines, (std::vector<std::string>{"ab123", "c"}));
  lines.clear();
  // The first flag turns wrapping on and the second chooses rows; line breaks in the text split it
  // either way.
  SplitCaptionLines(lines, canvas, RECT{0, 0, 25, 30}, true, true, "ab123\r\nc");
  EXPECT_EQ(lines, (std::vector<std::string>{"ab12", "3", "c"}));
  lines.clear();
  SplitCaptionLines(lines, canvas, RECT{0, -40, 25, -10}, true, true, "ab123");
  EXPECT_EQ(lines, (std::vector<std::string>{"ab123"}));  // a rectangle above the origin
  lines.clear();
  // Vertical: 30 / 12 = 2.5 characters a column, 2 to the even neighbour.
  SplitCaptionLines(lines, canvas, RECT{0, 0, 100, 30}, true, false, "啊啊啊\r\n");
  // The line break at the end adds no empty column, although MeasureText counts an empty last line
  // in rows.
  EXPECT_EQ(lines, (std::vector<std::string>{"啊啊", "啊"}));
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct DrawCase {
  const char* name;
  std::string text;
  RECT rect;
  model::TTextLayout options;
  std::vector<RecordingCaption::Drawn> drawn;
};

class DrawTextInRectCases : public ::testing::TestWithParam<DrawCase> {};

TEST_P(DrawTextInRectCases, DrawsWhereExpected) {
  const DrawCase& c = GetParam();
  RecordingCaption canvas;
  DrawTextInRect(canvas, c.rect, c.text, c.options);
  // Stops on a wrong count, since the loop indexes both lists together.
  ASSERT_EQ(canvas.drawn.size(), c.drawn.size());
  for (size_t i = 0; i < c.drawn.size(); ++i) {
    EXPECT_EQ(canvas.drawn[i].x, c.drawn[i].x) << i;
    EXPECT_EQ(canvas.drawn[i].y, c.drawn[i].y) << i;
    EXPECT_GBK_EQ(canvas.drawn[i].text, c.drawn[i].text);
    EXPECT_EQ(canvas.drawn[i].height, c.drawn[i].height) << i;
  }
  // With nothing drawn no clip was recorded, so there is nothing to compare.
  if (!c.drawn.empty()) {
    EXPECT_EQ(canvas.lastClip, c.rect);
  }
}

// For "ab", 12 by 12, in this box: left and top start at 1 and 2, right is 100 - 12 - 1 = 87,
// bottom is 40 - 12 = 28, and centred is 88 / 2 = 44 and 28 / 2 = 14. Bottom-aligned lines are
// drawn last line first, at 28 and then 16.
const RECT kBox{0, 0, 100, 40};

// Columns are 18 wide, and each character is centred in its own: (18 - 12) / 2 = 3 for a pair, (18
// - 6) / 2 = 6 for a single byte. Two centred columns start at (100 - 36) / 2 = 32, which gives 35
// and 53. For markup the height falls from 12 to 9 and the shift is 3: a lowered character goes
// from y 2 to 5, a raised one to -1. The text after it moves on by the smaller width, 7 + 4 = 11.
INSTANTIATE_TEST_SUITE_P(
    CaptionLayout, DrawTextInRectCases,
    ::testing::Values(
        DrawCase{"Empty", "", kBox, Options(0, 1, 0, 0), {}},
        DrawCase{"LeftTop", "ab", kBox, Options(0, 1, 0, 0), {{1, 2, "ab", -12}}},
        DrawCase{"RightBottom", "ab", kBox, Options(0, 1, 1, 1), {{87, 28, "ab", -12}}},
        DrawCase{"Centred", "ab", kBox, Options(0, 1, 2, 2), {{44, 14, "ab", -12}}},
        DrawCase{"TwoLinesFromTheBottom", "a\r\nb", kBox, Options(0, 1, 1, 0),
                 {{1, 28, "b", -12}, {1, 16, "a", -12}}},
        // Within 2 pixels of the width (height) the alignment falls back to left (top).
        DrawCase{"TooWideIsLeft", "ab", RECT{0, 0, 14, 40}, Options(0, 1, 0, 1), {{1, 2, "ab", -12}}},
        DrawCase{"WideEnoughIsRight", "ab", RECT{0, 0, 15, 40}, Options(0, 1, 0, 1),
                 {{2, 2, "ab", -12}}},
        DrawCase{"TooHighIsTop", "ab", RECT{0, 0, 100, 14}, Options(0, 1, 1, 0), {{1, 2, "ab", -12}}},
        DrawCase{"WrappedWords", "hello world", RECT{0, 0, 61, 40}, Options(1, 1, 0, 0),
                 {{1, 2, "hello ", -12}, {1, 14, "world", -12}}},
        DrawCase{"Vertical", "啊b", RECT{0, 0, 100, 100}, Options(0, 0, 0, 0),
                 {{3, 0, "啊", -12}, {6, 12, "b", -12}}},
        DrawCase{"VerticalCentredColumns", "啊\r\n啊", RECT{0, 0, 100, 100}, Options(0, 0, 2, 2),
                 {{35, 44, "啊", -12}, {53, 44, "啊", -12}}},
        DrawCase{"VerticalWrapped", "啊啊啊", RECT{0, 0, 100, 30}, Options(1, 0, 0, 0),
                 {{3, 0, "啊", -12}, {3, 12, "啊", -12}, {21, 0, "啊", -12}}},
        // Markup: "_" lowers and "^" raises the character after it, a quarter smaller.
        DrawCase{"MarkupLowered", "~a_1b", kBox, Options(0, 1, 0, 0),
                 {{1, 2, "a", -12}, {7, 5, "1", -9}, {11, 2, "b", -12}}},
        DrawCase{"MarkupRaised", "~x^2", kBox, Options(0, 1, 0, 0),
                 {{1, 2, "x", -12}, {7, -1, "2", -9}}},
        DrawCase{"MarkupRight", "~a^2", kBox, Options(0, 1, 0, 1),
                 {{88, 2, "a", -12}, {94, -1, "2", -9}}},
        DrawCase{"MarkupCentred", "~a^2", kBox, Options(0, 1, 0, 2),
                 {{44, 2, "a", -12}, {50, -1, "2", -9}}},
        DrawCase{"MarkupHoldsForLaterLines", "~a\r\nb^2", kBox, Options(0, 1, 0, 0),
                 {{1, 2, "a", -12}, {1, 14, "b", -12}, {7, 11, "2", -9}}},
        DrawCase{"MarkedPairIsWhole", "~a^啊b", kBox, Options(0, 1, 0, 0),
                 {{1, 2, "a", -12}, {7, -1, "啊", -9}, {16, 2, "b", -12}}},
        // A trail byte that looks like a mark is no mark.
        DrawCase{"TrailByteIsNoMark", "~\x81^x", kBox, Options(0, 1, 0, 0), {{1, 2, "\x81^x", -12}}},
        DrawCase{"MarkLastDrawsNothingMore", "~a^", kBox, Options(0, 1, 0, 0), {{1, 2, "a", -12}}},
        DrawCase{"NoMarkupWithoutTilde", "a^2", kBox, Options(0, 1, 0, 0), {{1, 2, "a^2", -12}}}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST(CaptionLayout, SplitAtMarkerFindsMarksAtCharacterStarts) {
  TMarkupPiece p = SplitAtMarker("ab_啊cd");
  EXPECT_EQ(p.Before, "ab");
  EXPECT_EQ(p.Mark, '_');
  EXPECT_GBK_EQ(p.Marked, "啊");
  EXPECT_EQ(p.Rest, "cd");
  // Here "_" is the second byte of a pair, so no mark is found: Mark is 0 and the whole text stays
  // in Before.
  p = SplitAtMarker("\x81_z");
  EXPECT_EQ(p.Mark, 0);
  EXPECT_EQ(p.Before, "\x81_z");
}

using CaptionOnCanvas = UiTest;

TEST_F(CaptionOnCanvas, TheToolkitCanvasDrawsWithAClearBrush) {
  win::SetFixedFontMetrics(true);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(dc, 100, 40);
  win::HGDIOBJ old = win::SelectObject(dc, bitmap);
  {
    TCanvas canvas;
    canvas.SetHandle(dc);
    canvas.Brush.Color = clWhite;
    canvas.FillRect(RECT{0, 0, 100, 40});
    DrawTextInRect(canvas, RECT{0, 0, 100, 40}, "啊啊", Options(0, 1, 2, 2));
    EXPECT_EQ(canvas.Brush.Style, TBrushStyle::bsClear);
    // The device context belongs to the test, so it is detached before the canvas is destroyed.
    canvas.SetHandle(nullptr);
  }
  // The bitmap must leave the device context before it can be deleted.
  win::SelectObject(dc, old);
  const win::BitmapPixels p = win::GetBitmapPixels(bitmap);
  int dark = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x)
      if ((p.data[y * p.stride + x] & 0xFF) < 100) {
        ++dark;
        // Dark pixels may lie only in a 28 by 16 area around the middle of the bitmap, which
        // proves that the text is centred both ways.
        EXPECT_TRUE(x >= 36 && x < 64 && y >= 12 && y < 28) << x << "," << y;
      }
  // Without this a blank bitmap would pass, since the loop checks only dark pixels.
  EXPECT_GT(dark, 10);
  win::DeleteObject(bitmap);
  win::DeleteDC(dc);
}

}  // namespace
}  // namespace tw::ui
