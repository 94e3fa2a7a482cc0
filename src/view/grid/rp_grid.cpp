// The grid's window, geometry, current cell, painting, scrolling and cell boxes.
#include "view/grid/rp_grid.h"

#include <algorithm>
#include <cstdlib>

#include "core/exception.h"
#include "model/defs/dataset.h"
#include "platform/win/win.h"
#include "ui/controls/formatted_box.h"
#include "ui/draw/selection_draw.h"
#include "ui/draw/ui_canvas.h"

namespace tw::view {

using namespace win;

namespace {

TRect ToTRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

}  // namespace

// With a parent the grid is a child window, without one a top-level window. Both are created with
// the vertical scroll bar style, and UpdateScrollBar then shows or hides the bar.
TRpGrid::TRpGrid(HWND parent)
    : ui::TWindow(parent, parent ? WS_EX_WINDOWEDGE : 0,
                  (parent ? (WS_CHILD | WS_CLIPCHILDREN) : WS_OVERLAPPEDWINDOW) | WS_VSCROLL),
      Dataview_(this) {}

TRpGrid::~TRpGrid() {
  SetData(nullptr);
  for (auto& row : CellBoxes_)
    for (auto& box : row)
      if (box) box->SetOnTextChanged(nullptr);
}

void TRpGrid::AfterCreate() { WmSize(); }

HBRUSH TRpGrid::GetClassBackground() { return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }

// Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, which Dispatch handles.
UINT TRpGrid::GetClassStyle() { return ui::TWindow::GetClassStyle() | CS_DBLCLKS; }

void TRpGrid::HandleException(const std::exception& e) {
  if (core::IsCancel(e)) return;  // already told (or the user's own cancel)
  ui::TWindow::HandleException(e);
}

void TRpGrid::SetData(model::IRpData2* data) {
  Dataview_.SetData(data);
  Dataview_.ColumnCount = data ? data->GetFieldCount() : 0;
  // Without a window there is no height to count rows by; AfterCreate sets the capacity later
  // through WmSize.
  if (!Handle()) return;
  Dataview_.SetCapacity(VisibleRows());
  Dataview_.RequestReload();
  Invalidate();
}

model::IRpData2* TRpGrid::GetDataSetIntf() const { return Dataview_.Data(); }

// --- geometry ---

int TRpGrid::VisibleRows() const { return std::max(ClientHeight() / RowHeight(), 1); }

// At least 1, so an empty grid still has a row to type into; IsCellValid rejects that row when
// rows cannot be added.
int TRpGrid::RowCount() const { return std::max(Dataview_.Filled(), 1); }

int TRpGrid::ColumnLeft(int column) const {
  int x = 0;
  for (int c = 0; c < column; ++c) x += ColumnWidth(c);
  return x;
}

int TRpGrid::ColumnWidth(int column) const {
  const int count = ColCount();
  if (count <= 0) return 0;
  const int each = ClientWidth() / count;
  // The last column takes the rounding remainder less one pixel: a width of 500 with 3 columns
  // gives 166, 166 and 167.
  return column == count - 1 ? ClientWidth() - each * (count - 1) - 1 : each;
}

// Judges the column: true when the columns to its right add up to less than 2 pixels, so trailing
// columns without width do not count.
bool TRpGrid::IsLastVisibleRow(int column) {
  int rest = 0;
  for (int c = column + 1; c < ColCount(); ++c) rest += ColumnWidth(c);
  return rest < 2;
}

int TRpGrid::FirstWideColumn() const {
  for (int c = 0; c < ColCount(); ++c)
    if (ColumnWidth(c) > 2) return c;
  // No column is wide enough; the answer matches no real column, so comparisons with it fail.
  return ColCount();
}

void TRpGrid::CellAtPoint(POINT point, int& column, int& row) const {
  const int count = ColCount();
  // Stays at the column count when the point lies left or right of all columns. The row is not
  // limited to the filled rows either, so the caller has to check both.
  column = count;
  int left = 0;
  for (int c = 0; c < count; ++c) {
    const int w = ColumnWidth(c);
    if (point.x >= left && point.x < left + w) {
      column = c;
      break;
    }
    left += w;
  }
  row = point.y / RowHeight();
}

RECT TRpGrid::CellRect(int row, int column) const {
  const int left = ColumnLeft(column);
  return {left, row * RowHeight(), left + ColumnWidth(column), (row + 1) * RowHeight()};
}

bool TRpGrid::IsCellValid(int row, int column) const {
  if (row < 0 || column < 0 || column >= ColCount()) return false;
  int rows = RowCount();
  // With no filled rows RowCount still says 1; that row is valid only if rows can be added.
  if (Dataview_.Filled() == 0 && !const_cast<TRpGrid*>(this)->CanAddRows()) --rows;
  return row < rows;
}

bool TRpGrid::ScrollBarShown() const { return (GetWindowLong(Handle(), GWL_STYLE) & WS_VSCROLL) != 0; }

RECT TRpGrid::EditorRect(int row, int column) {
  RECT r = CellRect(row, column);
  ++r.left;
  ++r.top;
  if (ScrollBarShown() && IsLastVisibleRow(column)) r.right -= kScrollBarWidth;
  return r;
}

RECT TRpGrid::InsertButtonRect(const RECT& cell) {
  RECT r;
  r.left = cell.left + 2;
  r.right = std::min(cell.left + 16, cell.right);
  r.bottom = cell.bottom;
  // The button is 8 pixels taller than wide and sits on the cell's bottom edge. A cell from x 0 to
  // 100 with its bottom at 30 gives 2 to 16 across and 8 to 30 down.
  r.top = r.bottom - (r.right - r.left) - 8;
  return r;
}

// --- rows and cells ---

int TRpGrid::GetRowRecNo(int row) {
  // The check also matters because GetRecord appends an entry when asked for the position one past
  // the end.
  if (row < 0 || row >= Dataview_.Filled()) return -1;
  return Dataview_.GetRecord(row).RecNo;
}

bool TRpGrid::GetRowKey(int row, int& recNo, bool& shTag, std::string& option) {
  if (row < 0 || row >= Dataview_.Filled()) return false;
  const TRecord& r = Dataview_.GetRecord(row);
  recNo = r.RecNo;
  shTag = r.ShTag;
  option = r.Option;
  return true;
}

bool TRpGrid::IsRowOptionSet(int row) {
  int recNo;
  bool shTag;
  std::string option;
  // GetRowKey leaves the three locals unset when it answers false, so they are read only after it
  // answered true.
  return GetRowKey(row, recNo, shTag, option) && !option.empty() && option[0] == '1';
}

std::string TRpGrid::GetCellText(int row, int column) {
  if (row < 0 || row >= Dataview_.Filled()) return {};
  const TRecord& r = Dataview_.GetRecord(row);
  return column >= 0 && column < r.Count() ? r[column] : std::string();
}

void TRpGrid::SetCellText(int row, int column, const std::string& text) {
  if (row < 0 || row >= Dataview_.Filled()) return;
  // A row with fewer texts is padded up to the column: with 2 texts and column 4, three empty ones
  // are added before the text is put.
  TRecord& r = Dataview_.GetRecord(row);
  while (r.Count() <= column) r.Add("");
  if (column >= 0) r.Put(column, text);
}

std::string TRpGrid::GetDisplayText(int row, int column) { return GetCellText(row, column); }

bool TRpGrid::IsRowEmpty(int row) {
  // A row outside the window counts as not empty, the same answer as for a row with text.
  if (row < 0 || row >= Dataview_.Filled()) return false;
  return Dataview_.GetRecord(row).IsEmpty();
}

int TRpGrid::GetCellState(int row, int column) {
  int state = 0;
  const int recNo = GetRowRecNo(row);
  // Selection goes by record number, so it stays with its records when the window scrolls. A new
  // row has no number and cannot be selected.
  if (recNo != -1 && SelectedRecords_.IndexOf(recNo) >= 0 && SelectedColumns_.IndexOf(column) >= 0)
    state |= kStateSelected;
  if (row == CurRow_ && column == CurCol_) state |= kStateCurrent;
  return state;
}

void TRpGrid::PositionOnRow(int row) {
  try {
    const int recNo = GetRowRecNo(row);
    if (recNo != -1 && Dataview_.Data()) Dataview_.Data()->SetRecNo(recNo);
  } catch (const std::exception&) {
    // Positioning is a courtesy to the report's calculations; the grid goes on without it.
  }
}

// Keeps the current column; a negative one becomes column 0.
void TRpGrid::SetCurrentRow(int row) { SetCurrentCell(row, std::max(CurCol_, 0)); }

void TRpGrid::SetCurrentCell(int row, int column) {
  // Updated even when the cell does not change, so after a repeated call the previous cell equals
  // the current one.
  PrevRow_ = CurRow_;
  PrevCol_ = CurCol_;
  if (row == CurRow_ && column == CurCol_) return;
  InvalidateCell(CurRow_, CurCol_);
  CurRow_ = row;
  CurCol_ = column;
  // A cell outside the valid range still becomes current, but the change is not announced.
  if (IsCellValid(row, column)) DoCurrentCellChanged(row, column);
  InvalidateCell(row, column);
}

void TRpGrid::MakeCurrent(int row, int column) {
  // The edit has to end while the old cell is still current; the data is positioned last, on the
  // new row.
  EndEdit(false);
  SetCurrentCell(row, column);
  PositionOnRow(row);
}

// --- painting ---

void TRpGrid::InvalidateCell(int row, int column) {
  if (row < 0 || column < 0 || column >= ColCount()) return;
  RECT r = CellRect(row, column);
  InvalidateRect(Handle(), &r, FALSE);
}

void TRpGrid::InvalidateRow(int row) {
  if (row < 0) return;
  RECT r{0, row * RowHeight(), ClientWidth(), (row + 1) * RowHeight()};
  InvalidateRect(Handle(), &r, FALSE);
}

void TRpGrid::RereadRow(int row) {
  // Rereading fails for a new row too, but a reload would throw that row away, so only stored rows
  // ask for one.
  if (!Dataview_.RereadRow(row) && row >= 0 && row < Dataview_.Filled() &&
      !Dataview_.GetRecord(row).IsNew())
    Dataview_.RequestReload();  // its record went away
  InvalidateRow(row);
}

void TRpGrid::InvalidateAfterRowChange(int rowsBefore) {
  // A current cell below the rows left (a short last page) would leave the keys dead.
  if (CurRow_ > RowCount() - 1) SetCurrentCell(RowCount() - 1, CurCol_);
  if (RowCount() < rowsBefore) {
    // Clears the strip the lost rows covered: going from 10 rows to 3 at a row height of 20 erases
    // y 60 to 200.
    RECT gone{0, RowCount() * RowHeight(), ClientWidth(), rowsBefore * RowHeight()};
    InvalidateRect(Handle(), &gone, TRUE);
  }
  Invalidate();
}

void TRpGrid::RefreshAll() {
  const int rowsBefore = RowCount();
  EndEdit(true);
  ClearSelection();
  // The window is read again: what the current row held is gone with it.
  Modified_ = false;
  // Only sets the flag; the records are read by PaintCells at the next paint.
  Dataview_.MarkChanged();
  InvalidateAfterRowChange(rowsBefore);
  InvalidateRect(Handle(), nullptr, TRUE);
}

void TRpGrid::ReloadKeepingRow(int row) {
  EndEdit(true);
  Dataview_.ReloadFrom(row);
  Invalidate();
}

void TRpGrid::ResetScrollBar() {
  SCROLLINFO si;
  si.fMask = SIF_PAGE | SIF_POS;
  si.nPage = 1;
  si.nPos = 1;
  // SetScrollInfo answers the position after limiting it to the range, so BarPos_ holds what the
  // bar really shows.
  BarPos_ = SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

void TRpGrid::UpdateScrollBar() {
  // A window that is not full gets no scroll bar, and its remembered position goes back to 0.
  const bool full = Dataview_.Data() && Dataview_.Capacity() > 0 && Dataview_.Filled() >= Dataview_.Capacity();
  if (!full) {
    BarPos_ = 0;
    if (ScrollBarShown()) ShowScrollBar(Handle(), SB_VERT, FALSE);
    return;
  }
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  GetScrollInfo(Handle(), SB_VERT, &si);
  // With 100 records and a page of 10 the range is 0 to 102, and Windows lets the thumb go up to
  // 102 - 9 = 93. RecordCount walks the data only when its remembered count was dropped.
  const int max = Dataview_.RecordCount() + 2;
  const UINT page = static_cast<UINT>(Dataview_.Capacity());
  // Every paint comes here: the bar is drawn again only when it changed.
  if (si.nMin != 0 || si.nMax != max || si.nPage != page || si.nPos != BarPos_) {
    si.nMin = 0;
    si.nMax = max;
    si.nPage = page;
    si.nPos = BarPos_;
    BarPos_ = SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
  }
  if (!ScrollBarShown()) ShowScrollBar(Handle(), SB_VERT, TRUE);
}

void TRpGrid::MoveBarBy(int n) {
  if (n == 0) return;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = BarPos_ + n;
  BarPos_ = SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
}

void TRpGrid::WmPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  PaintRect_ = ps.rcPaint;
  PaintCanvas_.SetHandle(dc);
  try {
    PaintCells();
  } catch (...) {
    // The canvas must let go of the DC before EndPaint releases it, and each BeginPaint needs its
    // EndPaint even when painting throws.
    PaintCanvas_.SetHandle(nullptr);
    EndPaint(Handle(), &ps);
    throw;
  }
  PaintCanvas_.SetHandle(nullptr);
  EndPaint(Handle(), &ps);
  // Done after PaintCells, which may just have reloaded the rows that the boxes show.
  PlaceCellBoxes();
}

void TRpGrid::PaintCells() {
  // Must come first: the scroll bar and the range of rows to draw both depend on the number of
  // filled rows.
  if (Dataview_.NeedsReload()) Dataview_.LoadFirstPage();
  UpdateScrollBar();
  RECT clip = PaintRect_;
  InflateRect(&clip, 1, 1);
  int c0, r0, c1, r1;
  CellAtPoint({std::max<int>(clip.left, 0), std::max<int>(clip.top, 0)}, c0, r0);
  CellAtPoint({clip.right, clip.bottom}, c1, r1);
  if (clip.left <= 0) c0 = 0;
  // CellAtPoint answers the column count for a point right of the columns and does not limit the
  // row, so both ends are cut back here.
  c1 = std::min(c1, ColCount() - 1);
  r1 = std::min(r1, RowCount() - 1);
  // The rows need not fill the window: what lies beyond them is blank, not what was there.
  PaintCanvas_.Brush = ui::TBrushState{};  // solid white
  PaintCanvas_.FillRect(PaintRect_);
  for (int r = std::max(r0, 0); r <= r1; ++r)
    for (int c = std::max(c0, 0); c <= c1; ++c) DrawCell(r, c);
  DrawFocusFrame();
}

void TRpGrid::DrawFocusFrame() {
  // While a cell is being edited no focus frame is drawn.
  if (!IsCellValid(CurRow_, CurCol_) || Editing_) return;
  RECT r = CellRect(CurRow_, CurCol_);
  ++r.left;
  ++r.top;
  TUiCanvas canvas(PaintCanvas_);
  DrawXorFrame(canvas, ToTRect(r), 0, 1);
}

void TRpGrid::DrawCell(int row, int column) {
  const int state = GetCellState(row, column);
  const RECT cell = CellRect(row, column);
  RECT r = cell;
  // The text keeps clear of a shown scroll bar; the two buttons below still use the full cell.
  if (ScrollBarShown() && IsLastVisibleRow(column)) r.right -= kScrollBarWidth;
  if (r.right > r.left) {
    PaintCanvas_.Brush = ui::TBrushState{};  // solid white
    PaintCanvas_.Pen.Color = ui::clWhite;
    SetBkColor(PaintCanvas_.Handle(), 0xFFFFFF);
    PaintCanvas_.FillRect(r);
    PaintCanvas_.Brush.Style = ui::TBrushStyle::bsClear;
    DrawCellText(row, column, GetDisplayText(row, column), r, state);
  }
  // The insert button shows only in the hovered row, in the first column wider than 2 pixels, and
  // not for an empty row or during an edit.
  if (CanInsertRow() && row == HoverRow_ && column == FirstWideColumn() && !IsRowEmpty(row) && !Editing_) {
    RECT button = InsertButtonRect(cell);
    DrawFrameControl(PaintCanvas_.Handle(), &button, DFC_SCROLL, DFCS_SCROLLDOWN);  // the combo-box arrow
  }
  if (row == CurRow_ && column == CurCol_ && HasDropDown(column)) {
    // At least 22 pixels high but never higher than the cell. For a cell of 40 and text of 16 the
    // height is 22, and the box starts 9 pixels below the cell's top.
    const int h = std::min<int>(cell.bottom - cell.top, std::max(PaintCanvas_.TextHeight("中") + 4, 22));
    RECT box = cell;
    box.top = cell.top + (cell.bottom - cell.top - h) / 2;
    box.bottom = box.top + h;
    TUiCanvas canvas(PaintCanvas_);
    DrawDropDownButton(canvas, ToTRect(box));
  }
}

// --- scrolling ---

int TRpGrid::ScrollRows(int n) {
  if (n == 0) return 0;
  if (Editing_ || Modified_) {
    // Scrolling could push the unsaved row out of the window, so storing it is queued and this
    // scroll moves nothing.
    PostMessage(Handle(), WM_POSTROW, 0, 0);
    return 0;
  }
  const int rowsBefore = RowCount();
  if (std::abs(n) > Dataview_.Capacity()) {
    // Further than a window: the records passed over are stepped past, never read.
    const int jumped = Dataview_.JumpBy(n);
    if (jumped != 0) InvalidateAfterRowChange(rowsBefore);
    return jumped;
  }
  const int moved = Dataview_.MoveBy(n);
  if (moved == 0) return 0;
  // MoveBy answers a plain count; the callers move the scroll bar by it and need the direction as
  // well.
  const int signedMoved = n > 0 ? moved : -moved;
  // Shifting the pixels works only if some of the old rows stay visible and the number of rows is
  // unchanged; otherwise everything is repainted.
  if (moved < VisibleRows() && RowCount() == rowsBefore) {
    ScrollWindowEx(Handle(), 0, -signedMoved * RowHeight(), nullptr, nullptr, nullptr, nullptr,
                   SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
    // The current cell keeps its position while the pixels move, so its frame is carried along.
    // With CurRow_ 5 and 2 rows forward a stale frame sits at row 3; both cells are painted again.
    // The insert button below needs the same.
    InvalidateCell(CurRow_ - signedMoved, CurCol_);
    InvalidateCell(CurRow_, CurCol_);
    if (CanInsertRow()) {
      InvalidateCell(HoverRow_ - signedMoved, FirstWideColumn());
      InvalidateCell(HoverRow_, FirstWideColumn());
    }
  } else {
    InvalidateAfterRowChange(rowsBefore);
  }
  return signedMoved;
}

void TRpGrid::WmVScroll(int code) {
  if (Editing_ || Modified_) {
    // The row is stored first; the scroll is the user's to repeat once it was.
    PostMessage(Handle(), WM_POSTROW, 0, 0);
    return;
  }
  const int page = std::max(Dataview_.Capacity(), 1);
  switch (code) {
    case SB_LINEUP:
      MoveBarBy(ScrollRows(-1));
      break;
    case SB_LINEDOWN:
      MoveBarBy(ScrollRows(1));
      break;
    case SB_PAGEUP:
      MoveBarBy(ScrollRows(-page));
      break;
    case SB_PAGEDOWN:
      MoveBarBy(ScrollRows(page));
      break;
    case SB_THUMBTRACK: {
      SCROLLINFO si;
      si.fMask = SIF_TRACKPOS | SIF_POS;
      GetScrollInfo(Handle(), SB_VERT, &si);
      // Measured from BarPos_, the last position set, so successive track messages each scroll
      // only by what is new.
      const int diff = si.nTrackPos - BarPos_;
      if (diff == 0) break;
      if (std::abs(diff) < page) {
        ScrollRows(diff);
      } else {
        // Whole pages are not paged through: the records passed over are never read.
        const int rowsBefore = RowCount();
        Dataview_.JumpBy(diff);
        InvalidateAfterRowChange(rowsBefore);
      }
      si.fMask = SIF_POS;
      // The bar takes the tracked position itself, not the number of rows moved, so it follows the
      // thumb even where the data ran out.
      si.nPos = si.nTrackPos;
      BarPos_ = SetScrollInfo(Handle(), SB_VERT, &si, TRUE);
      break;
    }
    default:
      break;
  }
}

void TRpGrid::WmMouseWheel(int delta) {
  // A wheel notch is 120: a delta of 120 gives -3 rows, towards the start, and -240 gives 6.
  // Smaller deltas divide to 0 and are ignored.
  const int lines = -(delta / WHEEL_DELTA) * 3;
  if (lines == 0) return;
  WmVScrollLines(lines);
}

void TRpGrid::WmVScrollLines(int lines) {
  if (Editing_ || Modified_) {
    PostMessage(Handle(), WM_POSTROW, 0, 0);
    return;
  }
  MoveBarBy(ScrollRows(lines));
}

// --- paging ---

void TRpGrid::GotoFirstPage() {
  // Stored before loading, since the load replaces the rows and with them what was typed.
  PostIfModified();
  const int rowsBefore = RowCount();
  Dataview_.LoadFirstPage();
  // The bar itself follows at the next paint, when UpdateScrollBar finds that its position
  // differs.
  BarPos_ = 0;
  MoveBarBy(0);
  InvalidateAfterRowChange(rowsBefore);
}

void TRpGrid::GotoLastPage() {
  PostIfModified();
  const int rowsBefore = RowCount();
  Dataview_.LoadLastPage();
  // Asks for more than the range allows; SetScrollInfo limits it, and BarPos_ takes the limited
  // position.
  MoveBarBy(Dataview_.RecordCount() + 2);
  InvalidateAfterRowChange(rowsBefore);
}

int TRpGrid::PageBy(bool down, bool post) {
  // With post the row is stored at once and paging goes on; without it a pending row is only
  // queued for storing and the page stays.
  if (post) {
    PostIfModified();
  } else if (Editing_ || Modified_) {
    // Paging would drop what was typed: the row is stored first, as for every scroll.
    PostMessage(Handle(), WM_POSTROW, 0, 0);
    return 0;
  }
  const int rowsBefore = RowCount();
  const int moved = down ? Dataview_.PageDown() : Dataview_.PageUp();
  MoveBarBy(down ? moved : -moved);
  InvalidateAfterRowChange(rowsBefore);
  return moved;
}

bool TRpGrid::NextPage() { return PageBy(true, true) > 0; }
bool TRpGrid::PriorPage() { return PageBy(false, true) > 0; }
void TRpGrid::PageDown() { PageBy(true, false); }
void TRpGrid::PageUp() { PageBy(false, false); }

bool TRpGrid::PostPendingRow() {
  // Handling the message may destroy the window, so the handle is copied and no member is used
  // afterwards.
  HWND self = Handle();
  const LRESULT answer = SendMessage(self, WM_POSTROW, 0, 0);
  // A window that is gone counts as success, because no row is left pending in it.
  return answer == 1 || !IsWindow(self);
}

// --- cell boxes ---

core::Ref<ui::IFormatedBox> TRpGrid::GetColumnEditor(int column) {
  (void)column;
  // No column has a box by default; GetCellBox stores the empty reference and PlaceCellBoxes skips
  // it.
  return {};
}

model::TBorderLine TRpGrid::GetMarkStyle() { return model::TBorderLine{0xFFFFFF, 0, 5, 0, 0}; }

core::Ref<ui::IFormatedBox> TRpGrid::GetCellBox(int row, int column) {
  if (row < 0 || column < 0 || column >= ColCount()) return {};
  // Row 0 is allowed without any filled rows, because the grid shows one row even when empty.
  if (row != 0 && row >= Dataview_.Filled()) return {};
  // Boxes belong to window positions, not to records. Missing rows are built up to the one asked
  // for, so asking for row 3 first creates rows 0 to 3.
  while (static_cast<int>(CellBoxes_.size()) <= row) {
    const int boxRow = static_cast<int>(CellBoxes_.size());
    std::vector<core::Ref<ui::IFormatedBox>> boxes;
    for (int c = 0; c < ColCount(); ++c) {
      core::Ref<ui::IFormatedBox> box = GetColumnEditor(c);
      if (box)
        box->SetOnTextChanged([this, boxRow, c](ui::IFormatedBox& b, std::string&, bool&) {
          // The position is captured by value; the text goes to whatever record shows there when
          // the box changes.
          CellBoxTextChanged(boxRow, c, b.GetText());
        });
      boxes.push_back(std::move(box));
    }
    CellBoxes_.push_back(std::move(boxes));
  }
  const auto& boxes = CellBoxes_[static_cast<size_t>(row)];
  // The row of boxes may have been built when there were fewer columns; the added ones have no
  // box.
  return column < static_cast<int>(boxes.size()) ? boxes[static_cast<size_t>(column)] : core::Ref<ui::IFormatedBox>();
}

void TRpGrid::CellBoxTextChanged(int row, int column, const std::string& text) {
  EndEdit(false);
  // Modified_ belongs to the current row, so a pending change in another row is stored before the
  // current cell moves.
  if (row != CurRow_) PostIfModified();
  SetCurrentCell(row, column);
  SetCellValue(row, column, text);
  // PostIfModified goes by this flag, so it is set before the call that stores the new value at
  // once.
  Modified_ = true;
  PostIfModified();
}

void TRpGrid::PlaceCellBoxes() {
  for (int row = 0; row < static_cast<int>(CellBoxes_.size()); ++row) {
    const auto& boxes = CellBoxes_[static_cast<size_t>(row)];
    for (int column = 0; column < static_cast<int>(boxes.size()); ++column) {
      const auto& box = boxes[static_cast<size_t>(column)];
      if (!box) continue;
      ui::TWindow* window = box->GetWindow();
      // Boxes are kept once built, so those below the last row or in a column without width are
      // hidden, not removed.
      if (ColumnWidth(column) > 0 && row < RowCount()) {
        RECT r = CellRect(row, column);
        InflateRect(&r, -2, -2);
        if (box->GetParentHandle() != Handle()) box->SetParentHandle(Handle());
        window->SetBoundsRect(r);
        // The box is 2 pixels smaller than the cell on each side, so a cell has to be at least 7
        // pixels wide and 7 high to show it.
        window->SetVisible(r.right - r.left >= 3 && r.bottom - r.top > 2);
        std::string message;
        window->SetEnabled(CanEditCell(row, column, true, message));
        // The records move under the boxes when the window scrolls, so the text, border and
        // enabled state are set again after each paint.
        box->SetText(GetCellText(row, column));
        // The qualified call passes over any override, so a derived grid's mark style reaches
        // marked rows only.
        box->SetBorder(IsRowMarked(row) ? GetMarkStyle() : TRpGrid::GetMarkStyle());
        window->Invalidate();
      } else {
        window->SetVisible(false);
      }
    }
  }
}

// --- messages ---

void TRpGrid::WmSize() {
  // Set before UpdateScrollBar, which compares the filled rows with the capacity.
  Dataview_.SetCapacity(VisibleRows());
  UpdateScrollBar();
}

void TRpGrid::Dispatch(ui::TMessage& m) {
  // Unpacked for each message but meaningful only for the mouse messages that use it.
  const POINT point{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  switch (m.Msg) {
    case WM_SIZE:
      WmSize();
      ui::TWindow::Dispatch(m);
      return;
    case WM_PAINT:
      WmPaint();
      return;
    case WM_KEYDOWN:
      WmKeyDown(static_cast<int>(m.WParam));
      return;
    case WM_CHAR:
      WmChar(static_cast<int>(m.WParam));
      return;
    case WM_VSCROLL:
      WmVScroll(LOWORD(m.WParam));
      return;
    case WM_MOUSEWHEEL:
      WmMouseWheel(GET_WHEEL_DELTA_WPARAM(m.WParam));
      m.Result = 1;
      return;
    case WM_MOUSEMOVE:
      WmMouseMove(m.WParam, point);
      return;
    case WM_LBUTTONDOWN:
      WmLButtonDown(point);
      return;
    case WM_LBUTTONUP:
      WmLButtonUp(m.WParam, point);
      return;
    case WM_LBUTTONDBLCLK:
      DblClickAt(point);
      return;
    case WM_POSTROW:
      // Stays 0 if storing throws, which is how PostPendingRow learns that the row was not stored;
      // 1 is set only after PostIfModified returned.
      m.Result = 0;
      PostIfModified();
      m.Result = 1;
      return;
    default:
      ui::TWindow::Dispatch(m);
  }
}

}  // namespace tw::view
