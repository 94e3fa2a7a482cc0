/*
 * Finds which grab handle of a rectangle the mouse is on, the cursor for it and the rectangle
 * after a drag. All three functions share one numbering, clockwise from 0 at the top left to 7 at
 * the left edge, which must match the order of GetGrabHandles.
 */
#include "view/report/header_handles.h"

#include <algorithm>
#include <utility>

#include "platform/win/constants.h"
#include "ui/draw/selection_draw.h"

namespace tw::view {

int HeaderHandleAt(TPoint p, const TRect& rect) {
  const auto handles = GetGrabHandles(rect);
  // A point both in a handle and inside the rectangle counts as the handle.
  for (int i = 0; i < 8; ++i) {
    const TRect& h = handles[i];
    if (p.X >= h.Left && p.X <= h.Right && p.Y >= h.Top && p.Y <= h.Bottom) return i;
  }
  const bool inside = p.X >= rect.Left && p.X < rect.Right && p.Y >= rect.Top && p.Y < rect.Bottom;
  return inside ? kHandleInside : kHandleOutside;
}

int HandleCursor(int handle) {
  switch (handle) {
    case 0: case 4: return win::IDC_SIZENWSE;
    case 1: case 5: return win::IDC_SIZENS;
    case 2: case 6: return win::IDC_SIZENESW;
    case 3: case 7: return win::IDC_SIZEWE;
    case kHandleInside: return win::IDC_HAND;
    default: return win::IDC_ARROW;
  }
}

TRect DragHeaderRect(const TRect& rect, int handle, int dx, int dy) {
  TRect r = rect;
  switch (handle) {
    case 0: r.Left += dx; r.Top += dy; break;
    case 1: r.Top += dy; break;
    case 2: r.Top += dy; r.Right += dx; break;
    case 3: r.Right += dx; break;
    case 4: r.Right += dx; r.Bottom += dy; break;
    case 5: r.Bottom += dy; break;
    case 6: r.Left += dx; r.Bottom += dy; break;
    case 7: r.Left += dx; break;
    case kHandleInside: r = {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy}; break;
    default: break;
  }
  // Dragging an edge past its opposite flips the rectangle: Left 10 and Right 50 with handle 7 and
  // dx 60 give 70 and 50, swapped to 50 and 70. The minimum of 10 then grows right and down.
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  r.Right = std::max(r.Right, r.Left + 10);
  r.Bottom = std::max(r.Bottom, r.Top + 10);
  return r;
}

}  // namespace tw::view
