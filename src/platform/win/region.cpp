/*
 * Puts region handles and plain rectangle helpers over the pixel sets of RectSet. A region call
 * looks up the set inside the GDI object, changes or queries it in place, and often answers how
 * complex the result is; a failed lookup ends in ERROR or FALSE. Polygons become regions by
 * scanning pixel rows and uniting the runs found. The rectangle helpers need no handles and check
 * their pointers for null.
 */
#include "platform/win/region.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/gdi_state.h"

namespace win {

using namespace detail;

namespace {

// The count of rectangles is a fair measure since Combine merges equal neighbouring bands: one
// rectangle is simple, more are complex.
int Complexity(const RectSet& s) {
  if (s.Empty()) return NULLREGION;
  return s.Rects().size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The pointer leads into the GDI object itself, so writes through it change the region behind the
// handle. The object keeps ownership.
RectSet* SetOf(HRGN region) {
  GdiObject* o = FindGdi(region, GdiKind::Region);
  return o ? &o->region : nullptr;
}

}  // namespace

// Corners may come in any order. A box without area leaves the set empty, which CreatePolygonRgn
// uses to get its starting region.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto o = std::make_unique<GdiObject>();
  o->kind = GdiKind::Region;
  o->region = RectSet(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                           std::max(top, bottom)});
  return static_cast<HRGN>(AddGdi(std::move(o)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  RectSet* set = SetOf(region);
  if (!points || count < 3) return region;
  int top = points[0].y, bottom = points[0].y;
  for (int i = 1; i < count; ++i) {
    top = std::min(top, points[i].y);
    bottom = std::max(bottom, points[i].y);
  }
  // One scan line per pixel row, sampled at the row's centre.
  std::vector<std::pair<double, int>> crossings;  // x, direction
  // The row centre lies at a half while vertices are whole numbers, so a scan line never meets a
  // vertex and horizontal edges can be skipped. For the triangle (0,0), (4,0), (0,4), row 0
  // crosses at 0 and 3.5, which covers pixels 0 to 2.
  for (int y = top; y < bottom; ++y) {
    const double cy = y + 0.5;
    crossings.clear();
    for (int i = 0; i < count; ++i) {
      const POINT& a = points[i];
      const POINT& b = points[(i + 1) % count];
      if (a.y == b.y) continue;
      const bool down = a.y < b.y;
      const double y0 = down ? a.y : b.y, y1 = down ? b.y : a.y;
      if (cy < y0 || cy >= y1) continue;
      const double x = a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
      crossings.emplace_back(x, down ? 1 : -1);
    }
    std::sort(crossings.begin(), crossings.end());
    int winding = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      // The span between this crossing and the next is inside by the running sum: directions add
      // up for WINDING, while other modes count crossings and test for odd.
      winding += fillMode == WINDING ? crossings[i].second : 1;
      const bool inside = fillMode == WINDING ? winding != 0 : (winding % 2) != 0;
      if (!inside) continue;
      // The first pixel whose centre is at or right of the crossing: 2.3 gives 2, 2.7 gives 3.
      // Both ends round alike, so spans that share a crossing neither overlap nor leave a gap.
      const int x0 = static_cast<int>(std::ceil(crossings[i].first - 0.5));
      const int x1 = static_cast<int>(std::ceil(crossings[i + 1].first - 0.5));
      if (x1 > x0) set->Unite(RECT{x0, y, x1, y + 1});
    }
  }
  return region;
}

// dest must be an existing region. RGN_COPY is handled before b is looked up, so b may be null
// there; the other modes need both sources. Combine finishes its result before the assignment,
// which is what lets dest be one of the sources.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  RectSet* d = SetOf(dest);
  RectSet* sa = SetOf(a);
  if (!d || !sa) return ERROR;
  if (mode == RGN_COPY) {
    *d = *sa;
    return Complexity(*d);
  }
  RectSet* sb = SetOf(b);
  if (!sb || mode < RGN_AND || mode > RGN_DIFF) return ERROR;
  *d = RectSet::Combine(*sa, *sb, mode);
  return Complexity(*d);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  RectSet* s = SetOf(region);
  if (!s) return FALSE;
  *s = RectSet(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                    std::max(top, bottom)});
  return TRUE;
}

int OffsetRgn(HRGN region, int dx, int dy) {
  RectSet* s = SetOf(region);
  if (!s) return ERROR;
  s->Offset(dx, dy);
  return Complexity(*s);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  RectSet* s = SetOf(region);
  return s && s->Contains(x, y);
}

BOOL RectInRegion(HRGN region, const RECT* rect) {
  RectSet* s = SetOf(region);
  return s && rect && s->Overlaps(*rect);
}

// Two empty regions are equal; a handle that is not found makes the answer false, even against
// itself.
BOOL EqualRgn(HRGN a, HRGN b) {
  RectSet* sa = SetOf(a);
  RectSet* sb = SetOf(b);
  return sa && sb && *sa == *sb;
}

// A null box is allowed when only the complexity is wanted.
int GetRgnBox(HRGN region, RECT* box) {
  RectSet* s = SetOf(region);
  if (!s) return ERROR;
  if (box) *box = s->Box();
  return Complexity(*s);
}

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return FALSE;
  *r = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* r) { return SetRect(r, 0, 0, 0, 0); }

BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return TRUE;
}

// Negative amounts shrink, and may turn the rectangle inside out: width 4 with dx -3 puts left 2
// beyond right, which IsRectEmpty counts as empty.
BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return FALSE;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return TRUE;
}

// Works on a local result, so out may be a or b; ScrollWindowEx narrows its area this way.
BOOL IntersectRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (r.left >= r.right || r.top >= r.bottom) {
    *out = RECT{};
    return FALSE;
  }
  *out = r;
  return TRUE;
}

// An empty rectangle adds nothing, not even its position, so it cannot stretch the union. Two
// empty ones give a zero rectangle and false.
BOOL UnionRect(RECT* out, const RECT* a, const RECT* b) {
  if (!out || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    *out = IsRectEmpty(b) ? RECT{} : *b;
  } else if (IsRectEmpty(b)) {
    *out = *a;
  } else {
    *out = RECT{std::min(a->left, b->left), std::min(a->top, b->top),
                std::max(a->right, b->right), std::max(a->bottom, b->bottom)};
  }
  return !IsRectEmpty(out);
}

BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b; }

BOOL CopyRect(RECT* dest, const RECT* src) {
  if (!dest || !src) return FALSE;
  *dest = *src;
  return TRUE;
}

}  // namespace win
