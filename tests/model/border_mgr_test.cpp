/*
 * Checks a table that keeps two border lines for each entry, left and top. A cell's right line is
 * the left line of the entry beside it and its bottom line the top line of the entry below, so the
 * table has one more row and column than it has cells, to hold the outer edge. The tests write by
 * side number (0 left, 1 top, 2 right, 3 bottom) and read back through the entries or through a
 * cell's block of four lines. Resizing, writes outside the table and copying are covered too.
 */
#include "model/border_mgr.h"

#include <gtest/gtest.h>

namespace tw::model {
namespace {

view::TBorderLine Line(uint32_t color, uint8_t width = 1) {
  view::TBorderLine line;
  line.Color = color;
  line.Width = width;
  return line;
}

TEST(BorderMgr, TableHasOneMoreRowAndColumn) {
  TBorderMgr mgr;
  mgr.SetTableSize(2, 3);
  EXPECT_EQ(mgr.TableRows(), 3);
  EXPECT_EQ(mgr.TableColumns(), 4);
  mgr.SetBorderLine(1, 1, 0, Line(1));
  mgr.SetTableSize(4, 4);
  EXPECT_EQ(mgr.GetBorder(1, 1).Left, Line(1));
  EXPECT_EQ(mgr.GetBorder(4, 4), TBorderEntry());
  mgr.Clear();
  EXPECT_EQ(mgr.TableRows(), 0);
}

// Every entry inside both the old and the new table keeps its lines through any change of size;
// entries that come new are zero.
TEST(BorderMgr, ResizingKeepsTheEntriesInside) {
  // All 49 pairs run, so a table also grows one way while it shrinks the other, as 2x3 to 5x1
  // does; 0x0 still has its one extra entry.
  const int sizes[][2] = {{2, 3}, {5, 1}, {0, 0}, {3, 6}, {3, 2}, {7, 7}, {1, 4}};
  for (const auto& from : sizes)
    for (const auto& to : sizes) {
      TBorderMgr mgr;
      mgr.SetTableSize(from[0], from[1]);
      // Each entry gets its own colour, since the columns stay below 100: (2, 3) gets 204.
      for (int r = 0; r <= from[0]; ++r)
        for (int c = 0; c <= from[1]; ++c) mgr.SetBorderLine(r, c, 1, Line(100u * r + c + 1));
      mgr.SetTableSize(to[0], to[1]);
      ASSERT_EQ(mgr.TableRows(), to[0] + 1);
      ASSERT_EQ(mgr.TableColumns(), to[1] + 1);
      for (int r = 0; r <= to[0]; ++r)
        for (int c = 0; c <= to[1]; ++c) {
          const bool kept = r <= from[0] && c <= from[1];
          EXPECT_EQ(mgr.GetBorder(r, c).Top, kept ? Line(100u * r + c + 1) : view::TBorderLine())
              << from[0] << "x" << from[1] << " -> " << to[0] << "x" << to[1] << " at " << r
              << "," << c;
        }
      EXPECT_EQ(mgr.GetBorder(to[0] + 1, 0), TBorderEntry());
    }
}

TEST(BorderMgr, SidesMapToNeighbours) {
  TBorderMgr mgr;
  mgr.SetTableSize(3, 3);
  mgr.SetBorderLine(0, 0, 0, Line(10));
  mgr.SetBorderLine(0, 0, 1, Line(11));
  mgr.SetBorderLine(0, 0, 2, Line(12));
  mgr.SetBorderLine(0, 0, 3, Line(13));
  mgr.SetBorderLine(0, 0, 4, Line(99));
  EXPECT_EQ(mgr.GetBorder(0, 1).Left, Line(12));
  EXPECT_EQ(mgr.GetBorder(1, 0).Top, Line(13));
  const view::TBorderBlock block = mgr.GetCellBorders(0, 0, 1, 1);
  EXPECT_EQ(block.Left, Line(10));
  EXPECT_EQ(block.Top, Line(11));
  EXPECT_EQ(block.Right, Line(12));
  EXPECT_EQ(block.Bottom, Line(13));
  // Left and top at once, as the two sides one by one; nothing outside the table.
  mgr.SetLeftTop(2, 1, Line(20), Line(21));
  mgr.SetLeftTop(4, 0, Line(98), Line(98));
  mgr.SetLeftTop(-1, 0, Line(98), Line(98));
  EXPECT_EQ(mgr.GetBorder(2, 1).Left, Line(20));
  EXPECT_EQ(mgr.GetBorder(2, 1).Top, Line(21));
  for (int r = 0; r <= 3; ++r)
    for (int c = 0; c <= 3; ++c) {
      EXPECT_NE(mgr.GetBorder(r, c).Left, Line(98));
      EXPECT_NE(mgr.GetBorder(r, c).Top, Line(98));
    }
}

TEST(BorderMgr, SpanningCellTakesFarBorders) {
  TBorderMgr mgr;
  mgr.SetTableSize(3, 3);
  // Spanning 3 rows and 2 columns from (0, 0), the right line comes from entry (0, 0 + 2) and the
  // bottom line from (0 + 3, 0).
  mgr.SetBorderLine(0, 2, 0, Line(20));  // two columns on
  mgr.SetBorderLine(3, 0, 1, Line(30));  // the extra row: bottom of the last row
  const view::TBorderBlock block = mgr.GetCellBorders(0, 0, 3, 2);
  EXPECT_EQ(block.Right, Line(20));
  EXPECT_EQ(block.Bottom, Line(30));
}

TEST(BorderMgr, CopyIsIndependent) {
  TBorderMgr original;
  original.SetTableSize(2, 2);
  original.SetBorderLine(1, 1, 0, Line(5));
  TBorderMgr copy;
  copy.Assign(original);
  EXPECT_EQ(copy.GetBorder(1, 1).Left, Line(5));
  copy.SetBorderLine(1, 1, 0, Line(6));
  TBorderEntry entry;
  entry.Top = Line(7);
  copy.SetBorder(0, 0, entry);
  EXPECT_EQ(original.GetBorder(1, 1).Left, Line(5));
  EXPECT_EQ(original.GetBorder(0, 0), TBorderEntry());
}

}  // namespace
}  // namespace tw::model
