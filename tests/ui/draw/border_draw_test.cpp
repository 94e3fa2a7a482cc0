/*
 * Checks the geometry and the drawing calls for cell borders, diagonal lines, selection marks and
 * fitted pictures. Pure functions are compared with rectangles and points worked out by hand.
 * Drawing functions run against a TestCanvas, which records lines, rectangles and buttons, so the
 * tests can check their number, order and end points as well as the pen and brush state left
 * behind.
 */
#include "ui/draw/border_draw.h"

#include <gtest/gtest.h>

#include "ui/draw/selection_draw.h"
#include "ui/draw/test_canvas.h"

namespace tw::view {
namespace {

using testing::TestCanvas;

TBorderLine Line(uint8_t width, uint8_t dbl = 0, uint8_t style = kPenSolid) {
  TBorderLine line;
  line.Width = width;
  line.Double = dbl;
  line.PenStyle = style;
  return line;
}

// The sides run clockwise from the bottom left corner: 0 goes up the left side, 1 right along the
// top, 3 back along the bottom. Step 0 is the starting corner, 1 a third, 2 the middle and 3 two
// thirds: on side 0 step 3 gives 50 - 20 = 30. A step or side outside the table gives 0 for what
// it cannot place.
TEST(SidePoints, TableOfSidesAndSteps) {
  const TRect r{10, 20, 70, 50};  // W 60, H 30
  EXPECT_EQ(GetRectSidePoint(0, 0, r), (TPoint{10, 50}));
  EXPECT_EQ(GetRectSidePoint(0, 1, r), (TPoint{10, 40}));
  EXPECT_EQ(GetRectSidePoint(0, 3, r), (TPoint{10, 30}));
  EXPECT_EQ(GetRectSidePoint(0, 9, r), (TPoint{10, 0}));
  EXPECT_EQ(GetRectSidePoint(1, 3, r), (TPoint{50, 20}));
  EXPECT_EQ(GetRectSidePoint(2, 2, r), (TPoint{70, 35}));
  EXPECT_EQ(GetRectSidePoint(3, 1, r), (TPoint{50, 50}));
  EXPECT_EQ(GetRectSidePoint(3, 3, r), (TPoint{30, 50}));
  EXPECT_EQ(GetRectSidePoint(5, 0, r), (TPoint{0, 0}));
  EXPECT_EQ(GetRectSidePoint(1, 2, {0, 0, 5, 5}).X, 2);  // 2.5 rounds to 2
  EXPECT_EQ(GetRectSidePoint(1, 2, {0, 0, 7, 5}).X, 4);  // 3.5 rounds to 4
}

TEST(DiagonalLines, DoubleCornerToCorner) {
  TestCanvas canvas;
  TBorderLine line = Line(1, 1);
  // The code's hex digits are side and step of the start, then of the end: 1,0 is the top left
  // corner and 3,0 the bottom right. Each of the two lines gives up 6 pixels at one end, so they
  // run parallel inside the rectangle.
  DrawDiagonalLine(canvas, {0, 0, 100, 50}, 0x1030, 1, line);
  ASSERT_EQ(canvas.lines.size(), 2u);
  EXPECT_EQ(canvas.lines[0].from, (TPoint{0, 0}));
  EXPECT_EQ(canvas.lines[0].to, (TPoint{94, 50}));
  EXPECT_EQ(canvas.lines[1].from, (TPoint{6, 0}));
  EXPECT_EQ(canvas.lines[1].to, (TPoint{100, 50}));
}

TEST(DiagonalLines, DoubleMiddleToMiddle) {
  TestCanvas canvas;
  TBorderLine line = Line(1, 1);
  // The gap is split evenly about the middle at y = 25, giving 25 + 2 and 25 - 2.
  line.Gap = 4;
  DrawDiagonalLine(canvas, {0, 0, 100, 50}, 0x0222, 1, line);
  ASSERT_EQ(canvas.lines.size(), 2u);
  EXPECT_EQ(canvas.lines[0].from, (TPoint{0, 27}));
  EXPECT_EQ(canvas.lines[0].to, (TPoint{100, 27}));
  EXPECT_EQ(canvas.lines[1].from, (TPoint{0, 23}));
  EXPECT_EQ(canvas.lines[1].to, (TPoint{100, 23}));
}

TEST(DiagonalLines, SingleWithWidthFactor) {
  TestCanvas canvas;
  TDiagonalLineItem item;
  item.Code = 0x1030;
  item.Line = Line(2);
  item.Line.Color = 0xFF;
  DrawDiagonalLineItem(canvas, {0, 0, 40, 20}, item, 3);
  ASSERT_EQ(canvas.lines.size(), 1u);
  EXPECT_EQ(canvas.lines[0].width, 6);
  EXPECT_EQ(canvas.lines[0].color, 0xFFu);
  TestCanvas thin;
  DrawDiagonalLine(thin, {0, 0, 40, 20}, 0x1030, 1, Line(0));
  EXPECT_EQ(thin.lines.size(), 1u);  // width 0 still draws the thinnest line
}

TEST(CellBorders, SidesAndDoubleLines) {
  TestCanvas canvas;
  // Set to another mode first, so that finding Copy afterwards shows that the drawing itself sets
  // it.
  canvas.SetPenMode(TPenMode::NotXor);
  // The block's order is left, top, right, bottom. The two double sides give two lines each and
  // the single bottom one, five in all; the top is not asked for.
  TBorderBlock b{Line(1, 1), Line(1), Line(1, 1), Line(1)};
  DrawCellBorders(canvas, {0, 0, 50, 20}, b, kBorderLeft | kBorderRight | kBorderBottom);
  EXPECT_EQ(canvas.GetPenMode(), TPenMode::Copy);
  ASSERT_EQ(canvas.lines.size(), 5u);
  EXPECT_EQ(canvas.lines[0].from, (TPoint{0, 0}));
  EXPECT_EQ(canvas.lines[1].from, (TPoint{2, 0}));
  EXPECT_EQ(canvas.lines[4].from, (TPoint{48, 20}));  // bottom from R - 2 to L + 2
  EXPECT_EQ(canvas.lines[4].to, (TPoint{2, 20}));
  TestCanvas none;
  // For a cell border width 0 means no line, unlike a diagonal line, which is still drawn at width
  // 0.
  TBorderBlock hidden{Line(1, 0, kPenNone), Line(0), Line(1), Line(1)};
  DrawCellBorders(none, {0, 0, 50, 20}, hidden, kBorderLeft | kBorderTop);
  EXPECT_TRUE(none.lines.empty());
  TestCanvas thick;
  TBorderBlock two{Line(2), Line(1), Line(1), Line(1)};
  DrawCellBorders(thick, {0, 10, 50, 20}, two, kBorderLeft);
  // A left line of width 2 starts one pixel above the cell, at 10 - 1 = 9.
  EXPECT_EQ(thick.lines[0].from, (TPoint{0, 9}));
}

TEST(Selection, DropDownBox) {
  EXPECT_FALSE(DropDownButtonBox({0, 0, 17, 40}));
  EXPECT_FALSE(DropDownButtonBox({0, 0, 40, 17}));
  // The box is 18 wide and 16 high, 2 pixels in from the right, top and bottom edges. Its right
  // and bottom edges do not count as hits.
  EXPECT_EQ(*DropDownButtonBox({0, 0, 40, 20}), (TRect{20, 2, 38, 18}));
  EXPECT_TRUE(HitDropDownButton({20, 2}, {0, 0, 40, 20}));
  EXPECT_FALSE(HitDropDownButton({38, 5}, {0, 0, 40, 20}));
  EXPECT_FALSE(HitDropDownButton({25, 18}, {0, 0, 40, 20}));
  TestCanvas canvas;
  DrawDropDownButton(canvas, {0, 0, 40, 20});
  DrawDropDownButton(canvas, {0, 0, 10, 20});
  EXPECT_EQ(canvas.buttons.size(), 1u);
}

TEST(Selection, GrabHandles) {
  // Handles are 4 x 4 squares inside the rectangle, numbered clockwise from the top left corner.
  const auto h = GetGrabHandles({0, 0, 21, 11});
  EXPECT_EQ(h[0], (TRect{0, 0, 4, 4}));
  EXPECT_EQ(h[1], (TRect{8, 0, 12, 4}));  // (0 + 21 - 4) / 2 = 8.5 rounds to 8
  EXPECT_EQ(h[3], (TRect{17, 4, 21, 8}));  // (0 + 11 - 4) / 2 = 3.5 rounds to 4
  EXPECT_EQ(h[4], (TRect{17, 7, 21, 11}));
  EXPECT_EQ(h[7], (TRect{0, 4, 4, 8}));
}

TEST(Selection, XorFrameAndBoxRestoreTheirState) {
  TestCanvas canvas;
  canvas.SetBrushColor(0x123456);
  // The frame puts the pen mode back to Copy but leaves the brush Clear and the pen 2 wide; the
  // box afterwards leaves a Solid brush in the old colour.
  DrawXorFrame(canvas, {1, 2, 3, 4}, 0xFF, 2);
  EXPECT_EQ(canvas.GetPenMode(), TPenMode::Copy);
  EXPECT_EQ(canvas.GetBrushStyle(), TBrushStyle::Clear);
  EXPECT_EQ(canvas.GetPenWidth(), 2);
  DrawXorBox(canvas, {1, 2, 3, 4}, 0xFF, 1);
  EXPECT_EQ(canvas.rectangles.size(), 3u);
  EXPECT_EQ(canvas.GetBrushColor(), 0x123456u);
  EXPECT_EQ(canvas.GetBrushStyle(), TBrushStyle::Solid);
}

TEST(Selection, Intersections) {
  TRect out;
  // Cell ranges include both ends and may have their corners swapped: columns 3 to 1 count as 1 to
  // 3. Pixel rectangles exclude the right and bottom edges, so two that share only x = 10 do not
  // meet.
  EXPECT_TRUE(IntersectCellRange(out, {3, 1, 1, 3}, {3, 3, 5, 5}));  // touch in one cell
  EXPECT_EQ(out, (TRect{3, 3, 3, 3}));
  EXPECT_FALSE(IntersectCellRange(out, {1, 1, 2, 2}, {4, 1, 5, 2}));
  EXPECT_TRUE(IntersectRectNonEmpty(out, {0, 0, 10, 10}, {5, 5, 20, 20}));
  EXPECT_EQ(out, (TRect{5, 5, 10, 10}));
  EXPECT_FALSE(IntersectRectNonEmpty(out, {0, 0, 10, 10}, {10, 0, 20, 10}));
}

TEST(Pictures, FitNeverEnlarges) {
  EXPECT_EQ(FitPictureRect({0, 0, 100, 50}, 10, 10), (TRect{45, 20, 55, 30}));
  // Halved to 100 x 25 to fit the width, then centred: (50 - 25) / 2 = 12.5 rounds to 12.
  EXPECT_EQ(FitPictureRect({0, 0, 100, 50}, 200, 50), (TRect{0, 12, 100, 37}));
}

}  // namespace
}  // namespace tw::view
