/*
 * Draws on a device context with GDI objects built late from the Pen, Brush and Font fields.
 * Callers change those fields freely; a drawing method then calls the Realize methods it depends
 * on, which remake an object when its field differs from the copy it was made from, and the GDI
 * call follows. The DC's original objects are kept from the first selection and go back in
 * ReleaseObjects, which runs on a handle change, on Refresh and in the destructor, so the DC must
 * still be valid then.
 */
#include "ui/canvas.h"

#include <cmath>
#include <cstring>

#include "platform/win/win.h"

namespace tw::ui {

using namespace win;

// A top byte of 0xFF marks a system colour, whose index is the low byte: clBtnFace, 0xFF00000F,
// asks GetSysColor for index 15. Otherwise the top byte is dropped.
COLORREF ColorToRGB(TColor color) {
  if ((color & 0xFF000000) == 0xFF000000) return GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0xFFFFFF;
}

// A height of -12 gives 9 points, and 9 points give -12 again. Rounding makes other pairs inexact:
// -14 reads as 11 points (10.5 rounded up), while 11 points set -15.
int TFontState::Size() const { return static_cast<int>(std::lround(-Height * 72.0 / 96.0)); }
void TFontState::SetSize(int points) { Height = -static_cast<int>(std::lround(points * 96.0 / 72.0)); }

TCanvas::~TCanvas() { ReleaseObjects(); }

// Objects are released while dc_ is still the old DC, since its originals have to go back there.
// Passing the same DC again keeps what was made.
void TCanvas::SetHandle(HDC dc) {
  if (dc == dc_) return;
  ReleaseObjects();
  dc_ = dc;
}

void TCanvas::ReleaseObjects() {
  if (dc_) {
    if (oldPen_) SelectObject(dc_, oldPen_);
    if (oldBrush_) SelectObject(dc_, oldBrush_);
    if (oldFont_) SelectObject(dc_, oldFont_);
  }
  oldPen_ = oldBrush_ = oldFont_ = nullptr;
  for (HGDIOBJ o : {static_cast<HGDIOBJ>(pen_), static_cast<HGDIOBJ>(brush_), static_cast<HGDIOBJ>(font_)})
    if (o) DeleteObject(o);
  // Null handles force a new object at the next drawing, even when the state still equals the made
  // copy.
  pen_ = nullptr;
  brush_ = nullptr;
  font_ = nullptr;
}

namespace {
// Selects the new object first, because a GDI object must not be deleted while it is selected. The
// first selection returns the DC's own object, which is kept in original; later ones return our
// previous object, so original is then left as it is.
template <typename H>
void Swap(HDC dc, H& mine, H fresh, HGDIOBJ& original) {
  HGDIOBJ old = SelectObject(dc, fresh);
  if (!original) original = old;
  if (mine) DeleteObject(mine);
  mine = fresh;
}
}  // namespace

// Objects are made only when the state changed since the last one; the DC attributes that go
// with them are set every time, as other code may have changed them on the same DC.
void TCanvas::RealizePen() {
  if (!dc_) return;
  if (!pen_ || !(Pen == madePen_)) {
    Swap(dc_, pen_, CreatePen(static_cast<int>(Pen.Style), Pen.Width, ColorToRGB(Pen.Color)), oldPen_);
    madePen_ = Pen;
  }
  // Indexed by TPenMode, so the order must follow that enum: pmXor is 2 and picks R2_XORPEN.
  static const int modes[] = {R2_COPYPEN,     R2_NOT,         R2_XORPEN,     R2_NOTXORPEN,
                              R2_MERGEPEN,    R2_MASKPEN,     R2_BLACK,      R2_WHITE,
                              R2_NOP,         R2_NOTCOPYPEN,  R2_MERGEPENNOT, R2_MASKPENNOT,
                              R2_MERGENOTPEN, R2_MASKNOTPEN,  R2_NOTMERGEPEN, R2_NOTMASKPEN};
  SetROP2(dc_, modes[static_cast<int>(Pen.Mode)]);
}

void TCanvas::RealizeBrush() {
  if (!dc_) return;
  if (!brush_ || !(Brush == madeBrush_)) {
    HBRUSH b;
    // A pattern wins over the style here, but the background mode below still goes by the style.
    if (Brush.Pattern) b = CreatePatternBrush(Brush.Pattern);
    else switch (Brush.Style) {
      case TBrushStyle::bsSolid: b = CreateSolidBrush(ColorToRGB(Brush.Color)); break;
      case TBrushStyle::bsClear: {
        LOGBRUSH lb;
        lb.lbStyle = BS_NULL;
        b = CreateBrushIndirect(&lb);
        break;
      }
      // bsHorizontal is 2 while the GDI hatch numbers begin at 0, hence the 2 taken off:
      // bsDiagCross, 7, becomes HS_DIAGCROSS, 5.
      default: b = CreateHatchBrush(static_cast<int>(Brush.Style) - 2, ColorToRGB(Brush.Color)); break;
    }
    Swap(dc_, brush_, b, oldBrush_);
    // The copy shares PatternOwner, so the holder of the pattern stays alive until a different
    // brush is made.
    madeBrush_ = Brush;
  }
  // A solid brush is also the background of text; hatches leave their gaps alone.
  SetBkColor(dc_, ColorToRGB(Brush.Color));
  SetBkMode(dc_, Brush.Style == TBrushStyle::bsSolid ? OPAQUE : TRANSPARENT);
}

// Pitch and PixelsPerInch do not reach the GDI font, though a change in either still makes
// RealizeFont create a new one.
HFONT CreateFontOf(const TFontState& font) {
  LOGFONT lf;
  lf.lfHeight = font.Height;
  lf.lfWeight = (font.Style & fsBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (font.Style & fsItalic) ? 1 : 0;
  lf.lfUnderline = (font.Style & fsUnderline) ? 1 : 0;
  lf.lfStrikeOut = (font.Style & fsStrikeOut) ? 1 : 0;
  lf.lfCharSet = GB2312_CHARSET;
  std::strncpy(lf.lfFaceName, font.Name.c_str(), sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}

void TCanvas::RealizeFont() {
  if (!dc_) return;
  if (!font_ || !(Font == madeFont_)) {
    Swap(dc_, font_, CreateFontOf(Font), oldFont_);
    madeFont_ = Font;
  }
  SetTextColor(dc_, ColorToRGB(Font.Color));
}

void TCanvas::MoveTo(int x, int y) { MoveToEx(dc_, x, y, nullptr); }

void TCanvas::LineTo(int x, int y) {
  RealizePen();
  win::LineTo(dc_, x, y);
}

void TCanvas::Rectangle(const RECT& r) {
  RealizePen();
  RealizeBrush();
  win::Rectangle(dc_, r.left, r.top, r.right, r.bottom);
}

void TCanvas::Ellipse(const RECT& r) {
  RealizePen();
  RealizeBrush();
  win::Ellipse(dc_, r.left, r.top, r.right, r.bottom);
}

void TCanvas::Polygon(const POINT* points, int count) {
  RealizePen();
  RealizeBrush();
  win::Polygon(dc_, points, count);
}

void TCanvas::FillRect(const RECT& r) {
  RealizeBrush();
  win::FillRect(dc_, &r, brush_);
}

void TCanvas::FrameRect(const RECT& r) {
  RealizeBrush();
  win::FrameRect(dc_, &r, brush_);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
  RealizeFont();
  RealizeBrush();
  win::TextOut(dc_, x, y, text.data(), static_cast<int>(text.size()));
}

void TCanvas::TextRect(const RECT& r, int x, int y, const std::string& text) {
  RealizeFont();
  RealizeBrush();
  // ETO_OPAQUE fills with the background colour set by RealizeBrush, so a hatched brush gives a
  // plain fill of its colour and no hatch.
  UINT options = ETO_CLIPPED | (Brush.Style == TBrushStyle::bsClear ? 0 : ETO_OPAQUE);
  ExtTextOut(dc_, x, y, options, &r, text.data(), static_cast<int>(text.size()), nullptr);
}

SIZE TCanvas::TextExtent(const std::string& text) {
  RealizeFont();
  SIZE s{};
  GetTextExtentPoint32(dc_, text.data(), static_cast<int>(text.size()), &s);
  return s;
}

void TCanvas::Draw(int x, int y, HBITMAP bitmap) {
  SIZE s{};
  if (!GetBitmapDimensionEx(bitmap, &s)) return;
  StretchDraw(RECT{x, y, x + s.cx, y + s.cy}, bitmap);
}

void TCanvas::StretchDraw(const RECT& r, HBITMAP bitmap) {
  SIZE s{};
  if (!dc_ || !GetBitmapDimensionEx(bitmap, &s)) return;
  HDC mem = CreateCompatibleDC(dc_);
  HGDIOBJ old = SelectObject(mem, bitmap);
  // The constant alpha of 255 leaves the blending to the bitmap's own alpha values.
  if (GetBitmapPixels(bitmap).alpha)
    AlphaBlend(dc_, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, s.cx, s.cy,
               BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  else
    StretchBlt(dc_, r.left, r.top, r.right - r.left, r.bottom - r.top, mem, 0, 0, s.cx, s.cy, SRCCOPY);
  // The bitmap has to leave the memory DC before that DC is deleted; it stays the caller's.
  SelectObject(mem, old);
  DeleteDC(mem);
}

COLORREF TCanvas::Pixel(int x, int y) { return GetPixel(dc_, x, y); }

void TCanvas::SetPixel(int x, int y, TColor color) { win::SetPixel(dc_, x, y, ColorToRGB(color)); }

POINT TCanvas::PenPos() const {
  POINT p{};
  if (dc_) GetCurrentPositionEx(dc_, &p);
  return p;
}

void TCanvas::RoundRect(const RECT& r, int cornerWidth, int cornerHeight) {
  RealizePen();
  RealizeBrush();
  win::RoundRect(dc_, r.left, r.top, r.right, r.bottom, cornerWidth, cornerHeight);
}

void TCanvas::Arc(const RECT& box, int x3, int y3, int x4, int y4) {
  RealizePen();
  win::Arc(dc_, box.left, box.top, box.right, box.bottom, x3, y3, x4, y4);
}

void TCanvas::Chord(const RECT& box, int x3, int y3, int x4, int y4) {
  RealizePen();
  RealizeBrush();
  win::Chord(dc_, box.left, box.top, box.right, box.bottom, x3, y3, x4, y4);
}

void TCanvas::Pie(const RECT& box, int x3, int y3, int x4, int y4) {
  RealizePen();
  RealizeBrush();
  win::Pie(dc_, box.left, box.top, box.right, box.bottom, x3, y3, x4, y4);
}

void TCanvas::FloodFill(int x, int y, TColor color, bool surface) {
  RealizeBrush();
  ExtFloodFill(dc_, x, y, ColorToRGB(color), surface ? FLOODFILLSURFACE : FLOODFILLBORDER);
}

// Focus rectangles are drawn by XOR: a second call with the same rectangle removes the first.
void TCanvas::DrawFocusRect(const RECT& r) { win::DrawFocusRect(dc_, &r); }

void TCanvas::CopyRect(const RECT& dest, TCanvas& source, const RECT& sourceRect) {
  RealizeBrush();  // raster operations may use the brush as their pattern
  StretchBlt(dc_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, source.dc_,
             sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
             sourceRect.bottom - sourceRect.top, CopyMode);
}

void TCanvas::BrushCopy(const RECT& dest, HBITMAP bitmap, const RECT& sourceRect, TColor transparent) {
  if (!dc_ || !bitmap) return;
  HDC mem = CreateCompatibleDC(dc_);
  HGDIOBJ old = SelectObject(mem, bitmap);
  TransparentBlt(dc_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top, mem,
                 sourceRect.left, sourceRect.top, sourceRect.right - sourceRect.left,
                 sourceRect.bottom - sourceRect.top, ColorToRGB(transparent));
  SelectObject(mem, old);
  DeleteDC(mem);
}

}  // namespace tw::ui
