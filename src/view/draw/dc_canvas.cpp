/*
 * Implements the cell canvas on a GDI device context, creating font, pen and brush only when they
 * are needed. Most setters just record a value and mark it dirty; the Realize methods build and
 * select the object right before something is measured or drawn. The first object pushed out of
 * the context is kept, so that the destructor can put it back. The context itself is borrowed and
 * must stay valid until the canvas is gone.
 */
#include "view/draw/dc_canvas.h"

#include <cstring>

#include "platform/win/win.h"

namespace tw::view {

namespace {
constexpr int kPixelsPerInch = 96;

// The result is negative, which GDI takes as character height without internal leading. Adding 36
// rounds to the nearest pixel: 9 points give 900 / 72, so -12, and 10 points give -13.
int PointsToHeight(int points) { return -((points * kPixelsPerInch + 36) / 72); }
// Turns either sign back into points: -12 gives 912 / 96, so 9, and -13 gives 10.
int HeightToPoints(int height) {
  const int h = height < 0 ? -height : height;
  return (h * 72 + kPixelsPerInch / 2) / kPixelsPerInch;
}
}  // namespace

win::COLORREF ToColorRef(uint32_t color) {
  // Only the low byte is used as the index: 0x80000005 asks for system colour 5.
  if (color & 0xFF000000u) return win::GetSysColor(static_cast<int>(color & 0xFF));
  return color;
}

TDcCanvas::TDcCanvas(win::HDC dc) : Dc_(dc) {}

// The old objects go back first, because GDI does not delete a font, pen or brush properly while
// it is selected into a context. A null old object means that kind was never replaced.
TDcCanvas::~TDcCanvas() {
  if (OldFont_) win::SelectObject(Dc_, OldFont_);
  if (OldPen_) win::SelectObject(Dc_, OldPen_);
  if (OldBrush_) win::SelectObject(Dc_, OldBrush_);
  if (FontHandle_) win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(FontHandle_));
  if (PenHandle_) win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(PenHandle_));
  if (BrushHandle_) win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(BrushHandle_));
}

model::TFontRec TDcCanvas::GetFont() const {
  model::TFontRec font = Font_;
  // The size comes from Height_, as SetFontSize and SetFontHeight change only that, so a font
  // shrunk by height reports its present size.
  font.size = HeightToPoints(Height_);
  return font;
}

void TDcCanvas::SetFontName(const std::string& name) {
  Font_.name = name;
  FontDirty_ = true;
}

void TDcCanvas::SetFontSize(int points) {
  Height_ = PointsToHeight(points);
  FontDirty_ = true;
}

void TDcCanvas::SetFontStyle(uint8_t style) {
  Font_.style = style;
  FontDirty_ = true;
}

void TDcCanvas::SetFontHeight(int height) {
  Height_ = height;
  FontDirty_ = true;
}

void TDcCanvas::SetPenColor(uint32_t color) {
  PenColor_ = color;
  PenDirty_ = true;
}

void TDcCanvas::SetPenWidth(int width) {
  PenWidth_ = width;
  PenDirty_ = true;
}

void TDcCanvas::SetPenStyle(uint8_t style) {
  PenStyle_ = style;
  PenDirty_ = true;
}

void TDcCanvas::SetBrushColor(uint32_t color) {
  BrushColor_ = color;
  BrushDirty_ = true;
}

void TDcCanvas::SetBrushStyle(TBrushStyle style) {
  BrushStyle_ = style;
  BrushDirty_ = true;
}

void TDcCanvas::RealizeFont() {
  // Set on every call, before the dirty test, because SetFontColor does not mark the font dirty.
  win::SetTextColor(Dc_, ToColorRef(Font_.color));
  if (!FontDirty_) return;
  win::LOGFONT lf;
  lf.lfHeight = Height_;
  lf.lfWeight = (Font_.style & model::kFontBold) ? win::FW_BOLD : 400;
  lf.lfItalic = (Font_.style & model::kFontItalic) ? 1 : 0;
  lf.lfUnderline = (Font_.style & model::kFontUnderline) ? 1 : 0;
  lf.lfStrikeOut = (Font_.style & model::kFontStrikeOut) ? 1 : 0;
  lf.lfCharSet = win::GB2312_CHARSET;
  std::strncpy(lf.lfFaceName, Font_.name.c_str(), sizeof lf.lfFaceName - 1);
  win::HFONT font = win::CreateFontIndirect(&lf);
  win::HGDIOBJ old = win::SelectObject(Dc_, reinterpret_cast<win::HGDIOBJ>(font));
  // Only the first object replaced belongs to the context; later ones are fonts made here.
  if (!OldFont_) OldFont_ = old;
  // The previous font can go now that the new one has taken its place in the context.
  if (FontHandle_) win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(FontHandle_));
  FontHandle_ = font;
  FontDirty_ = false;
}

void TDcCanvas::RealizePen() {
  // Also set every time, since SetPenMode marks nothing dirty. In the NotXor mode, drawing the
  // same line twice restores the pixels.
  win::SetROP2(Dc_, PenMode_ == TPenMode::NotXor ? win::R2_NOTXORPEN : win::R2_COPYPEN);
  if (!PenDirty_) return;
  win::HPEN pen = win::CreatePen(PenStyle_, PenWidth_, ToColorRef(PenColor_));
  win::HGDIOBJ old = win::SelectObject(Dc_, reinterpret_cast<win::HGDIOBJ>(pen));
  if (!OldPen_) OldPen_ = old;
  if (PenHandle_) win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(PenHandle_));
  PenHandle_ = pen;
  PenDirty_ = false;
}

void TDcCanvas::RealizeBrush() {
  // The background mode governs the gaps behind text, so it follows the brush: clear lets what
  // lies below show through.
  if (BrushStyle_ == TBrushStyle::Clear) {
    win::SetBkMode(Dc_, win::TRANSPARENT);
  } else {
    win::SetBkMode(Dc_, win::OPAQUE);
    win::SetBkColor(Dc_, ToColorRef(BrushColor_));
  }
  if (!BrushDirty_) return;
  win::HBRUSH brush = BrushStyle_ == TBrushStyle::Clear
                          ? nullptr
                          : win::CreateSolidBrush(ToColorRef(BrushColor_));
  // A clear brush selects the stock null brush, which is not ours to delete; BrushHandle_ stays
  // null for it.
  win::HGDIOBJ selected = brush ? reinterpret_cast<win::HGDIOBJ>(brush)
                                : win::GetStockObject(win::NULL_BRUSH);
  win::HGDIOBJ old = win::SelectObject(Dc_, selected);
  if (!OldBrush_) OldBrush_ = old;
  if (BrushHandle_) win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(BrushHandle_));
  BrushHandle_ = brush;
  BrushDirty_ = false;
}

TSize TDcCanvas::TextExtent(const std::string& text) {
  // The extent depends on the font selected in the context, so pending font changes must be
  // applied first.
  RealizeFont();
  win::SIZE size;
  win::GetTextExtentPoint32(Dc_, text.data(), static_cast<int>(text.size()), &size);
  return {size.cx, size.cy};
}

void TDcCanvas::TextRect(const TRect& clip, int x, int y, const std::string& text) {
  RealizeFont();
  RealizeBrush();
  const win::RECT r{clip.Left, clip.Top, clip.Right, clip.Bottom};
  win::UINT options = win::ETO_CLIPPED;
  // With a solid brush the whole clip rectangle is filled, not just the area behind the
  // characters.
  if (BrushStyle_ != TBrushStyle::Clear) options |= win::ETO_OPAQUE;
  win::ExtTextOut(Dc_, x, y, options, &r, text.data(), static_cast<int>(text.size()), nullptr);
}

void TDcCanvas::TextOut(int x, int y, const std::string& text) {
  RealizeFont();
  RealizeBrush();
  win::TextOut(Dc_, x, y, text.data(), static_cast<int>(text.size()));
}

void TDcCanvas::MoveTo(int x, int y) { win::MoveToEx(Dc_, x, y, nullptr); }

// Starts from the position the context keeps from the last MoveTo or LineTo.
void TDcCanvas::LineTo(int x, int y) {
  RealizePen();
  win::LineTo(Dc_, x, y);
}

// Outlined with the pen and filled with the brush; GDI leaves out the right and bottom edges, so
// the outline lies one pixel inside them.
void TDcCanvas::Rectangle(const TRect& rect) {
  RealizePen();
  RealizeBrush();
  win::Rectangle(Dc_, rect.Left, rect.Top, rect.Right, rect.Bottom);
}

void TDcCanvas::DrawScrollDownButton(const TRect& rect) {
  win::RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  win::DrawFrameControl(Dc_, &r, win::DFC_SCROLL, win::DFCS_SCROLLDOWN);
}

void TDcCanvas::FillRect(const TRect& rect, uint32_t color) {
  // A temporary brush that is passed directly and not selected, so it can be deleted straight
  // after the fill.
  win::HBRUSH brush = win::CreateSolidBrush(ToColorRef(color));
  const win::RECT r{rect.Left, rect.Top, rect.Right, rect.Bottom};
  win::FillRect(Dc_, &r, brush);
  win::DeleteObject(reinterpret_cast<win::HGDIOBJ>(brush));
}

}  // namespace tw::view
