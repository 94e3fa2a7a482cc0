/*
 * Checks the drawing helpers by their exact results: rectangle arithmetic and unit conversion,
 * text measuring, transparent bitmap drawing, shared bitmaps and image lists. The drawing tests
 * build small bitmaps pixel by pixel, draw them onto a memory canvas and read single pixels back.
 * Each test creates and releases its own GDI objects. Text is measured under fixed font metrics, a
 * global switch that has to be turned off again afterwards.
 */
#include "ui/draw_helpers.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "ui/image_list.h"
#include "ui_fixture.h"
#include "core/exception.h"

namespace tw::ui {
namespace {

using namespace win;

TEST(DrawHelpers, Rectangles) {
  EXPECT_EQ(NormalizeRect(RECT{10, 10, 0, 0}), (RECT{0, 0, 10, 10}));
  EXPECT_EQ(RectCentre(RECT{0, 0, 5, 7}).x, 2);
  // Each edge is scaled and rounded by itself: left 1 * 2.5 = 2.5 gives 2, top 3 * 0.5 = 1.5 gives
  // 2, and right 5 * 2.5 = 12.5 gives 12.
  RECT r{1, 3, 5, 7};
  ScaleRect(r, 2.5, 0.5);
  EXPECT_EQ(r, (RECT{2, 2, 12, 4}));  // 2.5 -> 2, 3.5 -> 4... halves to even
  // Touching counts as overlap: one rectangle ends at 10 where the other starts. Containment
  // counts too, and a gap of one pixel, 10 against 11, does not.
  EXPECT_TRUE(RectsOverlapVertically(RECT{0, 0, 1, 10}, RECT{0, 10, 1, 20}));
  EXPECT_TRUE(RectsOverlapVertically(RECT{0, 5, 1, 6}, RECT{0, 0, 1, 20}));
  EXPECT_FALSE(RectsOverlapVertically(RECT{0, 0, 1, 10}, RECT{0, 11, 1, 20}));
  EXPECT_EQ(ScreenPixelsPerInch(true), 96);
  // 25.4 mm is one inch, so 96 pixels at 96 per inch. The way back gives 25 because the result is
  // whole millimetres.
  EXPECT_EQ(MillimetresToDevice(25.4, true, SharedMemoryDC()), 96);
  EXPECT_EQ(DeviceToMillimetres(96, false, SharedMemoryDC()), 25);
}

TEST(DrawHelpers, MeasuringText) {
  SetFixedFontMetrics(true);
  SIZE s = MeasureMultilineText(nullptr, "a\r\n", nullptr);
  EXPECT_EQ(s.cy, 24);  // two lines
  // The second line is wider in pixels, two double-byte characters at 12 making 24, but has fewer
  // characters. The width is that of the three-character line, 3 * 6 = 18.
  s = MeasureMultilineText(nullptr, "abc\r\n单位", nullptr);
  EXPECT_EQ(s.cx, 18);  // the line with the most characters
  EXPECT_EQ(s.cy, 24);
  SIZE w = MeasureWrappedText(nullptr, "数据已改变是否上报", 50);  // 108 wide: 3 rows
  EXPECT_EQ(w.cx, 50);
  EXPECT_EQ(w.cy, 3 * 14);
  // Rows follow from the total width divided by the row width, 108 / 54 = 2. Placing whole
  // 12-pixel characters would fit four to a row and need three rows for the nine.
  w = MeasureWrappedText(nullptr, "数据已改变是否上报", 54);  // exactly two rows
  EXPECT_EQ(w.cx, 54);
  EXPECT_EQ(w.cy, 2 * 14);
  SetFixedFontMetrics(false);
}

TEST(DrawHelpers, TransparentDrawingLeavesAnAlphaSourceExactlyAsItWas) {
  HBITMAP source = CreateImageBitmap(3, 2, true);
  BitmapPixels p = GetBitmapPixels(source);
  // The second value is opaque green, the same as the key colour passed below, and others are
  // partly or fully transparent. A helper that masked the source in place would change some of
  // them.
  const uint32_t values[] = {0x80400000, 0xFF00FF00, 0x00000000, 0x40102030, 0xFFFFFFFF, 0x80400000};
  // The stride is counted in pixels, not bytes, because data is indexed as 32-bit values: i = 4 is
  // row 1, column 1.
  for (int i = 0; i < 6; ++i) p.data[(i / 3) * p.stride + i % 3] = values[i];
  MarkBitmapChanged(source);
  HDC target = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateImageBitmap(6, 6, false);
  HGDIOBJ old = SelectObject(target, canvas);
  DrawTransparentBitmapRect(target, source, 1, 1, 3, 2, RGB(0, 255, 0));
  BitmapPixels after = GetBitmapPixels(source);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(after.data[(i / 3) * after.stride + i % 3], values[i]) << i;
  SelectObject(target, old);
  DeleteDC(target);
  DeleteObject(canvas);
  DeleteObject(source);
}

TEST(DrawHelpers, TransparentBitmapsLeaveTheKeyColourOut) {
  HBITMAP source = CreateImageBitmap(4, 4, false);
  HDC s = CreateCompatibleDC(nullptr);
  HGDIOBJ os = SelectObject(s, source);
  RECT all{0, 0, 4, 4};
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  FillRect(s, &all, magenta);
  SetPixel(s, 2, 2, RGB(0, 0, 255));
  // The source leaves this DC before it is used further, since GDI allows a bitmap to be selected
  // into just one DC at a time.
  SelectObject(s, os);
  DeleteDC(s);
  HDC target = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateImageBitmap(8, 8, false);
  HGDIOBJ ot = SelectObject(target, canvas);
  RECT big{0, 0, 8, 8};
  FillRect(target, &big, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  DrawTransparentBitmap(target, nullptr, 0, 0, 0);  // nothing for bitmap 0
  // The key is read from the source itself, a magenta pixel at (1, 1). Drawn at offset 2, the blue
  // pixel (2, 2) lands on (4, 4), while (0, 0) is left out and the canvas stays white at (2, 2).
  DrawTransparentBitmap(target, source, 2, 2, GetBitmapPixel(source, 1, 1));
  EXPECT_EQ(GetPixel(target, 2, 2), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(target, 4, 4), RGB(0, 0, 255));
  EXPECT_EQ(GetBitmapPixel(source, 2, 2), RGB(0, 0, 255));  // the source is as it was
  EXPECT_EQ(GetBitmapPixel(nullptr, 0, 0), 0u);
  int w = 0, h = 0;
  GetBitmapSize(source, &w, &h);
  EXPECT_EQ(w, 4);
  SelectObject(target, ot);
  DeleteDC(target);
  DeleteObject(canvas);
  DeleteObject(source);
  DeleteObject(magenta);
}

TEST(DrawHelpers, SharedBitmapsByExactName) {
  for (const char* name : {"lock.bmp", "lockpart.bmp", "unlock.bmp", "unlockpart.bmp", "closebtn.bmp", "actclosebtn.bmp"}) {
    HBITMAP b = GetSharedBitmap(name);
    ASSERT_NE(b, nullptr) << name;
    // A second request returns the same handle, so callers share the bitmap and must not delete
    // it; this test deletes none.
    EXPECT_EQ(GetSharedBitmap(name), b);
  }
  EXPECT_EQ(GetSharedBitmap("Lock.bmp"), nullptr);
  EXPECT_EQ(GetSharedBitmap("other.bmp"), nullptr);
  EXPECT_NE(GetSharedBitmap("lock.bmp"), GetSharedBitmap("unlock.bmp"));
}

TEST(DrawHelpers, ImageListsCutAndDrawImages) {
  EXPECT_THROW(TImageList(0, 16, true), core::Exception);
  // The strip of 4 x 2 is cut into two images of 2 x 2, hence a count of 2. AddMasked returns the
  // index of the first image it added.
  TImageList list(2, 2, true);
  HBITMAP strip = CreateImageBitmap(4, 2, false);
  BitmapPixels p = GetBitmapPixels(strip);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) p.data[y * p.stride + x] = x < 2 ? 0xFFFF00FF : 0xFF00FF00;
  // Pixel data is 0xAARRGGBB, whereas RGB() puts red in the lowest byte, so this value is the blue
  // that GetPixel reports as RGB(0, 0, 255).
  p.data[0] = 0xFF0000FF;
  MarkBitmapChanged(strip);
  EXPECT_EQ(list.AddMasked(strip, RGB(255, 0, 255)), 0);
  EXPECT_EQ(list.Count(), 2);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP canvas = CreateImageBitmap(4, 4, false);
  SelectObject(dc, canvas);
  RECT all{0, 0, 4, 4};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  list.Draw(dc, 0, 0, 0);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 1, 1), RGB(255, 255, 255));  // the mask colour stays out
  list.Draw(dc, 1, 2, 2);
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 255, 0));
  SelectObject(dc, GetStockObject(-1));
  DeleteDC(dc);
  DeleteObject(canvas);
  DeleteObject(strip);
}

TEST(DrawHelpers, PicturesOfTheBitmapKindOnly) {
  // Both functions report failure with a null handle and do not throw.
  EXPECT_EQ(LoadPictureAsBitmap("c:\\no\\such.bmp"), nullptr);
  EXPECT_EQ(GetFileIcon("c:\\x.txt", true, false), nullptr);
}

}  // namespace
}  // namespace tw::ui
