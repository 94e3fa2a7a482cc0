#include "view/report/header_items.h"

#include <gtest/gtest.h>

#include <vector>

namespace tw::view {
namespace {

THeaderItems Make(int start, const std::vector<int>& sizes) {
  THeaderItems items;
  items.SetCount(static_cast<int>(sizes.size()));
  items.SetStartOffset(start);
  for (int i = 0; i < static_cast<int>(sizes.size()); ++i) items.SetSize(i, sizes[i]);
  return items;
}

std::vector<int> Sizes(const THeaderItems& items) {
  std::vector<int> out;
  for (int i = 0; i < items.Count(); ++i) out.push_back(items.Size(i));
  return out;
}

TEST(HeaderItems, EdgesAndItemsAlongTheAxis) {
  // Items at 10..40, 40..60, 60..100.
  const THeaderItems items = Make(10, {30, 20, 40});
  struct Case {
    int pos, edge, item;
  } cases[] = {
      {7, -1, -1}, {8, 0, -1},  {10, 0, -1}, {12, 0, 0},   // 2 inside: edge and item at once
      {25, -1, 0}, {38, 1, 0},  {40, 1, -1}, {42, 1, 1},   {50, -1, 1},
      {98, 3, 2},  {100, 3, -1}, {102, 3, -1}, {103, -1, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(items.HitResizeEdge(c.pos), c.edge) << c.pos;
    EXPECT_EQ(items.ItemAtPos(c.pos), c.item) << c.pos;
  }
  EXPECT_EQ(items.Edge(0), 10);
  EXPECT_EQ(items.Edge(3), 100);
  EXPECT_EQ(items.Size(7), 0);
}

TEST(HeaderItems, CoincidingEdgesOverHiddenItems) {
  // Items 2 and 3 hidden: edges 2, 3 and 4 all lie at 40.
  THeaderItems items = Make(0, {20, 20, 15, 25, 30});
  items.SetSize(2, 0);
  items.SetSize(3, 0);
  EXPECT_EQ(items.HitResizeEdge(39), 2);  // just before: the edge itself
  EXPECT_EQ(items.HitResizeEdge(40), 4);  // at or after: in front of the next visible item
  EXPECT_EQ(items.HitResizeEdge(41), 4);
  // Dragging edge 4 reopens item 3 at its remembered size, then item 2, then item 3 grows.
  items.DragEdge(4, 41, 41 + 25 + 15 + 7);
  EXPECT_EQ(Sizes(items), (std::vector<int>{20, 20, 15, 32, 30}));
  // A shorter drag reopens item 3 only partly and stops there.
  items.DragEdge(4, 41, 51);
  EXPECT_EQ(Sizes(items), (std::vector<int>{20, 20, 0, 10, 30}));
  // All hidden to the end: the last edge.
  THeaderItems tail = Make(0, {20, 20});
  tail.SetSize(1, 0);
  EXPECT_EQ(tail.HitResizeEdge(20), 2);
}

TEST(HeaderItems, ShrinkingPastZeroHidesAndGoesOn) {
  THeaderItems items = Make(0, {30, 20, 10});
  items.DragEdge(3, 60, 35);  // 25 less: item 2 hidden (10), item 1 loses 15
  EXPECT_EQ(Sizes(items), (std::vector<int>{30, 5, 0}));
  // The drag measures from the saved sizes each time: a smaller move restores them first.
  items.DragEdge(3, 60, 55);
  EXPECT_EQ(Sizes(items), (std::vector<int>{30, 20, 5}));
  items.ApplySizes();
  EXPECT_EQ(items.SavedSize(2), 5);
  EXPECT_EQ(items.RememberedSize(2), 5);
}

TEST(HeaderItems, EdgeZeroMovesTheStartNeverBelowZero) {
  // The press lies off the edge (inside its grip): the start goes where the mouse is, not by
  // the distance it moved.
  THeaderItems items = Make(10, {30});
  items.DragEdge(0, 12, 25);
  EXPECT_EQ(items.StartOffset(), 25);
  items.DragEdge(0, 8, 20);
  EXPECT_EQ(items.StartOffset(), 20);
  items.DragEdge(0, 20, -5);
  EXPECT_EQ(items.StartOffset(), 20);
  items.DragEdge(0, 20, 0);
  EXPECT_EQ(items.StartOffset(), 0);
  EXPECT_EQ(items.Size(0), 30);
}

}  // namespace
}  // namespace tw::view
