#pragma once
// The grab handles of a header cell in a report view: which handle a point is on, the cursor of
// each handle, and the rectangle a drag of a handle gives.
#include "ui/draw/draw_types.h"

namespace tw::view {

// Handles 0-7 clockwise from the top-left corner; 9 inside the rectangle elsewhere; 8 outside.
inline constexpr int kHandleOutside = 8;
inline constexpr int kHandleInside = 9;

// The handle whose 4 x 4 square holds the point (bounds inclusive).
int HeaderHandleAt(TPoint point, const TRect& rect);
// The system cursor of a handle: size cursors on the handles, the hand inside, the arrow outside.
int HandleCursor(int handle);
// The rectangle moved by the handle's sides (9 moves all of it, 8 nothing), its corners put in
// order and made at least 10 by 10.
TRect DragHeaderRect(const TRect& rect, int handle, int dx, int dy);

}  // namespace tw::view
