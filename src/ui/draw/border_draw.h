#pragma once
// Border lines of cells, diagonal lines of header cells and their edge points.
#include <cstdint>

#include "ui/draw/draw_types.h"

namespace tw::view {

class ICellCanvas;

// Side flags of DrawCellBorders, combinable.
inline constexpr int kBorderLeft = 2, kBorderTop = 4, kBorderRight = 8, kBorderBottom = 16;

// Draws the asked sides of a border block; a side with pen style 5 is not drawn, a double side
// draws a second line 2 pixels inside. Sets the pen mode to copy.
void DrawCellBorders(ICellCanvas& canvas, const TRect& rect, const TBorderBlock& borders,
                     int sides);
// One line in the record's colour, style and width; nothing for width 0.
void DrawStyledLine(ICellCanvas& canvas, TPoint from, TPoint to, const TBorderLine& line);
// One line with the current pen.
void DrawLine(ICellCanvas& canvas, TPoint from, TPoint to);
// A single or double line between the two edge points of a line code (see draw_types.h); the
// pen width is widthFactor times the record's width.
void DrawDiagonalLine(ICellCanvas& canvas, const TRect& rect, int32_t code, int widthFactor,
                      const TBorderLine& line);
void DrawDiagonalLineItem(ICellCanvas& canvas, const TRect& rect, const TDiagonalLineItem& item,
                          int widthFactor);
// The edge point of a side (0 left upward, 1 top rightward, 2 right downward, 3 bottom
// leftward) and step (0 corner, 1 a third, 2 the middle, 3 two thirds).
TPoint GetRectSidePoint(int side, int step, const TRect& rect);

}  // namespace tw::view
