// The planar editor's two parts and the marks of its rows: a click in the fixed part takes the
// grid's current cell away, the index cell never edits, the right button's notice, a refresh
// stores the typed row, and rows that failed the audit are struck through while highlighting.
#include <gtest/gtest.h>

#include "core/string_map.h"
#include "planar_fixture.h"

namespace tw::view::testing {
namespace {

using PlanarFocus = PlanarTest;

TEST_F(PlanarFocus, AClickOnAFixedCellTakesTheGridsCurrentCell) {
  AddRow("01", "5");
  ShowEditor();
  Grid().SetCurrentCell(0, 1);
  EXPECT_EQ(editor->GetCurrentCellName(), "B2");
  const TRect caption = report->GetDraw().AreaToRect(1, 0, 1, 1);
  editor->DoClick((caption.Left + caption.Right) / 2, (caption.Top + caption.Bottom) / 2);
  EXPECT_EQ(Grid().GetCurCol(), -1);
  EXPECT_NE(editor->GetCurrentCellName(), "B2");
  // Delete clears only the fixed part now: the row keeps its values.
  editor->ClearSelectedCells();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|5|10"}));
}

TEST_F(PlanarFocus, TheIndexCellNeverEdits) {
  AddRow("01", "5");
  ShowEditor();
  std::string reason;
  EXPECT_TRUE(Grid().CanEditCell(0, 1, true, reason));
  report->Properties().setValue("sort.indexcell", "b2");
  EXPECT_FALSE(Grid().CanEditCell(0, 1, true, reason));
  EXPECT_TRUE(Grid().CanEditCell(0, 0, true, reason));
}

TEST_F(PlanarFocus, TheRightButtonTellsTheCellItWasPressedOn) {
  AddRow("01", "5");
  ShowEditor();
  const win::RECT r = Grid().CellRect(0, 1);
  win::SendMessage(Grid().Handle(), win::WM_RBUTTONUP, 0, win::MAKELPARAM(r.left + 5, r.top + 5));
  EXPECT_EQ(log.Last("mousedown"), "BB x=1;y=0;button=right");
  EXPECT_EQ(Grid().GetCurCol(), 1);
}

// The views' context menu ("增加一行" among its items) opens over the rows as over the fixed part:
// the editor is asked at the point, in its own coordinates.
TEST_F(PlanarFocus, TheRightButtonOverTheRowsAsksForTheContextMenu) {
  AddRow("01", "5");
  ShowEditor();
  std::vector<win::POINT> asked;
  editor->OnCellMenu = [&](TReportView*, win::HWND, bool& handled, win::POINT at) {
    asked.push_back(at);
    handled = true;
  };
  const win::RECT r = Grid().CellRect(0, 1);
  win::POINT expected{r.left + 5, r.top + 5};
  win::MapWindowPoints(Grid().Handle(), editor->Handle(), &expected, 1);
  win::SendMessage(Grid().Handle(), win::WM_RBUTTONUP, 0, win::MAKELPARAM(r.left + 5, r.top + 5));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].x, expected.x);
  EXPECT_EQ(asked[0].y, expected.y);
}

TEST_F(PlanarFocus, ARefreshStoresTheTypedRowFirst) {
  ShowEditor();
  Grid().SetFocus();
  Key(win::VK_INSERT);
  Type("03");
  Key(win::VK_TAB);
  Type("4");
  Key(win::VK_TAB);
  ASSERT_TRUE(Rows().empty());
  editor->RefreshViews();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"03|4|8"}));
}

TEST_F(PlanarFocus, RowsThatFailTheAuditAreStruckThrough) {
  ShowEditor();
  TypeRow("01", "5");
  TypeRow("02", "-3");  // C2 = -6 fails C2>=0
  const int good = RowOfCode("01"), bad = RowOfCode("02");
  ASSERT_GE(good, 0);
  ASSERT_GE(bad, 0);
  EXPECT_FALSE(Grid().IsRowMarked(good));
  EXPECT_TRUE(Grid().IsRowMarked(bad));
  editor->SetHighlightAuditErrors(false);
  EXPECT_FALSE(Grid().IsRowMarked(bad));
}

}  // namespace
}  // namespace tw::view::testing
