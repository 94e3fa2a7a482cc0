// The planar grid and the clicks around it: a click that would open a cell's editor asks the
// view's second grid event first, the row last clicked can be deleted once the fixed part took
// the grid's current cell, deleting rows drops the clicked-row mark, and mouse moves the grid
// does not take go on to the editor.
#include <gtest/gtest.h>

#include "planar_fixture.h"

namespace tw::view::testing {
namespace {

using PlanarClicks = PlanarTest;

win::LPARAM At(const win::RECT& r) { return win::MAKELPARAM(r.left + 5, r.top + 5); }

TEST_F(PlanarClicks, AClickAboutToEditAsksTheSecondGridEvent) {
  AddRow("01", "5");
  ShowEditor();
  struct Asked {
    int recNo, column, row;
  };
  std::vector<Asked> asked;
  bool keepClosed = true;
  editor->OnGridClickEdit = [&](TRpDBGrid* grid, model::TReport* shown, bool& handled, int recNo, int column,
                                int row) {
    EXPECT_EQ(grid, &Grid());
    EXPECT_EQ(shown, report);
    asked.push_back({recNo, column, row});
    handled = keepClosed;
  };
  const win::RECT cell = Grid().CellRect(0, 1);
  win::SendMessage(Grid().Handle(), win::WM_LBUTTONDBLCLK, 0, At(cell));
  Paint();
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].recNo, Grid().GetRowRecNo(0));
  EXPECT_EQ(asked[0].column, 1);
  EXPECT_EQ(asked[0].row, 0);
  EXPECT_FALSE(Grid().IsEditing());  // handled: the editor stays closed
  keepClosed = false;
  win::SendMessage(Grid().Handle(), win::WM_LBUTTONDBLCLK, 0, At(cell));
  Paint();
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(Grid().IsEditing());
  Grid().EndEdit(true);
}

TEST_F(PlanarClicks, TheRowLastClickedIsDeletedWhenTheGridHasNoCurrentRow) {
  AddRow("01", "5");
  AddRow("02", "3");
  ShowEditor();
  int deletedNotices = 0;
  editor->OnRowsDeleted = [&](TReportEditor2* sender) {
    EXPECT_EQ(sender, editor);
    ++deletedNotices;
  };
  const int row = RowOfCode("02");
  ASSERT_GE(row, 0);
  win::SendMessage(Grid().Handle(), win::WM_LBUTTONDOWN, 0, At(Grid().CellRect(row, 0)));
  win::SendMessage(Grid().Handle(), win::WM_LBUTTONUP, 0, At(Grid().CellRect(row, 0)));
  ASSERT_EQ(report->MasterRecNo, Grid().GetRowRecNo(row));
  // A click in the fixed part takes the grid's current cell; the clicked row stays marked.
  Grid().SetCurrentCell(-1, -1);
  ASSERT_TRUE(editor->HasRowsToDelete());
  editor->DeleteRows();
  EXPECT_EQ(shown.back(), "你确认删除选择的1行数据吗?");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|5|10"}));
  EXPECT_EQ(report->MasterRecNo, -1);
  EXPECT_EQ(deletedNotices, 1);
  EXPECT_FALSE(editor->HasRowsToDelete());
}

TEST_F(PlanarClicks, DeletingRowsDropsTheClickedRowMarkAndADeclinedDeleteKeepsIt) {
  AddRow("01", "5");
  AddRow("02", "3");
  ShowEditor();
  const int keep = Grid().GetRowRecNo(RowOfCode("01"));
  report->MasterRecNo = keep;
  answer = win::IDNO;
  Grid().SetCurrentCell(RowOfCode("02"), 0);
  editor->DeleteRows();
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(report->MasterRecNo, keep);
  answer = win::IDYES;
  editor->DeleteRows();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"01|5|10"}));
  EXPECT_EQ(report->MasterRecNo, -1);
}

TEST_F(PlanarClicks, MovesTheGridDoesNotTakeReachTheEditorAtTheSamePlace) {
  AddRow("01", "5");
  ShowEditor();
  std::vector<win::POINT> moves;
  editor->OnMouseMoveCell = [&](TReportView*, int x, int y) { moves.push_back({x, y}); };
  const win::RECT cell = Grid().CellRect(0, 1);
  win::POINT inGrid{cell.left + 5, cell.top + 5};
  win::SendMessage(Grid().Handle(), win::WM_MOUSEMOVE, 0, win::MAKELPARAM(inGrid.x, inGrid.y));
  Paint();
  ASSERT_EQ(moves.size(), 1u);
  // The editor's logical point lies in the data-row cell the grid column shows.
  model::TContextCell* shownCell = editor->Draw()->getContextCellByPos(moves[0].x, moves[0].y);
  ASSERT_NE(shownCell, nullptr);
  EXPECT_EQ(shownCell->GetName(), "B2");
  // With a button held the grid keeps the move (its rubber band).
  win::SendMessage(Grid().Handle(), win::WM_MOUSEMOVE, win::MK_LBUTTON, win::MAKELPARAM(inGrid.x, inGrid.y));
  Paint();
  EXPECT_EQ(moves.size(), 1u);
}

}  // namespace
}  // namespace tw::view::testing
