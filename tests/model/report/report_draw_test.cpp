// The drawing of a report built in code: sizes under zoom, pixels to cells and back with frozen
// panes, headers, visibility, scans and the iterators.
#include "model/report/report_draw.h"

#include <gtest/gtest.h>

#include <set>

#include "core/iterator.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "model/report/sample_report.h"

namespace tw::model {
namespace {

using testing::MakeBalanceSheet;

// Column left edges at zoom 1: 50 150 200 290 380 460; row tops 50 90 120 150 180 210 240.
TEST(ReportDrawTest, EdgesAndRectanglesFollowTheZoom) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  // Index 5 is one past the last column, so its left edge is the right edge of the whole grid. Row
  // 6 gives the bottom edge in the same way.
  EXPECT_EQ(draw.GetColLeft(5), 460);
  EXPECT_EQ(draw.GetRowTop(6), 240);
  EXPECT_EQ(draw.GetCellRect(4, 3), (view::TRect{200, 180, 380, 210}));  // C5:D5
  EXPECT_EQ(draw.GetCellRect(4, 0), (view::TRect{50, 150, 150, 210}));   // A4:A5
  // The first factor scales widths and the second heights: column 1 becomes 50 * 1.5 = 75 and row
  // 1 becomes 30 * 0.5 = 15. The origin is scaled too, from (50, 50) to (75, 25).
  draw.SetZoom(1.5f, 0.5f);
  EXPECT_EQ(draw.GetColWidth(1), 75);
  EXPECT_EQ(draw.GetRowHeight(1), 15);
  EXPECT_EQ(draw.GetTopLeftPt(), (view::TPoint{75, 25}));
  EXPECT_EQ(draw.GetCellRect(2, 2), (view::TRect{300, 60, 435, 75}));
  // Halves go to the even neighbour: 45 * 0.5 = 22.5 gives 22.
  draw.SetStoredRowHeight(1, 45);
  EXPECT_EQ(draw.GetRowHeight(1), 22);
  int col, row, colSpan, rowSpan;
  // The position goes in as row, column but the results come out as column, row. Slot (4, 3) lies
  // in C5:D5, so the answer is column 2, row 4, two columns wide and one row high.
  draw.GetCellArea(4, 3, col, row, colSpan, rowSpan);
  EXPECT_EQ((std::vector<int>{col, row, colSpan, rowSpan}), (std::vector<int>{2, 4, 2, 1}));
  draw.GetCellArea(9, 0, col, row, colSpan, rowSpan);
  // A position outside the grid is reported through the column, which becomes -1, so a caller must
  // test it before using the other results.
  EXPECT_EQ(col, -1);
}

TEST(ReportDrawTest, PixelsMapToCellsAndBackUnderZoomAndFrozenPanes) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  struct Case {
    float zoom;
    int fixCol, fixRow, scrolledCols, scrolledRows;
  } cases[] = {{1.0f, -1, -1, 0, 0}, {1.25f, -1, -1, 0, 0}, {0.75f, 0, 1, 1, 2},
               {2.0f, 1, 2, 2, 1}};
  // The cases share one drawing, so each pass sets the zoom, the fix point and both scroll counts
  // anew; a value left out would carry over from the case before.
  for (const Case& c : cases) {
    draw.SetZoom(c.zoom, c.zoom);
    draw.SetFixPoint(c.fixCol, c.fixRow);
    draw.ScrolledCols = c.scrolledCols;
    draw.ScrolledRows = c.scrolledRows;
    // Collects the areas that were really tested. Without it, a layout in which every rectangle
    // came out empty would skip all checks and still pass.
    std::set<std::pair<int, int>> seen;
    for (int r = 0; r < draw.getRowCount(); ++r) {
      for (int k = 0; k < draw.getColCount(); ++k) {
        TContextCell* cell = draw.getContextCell(r, k);
        ASSERT_NE(cell, nullptr);
        const view::TRect rect = cell->GetRect();
        // A cell may be without size only because of scrolling. With the fix point at column 0 and
        // one scrolled column, column 1 is out and its cells have no width.
        if (rect.Width() == 0 || rect.Height() == 0) {
          EXPECT_TRUE(draw.IsColScrolledOut(k) || draw.IsRowScrolledOut(r));
          continue;
        }
        // For a slot within a merge this is the first row and column of the area, not r and k, so
        // hits are compared with the area they belong to.
        const int row = cell->getRow(), col = cell->getCol();
        // Every inner pixel, and the far corner in the plain mode, finds the same area.
        for (auto [x, y] : {std::pair{rect.Left + 1, rect.Top + 1},
                            std::pair{rect.Right - 1, rect.Bottom - 1},
                            std::pair{rect.Right, rect.Bottom}}) {
          int hitRow = draw.GetRowAtY(y, false), hitCol = draw.GetColAtX(x, false);
          TContextCell* hit = draw.getContextCell(hitRow, hitCol);
          ASSERT_NE(hit, nullptr) << x << "," << y;
          EXPECT_EQ(hit->getRow(), row) << "zoom " << c.zoom << " at " << x << "," << y;
          EXPECT_EQ(hit->getCol(), col) << "zoom " << c.zoom << " at " << x << "," << y;
        }
        seen.insert({row, col});
      }
    }
    EXPECT_FALSE(seen.empty());
  }
}

TEST(ReportDrawTest, EdgesBelongLeftInThePlainModeAndRightInTheWholeMode) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  // Column 0 ends and column 1 begins at x = 150. With false the shared edge belongs to the column
  // on its left, with true to the one on its right.
  EXPECT_EQ(draw.GetColAtX(150, false), 0);
  EXPECT_EQ(draw.GetColAtX(150, true), 1);
  // By the same rule the grid's own left edge at 50 lies before column 0 in the plain mode.
  EXPECT_EQ(draw.GetColAtX(50, false), -1);
  EXPECT_EQ(draw.GetColAtX(49, true), -1);
  // A point past the end gives the number of columns, not the last index 4, so the result must be
  // checked before it is used as an index. Rows behave alike.
  EXPECT_EQ(draw.GetColAtX(5000, false), 5);
  EXPECT_EQ(draw.GetRowAtY(5000, true), 6);
  EXPECT_FALSE(draw.WholeZoom());
  // A point finds the cell under it; the whole mode is used for reports without a kind.
  TContextCell* cell = draw.getContextCellByPos(210, 190);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetName(), "C5");
  EXPECT_EQ(cell->ColSpan(), 2);
}

TEST(ReportDrawTest, SizesChangeOnlyWhenTheStoredValueChanges) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  draw.SetZoom(1.5f, 1.5f);
  draw.Changed = false;
  // The zoomed height is 30 * 1.5 = 45, and setting it again leads back to the stored 30, so the
  // drawing is not marked as changed.
  draw.SetRowHeight(2, draw.GetRowHeight(2));
  EXPECT_FALSE(draw.Changed);
  const view::TRect foot = draw.GetHeaderRect(1);
  draw.SetRowHeight(2, 60);  // stored 40: 10 more
  EXPECT_TRUE(draw.Changed);
  EXPECT_EQ(draw.StoredRowHeight(2), 40);
  // The header moves by the 10 stored pixels, from 30 to 40, and not by the 15 pixels that the
  // zoomed row grew.
  EXPECT_EQ(draw.GetHeaderRect(1).Top, foot.Top + 10);  // the header below moved with it
  EXPECT_EQ(draw.GetHeaderRect(0).Top, 10);             // the one above stayed
  draw.SetStoredColWidth(0, 70000);
  EXPECT_EQ(draw.StoredColWidth(0), 0xFFFF);  // kept at the largest length, never wrapped
}

TEST(ReportDrawTest, HeadersAlignAndFollowTheGrid) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  draw.SetHeaderAlign(0, 2);
  // The header is 200 wide and the grid ends at 460, so alignment 2 puts its left edge at 460 -
  // 200 = 260. Only the horizontal place changes.
  draw.LayoutHeadersX(0, false);
  EXPECT_EQ(draw.GetHeaderRect(0), (view::TRect{260, 10, 460, 40}));
  draw.SetHeaderAlign(0, 3);
  draw.LayoutHeadersX(0, false);
  EXPECT_EQ(draw.GetHeaderRect(0).Left, 50 + (410 - 200) / 2);
  draw.SetHeaderRect(0, {0, 10, 1000, 40});  // wider than the grid by more than twice 50
  draw.LayoutHeadersX(0, false);
  // Plain centring would give 50 + (410 - 1000) / 2 = -245. A header this wide starts at the left
  // edge of the grid instead.
  EXPECT_EQ(draw.GetHeaderRect(0).Left, 50);
  draw.SetTopLeftPt({60, 70});
  // The header keeps its gap of 20 below the grid: the new top 70 plus 190 pixels of rows plus 20
  // is 280.
  EXPECT_EQ(draw.GetHeaderRect(1).Top, 280);
  // An index without a header gives a fixed small rectangle instead of an error.
  EXPECT_EQ(draw.GetHeaderRect(7), (view::TRect{0, 0, 20, 20}));
  draw.SetHeaderRect(7, {1, 1, 2, 2});  // outside the header list: nothing
  EXPECT_EQ(draw.GetHeaderRect(7), (view::TRect{0, 0, 20, 20}));
  // Below the grid, a header follows the zoomed bottom of the grid.
  draw.SetZoom(2.0f, 2.0f);
  const view::TRect foot = draw.GetHeaderScreenRect(1);
  // Origin, rows and gap are each doubled: 70 becomes 140, 190 becomes 380 and the gap of 20
  // becomes 40.
  EXPECT_EQ(foot.Top, 140 + 380 + 2 * 20);
  EXPECT_EQ(foot.Height(), 60);
  TContextCell* header = draw.getContextHeaderByPos(foot.Left + 5, foot.Top + 5);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->GetName(), "FOOT");
  EXPECT_TRUE(header->isBottomHeader());
}

TEST(ReportDrawTest, VisibilityHookCacheAndScrolling) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  int asked = 0;
  // Kind 1 means rows. The hook changes the flag for row 3 alone and leaves it as it came for
  // everything else, and it counts its calls to show when the cache answers.
  draw.VisibilityHook = [&asked](TReportDraw&, int kind, bool& visible, int index) {
    ++asked;
    if (kind == 1 && index == 3) visible = false;
  };
  EXPECT_EQ(draw.GetRowHeight(3), 0);
  draw.UpdateVisibility();
  const int afterUpdate = asked;
  EXPECT_FALSE(draw.IsRowVisible(3, true));
  EXPECT_TRUE(draw.IsRowVisible(2, true));
  EXPECT_EQ(asked, afterUpdate);  // answered from the cache
  // An index beyond the cache goes to the hook instead of reading past the arrays.
  EXPECT_TRUE(draw.IsColVisible(70000, true));
  EXPECT_EQ(asked, afterUpdate + 1);
  // The rows are 190 pixels high together, and the hidden row 3 takes away its 30.
  EXPECT_EQ(draw.GetRowsHeight(), 160);
  draw.SetFixPoint(0, 1);
  // Rows 0 and 1 are frozen, so scrolling by two rows takes out rows 2 and 3, and row 4 is the
  // first one shown below the frozen part.
  draw.ScrolledRows = 2;
  EXPECT_TRUE(draw.IsRowScrolledOut(2));
  EXPECT_FALSE(draw.IsRowScrolledOut(4));
  EXPECT_EQ(draw.GetRowHeight(2), 0);
  // Scrolled out and hidden are separate states: row 2 has no height now, yet it still counts as
  // visible.
  EXPECT_TRUE(draw.IsRowVisible(2, true));
}

TEST(ReportDrawTest, ZoomStepsAndFits) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  draw.SetZoom(4.99f, 4.99f);
  // The limit is tested before the step, so one step may pass it: 4.99 goes to 5.04, and only the
  // next call is refused. Zooming out follows the same pattern.
  EXPECT_TRUE(draw.ZoomIn());
  EXPECT_NEAR(draw.ZoomH(), 5.04f, 1e-4);
  EXPECT_FALSE(draw.ZoomIn());
  draw.SetZoom(0.31f, 0.31f);
  EXPECT_TRUE(draw.ZoomOut());
  EXPECT_FALSE(draw.ZoomOut());
  // The grid is 410 by 190, so the factors would be 1 across and 95 / 190 = 0.5 down. Fitting
  // takes the smaller one for both directions, while filling sets each direction on its own.
  draw.ZoomToFit(410, 95, false);
  EXPECT_FLOAT_EQ(draw.ZoomH(), 0.5f);
  draw.ZoomToFill(820, 190, false);
  EXPECT_FLOAT_EQ(draw.ZoomH(), 2.0f);
  EXPECT_FLOAT_EQ(draw.ZoomV(), 1.0f);
  EXPECT_FLOAT_EQ(draw.GetFontZoom(), 1.5f);
  TReport empty;
  // An empty report has no size to divide by; the call still succeeds and the zoom stays at 1.
  EXPECT_TRUE(empty.GetDraw().ZoomToFit(100, 100, false));
  EXPECT_FLOAT_EQ(empty.GetDraw().ZoomH(), 1.0f);
}

TEST(ReportDrawTest, ScansVisitEveryCellAndAlwaysEnd) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  TContextCell* next = draw.FindNextCell(0, 0, false);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetName(), "A2");
  // C5 also covers D5, so the scan steps over that slot and goes on to E5.
  EXPECT_EQ(draw.FindNextCell(4, 2, false)->GetName(), "E5");
  EXPECT_EQ(draw.FindNextCellDown(2, 0, false)->GetName(), "A4");
  EXPECT_EQ(draw.FindPriorCell(1, 0, false)->GetName(), "A1");
  // Going up from the top of column 1 continues at the bottom of column 0.
  EXPECT_EQ(draw.FindPriorCellUp(0, 1, false)->GetName(), "A6");
  // E6 is the last cell: without wrapping the scan ends with null, with wrapping it starts again
  // at A1.
  EXPECT_EQ(draw.FindNextCell(5, 4, false), nullptr);
  EXPECT_EQ(draw.FindNextCell(5, 4, true)->GetName(), "A1");
  // A grid of one merged cell: nothing else begins, and the wrapping scan still ends.
  TReport single;
  single.SetRowCount(3);
  single.SetColCount(3);
  single.PlaceNewCell("", 0, 0, 3, 3);
  for (bool wrap : {false, true}) {
    EXPECT_EQ(single.GetDraw().FindNextCell(1, 1, wrap), nullptr);
    EXPECT_EQ(single.GetDraw().FindPriorCellUp(1, 1, wrap), nullptr);
  }
}

TEST(ReportDrawTest, FirstAndLastShownCells) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  EXPECT_EQ(draw.GetFirstShownCell()->GetName(), "A1");
  EXPECT_EQ(draw.GetLastShownCell()->GetName(), "E6");
  TReport small;
  small.SetRowCount(2);
  small.SetColCount(2);
  // Only slot (0, 0) holds a cell, so the last shown cell must be found past three empty slots.
  small.PlaceNewCell("", 0, 0);
  small.GetDraw().SetStoredRowHeight(0, 20);
  small.GetDraw().SetStoredColWidth(0, 20);
  EXPECT_EQ(small.GetDraw().GetLastShownCell()->GetName(), "A1");
}

// The walk uses the iterator up, so each check below asks for a new one.
std::vector<std::string> Walk(core::IIterator& it) {
  std::vector<std::string> names;
  while (it.HasNext()) names.push_back(static_cast<TCell*>(it.Next())->GetName());
  return names;
}

TEST(ReportDrawTest, TheFourIterators) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  auto all = draw.GetAllCellsIterator();
  EXPECT_EQ(Walk(*all).size(), 24u);
  // Half of the merged C5:D5 and half of A4:A5: each comes once.
  auto inRect = draw.GetCellIteratorInRect({60, 185, 300, 200});
  // The rectangle lies within row 4 alone, yet A4 is included because its area reaches down from
  // row 3. Cells come from left to right.
  EXPECT_EQ(Walk(*inRect), (std::vector<std::string>{"A4", "B5", "C5"}));
  auto headers = draw.GetHeaderIteratorInRect({0, 0, 300, 45});
  EXPECT_EQ(Walk(*headers), (std::vector<std::string>{"TOP"}));
  auto data = report->GetDataCellIterator();
  EXPECT_EQ(Walk(*data).size(), 10u);
  auto own = report->GetHeaderIterator();
  EXPECT_EQ(Walk(*own).size(), 2u);
  // Hidden rows are skipped, the first and the last are kept.
  draw.VisibilityHook = [](TReportDraw&, int kind, bool& visible, int index) {
    // The hook hides rows 0 and 2. C3 lies in row 2 and drops out, while A1 is in the first row,
    // which is kept even when hidden.
    visible = !(kind == 1 && (index == 2 || index == 0));
  };
  auto skipping = draw.GetAllCellsIterator();
  const auto names = Walk(*skipping);
  EXPECT_EQ(std::count(names.begin(), names.end(), "C3"), 0);
  EXPECT_EQ(std::count(names.begin(), names.end(), "A1"), 1);
}

TEST(ReportDrawTest, BigGridsKeepWholePositions) {
  TReport report;
  // The row count is above 65536 on purpose: a row index cut to 16 bits would turn 65536 into 0
  // and 69999 into 4463.
  report.SetRowCount(70000);
  report.SetColCount(1);
  report.PlaceNewCell("", 69999, 0).SetPropText("Text=last");
  report.PlaceNewCell("", 65536, 0).SetPropText("Text=wrap");
  TReportDraw& draw = report.GetDraw();
  // With every row one pixel high, a y coordinate is also a row index, so the rectangle below aims
  // at row 65536.
  for (int r = 0; r < 70000; ++r) draw.SetStoredRowHeight(r, 1);
  draw.SetStoredColWidth(0, 10);
  auto it = draw.GetCellIteratorInRect({0, 65536, 10, 65537});
  ASSERT_TRUE(it->HasNext());
  auto* cell = static_cast<TContextCell*>(it->Next());
  EXPECT_EQ(cell->getRow(), 65536);
  EXPECT_EQ(cell->GetDisplayText(), "wrap");
  EXPECT_EQ(draw.FindNextCell(65536, 0, false)->getRow(), 69999);
}

TEST(ReportDrawTest, CopiesKeepTheLayout) {
  auto report = MakeBalanceSheet();
  TReportDraw& draw = report->GetDraw();
  draw.SetZoom(1.25f, 0.8f);
  draw.SetFixPoint(1, 2);
  auto copy = draw.Clone();
  // Different factors for the two directions and a merged cell make this rectangle depend on zoom,
  // sizes and merges together, so losing one of them in the copy would show.
  EXPECT_EQ(copy->GetCellRect(4, 2), draw.GetCellRect(4, 2));
  EXPECT_EQ(copy->GetFixPoint(), draw.GetFixPoint());
  EXPECT_EQ(copy->GetHeaderRect(1), draw.GetHeaderRect(1));
}

}  // namespace
}  // namespace tw::model
