/*
 * Paints a window with text, lines, fills and a stretched bitmap, then checks it twice: sampled
 * pixels of a capture must have the painted colours, and a PNG written from the same window must
 * load back with equal pixels. The window procedure takes its picture from a global, which the
 * test fills before it creates the window and deletes at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

constexpr COLORREF kSolid = RGB(30, 120, 200);
constexpr COLORREF kHatch = RGB(200, 0, 0);
constexpr COLORREF kLine = RGB(0, 128, 0);

HBITMAP g_picture = nullptr;

// Paints the test window: a title in Chinese, lines, a hatched and a solid fill and a picture.
LRESULT DemoProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, w, l);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT font = CreateFont(-20, 0, 0, 0, FW_BOLD, 0, 0, 0, GB2312_CHARSET, 0, 0, 0, 0, "宋体");
  HGDIOBJ oldFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT title{10, 8, 310, 36};
  DrawText(dc, "报表数据汇总（单位：元）", -1, &title, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  SelectObject(dc, oldFont);
  DeleteObject(font);

  HPEN pen = CreatePen(PS_SOLID, 2, kLine);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, 10, 44, nullptr);
  LineTo(dc, 310, 44);
  MoveToEx(dc, 10, 190, nullptr);
  LineTo(dc, 160, 120);
  SelectObject(dc, oldPen);
  DeleteObject(pen);

  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, kHatch);
  RECT hatched{10, 55, 100, 110};
  // In OPAQUE mode the gaps between the hatch lines take the background colour, the white that the
  // test counts.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 255));
  FillRect(dc, &hatched, hatch);
  DeleteObject(hatch);
  HBRUSH solid = CreateSolidBrush(kSolid);
  RECT filled{110, 55, 200, 110};
  FillRect(dc, &filled, solid);
  DeleteObject(solid);

  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, g_picture);
  // Each source pixel becomes a 10 by 10 square, so a 4 by 4 block of the picture covers 40 by 40
  // on the window.
  StretchBlt(dc, 220, 55, 80, 80, mem, 0, 0, 8, 8, SRCCOPY);
  // The bitmap is selected out before the DC goes, since the test still owns it and a later paint
  // selects it again.
  SelectObject(mem, old);
  DeleteDC(mem);

  SetTextColor(dc, RGB(60, 60, 60));
  HGDIOBJ gui = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 180, 160, "合计：12,345.67", -1);
  SelectObject(dc, gui);
  EndPaint(hwnd, &ps);
  return 0;
}

using Render = WindowTest;

TEST_F(Render, TestWindowRendersToAPngThatReadsBackPixelForPixel) {
  g_picture = CreateImageBitmap(8, 8, false);
  BitmapPixels p = GetBitmapPixels(g_picture);
  // Two-colour checkerboard of 4 by 4 blocks: pixel (5, 1) gives 1 + 0, odd, so 0xFFFFC800; pixel
  // (0, 0) gives 0, so 0xFF6000A0.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) p.data[y * p.stride + x] = ((x / 4 + y / 4) % 2) ? 0xFFFFC800 : 0xFF6000A0;
  MarkBitmapChanged(g_picture);

  WNDCLASS wc;
  wc.lpfnWndProc = DemoProc;
  wc.lpszClassName = "TwRenderDemo";
  RegisterClass(wc);
  HWND h = Keep(CreateWindowEx(0, "TwRenderDemo", "演示", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, 0, 0, 328,
                               230, nullptr, nullptr, nullptr, nullptr));
  ASSERT_NE(h, nullptr);
  HBITMAP shot = CaptureWindow(h);
  BitmapPixels px = GetBitmapPixels(shot);
  POINT origin{0, 0};
  ClientToScreen(h, &origin);
  RECT wr;
  GetWindowRect(h, &wr);
  // The capture starts at the window's corner, frame and caption included, while the painting used
  // client coordinates; this offset converts one to the other.
  int ox = origin.x - wr.left, oy = origin.y - wr.top;
  auto at = [&](int x, int y) {
    // Pixels hold red in the high colour byte, a COLORREF holds it in the low one, so the channels
    // are taken apart and rebuilt.
    uint32_t v = px.data[(y + oy) * px.stride + (x + ox)];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
  };
  EXPECT_EQ(at(150, 80), kSolid);
  int hatchPixels = 0, whitePixels = 0;
  for (int y = 55; y < 110; ++y)
    for (int x = 10; x < 100; ++x) {
      if (at(x, y) == kHatch) ++hatchPixels;
      if (at(x, y) == RGB(255, 255, 255)) ++whitePixels;
    }
  EXPECT_GT(hatchPixels, 400);
  EXPECT_GT(whitePixels, 2000);
  EXPECT_EQ(at(100, 43), kLine);  // two pixels wide, on and above the line
  EXPECT_EQ(at(100, 44), kLine);
  EXPECT_NE(at(100, 45), kLine);
  EXPECT_EQ(at(221, 56), RGB(0x60, 0x00, 0xA0));
  // Window x 299 is 79 into the picture, source column 7, which lies in the second block.
  EXPECT_EQ(at(299, 56), RGB(0xFF, 0xC8, 0x00));
  int dark = 0;
  for (int y = 8; y < 36; ++y)
    for (int x = 10; x < 250; ++x)
      if (GetRValue(at(x, y)) < 100 && GetGValue(at(x, y)) < 100) ++dark;
  EXPECT_GT(dark, 300);  // the title's glyphs
  // Read without the client offset: row 5 counts from the top of the window.
  EXPECT_EQ(px.data[5 * px.stride + 150] & 0xFFFFFF, 0x99B4D1u);  // caption colour (active caption)

  std::string path = (std::filesystem::path(::testing::TempDir()) / "tw_render_demo.png").string();
  if (const char* dir = std::getenv("TW_PICTURE_DIR")) path = std::string(dir) + "/tw_render_demo.png";
  ASSERT_TRUE(WriteWindowPng(h, path));
  Picture back = LoadPictureFile(path);
  ASSERT_EQ(back.kind, PictureKind::Png);
  BitmapPixels bp = GetBitmapPixels(back.bitmap);
  ASSERT_EQ(bp.width, px.width);
  ASSERT_EQ(bp.height, px.height);
  int differ = 0;
  for (int y = 0; y < bp.height; ++y)
    for (int x = 0; x < bp.width; ++x)
      if ((bp.data[y * bp.stride + x] & 0xFFFFFF) != (px.data[y * px.stride + x] & 0xFFFFFF)) ++differ;
  EXPECT_EQ(differ, 0);
  FreePicture(back);
  DeleteObject(shot);
  DeleteObject(g_picture);
}

}  // namespace
}  // namespace tw::testing
