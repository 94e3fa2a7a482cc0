// The grid's keyboard and mouse: moving the current cell, paging, rubber-band and row selection,
// the insert button and its hint.
#include <algorithm>
#include <cstdio>

#include "platform/win/win.h"
#include "ui/controls/hint_window.h"
#include "ui/draw/selection_draw.h"
#include "ui/draw/ui_canvas.h"
#include "ui/win_canvas.h"
#include "view/grid/rp_grid.h"

namespace tw::view {

using namespace win;

namespace {

// Windows numbers the function keys consecutively, so the code after VK_F1 is F2's.
constexpr int kVkF2 = VK_F1 + 1;

// GetKeyState sets the high bit of its signed result while the key is down, which makes the value
// negative.
bool KeyDown(int key) { return GetKeyState(key) < 0; }

// Right and bottom are outside, as in Windows rectangles: for left 10 and right 20, x=19 is in and
// x=20 is not.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// --- moving the current cell ---

int TRpGrid::FocusableColumn(bool fromLeft) const {
  // CanFocusCell is a non-const hook, hence the cast. Answers -1 when the current row has no cell
  // that takes the focus.
  auto* self = const_cast<TRpGrid*>(this);
  const int count = ColCount();
  for (int k = 0; k < count; ++k) {
    // From the right with 4 columns, k = 0, 1, 2, 3 tries columns 3, 2, 1, 0.
    const int c = fromLeft ? k : count - 1 - k;
    if (self->CanFocusCell(CurRow_, c)) return c;
  }
  return -1;
}

bool TRpGrid::MoveRight() {
  if (CurCol_ >= ColCount() - 1) return false;
  for (int c = CurCol_ + 1; c < ColCount(); ++c)
    if (CanFocusCell(CurRow_, c)) {
      MakeCurrent(CurRow_, c);
      return true;
    }
  // No column further right takes the focus: the cell still moves one column, but the answer is
  // false.
  MakeCurrent(CurRow_, CurCol_ + 1);
  return false;
}

bool TRpGrid::MoveLeft() {
  if (CurCol_ <= 0) return false;
  for (int c = CurCol_ - 1; c >= 0; --c)
    if (CanFocusCell(CurRow_, c)) {
      MakeCurrent(CurRow_, c);
      return true;
    }
  MakeCurrent(CurRow_, CurCol_ - 1);
  return false;
}

void TRpGrid::MoveDown() {
  // Ending the edit first puts the typed value into the row before it is tested for emptiness. A
  // refused value throws here, so the row is not left.
  EndEdit(false);
  int row = CurRow_;
  if (IsRowEmpty(row)) {
    // A new row stays; an existing row that the user emptied goes with its record.
    if (!Dataview_.GetRecord(row).IsNew() && Modified_) {
      RemoveRow(row);
      Modified_ = false;
    }
    return;
  }
  if (Modified_) {
    // Go on from the row that PostRow answers, not from the old number; a negative answer stops
    // the move.
    row = PostRow(row);
    Modified_ = false;
    if (row < 0) return;
    SetCurrentCell(row, CurCol_);
  }
  // On the last filled row the records scroll under the current cell. Only when none moved is a
  // new row added. ScrollRows scrolls nothing while a row is edited or modified, so both states
  // must be over by now.
  if (row >= RowCount() - 1) {
    const int moved = ScrollRows(1);
    MoveBarBy(moved);
    if (moved == 0 && !IsReadOnly() && CanAddRows()) InsertRow(false);
  } else {
    MakeCurrent(row + 1, CurCol_);
  }
}

void TRpGrid::MoveUp() {
  EndEdit(false);
  if (IsRowEmpty(CurRow_)) {
    RemoveRow(CurRow_);
    Modified_ = false;
    return;
  }
  int row = CurRow_;
  if (Modified_) {
    row = PostRow(row);
    Modified_ = false;
    if (row < 0) return;
    SetCurrentCell(row, CurCol_);
  }
  if (row == 0)
    MoveBarBy(ScrollRows(-1));
  else
    MakeCurrent(row - 1, CurCol_);
}

// --- keyboard ---

void TRpGrid::WmKeyDown(int key) {
  if (!IsCellValid(CurRow_, CurCol_)) return;
  const int rowsBefore = RowCount();
  // A row already modified before the key is repainted whichever key it was.
  bool repaint = Modified_;
  const bool ctrl = KeyDown(VK_CONTROL);
  switch (key) {
    case VK_TAB:
      // Tab from the row's last field stores the row and goes on to the next row's first field,
      // as one types a list row after row; Right never leaves the row.
      if (!KeyDown(VK_SHIFT) && CurCol_ >= ColCount() - 1) {
        // Must be read before MoveDown, which does not go on from an empty row; the jump to the
        // first field would then be wrong.
        const bool empty = IsRowEmpty(CurRow_);
        MoveDown();
        if (int c = FocusableColumn(true); !empty && c >= 0) MakeCurrent(CurRow_, c);
        repaint = true;
        break;
      }
      [[fallthrough]];
    case VK_RETURN:
    case VK_RIGHT:
      if (key == VK_RETURN && EnterMovesDown()) {
        MoveDown();
        repaint = true;
      } else if (CurRow_ != RowCount() - 1) {
        // Outside the last row, Return moves right and stops at the last column. With 5 rows and 3
        // columns, only Return in row 4, column 2 reaches MoveDown below.
        MoveRight();
      } else if (key == VK_RETURN && CurCol_ == ColCount() - 1) {
        MoveDown();
        repaint = true;
      } else {
        MoveRight();
      }
      break;
    case VK_LEFT:
      MoveLeft();
      break;
    case VK_UP:
      MoveUp();
      repaint = true;
      break;
    case VK_DOWN:
      if (HasDropDown(CurCol_)) {
        // BeginEdit returns at once while an editor is open, so that one is ended first, keeping
        // its value.
        EndEdit(false);
        BeginEdit(CurRow_, CurCol_, 0);
      } else {
        MoveDown();
        repaint = true;
      }
      break;
    case VK_PRIOR:
      // The row is stored before the current cell moves away from it, so PageBy is told not to
      // post.
      PostIfModified();
      SetCurrentCell(0, CurCol_);
      PageBy(false, false);
      break;
    case VK_NEXT:
      PostIfModified();
      SetCurrentCell(RowCount() - 1, CurCol_);
      PageBy(true, false);
      break;
    case VK_HOME:
      if (ctrl) {
        PostIfModified();
        Dataview_.LoadFirstPage();
        BarPos_ = 0;
        MoveBarBy(0);
        SetCurrentCell(0, CurCol_);
        repaint = true;
      } else if (int c = FocusableColumn(true); c >= 0) {
        MakeCurrent(CurRow_, c);
      }
      break;
    case VK_END:
      if (ctrl) {
        PostIfModified();
        Dataview_.LoadLastPage();
        MoveBarBy(Dataview_.RecordCount() + 2);
        SetCurrentCell(RowCount() - 1, CurCol_);
        repaint = true;
      } else if (int c = FocusableColumn(false); c >= 0) {
        MakeCurrent(CurRow_, c);
      }
      break;
    case VK_INSERT:
      if (!IsReadOnly() && !IsRowEmpty(CurRow_) && CanAddRows()) {
        int row = CurRow_;
        if (Modified_) {
          row = PostRow(row);
          Modified_ = false;
        }
        if (row >= 0) {
          // The insertion uses the row PostRow answered, and the new row's index comes from
          // InsertRecordAt.
          const int at = Dataview_.InsertRecordAt(row);
          MakeCurrent(at, 0);
          AfterRowInserted(at);
          // The new row counts as pending from the start, before anything is typed into it.
          Modified_ = true;
        }
        repaint = true;
      }
      break;
    case VK_DELETE:
      if (ctrl)
        DeleteRows();
      else
        ClearSelectedCells();
      repaint = true;
      break;
    case kVkF2:
      // A typed character of 0 makes BeginEdit show the editor with the cell's value instead of
      // sending it a first character.
      BeginEdit(CurRow_, CurCol_, 0);
      break;
    case VK_ESCAPE:
      // Works in two steps: the first Escape drops only the open editor's text, the next one the
      // row's changes.
      if (Editing_)
        EndEdit(true);
      else
        CancelRowChanges(CurRow_);
      repaint = true;
      break;
    default:
      break;
  }
  if (repaint) InvalidateAfterRowChange(rowsBefore);
}

void TRpGrid::WmChar(int ch) {
  // Codes up to 31 are control characters such as Tab (9), Return (13) and Escape (27), which
  // WmKeyDown deals with.
  if ((ch & 0xFF) <= 31 || !IsCellValid(CurRow_, CurCol_)) return;
  std::string message;
  // A typed character on a cell that refuses is ignored silently.
  if (!CanEditCell(CurRow_, CurCol_, false, message)) return;
  BeginEdit(CurRow_, CurCol_, static_cast<char>(ch));
}

// --- mouse ---

void TRpGrid::DrawRubberBand(POINT to) {
  // The drag may go in any direction: from (80,50) to (30,90) the frame is 30,50,80,90.
  RECT r{std::min(DownPoint_.x, to.x), std::min(DownPoint_.y, to.y), std::max(DownPoint_.x, to.x),
         std::max(DownPoint_.y, to.y)};
  TUiCanvas canvas(*Canvas());
  DrawXorFrame(canvas, {r.left, r.top, r.right, r.bottom}, 0xFF0000, 2);
}

void TRpGrid::WmLButtonDown(POINT point) {
  ButtonDown_ = true;
  DownPoint_ = point;
  LastMouse_ = {-10, -10};
}

void TRpGrid::WmMouseMove(WPARAM keys, POINT point) {
  (void)keys;
  int column, row;
  CellAtPoint(point, column, row);
  if (ButtonDown_) {
    // A move message at the down point itself is no drag, so a plain click draws no band.
    if (point.x != DownPoint_.x || point.y != DownPoint_.y) {
      if (BandDrawn_) {
        // Drawing the old band again erases it. Pending painting is then done while no band is on
        // screen; painted over, the band would be drawn by the next XOR instead of erased.
        DrawRubberBand(BandTo_);
        UpdateWindow(Handle());
      }
      DrawRubberBand(point);
      BandDrawn_ = true;
      BandTo_ = point;
    }
  } else if (CanInsertRow()) {
    const int wide = FirstWideColumn();
    if (row != HoverRow_) {
      // The insert button follows the mouse, so both the row it leaves and the row it enters are
      // repainted.
      InvalidateCell(HoverRow_, wide);
      InvalidateCell(row, wide);
      HoverRow_ = row;
    }
    RECT button = InsertButtonRect(CellRect(row, wide));
    InflateRect(&button, 2, 2);
    if (IsCellValid(row, column) && !IsRowEmpty(row) && Inside(button, point)) {
      // HintShown_ keeps the hint from being shown again at every move over the button.
      if (!HintShown_) {
        POINT at{button.right, button.bottom - 2};
        ClientToScreen(Handle(), &at);
        ui::GetSharedHintWindow().ShowHintAt(at.x, at.y, "单击插入新的数据行");
        HintShown_ = true;
      }
    } else if (HintShown_) {
      ui::HideSharedHint();
      HintShown_ = false;
    }
  }
  UpdateCellCursor(point, row, column);
  LastMouse_ = point;
  HoverCol_ = column;
  HoverRow_ = row;
}

void TRpGrid::WmLButtonUp(WPARAM keys, POINT point) {
  // A release without a press seen by this window is ignored.
  if (!ButtonDown_) return;
  SetFocus();
  int column, row;
  CellAtPoint(point, column, row);
  // The band goes before anything below repaints the cells it lies on.
  if (BandDrawn_) DrawRubberBand(BandTo_);
  BandDrawn_ = false;
  ButtonDown_ = false;
  LastMouse_ = {-10, -10};
  int downColumn, downRow;
  CellAtPoint(DownPoint_, downColumn, downRow);

  if (row == CurRow_ && column == CurCol_) {
    if (Editing_) {
      FocusEditor();
    } else if (HasDropDown(column)) {
      POINT at = point;
      // With the scroll bar shown, the last column's button is looked for 17 pixels further left:
      // a click at x=170 is tested as x=187.
      if (column == ColCount() - 1 && ScrollBarShown()) at.x += kScrollBarWidth;
      const RECT cell = CellRect(row, column);
      if (HitDropDownButton({at.x, at.y}, {cell.left, cell.top, cell.right, cell.bottom})) {
        DblClickAt(point);
        return;
      }
    }
  }
  // Moving within the row leaves its changes pending; only another row stores them.
  if (row != CurRow_) PostIfModified();
  MakeCurrent(row, column);
  Clicked_ = true;
  bool flag = false;
  CellClicked(row, column, flag, GetRowRecNo(row));

  POINT screen{0, 0};
  GetCursorPos(&screen);
  // Two numbers of 11 characters at most give 46 characters and the terminator, so 64 is enough.
  char param[64];
  std::snprintf(param, sizeof param, "report x=%d;y=%d;button=left", screen.x, screen.y);
  std::string result;
  Notify("mousedown", param, result);

  if (!IsCellValid(row, column)) {
    AfterMouseUp(column, row);
    return;
  }
  // Control is tested first and wins when Shift is held too.
  if (keys & MK_CONTROL) {
    SelectRow(row, !IsRowSelected(row));
    InvalidateRow(row);
  } else if (keys & MK_SHIFT) {
    // With nothing selected there is no range to extend, so Shift toggles the row as Control does.
    if (SelectedRecords_.Count() == 0) {
      SelectRow(row, !IsRowSelected(row));
      InvalidateRow(row);
    } else {
      SelectShiftRange(row);
    }
  } else {
    ClearSelection();
    // A drag over several cells selects the block if its upper row has a record; a press below the
    // filled rows, released on row 2, still counts.
    if ((downRow != row || downColumn != column) && GetRowRecNo(std::min(downRow, row)) != -1)
      SelectBlock(downRow, downColumn, row, column);
    RECT button = InsertButtonRect(CellRect(row, column));
    InflateRect(&button, 2, 2);
    if (CanInsertRow() && !IsRowEmpty(row) && column == FirstWideColumn() && Inside(button, point)) {
      // A click on the insert button ends here, without MouseUpAt and AfterMouseUp.
      EndEdit(false);
      InsertRow(false);
      ui::HideSharedHint();
      HintShown_ = false;
      return;
    }
  }
  MouseUpAt(point, (keys & ~MK_LBUTTON) != 0);
  AfterMouseUp(column, row);
  UpdateWindow(Handle());
}

void TRpGrid::DblClickAt(POINT point) {
  int column, row;
  CellAtPoint(point, column, row);
  if (row != CurRow_) PostIfModified();
  bool handled = false;
  // The hook comes first; in-place editing starts only if it leaves handled false. WmLButtonUp
  // also comes here for a click on the drop-down button.
  CellDblClicked(row, column, handled, GetRowRecNo(row));
  if (!handled && IsCellValid(row, column)) BeginEdit(row, column, 0);
}

}  // namespace tw::view
