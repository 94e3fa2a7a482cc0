#include "platform/win/print_shapes.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "platform/win/region.h"

namespace win::detail {

namespace {

// Where a shape goes on the page: solid boxes are cut to the visible rectangles and queued on
// the document; other paths get a context on it, clipped to the visible area unless the shape
// lies inside it.
class ShapeSink {
 public:
  explicit ShapeSink(Painter& p) : p_(p) {}
  ~ShapeSink() {
    if (cr_) cairo_destroy(cr_);
  }
  ShapeSink(const ShapeSink&) = delete;
  ShapeSink& operator=(const ShapeSink&) = delete;

  // Whether the document can take the DC's shapes: a printer page, the pen or brush copied as
  // it is, in colour.
  static bool Takes(const Painter& p) {
    return p.Dc()->printer && p.Attr().rop2 == R2_COPYPEN && !p.Target().monochrome;
  }

  void Box(int left, int top, int right, int bottom, uint32_t color) {
    if (right <= left || bottom <= top) return;
    const RECT box{left + p_.Target().originX, top + p_.Target().originY, right + p_.Target().originX,
                   bottom + p_.Target().originY};
    for (const RECT& v : p_.Target().visible.Rects()) {
      RECT cut;
      if (win::IntersectRect(&cut, &box, &v)) QueuePrinterBox(p_.Dc(), cut, color);
    }
  }

  // A context for paths within the device box (grown by the pen).
  cairo_t* Path(RECT box) {
    if (cr_) return cr_;
    const int grow = p_.PenWidthDevice() + 1;
    win::InflateRect(&box, grow, grow);
    RECT onPage = box;
    win::OffsetRect(&onPage, p_.Target().originX, p_.Target().originY);
    cr_ = BeginDocumentText(p_.Dc(), &onPage);
    if (!cr_) return nullptr;
    cairo_translate(cr_, p_.Target().originX, p_.Target().originY);
    const std::vector<RECT>& visible = p_.Target().visible.Rects();
    const bool inside = visible.size() == 1 && box.left >= visible[0].left && box.top >= visible[0].top &&
                        box.right <= visible[0].right && box.bottom <= visible[0].bottom;
    if (!inside) {
      for (const RECT& r : visible) cairo_rectangle(cr_, r.left, r.top, r.right - r.left, r.bottom - r.top);
      cairo_clip(cr_);
    }
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    return cr_;
  }

 private:
  Painter& p_;
  cairo_t* cr_ = nullptr;
};

void SetColor(cairo_t* cr, uint32_t pixel) {
  cairo_set_source_rgb(cr, ((pixel >> 16) & 0xFF) / 255.0, ((pixel >> 8) & 0xFF) / 255.0,
                       (pixel & 0xFF) / 255.0);
}

bool SolidColor(const BrushSampler& brush, uint32_t* color) {
  return brush.IsSolid() && brush.At(0, 0, color);
}

// A one-dot stroke between the centres of two pixels.
void SlantedStroke(ShapeSink& sink, uint32_t color, POINT a, POINT b, cairo_line_cap_t cap) {
  cairo_t* cr = sink.Path(RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)});
  if (!cr) return;
  SetColor(cr, color);
  cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
  cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
  cairo_set_line_width(cr, 1);
  cairo_set_line_cap(cr, cap);
  cairo_stroke(cr);
}

// A one-dot line covers the pixels from a up to b, b itself left out, as the raster does.
void ThinSegment(ShapeSink& sink, uint32_t color, POINT a, POINT b) {
  if (a.y == b.y) {
    if (a.x < b.x) sink.Box(a.x, a.y, b.x, a.y + 1, color);
    else sink.Box(b.x + 1, a.y, a.x + 1, a.y + 1, color);
  } else if (a.x == b.x) {
    if (a.y < b.y) sink.Box(a.x, a.y, a.x + 1, b.y, color);
    else sink.Box(a.x, b.y + 1, a.x + 1, a.y + 1, color);
  } else {
    SlantedStroke(sink, color, a, b, CAIRO_LINE_CAP_BUTT);
  }
}

// A one-dot dashed line as runs of dashes and gaps: a run along a row or column is a box, a
// slanted one a stroke from its first pixel to its last. Gaps take the background colour when the
// background is opaque, as on the screen.
void DashedSegment(ShapeSink& sink, const Painter& p, POINT a, POINT b, int* counter) {
  const uint32_t gap = ToPixel(p.Attr().bkColor);
  const bool opaque = p.Attr().bkMode == OPAQUE;
  POINT first{0, 0}, last{0, 0};
  uint8_t bit = 0;
  auto flush = [&] {
    if (bit == 0 || (bit == 2 && !opaque)) return;
    const uint32_t color = bit == 1 ? p.Pen() : gap;
    if (first.y == last.y || first.x == last.x) {
      sink.Box(std::min(first.x, last.x), std::min(first.y, last.y), std::max(first.x, last.x) + 1,
               std::max(first.y, last.y) + 1, color);
    } else {
      SlantedStroke(sink, color, first, last, CAIRO_LINE_CAP_SQUARE);
    }
  };
  p.ThinLine(a, b, counter, [&](int x, int y, uint8_t b2) {
    if (b2 != bit) {
      flush();
      bit = b2;
      first = POINT{x, y};
    }
    last = POINT{x, y};
  });
  flush();
}

// One-dot lines through the points, dashed or solid; the dashes run on from line to line.
void ThinLines(ShapeSink& sink, const Painter& p, const std::vector<POINT>& dev, bool closed) {
  const size_t n = dev.size();
  const size_t lines = closed ? n : n - 1;
  int counter = 0;
  for (size_t i = 0; i < lines; ++i) {
    const POINT a = dev[i], b = dev[(i + 1) % n];
    if (p.Dashes().empty()) ThinSegment(sink, p.Pen(), a, b);
    else DashedSegment(sink, p, a, b, &counter);
  }
}

// The pen along the points: odd widths centre on the pixel, even ones on its top-left corner.
void StrokePoints(ShapeSink& sink, const Painter& p, const std::vector<POINT>& dev, bool closed,
                  const RECT& box) {
  const int width = p.PenWidthDevice();
  if (width <= 1) {
    ThinLines(sink, p, dev, closed);
    return;
  }
  cairo_t* cr = sink.Path(box);
  if (!cr) return;
  SetColor(cr, p.Pen());
  const double c = (width % 2) ? 0.5 : 0.0;
  cairo_move_to(cr, dev[0].x + c, dev[0].y + c);
  for (size_t i = 1; i < dev.size(); ++i) cairo_line_to(cr, dev[i].x + c, dev[i].y + c);
  if (closed) cairo_close_path(cr);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

}  // namespace

bool PrintPolyline(Painter& p, const std::vector<POINT>& dev, bool closed, bool fill) {
  if (!ShapeSink::Takes(p)) return false;
  BrushSampler brush;
  uint32_t fillColor = 0;
  const bool filled = fill && brush.Load(p.Attr().brush, p.Attr(), false);
  if (filled && !SolidColor(brush, &fillColor)) return false;
  RECT box{dev[0].x, dev[0].y, dev[0].x, dev[0].y};
  for (const POINT& pt : dev)
    box = RECT{std::min(box.left, pt.x), std::min(box.top, pt.y), std::max(box.right, pt.x), std::max(box.bottom, pt.y)};
  ShapeSink sink(p);
  if (filled) {
    cairo_t* cr = sink.Path(box);
    if (!cr) return true;
    cairo_move_to(cr, dev[0].x, dev[0].y);
    for (size_t i = 1; i < dev.size(); ++i) cairo_line_to(cr, dev[i].x, dev[i].y);
    cairo_close_path(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    SetColor(cr, fillColor);
    cairo_fill(cr);
  }
  if (!p.PenIsNull()) StrokePoints(sink, p, dev, closed, box);
  return true;
}

bool PrintRectangle(Painter& p, const RECT& box) {
  if (!ShapeSink::Takes(p)) return false;
  BrushSampler brush;
  uint32_t fillColor = 0;
  const bool filled = brush.Load(p.Attr().brush, p.Attr(), false);
  if (filled && !SolidColor(brush, &fillColor)) return false;
  ShapeSink sink(p);
  if (filled) {
    // Without a pen the filled area is one pixel smaller to the right and bottom.
    if (p.PenIsNull()) sink.Box(box.left, box.top, box.right - 1, box.bottom - 1, fillColor);
    else sink.Box(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1, fillColor);
  }
  if (p.PenIsNull()) return true;
  const int width = p.PenWidthDevice();
  if (width > 1) {
    cairo_t* cr = sink.Path(box);
    if (!cr) return true;
    SetColor(cr, p.Pen());
    cairo_rectangle(cr, box.left + 0.5, box.top + 0.5, box.right - box.left - 1, box.bottom - box.top - 1);
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    return true;
  }
  if (p.Dashes().empty()) {
    sink.Box(box.left, box.top, box.right, box.top + 1, p.Pen());
    sink.Box(box.left, box.bottom - 1, box.right, box.bottom, p.Pen());
    sink.Box(box.left, box.top + 1, box.left + 1, box.bottom - 1, p.Pen());
    sink.Box(box.right - 1, box.top + 1, box.right, box.bottom - 1, p.Pen());
    return true;
  }
  ThinLines(sink, p, {{box.left, box.top}, {box.right - 1, box.top}, {box.right - 1, box.bottom - 1},
                      {box.left, box.bottom - 1}}, true);
  if (box.right - box.left == 1 || box.bottom - box.top == 1)
    sink.Box(box.right - 1, box.bottom - 1, box.right, box.bottom, p.Pen());
  return true;
}

bool PrintOutline(Painter& p, const RECT& box, bool fillable, const std::function<void(cairo_t*, double)>& path) {
  if (!ShapeSink::Takes(p)) return false;
  BrushSampler brush;
  uint32_t fillColor = 0;
  const bool filled = fillable && brush.Load(p.Attr().brush, p.Attr(), false);
  if (filled && !SolidColor(brush, &fillColor)) return false;
  ShapeSink sink(p);
  cairo_t* cr = sink.Path(box);
  if (!cr) return true;
  if (filled) {
    path(cr, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    SetColor(cr, fillColor);
    cairo_fill(cr);
  }
  if (p.PenIsNull()) return true;
  const int width = p.PenWidthDevice();
  path(cr, 0.5);
  cairo_set_line_width(cr, width);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  const std::vector<int>& dashes = p.Dashes();
  if (width > 1 || dashes.empty()) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  } else {
    // Gaps show the background when it is opaque; the dashes go over it.
    if (p.Attr().bkMode == OPAQUE) {
      SetColor(cr, ToPixel(p.Attr().bkColor));
      cairo_stroke_preserve(cr);
    }
    const std::vector<double> lengths(dashes.begin(), dashes.end());
    cairo_set_dash(cr, lengths.data(), static_cast<int>(lengths.size()), 0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  }
  SetColor(cr, p.Pen());
  cairo_stroke(cr);
  return true;
}

bool PrintFill(Painter& p, const RECT& device, const BrushSampler& brush) {
  uint32_t color = 0;
  if (!ShapeSink::Takes(p) || !SolidColor(brush, &color)) return false;
  ShapeSink sink(p);
  sink.Box(device.left, device.top, device.right, device.bottom, color);
  return true;
}

}  // namespace win::detail
