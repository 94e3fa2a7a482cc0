/*
 * Computes the geometry of selection marks and draws them through the abstract cell canvas. The
 * drop-down box comes from one function that both hit testing and drawing use, so the clickable
 * area and the visible button agree. The xor helpers build on DrawRectOutline and change pen and
 * brush settings, of which they put back only some. The remaining functions are plain rectangle
 * arithmetic without shared state.
 */
#include "ui/draw/selection_draw.h"

#include <algorithm>

#include "ui/draw/cell_canvas.h"
#include "ui/draw/cell_text.h"

namespace tw::view {

// A cell (0, 0, 100, 24) gives the box (80, 2, 98, 22): 18 wide, with a margin of 2 at the top,
// right and bottom.
std::optional<TRect> DropDownButtonBox(const TRect& cell) {
  if (cell.Width() < 18 || cell.Height() < 18) return std::nullopt;
  return TRect{cell.Right - 20, cell.Top + 2, cell.Right - 2, cell.Bottom - 2};
}

bool HitDropDownButton(TPoint point, const TRect& cell) {
  const auto box = DropDownButtonBox(cell);
  return box && point.X >= box->Left && point.X < box->Right && point.Y >= box->Top &&
         point.Y < box->Bottom;
}

void DrawDropDownButton(ICellCanvas& canvas, const TRect& cell) {
  if (const auto box = DropDownButtonBox(cell)) canvas.DrawScrollDownButton(*box);
}

std::array<TRect, 8> GetGrabHandles(const TRect& r) {
  // Taking off 4 before halving centres the square on the side: for edges 0 and 100 the middle
  // handle runs from 48 to 52. All handles lie inside the rectangle.
  const int midX = RoundEven((r.Left + r.Right - 4) / 2.0);
  const int midY = RoundEven((r.Top + r.Bottom - 4) / 2.0);
  const TPoint corners[8] = {{r.Left, r.Top},           {midX, r.Top},
                             {r.Right - 4, r.Top},      {r.Right - 4, midY},
                             {r.Right - 4, r.Bottom - 4}, {midX, r.Bottom - 4},
                             {r.Left, r.Bottom - 4},    {r.Left, midY}};
  std::array<TRect, 8> handles;
  for (int i = 0; i < 8; ++i)
    handles[i] = {corners[i].X, corners[i].Y, corners[i].X + 4, corners[i].Y + 4};
  return handles;
}

void DrawRectOutline(ICellCanvas& canvas, const TRect& rect, uint32_t color, int width) {
  canvas.SetPenColor(color);
  canvas.SetPenWidth(width);
  canvas.Rectangle(rect);
}

// Repeating the call with the same arguments removes the frame. Pen colour, width and style and
// the clear brush style stay set afterwards, so the caller must set them again before other
// drawing.
void DrawXorFrame(ICellCanvas& canvas, const TRect& rect, uint32_t color, int width) {
  const TPenMode mode = canvas.GetPenMode();
  canvas.SetPenMode(TPenMode::NotXor);
  canvas.SetPenStyle(kPenSolid);
  canvas.SetBrushStyle(TBrushStyle::Clear);
  DrawRectOutline(canvas, rect, color, width);
  canvas.SetPenMode(mode);
}

void DrawXorBox(ICellCanvas& canvas, const TRect& rect, uint32_t color, int outlineWidth) {
  // Both values are read before anything changes, so that the end of the function can put them
  // back.
  const TPenMode mode = canvas.GetPenMode();
  const uint32_t brush = canvas.GetBrushColor();
  canvas.SetPenMode(TPenMode::NotXor);
  canvas.SetPenStyle(kPenSolid);
  canvas.SetBrushStyle(TBrushStyle::Solid);
  // With a width of 0 or less the pen keeps the caller's colour and width.
  if (outlineWidth > 0) DrawRectOutline(canvas, rect, color, outlineWidth);
  canvas.SetBrushColor(color);
  canvas.Rectangle(rect);
  canvas.SetPenMode(mode);
  canvas.SetBrushColor(brush);
}

// Corners are ordered by min and max first: (5, 5, 2, 2) and (4, 1, 8, 3) overlap in (4, 2, 5, 3).
// Equal bounds count as an overlap of one cell. The output is written even when the answer is
// false, and must not be one of the inputs, whose edges are read again after out.Left is set.
bool IntersectCellRange(TRect& out, const TRect& a, const TRect& b) {
  out.Left = std::max(std::min(a.Left, a.Right), std::min(b.Left, b.Right));
  out.Top = std::max(std::min(a.Top, a.Bottom), std::min(b.Top, b.Bottom));
  out.Right = std::min(std::max(a.Left, a.Right), std::max(b.Left, b.Right));
  out.Bottom = std::min(std::max(a.Top, a.Bottom), std::max(b.Top, b.Bottom));
  return !(out.Right < out.Left || out.Bottom < out.Top);
}

// Expects ordered edges. Rectangles that merely touch, such as 0 to 10 and 10 to 20, give width 0
// and false, unlike the inclusive cell ranges above.
bool IntersectRectNonEmpty(TRect& out, const TRect& a, const TRect& b) {
  out.Left = std::max(a.Left, b.Left);
  out.Top = std::max(a.Top, b.Top);
  out.Right = std::min(a.Right, b.Right);
  out.Bottom = std::min(a.Bottom, b.Bottom);
  return out.Right - out.Left > 0 && out.Bottom - out.Top > 0;
}

TRect FitPictureRect(const TRect& rect, int pw, int ph) {
  const int W = rect.Width(), H = rect.Height();
  // A picture without size yields an empty rectangle at the top-left corner.
  if (pw <= 0 || ph <= 0) return TRect{rect.Left, rect.Top, rect.Left, rect.Top};
  const double sx = W < pw ? static_cast<double>(W) / pw : 1;
  const double sy = H < ph ? static_cast<double>(H) / ph : 1;
  // The smaller factor fits both directions: 200 x 200 in 100 x 50 gives 0.5 and 0.25, so 50 x 50
  // is placed at x 25. A 20 x 10 picture keeps factor 1 and is only centred, at (40, 20).
  const double s = std::min(sx, sy);
  const int w = RoundEven(pw * s), h = RoundEven(ph * s);
  const int x = w < W ? rect.Left + (W - w) / 2 : rect.Left;
  const int y = h < H ? rect.Top + (H - h) / 2 : rect.Top;
  return TRect{x, y, x + w, y + h};
}

}  // namespace tw::view
