/*
 * Draws with GDI calls and compares the resulting pixels, regions and attributes with values
 * worked out by hand. Most tests draw into a Canvas, which owns a memory DC and its bitmap, and
 * read the colours back straight from the bitmap, so that clipping and mapping affect the drawing
 * but not the reading. The last test draws through the DCs of a parent and a child window instead.
 * Pens, brushes and bitmaps have to be selected out of a DC before they are deleted, which sets
 * the order of the clean-up lines.
 */
#include <gtest/gtest.h>

#include "window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

// A memory DC over a colour bitmap, filled white.
class Canvas {
 public:
  // A new memory DC holds only a one-pixel monochrome bitmap, so nothing useful can be drawn
  // before the colour bitmap is selected. The replaced one is kept for the destructor.
  Canvas(int w, int h) : w_(w), h_(h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateImageBitmap(w, h, false);
    old_ = SelectObject(dc, bitmap);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~Canvas() {
    // Puts the first bitmap back, since one that is still selected can't be deleted.
    SelectObject(dc, old_);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // x and y are device pixels from the top left, whatever mapping or clipping the DC has, and must
  // lie inside the bitmap.
  COLORREF At(int x, int y) const {
    BitmapPixels p = GetBitmapPixels(bitmap);
    uint32_t v = p.data[y * p.stride + x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  }
  // A copy of all pixels, row by row, so that two states of the canvas can be compared with ==.
  std::vector<COLORREF> All() const {
    std::vector<COLORREF> out;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) out.push_back(At(x, y));
    return out;
  }
  HDC dc;
  HBITMAP bitmap;

 private:
  int w_, h_;
  HGDIOBJ old_;
};

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The right and bottom edges aren't painted. The rectangle is in logical units, so the DC's
// mapping applies to it.
void Fill(HDC dc, RECT r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

TEST(Gdi, RegionsCombine) {
  // The two squares overlap from 5 to 10. The target d must exist before CombineRgn can write to
  // it, but its first shape doesn't matter.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    POINT in, out;
    int kind;
  } cases[] = {
      {RGN_AND, {7, 7}, {2, 2}, SIMPLEREGION},
      {RGN_OR, {12, 12}, {12, 2}, COMPLEXREGION},
      {RGN_DIFF, {2, 2}, {7, 7}, COMPLEXREGION},
      {RGN_XOR, {12, 12}, {7, 7}, COMPLEXREGION},
  };
  // Each mode is checked with one point inside and one outside. For RGN_OR, (12, 2) lies in the
  // bounding box but in neither square; for RGN_XOR, (7, 7) is in both and so drops out.
  for (const auto& c : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, c.mode), c.kind) << c.mode;
    EXPECT_TRUE(PtInRegion(d, c.in.x, c.in.y)) << c.mode;
    EXPECT_FALSE(PtInRegion(d, c.out.x, c.out.y)) << c.mode;
  }
  CombineRgn(d, a, b, RGN_OR);
  RECT box;
  GetRgnBox(d, &box);
  // The box encloses both squares, including the corners that belong to neither.
  EXPECT_EQ(box, (RECT{0, 0, 15, 15}));
  HRGN same = CreateRectRgn(0, 0, 0, 0);
  // With the operands swapped the union must cover the same area.
  CombineRgn(same, b, a, RGN_OR);
  EXPECT_TRUE(EqualRgn(d, same));
  CombineRgn(d, a, a, RGN_DIFF);
  EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
  for (HRGN r : {a, b, d, same}) DeleteObject(r);
}

TEST(Gdi, ClipRegionsLimitDrawing) {
  Canvas c(40, 40);
  HRGN r = CreateRectRgn(10, 10, 20, 20);
  HRGN r2 = CreateRectRgn(25, 25, 30, 30);
  // The target may also be a source: r becomes both squares together.
  CombineRgn(r, r, r2, RGN_OR);
  SelectClipRgn(c.dc, r);
  // Cuts the pixels 12 and 13 out of the first square, in both directions.
  ExcludeClipRect(c.dc, 12, 12, 14, 14);
  Fill(c.dc, RECT{0, 0, 40, 40}, kRed);
  EXPECT_EQ(c.At(10, 10), kRed);
  EXPECT_EQ(c.At(19, 19), kRed);
  EXPECT_EQ(c.At(27, 27), kRed);
  EXPECT_EQ(c.At(12, 12), kWhite);  // excluded
  EXPECT_EQ(c.At(20, 20), kWhite);
  EXPECT_EQ(c.At(5, 5), kWhite);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), COMPLEXREGION);
  // From the top left of the first square to the bottom right of the second; the hole and the
  // space between don't change the box.
  EXPECT_EQ(box, (RECT{10, 10, 30, 30}));
  // A null region lifts the clipping, so the fill at 0, 0 arrives. The DC worked with a copy,
  // which leaves r to be deleted here.
  SelectClipRgn(c.dc, nullptr);
  Fill(c.dc, RECT{0, 0, 1, 1}, kBlue);
  EXPECT_EQ(c.At(0, 0), kBlue);
  DeleteObject(r);
  DeleteObject(r2);
}

TEST(Gdi, AnisotropicMappingScalesAndMoves) {
  Canvas c(80, 80);
  // The mode must be set first, since most modes ignore changes to the extents.
  SetMapMode(c.dc, MM_ANISOTROPIC);
  SetWindowExtEx(c.dc, 100, 100, nullptr);
  // x is scaled by 50/100 and y by 25/100, then the origin adds 10. The square of 100 thus ends
  // before x = 60 and y = 35, so (59, 34) is its last pixel.
  SetViewportExtEx(c.dc, 50, 25, nullptr);
  SetViewportOrgEx(c.dc, 10, 10, nullptr);
  Fill(c.dc, RECT{0, 0, 100, 100}, kRed);
  EXPECT_EQ(c.At(10, 10), kRed);
  EXPECT_EQ(c.At(59, 34), kRed);
  EXPECT_EQ(c.At(60, 34), kWhite);
  EXPECT_EQ(c.At(59, 35), kWhite);
  EXPECT_EQ(c.At(9, 9), kWhite);
  POINT p[2] = {{40, 80}, {0, 0}};
  LPtoDP(c.dc, p, 2);
  // 40 * 0.5 + 10 = 30 and 80 * 0.25 + 10 = 30.
  EXPECT_EQ(p[0], (POINT{30, 30}));
  EXPECT_EQ(p[1], (POINT{10, 10}));
  DPtoLP(c.dc, p, 2);
  EXPECT_EQ(p[0], (POINT{40, 80}));
  // Isotropic keeps one scale: the smaller of the two.
  SetMapMode(c.dc, MM_ISOTROPIC);
  SetWindowExtEx(c.dc, 100, 100, nullptr);
  // The window extent has to be set before this one, which is adjusted to it: x would allow
  // 50/100, y only 25/100, so both become 25.
  SetViewportExtEx(c.dc, 50, 25, nullptr);
  SIZE v;
  GetViewportExtEx(c.dc, &v);
  EXPECT_EQ(v, (SIZE{25, 25}));
  // Metric modes grow upward.
  SetMapMode(c.dc, MM_LOMETRIC);
  // Takes away the origin of 10, 10, which would otherwise be added to the result.
  SetViewportOrgEx(c.dc, 0, 0, nullptr);
  // A unit is a tenth of a millimetre, so 254 units are one inch, or 96 pixels at 96 dpi. y is
  // negative because down is negative in this mode.
  POINT m{254, -254};
  LPtoDP(c.dc, &m, 1);
  EXPECT_EQ(m, (POINT{96, 96}));
}

// Gives neighbouring pixels different colours, so that a pixel restored wrongly or in the wrong
// place shows up. Pixel (1, 1), for example, is RGB(7, 11, 10).
void Background(Canvas& c, int w, int h) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(c.dc, x, y, RGB(x * 7 % 256, y * 11 % 256, (x + y) * 5 % 256));
}

TEST(Gdi, NotXorPenDrawnTwiceRestoresThePixels) {
  for (int width : {1, 5}) {
    for (int style : {static_cast<int>(PS_SOLID), static_cast<int>(PS_DOT)}) {
      Canvas c(40, 40);
      Background(c, 40, 40);
      auto before = c.All();
      HPEN pen = CreatePen(style, width, RGB(200, 30, 90));
      HGDIOBJ old = SelectObject(c.dc, pen);
      // The result is the inverse of pixel xor pen. Doing it twice gives the pixel back, even
      // where the line and the frame cross within one pass.
      SetROP2(c.dc, R2_NOTXORPEN);
      SetBkMode(c.dc, TRANSPARENT);
      auto draw = [&] {
        MoveToEx(c.dc, 3, 5, nullptr);
        LineTo(c.dc, 35, 30);
        POINT frame[4] = {{5, 5}, {30, 5}, {30, 20}, {5, 20}};
        // White leaves the inside as it was: 0x12 xor 0xFF is 0xED, and its inverse is 0x12 again.
        Polygon(c.dc, frame, 4);  // the default white brush fills with not-xor too
      };
      draw();
      // The first pass must change something, or the comparison after the second would prove
      // nothing.
      EXPECT_NE(c.All(), before) << width << " " << style;
      draw();
      EXPECT_EQ(c.All(), before) << width << " " << style;
      SelectObject(c.dc, old);
      DeleteObject(pen);
    }
  }
}

TEST(Gdi, LinesPaintTheStartAndNotTheEnd) {
  Canvas c(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  SelectObject(c.dc, pen);
  MoveToEx(c.dc, 2, 3, nullptr);
  LineTo(c.dc, 10, 3);
  EXPECT_EQ(c.At(2, 3), kBlue);
  EXPECT_EQ(c.At(9, 3), kBlue);
  EXPECT_EQ(c.At(10, 3), kWhite);
  POINT pos;
  GetCurrentPositionEx(c.dc, &pos);
  // The position moves to the end point although that pixel isn't painted, so a following LineTo
  // would start there.
  EXPECT_EQ(pos, (POINT{10, 3}));
  // Selecting a stock pen releases the test's own, which can then be deleted.
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  DeleteObject(pen);
}

TEST(Gdi, RectangleHasPenOutlineAndBrushInside) {
  Canvas c(20, 20);
  HPEN pen = CreatePen(PS_SOLID, 1, kBlue);
  HBRUSH brush = CreateSolidBrush(kRed);
  SelectObject(c.dc, pen);
  SelectObject(c.dc, brush);
  // Covers x from 2 to 9 and y from 2 to 7; the outline lies on the outermost of these pixels.
  Rectangle(c.dc, 2, 2, 10, 8);
  EXPECT_EQ(c.At(2, 2), kBlue);
  EXPECT_EQ(c.At(9, 7), kBlue);
  EXPECT_EQ(c.At(10, 8), kWhite);
  EXPECT_EQ(c.At(5, 5), kRed);
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, 12, 12, 16, 16);  // without a pen: one pixel smaller
  EXPECT_EQ(c.At(12, 12), kRed);
  EXPECT_EQ(c.At(14, 14), kRed);
  EXPECT_EQ(c.At(15, 15), kWhite);
  SelectObject(c.dc, GetStockObject(BLACK_PEN));
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(pen);
  DeleteObject(brush);
}

TEST(Gdi, HatchBrushesPaintLinesOverTheBackground) {
  Canvas c(16, 16);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, kBlue);
  // In the default opaque mode the gaps between the hatch lines take the background colour.
  SetBkColor(c.dc, kRed);
  RECT r{0, 0, 16, 16};
  FillRect(c.dc, &r, hatch);
  EXPECT_EQ(c.At(0, 0), kBlue);
  // The lines repeat every 8 pixels: x = 8 is on a vertical one, while (3, 3) falls between them.
  EXPECT_EQ(c.At(8, 3), kBlue);
  EXPECT_EQ(c.At(3, 3), kRed);
  Canvas t(16, 16);
  SetBkMode(t.dc, TRANSPARENT);  // a transparent background leaves the gaps alone
  FillRect(t.dc, &r, hatch);
  EXPECT_EQ(t.At(0, 0), kBlue);
  EXPECT_EQ(t.At(3, 3), kWhite);
  DeleteObject(hatch);
}

TEST(Gdi, BlitsApplyRasterOperations) {
  // The target is larger than the source, so a blit to 2, 2 leaves a border that must keep its
  // colour.
  Canvas src(4, 4), dst(8, 8);
  Fill(src.dc, RECT{0, 0, 4, 4}, RGB(0x0F, 0xF0, 0x33));
  struct Case {
    DWORD rop;
    COLORREF dest;
    COLORREF expected;
  } cases[] = {
      {SRCCOPY, RGB(0xAA, 0xAA, 0xAA), RGB(0x0F, 0xF0, 0x33)},
      {SRCAND, RGB(0xFF, 0x0F, 0x11), RGB(0x0F, 0x00, 0x11)},
      {SRCPAINT, RGB(0xF0, 0x0F, 0x00), RGB(0xFF, 0xFF, 0x33)},
      {SRCINVERT, RGB(0x0F, 0x00, 0x33), RGB(0x00, 0xF0, 0x00)},
      {NOTSRCCOPY, RGB(0, 0, 0), RGB(0xF0, 0x0F, 0xCC)},
      {DSTINVERT, RGB(0x12, 0x34, 0x56), RGB(0xED, 0xCB, 0xA9)},
      {BLACKNESS, RGB(1, 2, 3), RGB(0, 0, 0)},
  };
  // The operations work on each channel. For SRCAND: 0x0F & 0xFF = 0x0F, 0xF0 & 0x0F = 0x00 and
  // 0x33 & 0x11 = 0x11. DSTINVERT ignores the source, so 0x12 becomes 0xED.
  for (const auto& c : cases) {
    Fill(dst.dc, RECT{0, 0, 8, 8}, c.dest);
    BitBlt(dst.dc, 2, 2, 4, 4, src.dc, 0, 0, c.rop);
    EXPECT_EQ(dst.At(3, 3), c.expected) << std::hex << c.rop;
    EXPECT_EQ(dst.At(1, 1), c.dest) << std::hex << c.rop;
  }
  // Stretching doubles pixels; a transparent blit leaves the key colour out.
  SetPixel(src.dc, 0, 0, kRed);
  // Each source pixel covers two by two: the red one fills 0 and 1, and (2, 2) already comes from
  // source pixel (1, 1).
  StretchBlt(dst.dc, 0, 0, 8, 8, src.dc, 0, 0, 4, 4, SRCCOPY);
  EXPECT_EQ(dst.At(1, 1), kRed);
  EXPECT_EQ(dst.At(2, 2), RGB(0x0F, 0xF0, 0x33));
  Fill(dst.dc, RECT{0, 0, 8, 8}, kBlue);
  // Red is the key, so the source's corner pixel is skipped and the blue below it stays.
  TransparentBlt(dst.dc, 0, 0, 4, 4, src.dc, 0, 0, 4, 4, kRed);
  EXPECT_EQ(dst.At(0, 0), kBlue);
  EXPECT_EQ(dst.At(1, 1), RGB(0x0F, 0xF0, 0x33));
}

// Going from colour to monochrome, the source DC's background colour decides what turns white. On
// the way back the target DC's text and background colours count, so the colours are set on a
// different DC each time.
TEST(Gdi, MonochromeMasksFollowTheBackgroundColour) {
  Canvas src(4, 4);
  Fill(src.dc, RECT{0, 0, 4, 4}, kRed);
  SetPixel(src.dc, 1, 1, kBlue);
  HDC maskDc = CreateCompatibleDC(nullptr);
  HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(maskDc, mask);
  SetBkColor(src.dc, kRed);  // pixels of this colour become white
  BitBlt(maskDc, 0, 0, 4, 4, src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(maskDc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(maskDc, 1, 1), RGB(0, 0, 0));
  Canvas dst(4, 4);
  SetTextColor(dst.dc, kBlue);
  SetBkColor(dst.dc, kRed);
  BitBlt(dst.dc, 0, 0, 4, 4, maskDc, 0, 0, SRCCOPY);  // white -> bk colour, black -> text colour
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(dst.At(1, 1), kBlue);
  SelectObject(maskDc, old);
  DeleteObject(mask);
  DeleteDC(maskDc);
}

TEST(Gdi, InversionsUndoThemselves) {
  Canvas c(20, 20);
  Background(c, 20, 20);
  auto before = c.All();
  // The same rectangle must be used both times. Both calls invert or xor the pixels below, so
  // repeating them takes the change away.
  RECT r{2, 3, 17, 15};
  InvertRect(c.dc, &r);
  EXPECT_NE(c.All(), before);
  InvertRect(c.dc, &r);
  EXPECT_EQ(c.All(), before);
  DrawFocusRect(c.dc, &r);
  EXPECT_NE(c.All(), before);
  DrawFocusRect(c.dc, &r);
  EXPECT_EQ(c.All(), before);
}

TEST(Gdi, SaveAndRestoreBringBackTheAttributes) {
  Canvas c(4, 4);
  SetTextColor(c.dc, kRed);
  // Red is set before the save, so it belongs to the saved state; all that follows up to RestoreDC
  // is undone.
  int level = SaveDC(c.dc);
  SetTextColor(c.dc, kBlue);
  SetMapMode(c.dc, MM_ANISOTROPIC);
  IntersectClipRect(c.dc, 0, 0, 1, 1);
  RestoreDC(c.dc, level);
  EXPECT_EQ(GetTextColor(c.dc), kRed);
  EXPECT_EQ(GetMapMode(c.dc), MM_TEXT);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  // The clip of one pixel is gone, and the box is the whole bitmap again.
  EXPECT_EQ(box, (RECT{0, 0, 4, 4}));
}

TEST(Gdi, ObjectsDescribeThemselves) {
  HPEN pen = CreatePen(PS_DASH, 3, kRed);
  LOGPEN lp;
  // GetObject returns the number of bytes it wrote.
  ASSERT_EQ(GetObject(pen, sizeof lp, &lp), static_cast<int>(sizeof lp));
  EXPECT_EQ(lp.lopnStyle, PS_DASH);
  // The width is a POINT of which only x is used.
  EXPECT_EQ(lp.lopnWidth.x, 3);
  EXPECT_EQ(GetObjectType(pen), OBJ_PEN);
  HBITMAP bm = CreateImageBitmap(7, 5, false);
  BITMAP b;
  GetObject(bm, sizeof b, &b);
  EXPECT_EQ(b.bmWidth, 7);
  EXPECT_EQ(b.bmHeight, 5);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bm);
  EXPECT_FALSE(DeleteObject(bm));  // still selected
  SelectObject(dc, GetStockObject(-1));
  DeleteDC(dc);
  EXPECT_TRUE(DeleteObject(bm));
  EXPECT_TRUE(DeleteObject(pen));
  // The handle died with the first call, so a second one fails.
  EXPECT_FALSE(DeleteObject(pen));
  EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));  // stock objects survive
  EXPECT_EQ(GetObjectType(GetStockObject(WHITE_BRUSH)), OBJ_BRUSH);
}

using WindowDc = WindowTest;

TEST_F(WindowDc, ChildDrawingStaysInItsClientAreaAndScrollingMovesPixels) {
  HWND parent = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN);
  // The child covers the parent's pixels from 10 to 29.
  HWND child = Keep(MakeRecorder(parent, 10, 10, 20, 20, WS_CHILD | WS_VISIBLE));
  // Paints what is pending first, so that the white around the child is there before the pixel
  // checks.
  PaintNow(parent);
  HDC dc = GetDC(child);
  // The rectangle reaches past the child on all sides; only clipping to its client area keeps the
  // red between 10 and 29.
  Fill(dc, RECT{-50, -50, 200, 200}, kRed);
  ReleaseDC(child, dc);
  // The popup has no border or caption, so window and client coordinates are the same here.
  HDC whole = GetWindowDC(parent);  // reads everything, children included
  EXPECT_EQ(GetPixel(whole, 10, 10), kRed);
  EXPECT_EQ(GetPixel(whole, 29, 29), kRed);
  EXPECT_EQ(GetPixel(whole, 30, 30), kWhite);
  EXPECT_EQ(GetPixel(whole, 9, 9), kWhite);
  HDC pdc = GetDC(parent);
  Fill(pdc, RECT{0, 0, 100, 100}, kBlue);  // WS_CLIPCHILDREN keeps the child's pixels
  EXPECT_EQ(GetPixel(whole, 15, 15), kRed);
  EXPECT_EQ(GetPixel(whole, 5, 5), kBlue);
  // The child's area is clipped out of this DC, and GetPixel returns CLR_INVALID outside the
  // clipping.
  EXPECT_EQ(GetPixel(pdc, 15, 15), CLR_INVALID);
  ReleaseDC(parent, pdc);
  ReleaseDC(parent, whole);

  HDC cdc = GetDC(child);
  Fill(cdc, RECT{0, 0, 20, 20}, kWhite);
  SetPixel(cdc, 5, 5, kBlue);
  // Clears the child's update region, so that what GetUpdateRect reports later comes from the
  // scrolling alone.
  ValidateRect(child, nullptr);
  RECT uncovered;
  // Moves the content down by 3, the blue pixel from y 5 to 8. The top three rows have no content
  // any more; SW_INVALIDATE adds them to the update region.
  ScrollWindowEx(child, 0, 3, nullptr, nullptr, nullptr, &uncovered, SW_INVALIDATE);
  EXPECT_EQ(GetPixel(cdc, 5, 8), kBlue);
  EXPECT_EQ(uncovered, (RECT{0, 0, 20, 3}));
  RECT update;
  GetUpdateRect(child, &update, FALSE);
  EXPECT_EQ(update, uncovered);
  ReleaseDC(child, cdc);
}

}  // namespace
}  // namespace tw::testing
