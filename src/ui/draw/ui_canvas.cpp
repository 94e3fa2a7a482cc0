/*
 * Carries out the cell canvas interface by passing each call on to the wrapped toolkit canvas.
 * Settings are written straight into its font, pen and brush, so nothing is buffered and later
 * calls on either object see them. Along the way the types are translated: rectangles become
 * Windows ones, and pen modes and brush styles are mapped between the two sets of enum values.
 * Pictures go back through DrawPicture.
 */
#include "ui/draw/ui_canvas.h"

#include "platform/win/win.h"
#include "ui/draw/picture_draw.h"
#include "ui/canvas.h"

namespace tw::view {

namespace {
win::RECT ToRect(const TRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }
}  // namespace

win::HDC TUiCanvas::Handle() const { return Canvas_.Handle(); }

// Gives a snapshot of name, size, colour and style; the height has its own accessors.
model::TFontRec TUiCanvas::GetFont() const {
  model::TFontRec font;
  font.name = Canvas_.Font.Name;
  font.size = Canvas_.Font.Size();
  font.color = Canvas_.Font.Color;
  font.style = Canvas_.Font.Style;
  return font;
}

void TUiCanvas::SetFontName(const std::string& name) { Canvas_.Font.Name = name; }
void TUiCanvas::SetFontSize(int points) { Canvas_.Font.SetSize(points); }
void TUiCanvas::SetFontColor(uint32_t color) { Canvas_.Font.Color = color; }
void TUiCanvas::SetFontStyle(uint8_t style) { Canvas_.Font.Style = style; }
int TUiCanvas::GetFontHeight() const { return Canvas_.Font.Height; }
void TUiCanvas::SetFontHeight(int height) { Canvas_.Font.Height = height; }

uint32_t TUiCanvas::GetPenColor() const { return Canvas_.Pen.Color; }
void TUiCanvas::SetPenColor(uint32_t color) { Canvas_.Pen.Color = color; }
int TUiCanvas::GetPenWidth() const { return Canvas_.Pen.Width; }
void TUiCanvas::SetPenWidth(int width) { Canvas_.Pen.Width = width; }
uint8_t TUiCanvas::GetPenStyle() const { return static_cast<uint8_t>(Canvas_.Pen.Style); }
void TUiCanvas::SetPenStyle(uint8_t style) {
  // Values above 6 fall back to style 0, so 7 gives 0 and the cast receives nothing larger than 6.
  Canvas_.Pen.Style = static_cast<ui::TPenStyle>(style <= 6 ? style : 0);
}
// The cell canvas knows two modes. Whatever is not pmNotXor reads as Copy, so code that saves the
// mode here and sets it again leaves pmCopy in those cases.
TPenMode TUiCanvas::GetPenMode() const {
  return Canvas_.Pen.Mode == ui::TPenMode::pmNotXor ? TPenMode::NotXor : TPenMode::Copy;
}
void TUiCanvas::SetPenMode(TPenMode mode) {
  Canvas_.Pen.Mode = mode == TPenMode::NotXor ? ui::TPenMode::pmNotXor : ui::TPenMode::pmCopy;
}
uint32_t TUiCanvas::GetBrushColor() const { return Canvas_.Brush.Color; }
void TUiCanvas::SetBrushColor(uint32_t color) { Canvas_.Brush.Color = color; }
// The same reduction for brushes: a style other than bsClear reads as Solid, and setting it back
// gives bsSolid.
TBrushStyle TUiCanvas::GetBrushStyle() const {
  return Canvas_.Brush.Style == ui::TBrushStyle::bsClear ? TBrushStyle::Clear
                                                         : TBrushStyle::Solid;
}
void TUiCanvas::SetBrushStyle(TBrushStyle style) {
  Canvas_.Brush.Style =
      style == TBrushStyle::Clear ? ui::TBrushStyle::bsClear : ui::TBrushStyle::bsSolid;
}

TSize TUiCanvas::TextExtent(const std::string& text) {
  const win::SIZE size = Canvas_.TextExtent(text);
  return {size.cx, size.cy};
}

void TUiCanvas::TextRect(const TRect& clip, int x, int y, const std::string& text) {
  Canvas_.TextRect(ToRect(clip), x, y, text);
}

void TUiCanvas::TextOut(int x, int y, const std::string& text) { Canvas_.TextOut(x, y, text); }
void TUiCanvas::MoveTo(int x, int y) { Canvas_.MoveTo(x, y); }
void TUiCanvas::LineTo(int x, int y) { Canvas_.LineTo(x, y); }
void TUiCanvas::Rectangle(const TRect& rect) { Canvas_.Rectangle(ToRect(rect)); }

void TUiCanvas::DrawScrollDownButton(const TRect& rect) {
  // DrawFrameControl takes a pointer to a writable rectangle, hence the local copy.
  win::RECT r = ToRect(rect);
  win::DrawFrameControl(Canvas_.Handle(), &r, win::DFC_SCROLL, win::DFCS_SCROLLDOWN);
}

void TUiCanvas::StretchPicture(const TRect& rect, const win::Picture& picture) {
  // DrawPicture treats 0 and 1 specially; 2 is neither, so the picture fills the rectangle without
  // keeping its proportions.
  constexpr int kStretched = 2;
  DrawPicture(&Canvas_, rect, &picture, kStretched);
}

}  // namespace tw::view
