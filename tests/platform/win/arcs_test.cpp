// Arcs, chords, pies and flood fills on a memory DC, checked by pixels.
#include <gtest/gtest.h>

#include <array>

#include "platform/win/win.h"

namespace win {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);

class ArcsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateImageBitmap(40, 40, false);
    old = SelectObject(dc, bitmap);
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    brush = CreateSolidBrush(kBlue);
    SelectObject(dc, brush);
    SelectObject(dc, GetStockObject(NULL_PEN));
  }
  void TearDown() override {
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
    DeleteObject(brush);
  }
  // Pixels of a colour in the four quadrants: top-left, top-right, bottom-left, bottom-right.
  std::array<int, 4> Quadrants(COLORREF color) {
    std::array<int, 4> counts{};
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        if (GetPixel(dc, x, y) == color) ++counts[(y >= 20) * 2 + (x >= 20)];
    return counts;
  }
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HBRUSH brush = nullptr;
  HGDIOBJ old = nullptr;
};

TEST_F(ArcsTest, PieAndChordFillCounterClockwiseFromStartToEnd) {
  // From the right-hand point to the top one: the top-right quarter.
  ASSERT_TRUE(Pie(dc, 0, 0, 40, 40, 40, 20, 20, 0));
  std::array<int, 4> pie = Quadrants(kBlue);
  EXPECT_GT(pie[1], 250);
  EXPECT_EQ(pie[0] + pie[2] + pie[3], 0);
  EXPECT_EQ(GetPixel(dc, 30, 10), kBlue);

  RECT all{0, 0, 40, 40};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ASSERT_TRUE(Chord(dc, 0, 0, 40, 40, 40, 20, 20, 0));
  EXPECT_EQ(GetPixel(dc, 34, 6), kBlue);   // between the arc and its chord
  EXPECT_EQ(GetPixel(dc, 25, 15), kWhite);  // the centre's side of the chord
}

TEST_F(ArcsTest, ArcDrawsOnlyWithThePenAndTheSameRadialsGiveTheWholeEllipse) {
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(dc, pen);
  ASSERT_TRUE(Arc(dc, 0, 0, 40, 40, 0, 20, 40, 20));  // left to right, counter-clockwise: the lower half
  std::array<int, 4> lower = Quadrants(kRed);
  EXPECT_GT(lower[2], 10);
  EXPECT_GT(lower[3], 10);
  EXPECT_EQ(lower[0] + lower[1], 0);
  EXPECT_EQ(Quadrants(kBlue), (std::array<int, 4>{}));
  ASSERT_TRUE(Arc(dc, 0, 0, 40, 40, 40, 20, 40, 20));
  for (int n : Quadrants(kRed)) EXPECT_GT(n, 10);
  SelectObject(dc, GetStockObject(NULL_PEN));
  DeleteObject(pen);
}

TEST_F(ArcsTest, FloodFillByBorderAndBySurface) {
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  SelectObject(dc, pen);
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 5, 5, 25, 25);
  SelectObject(dc, brush);
  EXPECT_TRUE(ExtFloodFill(dc, 10, 10, kRed, FLOODFILLBORDER));
  EXPECT_EQ(GetPixel(dc, 24 - 1, 24 - 1), kBlue);
  EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
  EXPECT_EQ(GetPixel(dc, 30, 30), kWhite);
  EXPECT_FALSE(ExtFloodFill(dc, 10, 10, kWhite, FLOODFILLSURFACE));  // the start is not white now
  EXPECT_TRUE(ExtFloodFill(dc, 30, 30, kWhite, FLOODFILLSURFACE));
  EXPECT_EQ(GetPixel(dc, 0, 39), kBlue);
  EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
  EXPECT_FALSE(ExtFloodFill(dc, 50, 50, kWhite, FLOODFILLSURFACE));
  SelectObject(dc, GetStockObject(NULL_PEN));
  DeleteObject(pen);
}

}  // namespace
}  // namespace win
