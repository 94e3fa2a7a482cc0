#pragma once
// Selection frames, grab handles, the drop-down button box of code cells and rectangle and
// cell-range intersections.
#include <array>
#include <cstdint>
#include <optional>

#include "ui/draw/draw_types.h"

namespace tw::view {

class ICellCanvas;

// The drop-down button box of a cell: (R - 20, T + 2, R - 2, B - 2); none below 18 pixels.
std::optional<TRect> DropDownButtonBox(const TRect& cell);
// True when the point lies in the box (right and bottom edges excluded).
bool HitDropDownButton(TPoint point, const TRect& cell);
// Draws the scroll-down arrow button into the box; nothing for a cell without box.
void DrawDropDownButton(ICellCanvas& canvas, const TRect& cell);
// Eight 4 x 4 squares: the corners and side middles, clockwise from the top-left corner.
std::array<TRect, 8> GetGrabHandles(const TRect& rect);
// Pen colour and width set, then the rectangle with the current brush.
void DrawRectOutline(ICellCanvas& canvas, const TRect& rect, uint32_t color, int width);
// An outline in not-xor mode (drawn twice it vanishes); the pen mode is restored.
void DrawXorFrame(ICellCanvas& canvas, const TRect& rect, uint32_t color, int width);
// A filled rectangle in not-xor mode; the pen mode and brush colour are restored, the brush
// style stays solid.
void DrawXorBox(ICellCanvas& canvas, const TRect& rect, uint32_t color, int outlineWidth);
// The overlap of two cell ranges whose corners may come in any order (bounds inclusive).
bool IntersectCellRange(TRect& out, const TRect& a, const TRect& b);
// The intersection; true when its width and height are both above 0.
bool IntersectRectNonEmpty(TRect& out, const TRect& a, const TRect& b);
// A picture of pw x ph shrunk (never enlarged) into the rectangle keeping its aspect ratio,
// centred.
TRect FitPictureRect(const TRect& rect, int pw, int ph);

}  // namespace tw::view
