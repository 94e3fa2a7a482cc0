#pragma once
// The narrow canvas the cell drawing works on: a current font, pen and brush, text measuring and
// drawing, lines and rectangles. The platform canvas stands behind it (dc_canvas.h); tests use a
// recording canvas with fixed metrics. Routines change the current font, pen and brush as their
// comments say and restore nothing unless stated.
#include <cstdint>
#include <string>

#include "model/defs/style_pool.h"
#include "ui/draw/draw_types.h"

namespace tw::ui {
class TCanvas;
}

namespace win {
struct Picture;
}

namespace tw::view {

// Pen mixing: copy, or not-xor (drawing twice restores the pixels).
enum class TPenMode : uint8_t { Copy, NotXor };
enum class TBrushStyle : uint8_t { Solid, Clear };

class ICellCanvas {
 public:
  virtual ~ICellCanvas() = default;

  // Font: name, size in points, colour and style as a record; the height in pixels (negative
  // values are character heights, as fonts give them).
  virtual model::TFontRec GetFont() const = 0;
  virtual void SetFontName(const std::string& name) = 0;
  virtual void SetFontSize(int points) = 0;
  virtual void SetFontColor(uint32_t color) = 0;
  virtual void SetFontStyle(uint8_t style) = 0;
  virtual int GetFontHeight() const = 0;
  virtual void SetFontHeight(int height) = 0;

  virtual uint32_t GetPenColor() const = 0;
  virtual void SetPenColor(uint32_t color) = 0;
  virtual int GetPenWidth() const = 0;
  virtual void SetPenWidth(int width) = 0;
  // Pen styles of border lines: 0 solid ... 5 none, 6 inside frame.
  virtual uint8_t GetPenStyle() const = 0;
  virtual void SetPenStyle(uint8_t style) = 0;
  virtual TPenMode GetPenMode() const = 0;
  virtual void SetPenMode(TPenMode mode) = 0;

  virtual uint32_t GetBrushColor() const = 0;
  virtual void SetBrushColor(uint32_t color) = 0;
  virtual TBrushStyle GetBrushStyle() const = 0;
  virtual void SetBrushStyle(TBrushStyle style) = 0;

  // Width and height of a GBK text in the current font.
  virtual TSize TextExtent(const std::string& text) = 0;
  // The text at (x, y), nothing of it outside the clip rectangle.
  virtual void TextRect(const TRect& clip, int x, int y, const std::string& text) = 0;
  // The text at (x, y), unclipped.
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  // A line with the current pen; the end point is not painted.
  virtual void MoveTo(int x, int y) = 0;
  virtual void LineTo(int x, int y) = 0;
  // A rectangle outlined with the pen and filled with the brush.
  virtual void Rectangle(const TRect& rect) = 0;
  // The system's scroll-bar down-arrow button in the rectangle.
  virtual void DrawScrollDownButton(const TRect& rect) = 0;
  // The picture stretched over the rectangle; a canvas that shows no pictures draws nothing.
  virtual void StretchPicture(const TRect& rect, const win::Picture& picture) {
    (void)rect;
    (void)picture;
  }
  // The toolkit canvas behind this one, for drawing that needs the device itself (formatted
  // boxes); none for canvases that only record or measure.
  virtual ui::TCanvas* ToolkitCanvas() { return nullptr; }
};

// Sets the font's name, size, colour and style, in that order.
void ApplyFontRecord(ICellCanvas& canvas, const model::TFontRec& font);

}  // namespace tw::view
