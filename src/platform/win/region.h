#pragma once
// Regions: sets of pixels made of rectangles, used for clipping and update areas.
#include "platform/win/types.h"

namespace win {

HRGN CreateRectRgn(int left, int top, int right, int bottom);
HRGN CreateRectRgnIndirect(const RECT* rect);
// The pixels whose centres lie inside the closed polygon, by the fill mode (ALTERNATE: odd
// crossings, WINDING: non-zero winding). Fewer than three points make an empty region.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode);
// Combines a and b into dest (dest may be a or b). Answers NULLREGION, SIMPLEREGION,
// COMPLEXREGION, or ERROR for an unknown handle.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom);
int OffsetRgn(HRGN region, int dx, int dy);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL RectInRegion(HRGN region, const RECT* rect);
BOOL EqualRgn(HRGN a, HRGN b);
int GetRgnBox(HRGN region, RECT* box);

// Rectangle helpers (rectangles are half-open: right and bottom are outside).
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL IsRectEmpty(const RECT* r);
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b);  // false and empty when apart
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL CopyRect(RECT* dest, const RECT* src);

}  // namespace win
