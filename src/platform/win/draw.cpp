/*
 * Draws on a DC by turning logical coordinates into device pixels through a Painter, which has to
 * begin on the DC before anything is mapped or painted. Outlined shapes are first offered to a
 * print helper; if that declines, they are marked in a ShapeMask, 4 for the interior and 1 for a
 * stroked outline, and Painter::Apply puts the mask on the target. Plain fills and pattern
 * operations meet in PatFill, block transfers in Transfer, and both work pixel by pixel inside the
 * visible rectangles. Edges and frame controls are composed from these public calls with temporary
 * pens and brushes. A shape that is empty or out of sight counts as success, while a DC on which
 * no Painter can begin counts as failure.
 */
#include "platform/win/draw.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/gdi.h"
#include "platform/win/painter.h"
#include "platform/win/print_shapes.h"
#include "platform/win/region.h"
#include "platform/win/system.h"

namespace win {

using namespace detail;

namespace {

// Sorts the corners after mapping, since swapped arguments or a mapping that flips an axis would
// give a reversed box. With a one-to-one mapping, left 50 and right 10 become 10..50. Right and
// bottom stay exclusive, and the callers' loops and size tests count on that.
RECT DeviceBox(const Painter& p, int left, int top, int right, int bottom) {
  int l = p.DevX(left), r = p.DevX(right), t = p.DevY(top), b = p.DevY(bottom);
  return RECT{std::min(l, r), std::min(t, b), std::max(l, r), std::max(t, b)};
}

// The mask box: the shape's box grown by the pen, cut to what is visible.
RECT MaskBox(const Painter& p, RECT box) {
  // A wide pen reaches beyond the outline on both sides, so the mask needs room around the shape.
  // For a device pen width of 3, a box spanning 10..20 grows by 4 to 6..24.
  int grow = p.PenWidthDevice() + 1;
  InflateRect(&box, grow, grow);
  RECT vis = p.Target().visible.Box();
  RECT out;
  // The zero rectangle is how "nothing visible" reaches the callers: they test m.width == 0 after
  // Reset and stop there with success.
  if (!IntersectRect(&out, &box, &vis)) return RECT{};
  return out;
}

// Shared by LineTo, Polyline and Polygon. It maps the points once into dev, and the printer, the
// fill and the pen then work from these same device points. A null array or fewer than two points
// is a failure, not an empty drawing.
bool DrawPolyline(HDC dc, const POINT* points, int count, bool closed, bool fill) {
  if (!points || count < 2) return FALSE;
  Painter p;
  if (!p.Begin(dc)) return FALSE;
  std::vector<POINT> dev(count);
  // The box is in device pixels: it starts at the first mapped point, not the logical one.
  const POINT first{p.DevX(points[0].x), p.DevY(points[0].y)};
  // Right and bottom are exclusive, hence the + 1 here and in the loop. A horizontal line at y = 5
  // gets the rows 5..6; without the extra pixel the box would have no height and nothing would be
  // drawn.
  RECT box{first.x, first.y, first.x + 1, first.y + 1};
  for (int i = 0; i < count; ++i) {
    dev[i] = POINT{p.DevX(points[i].x), p.DevY(points[i].y)};
    box.left = std::min(box.left, dev[i].x);
    box.top = std::min(box.top, dev[i].y);
    box.right = std::max(box.right, dev[i].x + 1);
    box.bottom = std::max(box.bottom, dev[i].y + 1);
  }
  // A job the print helper takes is finished here, before a mask exists.
  if (PrintPolyline(p, dev, closed, fill)) return TRUE;
  ShapeMask m;
  m.Reset(MaskBox(p, box));
  if (m.width == 0) return TRUE;
  BrushSampler brush;
  // A brush that does not load leaves the interior unmarked, but the outline is still drawn below.
  if (fill && brush.Load(p.Attr().brush, p.Attr(), false)) {
    m.Render(4, [&](cairo_t* cr) {
      cairo_move_to(cr, dev[0].x, dev[0].y);
      for (int i = 1; i < count; ++i) cairo_line_to(cr, dev[i].x, dev[i].y);
      cairo_close_path(cr);
    }, false, 0);
  }
  // One counter runs through the segments and the closing line, so what LineToMask counts along
  // the way carries on across the corners instead of starting again at each one.
  int counter = 0;
  for (int i = 0; i + 1 < count; ++i) p.LineToMask(m, dev[i], dev[i + 1], &counter);
  // The closing segment starts at the last point, which the open chain leaves unpainted, and stops
  // short of dev[0], which the first segment has already painted.
  if (closed) p.LineToMask(m, dev[count - 1], dev[0], &counter);
  p.Apply(m, fill ? &brush : nullptr);
  return TRUE;
}

}  // namespace

// Draws from the DC's current position and leaves the position at (x, y). The old position is
// copied into pts before it is overwritten, and it moves on even when the drawing itself fails.
BOOL LineTo(HDC dc, int x, int y) {
  DeviceContext* d = FindDc(dc);
  if (!d) return FALSE;
  POINT pts[2] = {d->a.position, POINT{x, y}};
  d->a.position = POINT{x, y};
  return DrawPolyline(dc, pts, 2, false, false);
}

BOOL Polyline(HDC dc, const POINT* points, int count) {
  return DrawPolyline(dc, points, count, false, false);
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  return DrawPolyline(dc, points, count, true, true);
}

// Marks the interior and the border separately. Pens up to one pixel wide follow whole pixel
// corners through LineToMask, and wider ones are stroked by cairo around the same box.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Painter p;
  if (!p.Begin(dc)) return FALSE;
  RECT box = DeviceBox(p, left, top, right, bottom);
  if (box.right - box.left < 1 || box.bottom - box.top < 1) return TRUE;
  if (PrintRectangle(p, box)) return TRUE;
  ShapeMask m;
  m.Reset(MaskBox(p, box));
  if (m.width == 0) return TRUE;
  BrushSampler brush;
  bool fill = brush.Load(p.Attr().brush, p.Attr(), false);
  if (p.PenIsNull()) {
    // Without a pen the filled area is one pixel smaller to the right and bottom.
    if (fill)
      for (int y = box.top; y < box.bottom - 1; ++y)
        for (int x = box.left; x < box.right - 1; ++x) m.Set(x, y, 4);
  } else {
    // The interior leaves a one-pixel rim for the pen: in a box 0..10 it covers 1..8, while the
    // border runs on 0 and 9.
    if (fill)
      for (int y = box.top + 1; y < box.bottom - 1; ++y)
        for (int x = box.left + 1; x < box.right - 1; ++x) m.Set(x, y, 4);
    int w = p.PenWidthDevice();
    if (w > 1) {
      m.Render(1, [&](cairo_t* cr) {
        // The half-pixel shift puts the middle of the stroke on pixel centres. For a box 0..10 the
        // path runs from 0.5 to 9.5, that is, through the middle of pixels 0 and 9.
        cairo_rectangle(cr, box.left + 0.5, box.top + 0.5, box.right - box.left - 1,
                        box.bottom - box.top - 1);
      }, true, w);
    } else {
      // These corners are real pixels, so the exclusive right and bottom lose one. Each side
      // paints its start and leaves its end to the next side, which therefore begins on an
      // unpainted corner.
      POINT c[4] = {{box.left, box.top}, {box.right - 1, box.top},
                    {box.right - 1, box.bottom - 1}, {box.left, box.bottom - 1}};
      int counter = 0;
      for (int i = 0; i < 4; ++i) p.LineToMask(m, c[i], c[(i + 1) % 4], &counter);
      // In a box of 1 by 1 the four corners are the same pixel and each side has no length, so the
      // pixel is marked directly.
      if (box.right - box.left == 1 || box.bottom - box.top == 1)
        m.Set(box.right - 1, box.bottom - 1, 1);
    }
  }
  p.Apply(m, fill ? &brush : nullptr);
  return TRUE;
}

// Paints a shape of the box whose outline pathOf gives (the path runs inset pixels inside the
// box): filled with the brush when fillable, then outlined with the pen.
using InsetPath = std::function<void(cairo_t*, double inset)>;
// The common course of the ellipse, round rectangle and arc family. The caller supplies only
// geometry: pathOf receives the begun Painter and the device box, and what it returns serves the
// printer, the fill and the stroke alike.
static BOOL PaintShape(HDC dc, int left, int top, int right, int bottom, bool fillable,
                       const std::function<InsetPath(const Painter&, const RECT&)>& pathOf) {
  Painter p;
  if (!p.Begin(dc)) return FALSE;
  RECT box = DeviceBox(p, left, top, right, bottom);
  if (box.right - box.left < 1 || box.bottom - box.top < 1) return TRUE;
  // The returned path runs after pathOf has ended, so it must hold its numbers by value. A
  // reference to one of pathOf's locals would dangle by the time the path is drawn.
  const InsetPath path = pathOf(p, box);
  if (PrintOutline(p, box, fillable, path)) return TRUE;
  ShapeMask m;
  m.Reset(MaskBox(p, box));
  if (m.width == 0) return TRUE;
  BrushSampler brush;
  // For an open arc the test stops at fillable and the brush is not even loaded.
  const bool fill = fillable && brush.Load(p.Attr().brush, p.Attr(), false);
  // The fill uses the full box, while the stroke below is inset by 0.5 so that its middle passes
  // through the outermost pixels and not along their outer edge.
  if (fill) m.Render(4, [&](cairo_t* cr) { path(cr, 0); }, false, 0);
  if (!p.PenIsNull()) m.Render(1, [&](cairo_t* cr) { path(cr, 0.5); }, true, p.PenWidthDevice());
  p.Apply(m, fill ? &brush : nullptr);
  return TRUE;
}

// Treats an ellipse as a round rectangle whose corner radii are half the box, so the four corner
// arcs meet in the middle of the sides. For a round rectangle, rx and ry are the full width and
// height of the corner ellipse in logical units. They are scaled to device units, halved, and
// limited to half the box: a corner width of 20 at scale 1 gives a radius of 10, but only 6 in a
// box 12 pixels wide.
static BOOL RoundShape(HDC dc, int left, int top, int right, int bottom, double rx, double ry,
                       bool ellipse) {
  return PaintShape(dc, left, top, right, bottom, true, [&](const Painter& p, const RECT& box) {
    // Only the size of the scale matters for a radius. A flipped axis would otherwise give a
    // negative one, and the corners would turn square below.
    double sx = std::fabs(ScaleX(p.Attr(), 1)), sy = std::fabs(ScaleY(p.Attr(), 1));
    return InsetPath([=](cairo_t* cr, double inset) {
      double l = box.left + inset, t = box.top + inset;
      double w = box.right - box.left - 2 * inset, h = box.bottom - box.top - 2 * inset;
      double ax = ellipse ? w / 2 : std::min(rx * sx / 2, w / 2);
      double ay = ellipse ? h / 2 : std::min(ry * sy / 2, h / 2);
      // A radius of zero would make the scale matrix below singular, which puts a cairo context
      // into an error state. It happens with a corner size of 0, or with an ellipse one pixel
      // wide, where an inset of 0.5 on both sides leaves w at 0.
      if (ax <= 0 || ay <= 0) {
        cairo_rectangle(cr, l, t, w, h);
        return;
      }
      cairo_save(cr);
      cairo_new_sub_path(cr);
      auto corner = [&](double cx, double cy, double a0) {
        // A unit arc under a scaled matrix becomes an elliptical corner. The matrix is restored at
        // once, so that the next corner is placed in plain device units.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, ax, ay);
        cairo_arc(cr, 0, 0, 1, a0, a0 + M_PI / 2);
        cairo_restore(cr);
      };
      // The corners follow each other clockwise on screen from the top right. Cairo joins the end
      // of one arc to the start of the next with a straight line, and these lines are the sides,
      // so another order would cross the shape.
      corner(l + w - ax, t + ay, -M_PI / 2);
      corner(l + w - ax, t + h - ay, 0);
      corner(l + ax, t + h - ay, M_PI / 2);
      corner(l + ax, t + ay, M_PI);
      cairo_close_path(cr);
      cairo_restore(cr);
    });
  });
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return RoundShape(dc, left, top, right, bottom, 0, 0, true);
}

BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  return RoundShape(dc, left, top, right, bottom, width, height, false);
}

namespace {

enum class ArcKind { Arc, Chord, Pie };

// Reduces arc, chord and pie to one path that differs only in where it starts and whether it is
// closed. The two radial points are logical coordinates and need not lie on the ellipse, since
// only their direction from the centre counts.
BOOL ArcShape(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye,
              ArcKind kind) {
  const bool fillable = kind != ArcKind::Arc;
  return PaintShape(dc, left, top, right, bottom, fillable, [&](const Painter& p, const RECT& box) {
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    // Neither radius can be zero, because PaintShape has already returned for a box less than one
    // pixel wide or high. The divisions in angle depend on that.
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    // Radials are taken on the ellipse squeezed to a circle, so a start point on the ellipse's
    // own diagonal starts the arc at that point.
    auto angle = [&](int x, int y) { return std::atan2((p.DevY(y) - cy) / ry, (p.DevX(x) - cx) / rx); };
    const double a0 = angle(xs, ys);
    double a1 = angle(xe, ye);
    // Equal angles would give an arc of no length, so the end is moved a full turn back to get the
    // whole ellipse. An end angle above the start needs no care here: cairo_arc_negative lowers it
    // by full turns itself.
    if (a1 == a0) a1 = a0 - 2 * M_PI;
    return InsetPath([=](cairo_t* cr, double inset) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      // The lower bound keeps the scale off zero. A box one pixel wide has rx 0.5, and the
      // outline's inset of 0.5 would bring that to 0.
      cairo_scale(cr, std::max(rx - inset, 0.01), std::max(ry - inset, 0.01));
      // Starting a pie at the centre makes cairo draw the first radius up to the arc, and closing
      // the path draws the second one. The other kinds start a fresh sub-path, so no line leads
      // into the arc.
      if (kind == ArcKind::Pie) cairo_move_to(cr, 0, 0);
      else cairo_new_sub_path(cr);
      // Screen y grows downwards: the negative direction is counter-clockwise on screen.
      cairo_arc_negative(cr, 0, 0, 1, a0, a1);
      if (kind != ArcKind::Arc) cairo_close_path(cr);
      cairo_restore(cr);
    });
  });
}

}  // namespace

BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::Arc);
}

BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::Chord);
}

BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye) {
  return ArcShape(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::Pie);
}

// Collects the connected area in a mask first and paints it in one go afterwards. The colour tests
// therefore see the original pixels throughout, even where the brush has the colour being looked
// for. Pixels connect through their four sides, not diagonally.
BOOL ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type) {
  Painter p;
  if (!p.Begin(dc)) return FALSE;
  const int sx = p.DevX(x), sy = p.DevY(y);
  if (!p.Visible(sx, sy) || !p.PixelAt(sx, sy)) return FALSE;
  const uint32_t target = ToPixel(color) & 0xFFFFFF;
  // A pixel that is clipped away or has no storage is outside the area, so the fill stops there as
  // at a border. Only the low 24 bits are compared, which leaves the top byte out of the match.
  auto inArea = [&](int dx, int dy) {
    const uint32_t* px = p.Visible(dx, dy) ? p.PixelAt(dx, dy) : nullptr;
    if (!px) return false;
    const bool same = (*px & 0xFFFFFF) == target;
    return type == FLOODFILLSURFACE ? same : !same;
  };
  if (!inArea(sx, sy)) return FALSE;
  ShapeMask m;
  m.Reset(p.Target().visible.Box());
  // Indexes the mask without a range check, so callers have to compare the point with m.box first.
  auto marked = [&](int dx, int dy) { return m.bits[(dy - m.box.top) * m.width + (dx - m.box.left)] != 0; };
  std::vector<POINT> todo{POINT{sx, sy}};
  m.Set(sx, sy, 4);
  // An explicit stack instead of recursion: its depth grows with the area, and a large surface
  // could exhaust the call stack.
  while (!todo.empty()) {
    const POINT pt = todo.back();
    todo.pop_back();
    const POINT next[4] = {{pt.x + 1, pt.y}, {pt.x - 1, pt.y}, {pt.x, pt.y + 1}, {pt.x, pt.y - 1}};
    for (const POINT& n : next) {
      // This has to stay ahead of marked, which would read outside the mask for a neighbour beyond
      // the box.
      if (n.x < m.box.left || n.y < m.box.top || n.x >= m.box.right || n.y >= m.box.bottom) continue;
      if (marked(n.x, n.y) || !inArea(n.x, n.y)) continue;
      // Marked when pushed, not when popped, so that a pixel reachable from several neighbours
      // enters the stack only once.
      m.Set(n.x, n.y, 4);
      todo.push_back(n);
    }
  }
  BrushSampler brush;
  if (brush.Load(p.Attr().brush, p.Attr(), false)) p.Apply(m, &brush);
  return TRUE;
}

// Fills device rectangles with a raster operation of the brush (pattern), no source.
static void PatFill(Painter& p, const RECT& device, const BrushSampler& brush, DWORD rop) {
  // Only a plain copy of the brush can go to the printer helper, as the other operations may
  // depend on the pixels already there.
  if (rop == PATCOPY && PrintFill(p, device, brush)) return;
  for (const RECT& r : p.Target().visible.Rects()) {
    // Cuts the rectangle to one visible piece. Where they do not meet, left is not below right or
    // top not below bottom, and the pixel loops do not run.
    int left = std::max(r.left, device.left), right = std::min(r.right, device.right);
    int top = std::max(r.top, device.top), bottom = std::min(r.bottom, device.bottom);
    uint32_t solid = 0;
    if (rop == PATCOPY && brush.IsSolid() && brush.At(0, 0, &solid)) {
      // The common case, a plain fill, writes whole rows.
      p.WriteBox(left, top, right, bottom, p.MonoIfNeeded(solid));
      continue;
    }
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        uint32_t* px = p.PixelAt(x, y);
        if (!px) continue;
        uint32_t pattern = 0;
        // Where the brush yields no colour the pixel keeps its old value. An operation that needs
        // no pattern skips the brush entirely, which lets InvertRect pass one that was never
        // loaded.
        if (RopUsesPattern(rop) && !brush.At(x, y, &pattern)) continue;
        p.Write(x, y, p.MonoIfNeeded(ApplyRop3(rop, p.MonoIfNeeded(pattern), 0, *px & 0xFFFFFF)));
      }
  }
}

// Answers 0 only for a missing rectangle or a DC that cannot be painted on. A brush that does not
// load paints nothing and still answers 1.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect) return 0;
  Painter p;
  if (!p.Begin(dc)) return 0;
  BrushSampler b;
  if (!b.Load(brush, p.Attr(), false)) return 1;
  PatFill(p, DeviceBox(p, rect->left, rect->top, rect->right, rect->bottom), b, PATCOPY);
  return 1;
}

// The frame lies inside the rectangle and is one device pixel thick whatever the mapping, because
// the strips are cut after the conversion.
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!rect || IsRectEmpty(rect)) return 0;
  Painter p;
  if (!p.Begin(dc)) return 0;
  BrushSampler b;
  if (!b.Load(brush, p.Attr(), false)) return 1;
  RECT d = DeviceBox(p, rect->left, rect->top, rect->right, rect->bottom);
  PatFill(p, RECT{d.left, d.top, d.right, d.top + 1}, b, PATCOPY);
  PatFill(p, RECT{d.left, d.bottom - 1, d.right, d.bottom}, b, PATCOPY);
  // The sides leave out the first and last row, which the two strips above have covered. In a box
  // 0..10 they run over rows 1..8.
  PatFill(p, RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, b, PATCOPY);
  PatFill(p, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}, b, PATCOPY);
  return 1;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  if (!rect) return FALSE;
  Painter p;
  if (!p.Begin(dc)) return FALSE;
  BrushSampler none;
  PatFill(p, DeviceBox(p, rect->left, rect->top, rect->right, rect->bottom), none, DSTINVERT);
  return TRUE;
}

// An unknown region is a failure, whereas a brush that does not load is a success with nothing
// painted.
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  GdiObject* r = FindGdi(region, GdiKind::Region);
  if (!r) return FALSE;
  Painter p;
  if (!p.Begin(dc)) return FALSE;
  BrushSampler b;
  if (!b.Load(brush, p.Attr(), false)) return TRUE;
  for (const RECT& rr : r->region.Rects()) PatFill(p, rr, b, PATCOPY);  // device units
  return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!rect) return FALSE;
  Painter p;
  if (!p.Begin(dc)) return FALSE;
  RECT d = DeviceBox(p, rect->left, rect->top, rect->right, rect->bottom);
  // Inverts the 24 colour bits of one pixel and skips those that are clipped or have no storage.
  auto flip = [&](int x, int y) {
    if (!p.Visible(x, y)) return;
    if (uint32_t* px = p.PixelAt(x, y)) p.Write(x, y, ~*px & 0xFFFFFF);
  };
  // Every other pixel of the outline, each once: inverting twice restores the pixels.
  for (int x = d.left; x < d.right; ++x) {
    // The choice depends on the sum of the device coordinates, so the dots carry on evenly around
    // the corners and a second call with the same rectangle hits the same pixels.
    if ((x + d.top) % 2 == 0) flip(x, d.top);
    // In a box one pixel high the top and bottom rows coincide. Without this test each dot would
    // be inverted twice and vanish; the column loop below guards a one-pixel width the same way.
    if (d.bottom - 1 > d.top && (x + d.bottom - 1) % 2 == 0) flip(x, d.bottom - 1);
  }
  for (int y = d.top + 1; y < d.bottom - 1; ++y) {
    if ((d.left + y) % 2 == 0) flip(d.left, y);
    if (d.right - 1 > d.left && (d.right - 1 + y) % 2 == 0) flip(d.right - 1, y);
  }
  return TRUE;
}

namespace {

void HLine(HDC dc, int x0, int x1, int y, COLORREF c) {
  RECT r{x0, y, x1, y + 1};
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}
void VLine(HDC dc, int x, int y0, int y1, COLORREF c) {
  RECT r{x, y0, x + 1, y1};
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// One ring of an edge: top and left in one colour, bottom and right in another.
void EdgeRing(HDC dc, RECT& r, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
  // Bottom and right come after top and left, so the two corners they share, top right and bottom
  // left, end up in the bottomRight colour.
  if (flags & BF_TOP) HLine(dc, r.left, r.right, r.top, topLeft);
  if (flags & BF_LEFT) VLine(dc, r.left, r.top, r.bottom, topLeft);
  if (flags & BF_BOTTOM) HLine(dc, r.left, r.right, r.bottom - 1, bottomRight);
  if (flags & BF_RIGHT) VLine(dc, r.right - 1, r.top, r.bottom, bottomRight);
  // The rectangle shrinks only after the four lines are drawn, and only on the sides in flags.
  // With all four, 0..20 becomes 1..19, and the next ring fits inside this one.
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_BOTTOM) --r.bottom;
  if (flags & BF_RIGHT) --r.right;
}

}  // namespace

// Draws up to two nested rings and then the middle. The rings have to go from outer to inner,
// because each EdgeRing call leaves r as the space inside it.
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (!rect || !FindDc(dc)) return FALSE;
  RECT r = *rect;
  COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
  COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  if (flags & (BF_FLAT | BF_MONO)) {
    COLORREF c = (flags & BF_MONO) ? GetSysColor(COLOR_WINDOWFRAME) : shadow;
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) EdgeRing(dc, r, flags, c, c);
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER))
      EdgeRing(dc, r, flags, (flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE),
               (flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE));
  } else {
    // If both the raised and the sunken bit of a ring are set, raised wins.
    if (edge & BDR_RAISEDOUTER) EdgeRing(dc, r, flags, light, dark);
    else if (edge & BDR_SUNKENOUTER) EdgeRing(dc, r, flags, shadow, highlight);
    if (edge & BDR_RAISEDINNER) EdgeRing(dc, r, flags, highlight, shadow);
    else if (edge & BDR_SUNKENINNER) EdgeRing(dc, r, flags, dark, light);
  }
  if (flags & BF_MIDDLE) FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  // The caller's rectangle changes only on request, to the space inside the rings: a full two-ring
  // edge turns 0..20 into 2..18.
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

// Paints check boxes and radio buttons in the first part and returns there. Other kinds get a
// button face and then a glyph in the ink colour. It works on a copy of the rectangle, so the
// caller's stays as it was.
BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (!rect || !FindDc(dc)) return FALSE;
  RECT r = *rect;
  bool pushed = state & DFCS_PUSHED;
  bool inactive = state & DFCS_INACTIVE;
  COLORREF ink = inactive ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_BTNTEXT);
  if (type == DFC_BUTTON && (state & 0x1F) != DFCS_BUTTONPUSH) {
    // Check boxes: a sunken white square with a tick when checked. Radio buttons: a white
    // circle with a dot when checked.
    int size = std::min<int>(13, std::min(r.right - r.left, r.bottom - r.top));
    // The mark sits at the left edge and is centred vertically: a size of 13 in a row 21 high
    // starts 4 pixels down.
    RECT box{r.left, r.top + (r.bottom - r.top - size) / 2, r.left + size, 0};
    box.bottom = box.top + size;
    HPEN inkPen = CreatePen(PS_SOLID, 1, ink);
    HBRUSH inkBrush = CreateSolidBrush(ink);
    if ((state & 0x1F) == DFCS_BUTTONRADIO) {
      HPEN rim = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
      HGDIOBJ oldPen = SelectObject(dc, rim);
      HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(inactive ? COLOR_BTNFACE : COLOR_WINDOW));
      Ellipse(dc, box.left, box.top, box.right, box.bottom);
      if (state & DFCS_CHECKED) {
        SelectObject(dc, inkPen);
        SelectObject(dc, inkBrush);
        // Four pixels off each side leave a dot of 5 by 5 in the full 13-pixel circle.
        Ellipse(dc, box.left + 4, box.top + 4, box.right - 4, box.bottom - 4);
      }
      // The old objects go back into the DC before the pens and brushes made here are deleted,
      // since GDI objects must not be deleted while selected. The system colour brush is shared
      // and is not deleted.
      SelectObject(dc, oldBrush);
      SelectObject(dc, oldPen);
      DeleteObject(rim);
    } else {
      // BF_ADJUST reduces box to the inside of the edge, 9 pixels for a size of 13. The fill and
      // the tick's offsets, which reach up to 8, are measured from there.
      DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
      FillRect(dc, &box, GetSysColorBrush(inactive ? COLOR_BTNFACE : COLOR_WINDOW));
      if (state & DFCS_CHECKED) {
        HGDIOBJ oldPen = SelectObject(dc, inkPen);
        for (int k = 0; k < 3; ++k) {  // a tick three pixels thick
          POINT tick[3] = {{box.left + 1, box.top + 3 + k}, {box.left + 3, box.top + 5 + k}, {box.left + 8, box.top + k}};
          Polyline(dc, tick, 3);
        }
        SelectObject(dc, oldPen);
      }
    }
    DeleteObject(inkBrush);
    DeleteObject(inkPen);
    return TRUE;
  }
  if (pushed && !(state & DFCS_FLAT)) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST | BF_MIDDLE);
  } else if (!(state & DFCS_FLAT)) {
    DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST | BF_MIDDLE);
  } else {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  }
  // The face is already painted, so this moves only the glyph, one pixel right and down, to look
  // pressed in.
  if (pushed) OffsetRect(&r, 1, 1);
  HBRUSH inkBrush = CreateSolidBrush(ink);
  HPEN inkPen = CreatePen(PS_SOLID, 1, ink);
  HGDIOBJ oldBrush = SelectObject(dc, inkBrush);
  HGDIOBJ oldPen = SelectObject(dc, inkPen);
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A quarter of the shorter side, but at least 2 so that the glyph does not collapse in a tiny
  // control.
  int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  if (type == DFC_SCROLL) {
    POINT tri[3];
    switch (state & 0x1F) {
      // The tip lies one pixel further from the centre than the base: with s = 4 the base is at cy
      // + 2 and the tip at cy - 3. Kinds without a case of their own take the default, an arrow to
      // the right.
      case DFCS_SCROLLUP: tri[0] = {cx - s, cy + s / 2}; tri[1] = {cx + s, cy + s / 2}; tri[2] = {cx, cy - s / 2 - 1}; break;
      case DFCS_SCROLLDOWN: tri[0] = {cx - s, cy - s / 2}; tri[1] = {cx + s, cy - s / 2}; tri[2] = {cx, cy + s / 2 + 1}; break;
      case DFCS_SCROLLLEFT: tri[0] = {cx + s / 2, cy - s}; tri[1] = {cx + s / 2, cy + s}; tri[2] = {cx - s / 2 - 1, cy}; break;
      default: tri[0] = {cx - s / 2, cy - s}; tri[1] = {cx - s / 2, cy + s}; tri[2] = {cx + s / 2 + 1, cy}; break;
    }
    Polygon(dc, tri, 3);
  } else if (type == DFC_CAPTION) {
    // Two passes one pixel apart make the cross two pixels thick. The extra pixel in the end
    // points makes up for LineTo leaving its end point unpainted.
    for (int k = 0; k < 2; ++k) {
      MoveToEx(dc, cx - s + k, cy - s, nullptr);
      LineTo(dc, cx + s + 1 + k, cy + s + 1);
      MoveToEx(dc, cx + s + k, cy - s, nullptr);
      LineTo(dc, cx - s - 1 + k, cy + s + 1);
    }
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(inkBrush);
  DeleteObject(inkPen);
  return TRUE;
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  Painter p;
  if (!p.Begin(dc)) return FALSE;
  BrushSampler b;
  bool hasBrush = b.Load(p.Attr().brush, p.Attr(), true);
  // An operation that ignores the pattern goes ahead without a brush. One that needs it has
  // nothing to paint with, which is not treated as an error.
  if (RopUsesPattern(rop) && !hasBrush) return TRUE;
  PatFill(p, DeviceBox(p, x, y, x + width, y + height), b, rop);
  return TRUE;
}

namespace {

// A copy of the source pixels a transfer reads, converted to the destination's kind.
struct SourceImage {
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, premultiplied when alpha
  int width = 0, height = 0;
  bool alpha = false;
  // Takes the whole source rectangle before Transfer writes a pixel. Source and destination may be
  // the same surface, and an overlapping copy would otherwise read pixels it had already replaced.
  // False means an empty rectangle.
  bool Read(Painter& src, const RECT& devRect, const Painter& dest) {
    width = devRect.right - devRect.left;
    height = devRect.bottom - devRect.top;
    if (width <= 0 || height <= 0) return false;
    pixels.assign(static_cast<size_t>(width) * height, 0);
    alpha = false;
    // Only a bitmap selected into a memory DC can bring its own alpha. For other sources the top
    // byte is forced to opaque below, whatever the surface holds there.
    if (src.Dc()->memory) {
      if (BitmapData* bd = BitmapOf(src.Dc()->a.bitmap)) alpha = bd->alpha;
    }
    bool srcMono = src.Target().monochrome, destMono = dest.Target().monochrome;
    uint32_t srcBk = ToPixel(src.Attr().bkColor);
    uint32_t fg = ToPixel(dest.Attr().textColor), bg = ToPixel(dest.Attr().bkColor);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t* px = src.PixelAt(devRect.left + x, devRect.top + y);
        // A position without storage reads as opaque black.
        uint32_t v = px ? *px : 0xFF000000;
        if (!alpha) v |= 0xFF000000;
        uint32_t rgb = v & 0xFFFFFF;
        // From monochrome to colour, zero pixels take the destination's text colour and the others
        // its background colour. In the opposite direction, only pixels equal to the source's
        // background colour become white.
        if (srcMono && !destMono) rgb = rgb ? bg : fg;
        else if (!srcMono && destMono) rgb = rgb == srcBk ? 0xFFFFFF : 0;
        pixels[y * width + x] = (v & 0xFF000000) | rgb;
      }
    return true;
  }
};

// Chooses how Transfer combines a pixel. The raster operation counts for Rop alone, so the SRCCOPY
// passed with the other two kinds has no effect.
enum class BlitKind { Rop, Transparent, Alpha };

BOOL Transfer(HDC destDc, int x, int y, int w, int h, HDC srcDc, int sx, int sy, int sw, int sh,
              DWORD rop, BlitKind kind, COLORREF transparent, BLENDFUNCTION blend) {
  Painter dest;
  if (!dest.Begin(destDc)) return FALSE;
  // An operation without a source leaves here before srcDc is touched, so such a call needs no
  // valid source DC.
  if (kind == BlitKind::Rop && !RopUsesSource(rop)) return PatBlt(destDc, x, y, w, h, rop);
  Painter src;
  if (!src.Begin(srcDc)) return FALSE;
  // Device rectangles; a negative extent mirrors the image.
  int dx0 = dest.DevX(x), dx1 = dest.DevX(x + w), dy0 = dest.DevY(y), dy1 = dest.DevY(y + h);
  int sx0 = src.DevX(sx), sx1 = src.DevX(sx + sw), sy0 = src.DevY(sy), sy1 = src.DevY(sy + sh);
  // The image is mirrored only if exactly one side runs backwards. With both widths negative the
  // two reversals cancel out, hence the comparison rather than a test of each.
  bool flipX = (dx1 < dx0) != (sx1 < sx0), flipY = (dy1 < dy0) != (sy1 < sy0);
  RECT dRect{std::min(dx0, dx1), std::min(dy0, dy1), std::max(dx0, dx1), std::max(dy0, dy1)};
  RECT sRect{std::min(sx0, sx1), std::min(sy0, sy1), std::max(sx0, sx1), std::max(sy0, sy1)};
  int dw = dRect.right - dRect.left, dh = dRect.bottom - dRect.top;
  SourceImage image;
  if (dw <= 0 || dh <= 0 || !image.Read(src, sRect, dest)) return TRUE;
  BrushSampler brush;
  bool needPattern = kind == BlitKind::Rop && RopUsesPattern(rop);
  if (needPattern) brush.Load(dest.Attr().brush, dest.Attr(), true);
  uint32_t key = ToPixel(transparent);
  int constAlpha = blend.SourceConstantAlpha;
  bool perPixel = kind == BlitKind::Alpha && (blend.AlphaFormat & AC_SRC_ALPHA);
  for (const RECT& r : dest.Target().visible.Rects()) {
    int left = std::max(r.left, dRect.left), right = std::min(r.right, dRect.right);
    int top = std::max(r.top, dRect.top), bottom = std::min(r.bottom, dRect.bottom);
    for (int yy = top; yy < bottom; ++yy) {
      // Picks the source row by scaling and rounding down: with 5 source rows on 10 device rows,
      // row 7 reads source row 3, or row 1 when flipped. The product is taken in 64 bits because
      // two large extents could overflow an int.
      int iy = static_cast<int>(static_cast<int64_t>(yy - dRect.top) * image.height / dh);
      if (flipY) iy = image.height - 1 - iy;
      for (int xx = left; xx < right; ++xx) {
        uint32_t* px = dest.PixelAt(xx, yy);
        if (!px) continue;
        int ix = static_cast<int>(static_cast<int64_t>(xx - dRect.left) * image.width / dw);
        if (flipX) ix = image.width - 1 - ix;
        uint32_t s = image.pixels[iy * image.width + ix];
        uint32_t d = *px & 0xFFFFFF;
        uint32_t out;
        if (kind == BlitKind::Transparent) {
          if ((s & 0xFFFFFF) == key) continue;
          out = s & 0xFFFFFF;
        } else if (kind == BlitKind::Alpha) {
          int sa = perPixel ? static_cast<int>(s >> 24) : 255;
          int a = sa * constAlpha / 255;
          out = 0;
          for (int shift = 0; shift <= 16; shift += 8) {
            int sc = (s >> shift) & 0xFF, dc = (d >> shift) & 0xFF;
            // Premultiplied source when per-pixel alpha, plain colour otherwise.
            int sv = perPixel ? sc * constAlpha / 255 : sc * a / 255;
            int v = sv + dc * (255 - a) / 255;
            // A premultiplied channel larger than its alpha can push the sum past 255, which would
            // spill into the neighbouring channel.
            out |= static_cast<uint32_t>(std::min(255, v)) << shift;
          }
        } else {
          uint32_t pattern = 0;
          // Unlike in PatFill, a pixel for which the brush has no colour is still written, with a
          // pattern of 0.
          if (needPattern && !brush.At(xx, yy, &pattern)) pattern = 0;
          out = ApplyRop3(rop, pattern, s & 0xFFFFFF, d);
        }
        dest.Write(xx, yy, dest.MonoIfNeeded(out));
      }
    }
  }
  return TRUE;
}

}  // namespace

// The source extent equals the destination's in logical units. The two DCs map separately, so the
// image is still stretched when their scales differ.
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, DWORD rop) {
  return Transfer(dest, x, y, width, height, src, sx, sy, width, height, rop, BlitKind::Rop, 0,
                  BLENDFUNCTION{});
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int sw,
                int sh, DWORD rop) {
  return Transfer(dest, x, y, width, height, src, sx, sy, sw, sh, rop, BlitKind::Rop, 0,
                  BLENDFUNCTION{});
}

BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy,
                    int sw, int sh, COLORREF transparent) {
  return Transfer(dest, x, y, width, height, src, sx, sy, sw, sh, SRCCOPY, BlitKind::Transparent,
                  transparent, BLENDFUNCTION{});
}

BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC src, int sx, int sy, int sw,
                int sh, BLENDFUNCTION blend) {
  return Transfer(dest, x, y, width, height, src, sx, sy, sw, sh, SRCCOPY, BlitKind::Alpha, 0,
                  blend);
}

}  // namespace win
