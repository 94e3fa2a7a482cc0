// The grid's geometry, scroll bar, paging and scrolling over counting rows.
#include "view/grid/rp_grid.h"

#include <gtest/gtest.h>

#include "grid_fixture.h"
#include "ui/clipboard.h"
#include "ui/controls/formatted_box.h"
#include "ui/controls/hint_window.h"

namespace tw::view {
namespace {

using namespace win;
using testing::GridHost;
using Texts = std::vector<std::string>;

using RpGrid = ui::UiTest;

Texts Range(int from, int to) {
  Texts out;
  for (int n = from; n <= to; ++n) out.push_back("r" + std::to_string(n));
  return out;
}

TEST_F(RpGrid, ColumnsShareTheWidthAndPointsMapToCells) {
  GridHost h(3, 10, 100);  // three rows: the window is not full, no scroll bar
  EXPECT_FALSE(h.grid->ScrollBarShown());
  ASSERT_EQ(h.grid->ClientWidth(), 100);
  EXPECT_EQ(h.grid->ColumnWidth(0), 33);
  EXPECT_EQ(h.grid->ColumnWidth(1), 33);
  EXPECT_EQ(h.grid->ColumnWidth(2), 33);  // the rest less one pixel
  struct Case {
    POINT p;
    int column, row;
  } cases[] = {{{0, 0}, 0, 0}, {{32, 19}, 0, 0}, {{33, 20}, 1, 1}, {{98, 45}, 2, 2}, {{99, 45}, 3, 2}};
  for (const Case& c : cases) {
    int column, row;
    h.grid->CellAtPoint(c.p, column, row);
    EXPECT_EQ(column, c.column) << c.p.x;
    EXPECT_EQ(row, c.row) << c.p.y;
  }
  EXPECT_FALSE(h.grid->IsCellValid(2, 3));  // right of the last column
  EXPECT_TRUE(h.grid->IsCellValid(2, 2));
  EXPECT_FALSE(h.grid->IsCellValid(3, 0));
  RECT r = h.grid->CellRect(1, 2);
  EXPECT_EQ(r.left, 66);
  EXPECT_EQ(r.top, 20);
  EXPECT_EQ(r.right, 99);
  EXPECT_EQ(r.bottom, 40);
}

TEST_F(RpGrid, AnEmptyTableShowsOneNewRowAndALowWindowOneRow) {
  GridHost h(0, 10);
  EXPECT_EQ(h.grid->RowCount(), 1);
  EXPECT_TRUE(h.grid->IsCellValid(0, 0));
  h.grid->AddRows = false;
  EXPECT_FALSE(h.grid->IsCellValid(0, 0));
  h.grid->SetClientHeight(12);
  PumpMessages();
  EXPECT_EQ(h.grid->Dataview().Capacity(), 1);
}

TEST_F(RpGrid, TheScrollBarShowsOnceTheWindowIsFullAndRangesOverTheRecordsPlusTwo) {
  GridHost few(9, 10);
  EXPECT_FALSE(few.grid->ScrollBarShown());
  GridHost full(25, 10);
  ASSERT_TRUE(full.grid->ScrollBarShown());
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  GetScrollInfo(full.Handle(), SB_VERT, &si);
  EXPECT_EQ(si.nMax, 27);
  EXPECT_EQ(si.nPage, 10u);
  EXPECT_EQ(si.nPos, 0);
  SendMessage(full.Handle(), WM_VSCROLL, SB_PAGEDOWN, 0);
  full.Paint();
  EXPECT_EQ(GetScrollPos(full.Handle(), SB_VERT), 10);
  EXPECT_EQ(full.Window(), Range(11, 20));
}

TEST_F(RpGrid, KeysMoveTheCurrentCellAndPageTheRecords) {
  GridHost h(25, 10);
  struct Step {
    int key, modifier;
    std::pair<int, int> current;  // row, column
    const char* first;            // first record of the window
  } steps[] = {
      {VK_RIGHT, 0, {0, 1}, "r1"},     {VK_TAB, 0, {0, 2}, "r1"},      {VK_RETURN, 0, {0, 2}, "r1"},
      {VK_LEFT, 0, {0, 1}, "r1"},      {VK_DOWN, 0, {1, 1}, "r1"},     {VK_HOME, 0, {1, 0}, "r1"},
      {VK_END, 0, {1, 2}, "r1"},       {VK_UP, 0, {0, 2}, "r1"},       {VK_UP, 0, {0, 2}, "r1"},
      {VK_NEXT, 0, {9, 2}, "r11"},     {VK_DOWN, 0, {9, 2}, "r12"},    {VK_PRIOR, 0, {0, 2}, "r2"},
      {VK_UP, 0, {0, 2}, "r1"},        {VK_END, VK_CONTROL, {9, 2}, "r16"},
      {VK_HOME, VK_CONTROL, {0, 2}, "r1"},
  };
  for (const Step& s : steps) {
    h.Key(s.key, s.modifier);
    EXPECT_EQ(h.Current(), s.current) << s.key;
    EXPECT_EQ(h.Window().front(), s.first) << s.key;
  }
  EXPECT_EQ(h.rows.Log, Texts{});  // nothing was stored
}

TEST_F(RpGrid, EnterOnTheLastRowInTheLastColumnMovesDownAndAppendsAtTheEnd) {
  GridHost h(3, 10);
  h.grid->SetCurrentCell(2, 2);
  h.Key(VK_RETURN);
  EXPECT_EQ(h.Current(), (std::pair<int, int>{3, 0}));
  EXPECT_EQ(h.Window(), (Texts{"r1", "r2", "r3", "+"}));
  EXPECT_TRUE(h.grid->IsModified());
  h.Key(VK_DOWN);  // an empty new row stays
  EXPECT_EQ(h.Current(), (std::pair<int, int>{3, 0}));
  h.Key(VK_UP);  // leaving it upward drops it without touching the data
  EXPECT_EQ(h.Window(), (Texts{"r1", "r2", "r3"}));
  EXPECT_EQ(h.rows.Log, Texts{});
  h.grid->ReadOnly = true;
  h.grid->SetCurrentCell(2, 0);
  h.Key(VK_DOWN);
  EXPECT_EQ(h.Window(), (Texts{"r1", "r2", "r3"}));
}

// Typing a list row after row: Tab from the last field goes on to the next row's first field,
// and on the last row appends one as Enter does; Right stays in the row.
TEST_F(RpGrid, TabFromTheLastFieldGoesOnToTheNextRowsFirstField) {
  GridHost h(3, 10);
  h.grid->SetCurrentCell(0, 2);
  h.Key(VK_RIGHT);
  EXPECT_EQ(h.Current(), (std::pair<int, int>{0, 2}));
  h.Key(VK_TAB);
  EXPECT_EQ(h.Current(), (std::pair<int, int>{1, 0}));
  h.grid->SetCurrentCell(2, 2);
  h.Key(VK_TAB);
  EXPECT_EQ(h.Current(), (std::pair<int, int>{3, 0}));
  EXPECT_EQ(h.Window(), (Texts{"r1", "r2", "r3", "+"}));
  EXPECT_EQ(h.rows.Log, Texts{});  // nothing changed: nothing stored
}

TEST_F(RpGrid, InsertPutsAnEmptyRowBeforeTheCurrentOneAndEscapeDropsIt) {
  GridHost h(25, 10);
  h.grid->SetCurrentCell(3, 1);
  h.Key(VK_INSERT);
  EXPECT_EQ(h.Current(), (std::pair<int, int>{3, 0}));
  EXPECT_EQ(h.Window()[3], "+");
  EXPECT_EQ(h.grid->Dataview().GetRecord(3).InsertPos, 4);
  h.Key(VK_ESCAPE);
  EXPECT_EQ(h.Window(), Range(1, 10));
  EXPECT_FALSE(h.grid->IsModified());
  // On the last row of a full window the new row shows directly above the row it precedes.
  h.grid->SetCurrentCell(9, 0);
  h.Key(VK_INSERT);
  EXPECT_EQ(h.Current(), (std::pair<int, int>{8, 0}));
  EXPECT_EQ(h.Window(), (Texts{"r2", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "+", "r10"}));
}

TEST_F(RpGrid, ControlDeleteRemovesTheCurrentRowsRecord) {
  GridHost h(5, 10);
  h.grid->SetCurrentCell(1, 0);
  h.Key(VK_DELETE, VK_CONTROL);
  EXPECT_EQ(h.rows.Log, Texts{"Delete 2"});
  EXPECT_EQ(h.Window(), (Texts{"r1", "r3", "r4", "r5"}));
}

TEST_F(RpGrid, MouseSelectsRowsByRecordAcrossPages) {
  GridHost h(25, 10);
  h.ClickCell(2, 1);
  EXPECT_EQ(h.Current(), (std::pair<int, int>{2, 1}));
  ASSERT_GE(h.grid->Calls.size(), 2u);
  EXPECT_EQ(h.grid->Calls[0], "clicked 2,1 #3");
  EXPECT_EQ(h.grid->Calls[1], "mousedown");
  h.ClickCell(4, 0, VK_CONTROL);
  h.ClickCell(6, 0, VK_CONTROL);
  EXPECT_TRUE(h.grid->IsRowSelected(4));
  EXPECT_TRUE(h.grid->IsRowSelected(6));
  EXPECT_EQ(h.grid->SelectedColumns().Count(), 3);
  // Selected rows stay selected after paging away and back.
  h.Key(VK_NEXT);
  h.Key(VK_PRIOR);
  EXPECT_TRUE(h.grid->IsRowSelected(6));
  // A Shift-click selects from the anchor and drops every record outside the range, shown or
  // not.
  h.grid->SelectRow(1, true);  // anchor on r2
  h.Key(VK_NEXT);
  h.ClickCell(0, 0, VK_SHIFT);  // the anchor row 1 now shows r12: r11 and r12
  EXPECT_EQ(h.grid->SelectedRecords().Count(), 2);
  EXPECT_TRUE(h.grid->IsRowSelected(0));
  EXPECT_TRUE(h.grid->IsRowSelected(1));
  h.Key(VK_PRIOR);
  EXPECT_FALSE(h.grid->IsRowSelected(4));
  // A plain click clears the selection.
  h.ClickCell(3, 0);
  EXPECT_EQ(h.grid->SelectedRecords().Count(), 0);
}

TEST_F(RpGrid, DraggingSelectsABlockOfCells) {
  GridHost h(25, 10);
  h.Drag(1, 0, 3, 1);
  EXPECT_EQ(h.grid->SelectedRecords().Count(), 3);
  EXPECT_EQ(h.grid->SelectedColumns().Count(), 2);
  EXPECT_EQ(h.grid->GetCellState(2, 1), TRpGrid::kStateSelected);
  EXPECT_EQ(h.grid->GetCellState(2, 2), 0);
  EXPECT_EQ(h.grid->CopyText(true), "r2\t2.1\r\nr3\t3.1\r\nr4\t4.1\r\n");
}

TEST_F(RpGrid, CopyingSelectedRowsGivesTabSeparatedLines) {
  GridHost h(25, 10);
  h.grid->SetCurrentCell(1, 2);
  EXPECT_EQ(h.grid->CopyText(false), "2.2");  // no selection: the current cell
  h.grid->SelectRow(4, true);
  h.grid->SelectRow(0, true);
  EXPECT_EQ(h.grid->CopyText(false), "r5\t5.1\t5.2\r\nr1\t1.1\t1.2\r\n");
  h.grid->SelectAllRows();
  EXPECT_EQ(h.grid->SelectedRecords().Count(), 25);
  h.grid->CopyToClipboard(false);
  EXPECT_EQ(ui::GetClipboard().GetText().substr(0, 14), "r1\t1.1\t1.2\r\nr2");
}

TEST_F(RpGrid, DeleteEmptiesSelectedCellsAndDeletesRowsSelectedWhole) {
  GridHost h(25, 10);
  h.Drag(1, 1, 2, 2);
  h.rows.ResetCounts();
  h.Key(VK_DELETE);
  EXPECT_EQ(h.rows.ValueOf(2, 1) + h.rows.ValueOf(2, 2) + h.rows.ValueOf(3, 1) + h.rows.ValueOf(3, 2), "");
  EXPECT_EQ(h.rows.ValueOf(2, 0), "r2");
  EXPECT_EQ(h.rows.Log, (Texts{"ForwardOp33", "Post 2", "ForwardOp34", "Post 2", "ForwardOp33", "Post 3",
                               "ForwardOp34", "Post 3"}));
  EXPECT_FALSE(h.grid->IsModified());
  h.ClickCell(6, 0);  // a plain click clears the block
  h.ClickCell(4, 0, VK_CONTROL);
  h.ClickCell(5, 0, VK_CONTROL);
  h.grid->SetCurrentCell(7, 2);
  h.grid->SetCellValue(7, 2, "typed");  // not yet stored
  h.rows.ResetCounts();
  h.Key(VK_DELETE);  // every column is selected: the rows go, after the typed row was stored
  EXPECT_EQ(h.rows.Log, (Texts{"ForwardOp33", "Post 8", "ForwardOp34", "Post 8", "Delete 5", "Delete 6", "Resort"}));
  EXPECT_EQ(h.rows.ValueOf(8, 2), "typed");
  EXPECT_EQ(h.Window(), (Texts{"r1", "r2", "r3", "r4", "r7", "r8", "r9", "r10", "r11", "r12"}));
}

TEST_F(RpGrid, AllRowsLeaveOutSubtotalRowsAndControlDeleteEmptiesTheRowsAtOnce) {
  GridHost h(25, 10);
  h.rows.rows[4].option = true;
  h.grid->SelectAllRows();
  EXPECT_EQ(h.grid->SelectedRecords().Count(), 24);
  EXPECT_FALSE(h.grid->IsRowSelected(4));
  EXPECT_EQ(h.grid->GetCellState(0, 0), TRpGrid::kStateSelected | TRpGrid::kStateCurrent);
  h.rows.ResetCounts();
  h.Key(VK_DELETE, VK_CONTROL);
  EXPECT_EQ(h.rows.Log, (Texts{"ClearValues", "Resort"}));
  EXPECT_EQ(h.grid->RowCount(), 1);  // the empty table's new row
  EXPECT_EQ(h.grid->SelectedRecords().Count(), 0);
}

TEST_F(RpGrid, RowKeysAndReloadingKeepTheRowsRecord) {
  GridHost h(25, 10);
  h.rows.rows[2].option = true;
  h.grid->RereadRow(2);
  int recNo = 0;
  bool shTag = false;
  std::string option;
  ASSERT_TRUE(h.grid->GetRowKey(2, recNo, shTag, option));
  EXPECT_EQ(recNo, 3);
  EXPECT_TRUE(shTag);
  EXPECT_EQ(option, "1");
  EXPECT_TRUE(h.grid->IsRowOptionSet(2));
  EXPECT_FALSE(h.grid->GetRowKey(10, recNo, shTag, option));
  EXPECT_EQ(h.grid->GetRowRecNo(10), -1);
  h.Key(VK_NEXT);
  h.rows.rows[14].fields["B"] = "changed";  // r15, shown at row 4
  h.grid->RereadRow(4);
  EXPECT_EQ(h.grid->GetCellText(4, 1), "changed");
  h.grid->ReloadKeepingRow(6);
  EXPECT_EQ(h.Window().front(), "r11");
  h.grid->RefreshAll();
  h.Paint();
  EXPECT_EQ(h.Window().front(), "r1");
}

TEST_F(RpGrid, TheInsertButtonShowsItsHintAndAClickInsertsARowBelow) {
  GridHost h(5, 10);
  const RECT cell = h.grid->CellRect(2, 0);
  POINT p{cell.left + 8, cell.bottom - 5};
  ClientToScreen(h.Handle(), &p);
  InjectMouseMove(p.x, p.y);
  h.Paint();
  EXPECT_TRUE(ui::GetSharedHintWindow().Shown());
  EXPECT_EQ(ui::GetSharedHintWindow().HintText(), "单击插入新的数据行");
  InjectClick(MouseButton::Left, p.x, p.y);
  h.Paint();
  EXPECT_EQ(h.Window(), (Texts{"r1", "r2", "r3", "+", "r4", "r5"}));
  EXPECT_EQ(h.Current(), (std::pair<int, int>{3, 0}));
  EXPECT_TRUE(h.grid->IsModified());
}

// Typing into a cell moves the insert button out of the way of the text until the mouse moves.
TEST_F(RpGrid, TypingHidesTheInsertButtonUntilTheMouseMoves) {
  GridHost h(5, 10);
  const RECT cell = h.grid->CellRect(2, 0);
  POINT p{cell.left + 8, cell.bottom - 5};
  ClientToScreen(h.Handle(), &p);
  // Dark pixels where the button stands (its arrow and edges).
  auto buttonInk = [&] {
    HBITMAP shot = CaptureWindow(h.grid->Handle());
    const BitmapPixels px = GetBitmapPixels(shot);
    int ink = 0;
    for (int y = cell.top + 1; y < cell.bottom - 1; ++y)
      for (int x = cell.left + 2; x < cell.left + 16; ++x) ink += ((px.data[y * px.stride + x] >> 8) & 0xFF) < 0x80;
    DeleteObject(shot);
    return ink;
  };
  const int before = buttonInk();
  InjectMouseMove(p.x, p.y);
  h.Paint();
  ASSERT_GT(buttonInk(), before) << "the button shows under the mouse";
  h.Type("7");
  h.Key(VK_RETURN);
  EXPECT_EQ(buttonInk(), before);
  InjectMouseMove(p.x + 1, p.y);
  h.Paint();
  EXPECT_GT(buttonInk(), before) << "and comes back when the mouse moves";
}

// A formatted box of the tests whose text the test changes as a user would.
class TestBox : public ui::TFormatedBox {
 public:
  explicit TestBox(HWND parent) : TFormatedBox(parent) {}
  void Change(const std::string& text) {
    SetText(text);
    DoTextChanged();
  }
};

class BoxGrid : public testing::TestGrid {
 public:
  explicit BoxGrid(HWND parent) : TestGrid(parent) {}
  core::Ref<ui::IFormatedBox> GetColumnEditor(int column) override {
    if (column != 2) return {};
    return ui::TFormatedBox::New<TestBox>(Handle());
  }
};

TEST_F(RpGrid, CellBoxesSitOverTheirCellsAndStoreWhatTheyChange) {
  auto form = ui::testing::MakeHostForm(360, 280);
  ::tw::testing::CountingRows rows({"A", "B", "C"});
  rows.Fill(3);
  auto grid = ui::TWindow::Make<BoxGrid>(form->Handle());
  grid->SetBounds(10, 10, 300, 200);
  grid->SetVisible(true);
  grid->SetData(&rows);
  PaintNow(form->Handle());
  EXPECT_FALSE(grid->GetCellBox(3, 2));  // beyond the filled rows
  EXPECT_FALSE(grid->GetCellBox(1, 0));  // a column without a box
  auto box = grid->GetCellBox(1, 2);
  ASSERT_TRUE(box);
  grid->Invalidate();
  PaintNow(form->Handle());
  RECT cell = grid->CellRect(1, 2), placed = box->GetWindow()->GetBoundsRect();
  EXPECT_EQ(placed.left, cell.left + 2);
  EXPECT_EQ(placed.top, cell.top + 2);
  EXPECT_EQ(placed.bottom, cell.bottom - 2);
  EXPECT_TRUE(box->GetWindow()->GetVisible());
  EXPECT_EQ(box->GetText(), "2.2");
  rows.ResetCounts();
  static_cast<TestBox*>(box->GetWindow())->Change("勾选");
  EXPECT_EQ(rows.ValueOf(2, 2), "勾选");
  EXPECT_EQ(grid->GetCurRow(), 1);
  EXPECT_FALSE(grid->IsModified());
  grid.reset();
}

}  // namespace
}  // namespace tw::view
