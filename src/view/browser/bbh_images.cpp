#include "view/browser/bbh_images.h"

#include <functional>

#include "core/exception.h"
#include "platform/win/win.h"
#include "ui/canvas.h"

using namespace win;

namespace tw::view {

namespace {

constexpr int kSize = 16;
// Pixels left in this colour are transparent.
constexpr COLORREF kKey = RGB(255, 0, 255);

// A strip bitmap with a memory context drawing on it; both freed with the object.
class TImageStrip {
 public:
  explicit TImageStrip(int count) : width_(count * kSize) {
    bitmap_ = CreateImageBitmap(width_, kSize, false);
    dc_ = CreateCompatibleDC(nullptr);
    if (!bitmap_ || !dc_) {
      Free();
      throw core::Exception("can not create image list.");
    }
    old_ = SelectObject(dc_, bitmap_);
    canvas_.SetHandle(dc_);
    canvas_.Brush.Color = ui::TColor(kKey);
    canvas_.FillRect(RECT{0, 0, width_, kSize});
  }
  ~TImageStrip() { Free(); }
  TImageStrip(const TImageStrip&) = delete;
  TImageStrip& operator=(const TImageStrip&) = delete;

  ui::TCanvas& Canvas() { return canvas_; }
  // The drawing ends; the list takes the images (the bitmap must not stay selected).
  void AddTo(ui::TImageList& list) {
    canvas_.SetHandle(nullptr);
    SelectObject(dc_, old_);
    old_ = nullptr;
    list.AddMasked(bitmap_, kKey);
  }

 private:
  void Free() {
    canvas_.SetHandle(nullptr);
    if (dc_ && old_) SelectObject(dc_, old_);
    if (dc_) DeleteDC(dc_);
    if (bitmap_) DeleteObject(bitmap_);
    dc_ = nullptr;
    bitmap_ = nullptr;
  }

  int width_;
  HBITMAP bitmap_ = nullptr;
  HDC dc_ = nullptr;
  HGDIOBJ old_ = nullptr;
  ui::TCanvas canvas_;
};

void Box(ui::TCanvas& c, const RECT& r, COLORREF fill, COLORREF line) {
  c.Brush.Color = ui::TColor(fill);
  c.Pen.Color = ui::TColor(line);
  c.Rectangle(r);
}

// A base unit: a single sheet with its ruled lines.
void DrawBaseUnit(ui::TCanvas& c, int x) {
  Box(c, RECT{x + 3, 1, x + 13, 15}, RGB(255, 255, 255), RGB(40, 70, 140));
  c.Pen.Color = ui::TColor(RGB(90, 130, 200));
  for (int y = 4; y <= 12; y += 3) {
    c.MoveTo(x + 5, y);
    c.LineTo(x + 11, y);
  }
}

// A summary unit: a sheet over the two it sums, joined like a small tree.
void DrawSummaryUnit(ui::TCanvas& c, int x) {
  const COLORREF line = RGB(150, 60, 20);
  c.Pen.Color = ui::TColor(line);
  c.MoveTo(x + 8, 6);
  c.LineTo(x + 8, 9);
  c.MoveTo(x + 4, 9);
  c.LineTo(x + 12, 9);
  c.MoveTo(x + 4, 9);
  c.LineTo(x + 4, 11);
  c.MoveTo(x + 12, 9);
  c.LineTo(x + 12, 11);
  Box(c, RECT{x + 4, 1, x + 12, 6}, RGB(250, 200, 90), line);
  Box(c, RECT{x + 1, 11, x + 8, 15}, RGB(255, 255, 255), line);
  Box(c, RECT{x + 9, 11, x + 16, 15}, RGB(255, 255, 255), line);
}

// The current row: a triangle pointing at the row.
void DrawCurrentRow(ui::TCanvas& c, int x) {
  const POINT tip[] = {{x + 5, 3}, {x + 11, 8}, {x + 5, 13}};
  c.Brush.Color = ui::TColor(RGB(20, 120, 40));
  c.Pen.Color = ui::TColor(RGB(20, 90, 30));
  c.Polygon(tip, 3);
}

}  // namespace

TRpBbhImageList::TRpBbhImageList() : ui::TImageList(kSize, kSize, true) {
  TImageStrip strip(2);
  DrawBaseUnit(strip.Canvas(), kBaseUnit * kSize);
  DrawSummaryUnit(strip.Canvas(), kSummaryUnit * kSize);
  strip.AddTo(*this);
}

std::unique_ptr<ui::TImageList> MakeCurrentRowImages() {
  auto list = std::make_unique<ui::TImageList>(kSize, kSize, true);
  TImageStrip strip(1);
  DrawCurrentRow(strip.Canvas(), 0);
  strip.AddTo(*list);
  return list;
}

}  // namespace tw::view
