#pragma once
// A drawing surface over a device context, with a current pen, brush and font that are made
// into GDI objects when something is drawn. The DC's own objects are put back when the canvas
// lets go of it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/types.h"

namespace tw::ui {

// Colours: 0x00BBGGRR, or a system colour as 0xFF000000 + its index.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;
inline constexpr TColor clWhite = 0xFFFFFF;
inline constexpr TColor clGray = 0x808080;
inline constexpr TColor clRed = 0x0000FF;
inline constexpr TColor clBtnFace = 0xFF00000F;
inline constexpr TColor clBtnShadow = 0xFF000010;
inline constexpr TColor clWindow = 0xFF000005;
inline constexpr TColor clWindowText = 0xFF000008;
inline constexpr TColor clHighlight = 0xFF00000D;
win::COLORREF ColorToRGB(TColor color);

enum class TPenStyle : uint8_t { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum class TPenMode : uint8_t {
  pmCopy, pmNot, pmXor, pmNotXor, pmMerge, pmMask,
  pmBlack, pmWhite, pmNop, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen, pmMaskNotPen,
  pmNotMerge, pmNotMask
};
enum class TBrushStyle : uint8_t {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TPenState {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  TPenMode Mode = TPenMode::pmCopy;
  bool operator==(const TPenState&) const = default;
};
struct TBrushState {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  // A pattern bitmap, when set, fills instead of the style; PatternOwner keeps whatever holds
  // the bitmap alive while the brush refers to it.
  win::HBITMAP Pattern = nullptr;
  std::shared_ptr<const void> PatternOwner;
  bool operator==(const TBrushState&) const = default;
};
struct TFontState {
  std::string Name = "宋体";  // GBK
  int Height = -12;           // pixels; negative: character height
  TColor Color = clBlack;
  uint8_t Style = 0;          // TFontStyle bits
  uint8_t Pitch = 0;          // 0 default, 1 variable, 2 fixed: the face is chosen by name only
  int PixelsPerInch = 96;     // of the device the font was made for
  bool operator==(const TFontState&) const = default;
  // Points at 96 pixels per inch.
  int Size() const;
  void SetSize(int points);
};

// A GDI font (character set GB2312) made from the state; the caller deletes it.
win::HFONT CreateFontOf(const TFontState& font);

class TCanvas {
 public:
  TCanvas() = default;
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  win::HDC Handle() const { return dc_; }
  // Takes a DC to draw on (0 lets go of the current one).
  void SetHandle(win::HDC dc);

  TPenState Pen;
  TBrushState Brush;
  TFontState Font;

  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  void Rectangle(const win::RECT& r);
  void Ellipse(const win::RECT& r);
  void Polygon(const win::POINT* points, int count);
  void FillRect(const win::RECT& r);  // with the brush, no outline
  void FrameRect(const win::RECT& r);  // one pixel, brush colour
  void TextOut(int x, int y, const std::string& text);
  // The text at (x, y), nothing of it outside the rectangle (the brush fills it unless clear).
  void TextRect(const win::RECT& r, int x, int y, const std::string& text);
  win::SIZE TextExtent(const std::string& text);
  int TextWidth(const std::string& text) { return TextExtent(text).cx; }
  int TextHeight(const std::string& text) { return TextExtent(text).cy; }
  void Draw(int x, int y, win::HBITMAP bitmap);
  void StretchDraw(const win::RECT& r, win::HBITMAP bitmap);
  win::COLORREF Pixel(int x, int y);
  void SetPixel(int x, int y, TColor color);
  win::POINT PenPos() const;
  void RoundRect(const win::RECT& r, int cornerWidth, int cornerHeight);
  // Elliptical arcs of the box from the radial through (x3, y3) counter-clockwise to the one
  // through (x4, y4); chords and pies are filled with the brush.
  void Arc(const win::RECT& box, int x3, int y3, int x4, int y4);
  void Chord(const win::RECT& box, int x3, int y3, int x4, int y4);
  void Pie(const win::RECT& box, int x3, int y3, int x4, int y4);
  // Fills with the brush the area bounded by the colour (surface: made of the colour).
  void FloodFill(int x, int y, TColor color, bool surface);
  void DrawFocusRect(const win::RECT& r);
  // Copies a rectangle of another canvas with CopyMode (a raster operation).
  void CopyRect(const win::RECT& dest, TCanvas& source, const win::RECT& sourceRect);
  // Copies part of a bitmap leaving out the pixels of the transparent colour.
  void BrushCopy(const win::RECT& dest, win::HBITMAP bitmap, const win::RECT& sourceRect,
                 TColor transparent);
  // Lets go of the pen, brush and font made for the DC (they are made again when drawn).
  void Refresh() { ReleaseObjects(); }

  // The raster operation of CopyRect (SRCCOPY unless changed).
  uint32_t CopyMode = 0x00CC0020;
  // The lock count of Lock and Unlock: drawing runs on one thread, so a lock only counts.
  int LockCount = 0;

 protected:
  // Puts the DC's own objects back and deletes ours.
  void ReleaseObjects();

 private:
  void RealizePen();
  void RealizeBrush();
  void RealizeFont();
  win::HDC dc_ = nullptr;
  win::HPEN pen_ = nullptr;
  win::HBRUSH brush_ = nullptr;
  win::HFONT font_ = nullptr;
  win::HGDIOBJ oldPen_ = nullptr, oldBrush_ = nullptr, oldFont_ = nullptr;
  // What the selected objects were made from: unchanged state makes no new object.
  TPenState madePen_;
  TBrushState madeBrush_;
  TFontState madeFont_;
};

}  // namespace tw::ui
