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
}

TEST(BorderMgr, SpanningCellTakesFarBorders) {
  TBorderMgr mgr;
  mgr.SetTableSize(3, 3);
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
