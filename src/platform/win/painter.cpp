/*
 * Does the pixel arithmetic behind drawing on a device context: mixing colours, sampling brushes,
 * rasterising shapes and writing the result. Begin resolves the context into a target surface and
 * must succeed before anything is drawn, since the drawing calls rely on what it found. A shape is
 * first gathered as bits in a ShapeMask, by LineToMask or Render; Apply then turns the bits into
 * colours inside the visible region and mixes them with what is there. Pixels are written straight
 * into cairo's memory, so Done, which the destructor also runs, has to report the change to cairo
 * and pass on the box of written pixels.
 */
#include "platform/win/painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/win/constants.h"
#include "platform/win/gdi.h"

namespace win::detail {

uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dest) {
  if (rop2 == R2_COPYPEN) return pen;
  // The mode number less one is a truth table of four bits, indexed by pen bit * 2 + destination
  // bit. R2_XORPEN is 7, so the table is 0110: entries 1 and 2 are set, which gives (~pen & dest)
  // | (pen & ~dest).
  unsigned table = static_cast<unsigned>(rop2 - 1) & 0xF;
  uint32_t out = 0;
  for (int idx = 0; idx < 4; ++idx) {
    if (!((table >> idx) & 1)) continue;
    uint32_t p = (idx & 2) ? pen : ~pen;
    uint32_t d = (idx & 1) ? dest : ~dest;
    out |= p & d;
  }
  // The complements set the top byte as well; the mask brings the result back to 24 bits.
  return out & 0xFFFFFF;
}

uint32_t ApplyRop3(DWORD rop, uint32_t pattern, uint32_t source, uint32_t dest) {
  // Bits 16 to 23 of the code are a truth table indexed by pattern * 4 + source * 2 + destination.
  // For SRCAND the table is 0x88: entries 3 and 7 are set, so the pattern drops out and source &
  // dest remains.
  unsigned table = (rop >> 16) & 0xFF;
  if (table == 0xCC) return source;
  if (table == 0xF0) return pattern;
  uint32_t out = 0;
  for (int idx = 0; idx < 8; ++idx) {
    if (!((table >> idx) & 1)) continue;
    uint32_t p = (idx & 4) ? pattern : ~pattern;
    uint32_t s = (idx & 2) ? source : ~source;
    uint32_t d = (idx & 1) ? dest : ~dest;
    out |= p & s & d;
  }
  return out & 0xFFFFFF;
}

// The operation depends on the source when swapping source bits changes the table.
bool RopUsesSource(DWORD rop) {
  unsigned t = (rop >> 16) & 0xFF;
  // Compares the entries with source bit 1 (2, 3, 6, 7) to those with source bit 0 (0, 1, 4, 5).
  // SRCCOPY, 0xCC, gives 0x33 against 0 and needs a source; PATCOPY, 0xF0, gives 0x30 on both
  // sides and needs none.
  return ((t >> 2) & 0x33) != (t & 0x33);
}

bool RopUsesPattern(DWORD rop) {
  unsigned t = (rop >> 16) & 0xFF;
  // The upper four entries are those with pattern bit 1. For 0xF0 they are 0xF against 0, so the
  // pattern matters; for 0xCC both halves are 0xC.
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// Copies all that At needs out of the brush and the attributes, pattern pixels included, so later
// changes to either do not reach a loaded sampler. Answers false for a missing or null brush, and
// At then paints nothing.
bool BrushSampler::Load(HBRUSH brush, const DcAttributes& a, bool forceOpaque) {
  GdiObject* o = FindGdi(brush, GdiKind::Brush);
  null_ = !o || o->brush.lbStyle == BS_NULL;
  if (null_) return false;
  style_ = o->brush.lbStyle;
  color_ = ToPixel(o->brush.lbColor);
  background_ = ToPixel(a.bkColor);
  opaque_ = forceOpaque || a.bkMode == OPAQUE;
  hatch_ = static_cast<int>(o->brush.lbHatch);
  originX_ = a.brushOrigin.x;
  originY_ = a.brushOrigin.y;
  if (style_ == BS_PATTERN && o->bitmap) {
    cairo_surface_t* s = o->bitmap->surface;
    cairo_surface_flush(s);
    patternW_ = cairo_image_surface_get_width(s);
    patternH_ = cairo_image_surface_get_height(s);
    // Cairo counts the stride in bytes, while the loop below steps in 32-bit pixels.
    int stride = cairo_image_surface_get_stride(s) / 4;
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s));
    pattern_.resize(static_cast<size_t>(patternW_) * patternH_);
    for (int y = 0; y < patternH_; ++y)
      for (int x = 0; x < patternW_; ++x) {
        uint32_t p = data[y * stride + x] & 0xFFFFFF;
        // A monochrome pattern takes the DC's colours: white is background, black text colour.
        if (o->bitmap->monochrome) p = p ? ToPixel(a.bkColor) : ToPixel(a.textColor);
        pattern_[y * patternW_ + x] = p;
      }
  }
  return true;
}

bool BrushSampler::At(int x, int y, uint32_t* pixel) const {
  if (null_) return false;
  if (style_ == BS_SOLID) {
    *pixel = color_;
    return true;
  }
  // The second remainder keeps the cell position in 0 to 7 left of or above the origin, where %
  // alone is negative: at distance -3 it gives (-3 + 8) % 8 = 5.
  int px = ((x - originX_) % 8 + 8) % 8;
  int py = ((y - originY_) % 8 + 8) % 8;
  if (style_ == BS_PATTERN) {
    // A pattern brush without a bitmap has no pixels and a zero size, so this test also keeps the
    // remainders below from dividing by zero.
    if (pattern_.empty()) return false;
    int qx = ((x - originX_) % patternW_ + patternW_) % patternW_;
    int qy = ((y - originY_) % patternH_ + patternH_) % patternH_;
    *pixel = pattern_[qy * patternW_ + qx];
    return true;
  }
  bool on = false;
  switch (hatch_) {
    case HS_HORIZONTAL: on = py == 0; break;
    case HS_VERTICAL: on = px == 0; break;
    case HS_FDIAGONAL: on = px == py; break;
    case HS_BDIAGONAL: on = px + py == 7; break;
    case HS_CROSS: on = px == 0 || py == 0; break;
    case HS_DIAGCROSS: on = px == py || px + py == 7; break;
  }
  if (on) {
    *pixel = color_;
    return true;
  }
  if (!opaque_) return false;
  *pixel = background_;
  return true;
}

// An inverted or empty rectangle gives size 0 and no bits; Set and Render then leave the mask
// alone.
void ShapeMask::Reset(const RECT& b) {
  box = b;
  width = std::max<int>(0, b.right - b.left);
  height = std::max<int>(0, b.bottom - b.top);
  bits.assign(static_cast<size_t>(width) * height, 0);
}

// Draws into a temporary 8-bit surface the size of the box, then merges the covered pixels into
// the mask. Bits are OR-ed in, so a fill and an outline can share one mask.
void ShapeMask::Render(uint8_t v, const std::function<void(cairo_t*)>& path, bool stroke,
                       double lineWidth) {
  if (width <= 0 || height <= 0) return;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  cairo_t* cr = cairo_create(s);
  // Without antialiasing a pixel is either covered or not, which the threshold of 128 below relies
  // on for hard edges.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_translate(cr, -box.left, -box.top);
  path(cr);
  if (stroke) {
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  } else {
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  // Cairo may pad its rows, so the stride can exceed the width; the mask's own rows are packed.
  int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (data[y * stride + x] >= 128) bits[y * width + x] |= v;
  cairo_surface_destroy(s);
}

bool Painter::Begin(HDC dc) {
  dc_ = FindDc(dc);
  if (!dc_ || !ResolveTarget(dc, &target_, false)) return false;
  // A context without a valid pen gets the null style, so PenIsNull answers true and LineToMask
  // draws nothing.
  if (GdiObject* p = FindGdi(dc_->a.pen, GdiKind::Pen)) pen_ = p->pen;
  else pen_.lopnStyle = PS_NULL;
  penColor_ = ToPixel(pen_.lopnColor);
  // A printer context succeeds without pixels; PixelAt and WriteBox attach them when they are
  // first needed.
  return dc_->printer || Attach();
}

// Fills the mutable pixel fields once and returns at once on later calls. It is const so that
// PixelAt can trigger it.
bool Painter::Attach() const {
  if (data_) return true;
  if (!target_.surface && dc_->printer) target_.surface = PrinterLayer(dc_);
  if (!target_.surface) return false;
  // Pending cairo drawing must reach memory before the pixels are read or changed directly.
  cairo_surface_flush(target_.surface);
  data_ = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target_.surface));
  stride_ = cairo_image_surface_get_stride(target_.surface) / 4;
  width_ = cairo_image_surface_get_width(target_.surface);
  height_ = cairo_image_surface_get_height(target_.surface);
  return data_ != nullptr;
}

Painter::~Painter() { Done(); }

// Clears the dirty flag and the box at the end, so calling it by hand and again from the
// destructor reports each batch of writes once.
void Painter::Done() {
  if (dirty_ && target_.surface) cairo_surface_mark_dirty(target_.surface);
  if (dirty_ && target_.touched && touched_.right > touched_.left) {
    RECT& t = *target_.touched;
    // A box with right <= left counts as empty and is replaced; otherwise the two boxes are
    // united.
    if (t.right <= t.left) t = touched_;
    else t = RECT{std::min(t.left, touched_.left), std::min(t.top, touched_.top),
                  std::max(t.right, touched_.right), std::max(t.bottom, touched_.bottom)};
  }
  touched_ = RECT{0, 0, 0, 0};
  dirty_ = false;
}

// Surface coordinates of a written pixel join the box.
void Painter::Touch(int sx, int sy) {
  if (!target_.touched) return;
  if (touched_.right <= touched_.left) {
    touched_ = RECT{sx, sy, sx + 1, sy + 1};
    return;
  }
  touched_.left = std::min(touched_.left, static_cast<LONG>(sx));
  touched_.top = std::min(touched_.top, static_cast<LONG>(sy));
  touched_.right = std::max(touched_.right, static_cast<LONG>(sx + 1));
  touched_.bottom = std::max(touched_.bottom, static_cast<LONG>(sy + 1));
}

// Rounds halves upward on both sides of zero, so 2.5 becomes 3 and -2.5 becomes -2, and
// neighbouring edges keep their spacing across the origin.
int Painter::DevX(double x) const { return static_cast<int>(std::floor(MapX(dc_->a, x) + 0.5)); }
int Painter::DevY(double y) const { return static_cast<int>(std::floor(MapY(dc_->a, y) + 0.5)); }

uint32_t* Painter::PixelAt(int dx, int dy) const {
  if (!data_ && !Attach()) return nullptr;
  int sx = dx + target_.originX, sy = dy + target_.originY;
  if (sx < 0 || sy < 0 || sx >= width_ || sy >= height_) return nullptr;
  return data_ + static_cast<size_t>(sy) * stride_ + sx;
}

bool Painter::Visible(int dx, int dy) const { return target_.visible.Contains(dx, dy); }

uint32_t Painter::MonoIfNeeded(uint32_t p) const {
  if (!target_.monochrome) return p;
  int sum = ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
  // The limit is 3 * 128: grey 0x808080 sums to 384 and turns white, 0x7F7F7F sums to 381 and
  // turns black.
  return sum >= 384 ? 0xFFFFFF : 0;
}

// Only the surface bounds are checked here, not the visible region.
void Painter::Write(int dx, int dy, uint32_t value) {
  uint32_t* px = PixelAt(dx, dy);
  if (!px) return;
  *px = 0xFF000000 | (value & 0xFFFFFF);
  dirty_ = true;
  Touch(dx + target_.originX, dy + target_.originY);
}

void Painter::WriteBox(int left, int top, int right, int bottom, uint32_t value) {
  if (!Attach()) return;
  const int sl = std::max(left + target_.originX, 0);
  const int st = std::max(top + target_.originY, 0);
  const int sr = std::min(right + target_.originX, width_);
  const int sb = std::min(bottom + target_.originY, height_);
  if (sl >= sr || st >= sb) return;
  const uint32_t pixel = 0xFF000000 | (value & 0xFFFFFF);
  for (int y = st; y < sb; ++y) {
    uint32_t* row = data_ + static_cast<size_t>(y) * stride_;
    std::fill(row + sl, row + sr, pixel);
  }
  dirty_ = true;
  // Touching two opposite corners is enough to grow the box over the whole area. The right and
  // bottom edges are exclusive, hence the - 1.
  Touch(sl, st);
  Touch(sr - 1, sb - 1);
}

bool Painter::PenIsNull() const { return (pen_.lopnStyle & PS_STYLE_MASK) == PS_NULL; }

int Painter::PenWidthDevice() const {
  // A width of 0 or 1 stays one pixel at any scale; wider pens are scaled but never vanish.
  if (pen_.lopnWidth.x <= 1) return 1;
  return std::max(1, static_cast<int>(std::lround(std::fabs(ScaleX(dc_->a, pen_.lopnWidth.x)))));
}

// Wide pens are stroked solid with round caps and leave the style counter alone; one-pixel pens
// follow the dashes and omit the end point.
void Painter::LineToMask(ShapeMask& m, POINT a, POINT b, int* styleCounter) const {
  if (PenIsNull()) return;
  int width = PenWidthDevice();
  if (width > 1) {
    // An odd width centres on the pixel, an even one on its top-left corner, so that a
    // width-2 line covers its own row and the one above.
    double c = (width % 2) ? 0.5 : 0.0;
    m.Render(1, [&](cairo_t* cr) {
      cairo_move_to(cr, a.x + c, a.y + c);
      cairo_line_to(cr, b.x + c, b.y + c);
    }, true, width);
    return;
  }
  ThinLine(a, b, styleCounter, [&m](int x, int y, uint8_t bit) { m.Set(x, y, bit); });
}

// Even entries are dashes and odd ones gaps. With PS_DASH the period is 24, so counter 20 lies
// past the 18 dash pixels and falls in the gap.
const std::vector<int>& Painter::Dashes() const {
  // Dash patterns of one-pixel pens, in pixels: on, off, on, off...
  static const std::vector<int> kSolid, kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6},
      kDashDotDot{9, 3, 3, 3, 3, 3};
  switch (pen_.lopnStyle & PS_STYLE_MASK) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    default: return kSolid;
  }
}

void Painter::Apply(const ShapeMask& m, const BrushSampler* brush) {
  int rop2 = dc_->a.rop2;
  uint32_t background = MonoIfNeeded(ToPixel(dc_->a.bkColor));
  bool opaqueGaps = dc_->a.bkMode == OPAQUE;
  // The mask is cut to each visible rectangle in turn. These must not overlap: a mode such as XOR
  // would mix a shared pixel twice.
  for (const RECT& r : target_.visible.Rects()) {
    int left = std::max(r.left, m.box.left), right = std::min(r.right, m.box.right);
    int top = std::max(r.top, m.box.top), bottom = std::min(r.bottom, m.box.bottom);
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) {
        uint8_t v = m.bits[(y - m.box.top) * m.width + (x - m.box.left)];
        if (!v) continue;
        uint32_t* px = PixelAt(x, y);
        if (!px) continue;
        uint32_t source;
        // The pen bit wins over the gap bit and the gap over the fill, so a pixel with value 5
        // (pen and fill) takes the pen colour.
        if (v & 1) {
          source = Pen();
        } else if (v & 2) {
          if (!opaqueGaps) continue;
          source = background;
        } else {
          // Without a brush, or where the brush leaves the pixel alone, the destination stays as
          // it is.
          if (!brush || !brush->At(x, y, &source)) continue;
          source = MonoIfNeeded(source);
        }
        *px = 0xFF000000 | ApplyRop2(rop2, source, *px & 0xFFFFFF);
        dirty_ = true;
        Touch(x + target_.originX, y + target_.originY);
      }
    }
  }
}

}  // namespace win::detail
