/*
 * Records drawing calls for tests of cell-drawing code instead of painting them. Texts and lines
 * are stored with the font height or pen state in force at the call, while rectangles, buttons and
 * pictures are stored by position alone. A test runs the drawing code against the interface and
 * then reads the public lists, each in call order. Font height is the one stored measure of text
 * size: the point size is converted to it on the way in and derived from it on the way out.
 */
#pragma once
// A canvas with fixed metrics that records what is drawn: a single-byte character is half the
// font's pixel height wide, a double-byte character as wide as the height; every text is that
// height high. Size 9 points is 12 pixels.
#include <string>
#include <utility>
#include <vector>

#include "ui/draw/cell_canvas.h"

namespace tw::view::testing {

struct DrawnText {
  int x, y;
  std::string text;
  bool clipped;
  TRect clip;
  // Keeps the sign it was set with: -12 after SetFontSize(9), but 12 after SetFontHeight(12).
  int fontHeight;
};

struct DrawnLine {
  TPoint from, to;
  uint32_t color;
  int width;
  uint8_t style;
  TPenMode mode;
};

class TestCanvas : public ICellCanvas {
 public:
  std::vector<DrawnText> texts;
  std::vector<DrawnLine> lines;
  std::vector<TRect> rectangles;
  std::vector<TRect> buttons;
  // Each entry holds the address of the caller's picture, not a copy, so that picture must still
  // exist if a test looks through the pointer.
  std::vector<std::pair<TRect, const win::Picture*>> pictures;

  // The size is worked out from height_ at each call, so it is right whichever of the two setters
  // ran last.
  model::TFontRec GetFont() const override {
    model::TFontRec f = font_;
    f.size = SizeOfHeight(height_);
    return f;
  }
  void SetFontName(const std::string& name) override { font_.name = name; }
  // The added 36 is half of 72 and rounds to the nearest pixel: 10 points give -(960 + 36) / 72 =
  // -13.
  void SetFontSize(int points) override { height_ = -(points * 96 + 36) / 72; }
  void SetFontColor(uint32_t color) override { font_.color = color; }
  void SetFontStyle(uint8_t style) override { font_.style = style; }
  int GetFontHeight() const override { return height_; }
  void SetFontHeight(int height) override { height_ = height; }

  uint32_t GetPenColor() const override { return penColor_; }
  void SetPenColor(uint32_t color) override { penColor_ = color; }
  int GetPenWidth() const override { return penWidth_; }
  void SetPenWidth(int width) override { penWidth_ = width; }
  uint8_t GetPenStyle() const override { return penStyle_; }
  void SetPenStyle(uint8_t style) override { penStyle_ = style; }
  TPenMode GetPenMode() const override { return penMode_; }
  void SetPenMode(TPenMode mode) override { penMode_ = mode; }
  uint32_t GetBrushColor() const override { return brushColor_; }
  void SetBrushColor(uint32_t color) override { brushColor_ = color; }
  TBrushStyle GetBrushStyle() const override { return brushStyle_; }
  void SetBrushStyle(TBrushStyle style) override { brushStyle_ = style; }

  TSize TextExtent(const std::string& text) override {
    const int h = height_ < 0 ? -height_ : height_;
    int w = 0;
    for (size_t i = 0; i < text.size();) {
      // A high byte counts as double only if another byte follows; a lone one at the end is
      // measured as a single-byte character, which keeps the loop inside the text.
      if (static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size()) {
        w += h;
        i += 2;
      } else {
        // Integer division: at height 13 a single-byte character is 6 wide, so two of them take
        // 12, not 13.
        w += h / 2;
        ++i;
      }
    }
    return {w, h};
  }
  void TextRect(const TRect& clip, int x, int y, const std::string& text) override {
    texts.push_back({x, y, text, true, clip, height_});
  }
  void TextOut(int x, int y, const std::string& text) override {
    texts.push_back({x, y, text, false, {}, height_});
  }
  void MoveTo(int x, int y) override { pos_ = {x, y}; }
  void LineTo(int x, int y) override {
    lines.push_back({pos_, {x, y}, penColor_, penWidth_, penStyle_, penMode_});
    // The end becomes the next start, so consecutive LineTo calls record a connected path.
    pos_ = {x, y};
  }
  void Rectangle(const TRect& rect) override { rectangles.push_back(rect); }
  void DrawScrollDownButton(const TRect& rect) override { buttons.push_back(rect); }
  void StretchPicture(const TRect& rect, const win::Picture& picture) override {
    pictures.emplace_back(rect, &picture);
  }
  // A toolkit canvas a test lends for formatted boxes; none by default.
  ui::TCanvas* toolkit = nullptr;
  ui::TCanvas* ToolkitCanvas() override { return toolkit; }

 private:
  // Inverse of the conversion in SetFontSize, blind to the sign: 13 pixels give (936 + 48) / 96 =
  // 10 points.
  static int SizeOfHeight(int height) {
    const int h = height < 0 ? -height : height;
    return (h * 72 + 48) / 96;
  }
  model::TFontRec font_;
  int height_ = -12;
  uint32_t penColor_ = 0, brushColor_ = 0xFFFFFF;
  int penWidth_ = 1;
  uint8_t penStyle_ = 0;
  TPenMode penMode_ = TPenMode::Copy;
  TBrushStyle brushStyle_ = TBrushStyle::Solid;
  TPoint pos_;
};

}  // namespace tw::view::testing
