#pragma once
// Internal: pixel work on a DC's target — mix modes, brushes, masks and raster operations.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/win/gdi_state.h"

namespace win::detail {

// Result of a binary mix mode (R2_*) of pen and destination, on 24-bit pixels.
uint32_t ApplyRop2(int rop2, uint32_t pen, uint32_t dest);
// Result of a ternary raster operation of pattern, source and destination.
uint32_t ApplyRop3(DWORD rop, uint32_t pattern, uint32_t source, uint32_t dest);
bool RopUsesSource(DWORD rop);
bool RopUsesPattern(DWORD rop);

// The brush colour at a device pixel; false for a pixel the brush leaves alone (a clear brush,
// or the background of a hatch with a transparent background mode).
struct BrushSampler {
  bool Load(HBRUSH brush, const DcAttributes& a, bool forceOpaque);
  bool At(int x, int y, uint32_t* pixel) const;
  bool IsNull() const { return null_; }
  bool IsSolid() const { return !null_ && style_ == 0; }

 private:
  bool null_ = true;
  UINT style_ = 0;
  uint32_t color_ = 0;
  uint32_t background_ = 0;
  bool opaque_ = true;
  int hatch_ = 0;
  int originX_ = 0, originY_ = 0;
  std::vector<uint32_t> pattern_;
  int patternW_ = 0, patternH_ = 0;
};

// A mask over a device rectangle: 0 nothing, 1 pen, 2 pen gap (background), 4 fill.
struct ShapeMask {
  RECT box;
  int width = 0, height = 0;
  std::vector<uint8_t> bits;
  void Reset(const RECT& b);
  void Set(int x, int y, uint8_t v) {
    if (x >= box.left && y >= box.top && x < box.right && y < box.bottom)
      bits[(y - box.top) * width + (x - box.left)] |= v;
  }
  // Renders a cairo path (device coordinates) into the mask with the given bit.
  void Render(uint8_t v, const std::function<void(cairo_t*)>& path, bool stroke,
              double lineWidth);
};

class Painter {
 public:
  bool Begin(HDC dc);
  ~Painter();
  const DcAttributes& Attr() const { return dc_->a; }
  DeviceContext* Dc() const { return dc_; }
  const DrawTarget& Target() const { return target_; }
  int DevX(double x) const;
  int DevY(double y) const;
  uint32_t* PixelAt(int dx, int dy) const;  // device coordinates, inside the surface only
  bool Visible(int dx, int dy) const;
  uint32_t Pen() const { return MonoIfNeeded(penColor_); }
  uint32_t MonoIfNeeded(uint32_t pixel) const;
  void Write(int dx, int dy, uint32_t value);  // keeps an alpha surface opaque
  // Write over a device box, row by row; the part off the surface is skipped.
  void WriteBox(int left, int top, int right, int bottom, uint32_t value);

  // Pen lines on the mask (device points): one pixel wide with dash style, or wide strokes.
  void LineToMask(ShapeMask& m, POINT a, POINT b, int* styleCounter) const;
  // The pixels of a one-pixel line from a up to b (b left out), each with its bit of the pen's
  // dashes (1 dash, 2 gap); the counter carries the dashes on from one line to the next.
  template <class Visit>
  void ThinLine(POINT a, POINT b, int* styleCounter, Visit&& visit) const;
  // The pen's dashes in pixels (on, off, on, off...); empty for a solid pen.
  const std::vector<int>& Dashes() const;
  int PenWidthDevice() const;
  bool PenIsNull() const;
  UINT PenStyle() const { return pen_.lopnStyle; }
  // Applies a mask: pen pixels with the mix mode, fill pixels with the brush and mix mode.
  void Apply(const ShapeMask& m, const BrushSampler* brush);
  void Done();

 private:
  DeviceContext* dc_ = nullptr;
  // A printer page's pixels are attached on the first pixel asked for (most of its drawing
  // goes to the document and needs none).
  mutable DrawTarget target_;
  mutable uint32_t* data_ = nullptr;
  mutable int stride_ = 0, width_ = 0, height_ = 0;
  bool Attach() const;
  uint32_t penColor_ = 0;
  LOGPEN pen_;
  bool dirty_ = false;
  RECT touched_{0, 0, 0, 0};  // device box of the pixels written, for printer pages
  void Touch(int sx, int sy);
};

template <class Visit>
void Painter::ThinLine(POINT a, POINT b, int* styleCounter, Visit&& visit) const {
  const std::vector<int>& dashes = Dashes();
  int period = 0;
  for (int n : dashes) period += n;
  auto styleBit = [&](int counter) -> uint8_t {
    if (period == 0) return 1;
    int pos = counter % period;
    for (size_t i = 0; i < dashes.size(); ++i) {
      if (pos < dashes[i]) return (i % 2 == 0) ? 1 : 2;
      pos -= dashes[i];
    }
    return 1;
  };
  int x0 = a.x, y0 = a.y;
  const int x1 = b.x, y1 = b.y;
  const int dx = x1 > x0 ? x1 - x0 : x0 - x1, sx = x0 < x1 ? 1 : -1;
  const int dy = -(y1 > y0 ? y1 - y0 : y0 - y1), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (!(x0 == x1 && y0 == y1)) {  // the end point is not painted
    visit(x0, y0, styleBit((*styleCounter)++));
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

}  // namespace win::detail
