/*
 * Draws cell borders and the diagonals of header cells as straight pen strokes that all end in
 * DrawLine. Borders go through DrawStyledLine, which loads the pen for each stroke; a diagonal's
 * code is first turned into two edge points by GetRectSidePoint, and its pen is loaded once. The
 * pen is the state these routines share, and they leave it changed. Only DrawCellBorders sets the
 * pen mode, so diagonals use the caller's.
 */
#include "ui/draw/border_draw.h"

#include "ui/draw/cell_canvas.h"
#include "ui/draw/cell_text.h"

namespace tw::view {

void DrawLine(ICellCanvas& canvas, TPoint from, TPoint to) {
  canvas.MoveTo(from.X, from.Y);
  canvas.LineTo(to.X, to.Y);
}

void DrawStyledLine(ICellCanvas& canvas, TPoint from, TPoint to, const TBorderLine& line) {
  if (line.Width == 0) return;
  canvas.SetPenColor(line.Color);
  canvas.SetPenStyle(line.PenStyle);
  canvas.SetPenWidth(line.Width);
  DrawLine(canvas, from, to);
}

void DrawCellBorders(ICellCanvas& canvas, const TRect& rect, const TBorderBlock& borders,
                     int sides) {
  canvas.SetPenMode(TPenMode::Copy);
  auto drawn = [&](int flag, const TBorderLine& line) {
    return (sides & flag) != 0 && line.PenStyle != kPenNone;
  };
  const bool left = drawn(kBorderLeft, borders.Left), top = drawn(kBorderTop, borders.Top);
  const bool right = drawn(kBorderRight, borders.Right);
  const bool bottom = drawn(kBorderBottom, borders.Bottom);
  // Where a side is double, the left, top and right lines meeting it are pulled in by 2 pixels to
  // its inner stroke. A side that is not drawn gives no offset, so its neighbours keep their full
  // length.
  const int dl = left && borders.Left.Double ? 2 : 0, dt = top && borders.Top.Double ? 2 : 0;
  const int dr = right && borders.Right.Double ? 2 : 0;
  const int db = bottom && borders.Bottom.Double ? 2 : 0;
  // A 2-pixel left line starts one pixel higher to close the corner with the top line.
  const int in = borders.Left.Width == 2 ? 1 : 0;
  const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
  if (left) {
    DrawStyledLine(canvas, {L, T - in + dt}, {L, B - db}, borders.Left);
    if (borders.Left.Double) DrawStyledLine(canvas, {L + 2, T - in + dt}, {L + 2, B - db}, borders.Left);
  }
  if (top) {
    DrawStyledLine(canvas, {L + dl, T}, {R - dr, T}, borders.Top);
    if (borders.Top.Double) DrawStyledLine(canvas, {L + dl, T + 2}, {R - dr, T + 2}, borders.Top);
  }
  if (right) {
    DrawStyledLine(canvas, {R, T + dt}, {R, B - db}, borders.Right);
    if (borders.Right.Double) DrawStyledLine(canvas, {R - 2, T + dt}, {R - 2, B - db}, borders.Right);
  }
  if (bottom) {
    // Running right to left makes this stroke start at (R, B), the pixel that a single right line
    // ends on and leaves unpainted.
    DrawStyledLine(canvas, {R - dr, B}, {L + dl, B}, borders.Bottom);
    if (borders.Bottom.Double) DrawStyledLine(canvas, {R, B - 2}, {L, B - 2}, borders.Bottom);
  }
}

TPoint GetRectSidePoint(int side, int step, const TRect& rect) {
  const int L = rect.Left, T = rect.Top, R = rect.Right, B = rect.Bottom;
  // Doubles keep the fraction until RoundEven: with T = 0 and B = 20, H / 3 is 6.67 and becomes 7,
  // so steps 0 to 3 of side 0 lie at y 20, 13, 10 and 7.
  const double W = rect.Width(), H = rect.Height();
  switch (side) {
    case 0:
      switch (step) {
        case 0: return {L, B};
        case 1: return {L, B - RoundEven(H / 3)};
        case 2: return {L, B - RoundEven(H / 2)};
        case 3: return {L, T + RoundEven(H / 3)};
        default: return {L, 0};
      }
    case 1:
      switch (step) {
        case 0: return {L, T};
        case 1: return {L + RoundEven(W / 3), T};
        case 2: return {L + RoundEven(W / 2), T};
        case 3: return {R - RoundEven(W / 3), T};
        default: return {0, T};
      }
    case 2:
      switch (step) {
        case 0: return {R, T};
        case 1: return {R, T + RoundEven(H / 3)};
        case 2: return {R, T + RoundEven(H / 2)};
        case 3: return {R, B - RoundEven(H / 3)};
        default: return {R, 0};
      }
    case 3:
      switch (step) {
        case 0: return {R, B};
        case 1: return {R - RoundEven(W / 3), B};
        // Measured from L, like the middle of the top side, so both middles share one x when W is
        // odd.
        case 2: return {L + RoundEven(W / 2), B};
        case 3: return {L + RoundEven(W / 3), B};
        default: return {0, B};
      }
    default: return {0, 0};
  }
}

namespace {
// The walking direction of a side.
TPoint SideDirection(int side) {
  switch (side) {
    case 0: return {0, -1};
    case 1: return {1, 0};
    case 2: return {0, 1};
    case 3: return {-1, 0};
    default: return {0, 0};
  }
}

// The two points a double line's strokes start from at an edge point.
void SplitEdgePoint(TPoint x, int side, int step, int gap, TPoint& a, TPoint& b) {
  const TPoint d = SideDirection(side);
  // At a corner the first stroke starts on the corner itself and the second a gap further along;
  // elsewhere the two straddle the point. Gap 6 at x 50 on the top side gives 47 and 53.
  const int half = step == 0 ? 0 : gap / 2;
  a = {x.X - half * d.X, x.Y - half * d.Y};
  b = {a.X + gap * d.X, a.Y + gap * d.Y};
}
}  // namespace

void DrawDiagonalLine(ICellCanvas& canvas, const TRect& rect, int32_t code, int widthFactor,
                      const TBorderLine& line) {
  const int startSide = (code >> 12) & 0xF, startStep = (code >> 8) & 0xF;
  const int endSide = (code >> 4) & 0xF, endStep = code & 0xF;
  const TPoint p = GetRectSidePoint(startSide, startStep, rect);
  const TPoint q = GetRectSidePoint(endSide, endStep, rect);
  canvas.SetPenWidth(widthFactor * line.Width);
  canvas.SetPenColor(line.Color);
  canvas.SetPenStyle(line.PenStyle);
  if (!line.Double) {
    DrawLine(canvas, p, q);
    return;
  }
  const int gap = line.Gap < 1 ? 6 : line.Gap;
  TPoint pa, pb, qa, qb;
  SplitEdgePoint(p, startSide, startStep, gap, pa, pb);
  SplitEdgePoint(q, endSide, endStep, gap, qa, qb);
  // Opposite sides are walked in opposite directions, so a pairs with b to keep the strokes from
  // crossing. Code 0x1030 with gap 6 in a 100 by 20 cell at the origin gives (0, 0) to (94, 20)
  // and (6, 0) to (100, 20).
  DrawLine(canvas, pa, qb);
  DrawLine(canvas, pb, qa);
}

void DrawDiagonalLineItem(ICellCanvas& canvas, const TRect& rect, const TDiagonalLineItem& item,
                          int widthFactor) {
  DrawDiagonalLine(canvas, rect, item.Code, widthFactor, item.Line);
}

}  // namespace tw::view
