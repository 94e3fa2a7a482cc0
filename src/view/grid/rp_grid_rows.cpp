// The grid's rows: storing, cancelling, inserting and removing them, selecting rows and columns,
// deleting the selection and copying it as text.
#include <algorithm>

#include "core/exception.h"
#include "model/defs/dataset.h"
#include "platform/win/win.h"
#include "ui/clipboard.h"
#include "view/grid/rp_grid.h"

namespace tw::view {

using namespace win;

// --- cell values ---

void TRpGrid::SetCellValue(int row, int column, const std::string& value) {
  // ValidateValue may fill the message with its reason. A refusal leaves by exception before
  // anything is touched, with a fixed text when no reason was given.
  std::string message;
  if (!ValidateValue(row, column, message, value)) throw core::Exception(message.empty() ? "无效的表元值！" : message);
  // AcceptValue works on a copy and may rewrite it. When the result equals the text already shown,
  // the method ends here and the row is not marked as modified.
  std::string accepted = value;
  if (!AcceptValue(row, column, accepted) || accepted == GetCellText(row, column)) return;
  // A grid with no filled rows has nothing to write into, so a row is appended first and its index
  // replaces the one the caller gave. A negative index means no row could be added.
  if (Dataview_.Filled() == 0) {
    row = Dataview_.AddNewRowAtEnd();
    if (row < 0) return;
    AfterRowInserted(row);
    SetNewRowSerial(row, kFirstRowSerial);
  }
  SetCellText(row, column, accepted);
  Modified_ = true;
  AfterCellChanged(row, column);
}

// --- storing and cancelling ---

int TRpGrid::PostRow(int row) { return Dataview_.PostRow(row); }

void TRpGrid::PostIfModified() {
  // The open editor is ended before Modified_ is read, so that a value it stores on closing counts
  // as a change.
  EndEdit(false);
  if (!Modified_ || !IsCellValid(CurRow_, CurCol_)) return;
  const int rowsBefore = RowCount();
  // A failure leaves the mark: the row keeps what was typed and is stored again later.
  if (IsRowEmpty(CurRow_)) {
    // A row left without content is removed instead of being stored, which also drops a row from
    // InsertRow that nobody filled in.
    RemoveRow(CurRow_);
  } else {
    // Storing can give the row another index. The current cell then follows the record and keeps
    // its column.
    const int row = PostRow(CurRow_);
    if (row >= 0 && row != CurRow_) SetCurrentCell(row, CurCol_);
  }
  InvalidateAfterRowChange(rowsBefore);
  SetFocus();
  Modified_ = false;
}

// An existing record is read again from the data, while a new one has nothing to go back to and is
// removed. An index outside the filled rows only clears the mark.
void TRpGrid::CancelRowChanges(int row) {
  if (row >= 0 && row < Dataview_.Filled()) {
    if (!Dataview_.GetRecord(row).IsNew())
      RereadRow(row);
    else if (!RemoveRow(row))
      return;
  }
  Modified_ = false;
}

bool TRpGrid::RemoveRow(int row) {
  // The count is taken before the deletion because InvalidateAfterRowChange is told how many rows
  // there were.
  const int rowsBefore = RowCount();
  Dataview_.DeleteRow(row);
  AfterDeleteRows();
  if (row == CurRow_) Modified_ = false;
  // Deleting at the end can leave the current row past the last one: with five rows and row 4
  // current, the count falls to 4 and the current row becomes 3. With no rows left it becomes -1.
  if (CurRow_ > RowCount() - 1) SetCurrentCell(RowCount() - 1, CurCol_);
  InvalidateAfterRowChange(rowsBefore);
  return true;
}

// --- inserting ---

bool TRpGrid::InsertRow(bool before) {
  // An empty current row blocks the insertion, so repeated calls do not pile up blank rows.
  if (IsReadOnly() || IsRowEmpty(CurRow_) || !CanAddRows()) return false;
  int row = CurRow_;
  if (row < 0 || row > RowCount()) row = RowCount();
  // The pending row is stored before the new one takes over the Modified_ mark. If storing moved
  // it, the insertion point follows; a negative result keeps the old index.
  if (Modified_) {
    const int shown = PostRow(row);
    Modified_ = false;
    if (shown >= 0) row = shown;
  }
  // The serial is worked out while the neighbouring rows still have their old indexes.
  const std::string serial = GetNewRowSerial(row, before);
  // Inserting after row 2 of five gives 3, which is inside the rows; after row 4 it gives 5, which
  // is past the end, so the row is appended.
  int at = before ? row : row + 1;
  if (at < RowCount())
    at = Dataview_.InsertRecordAt(at);
  else
    at = Dataview_.AddNewRowAtEnd();
  if (at < 0) return false;
  // Column 0 is made current first, and the cell moves on only if the first focusable column lies
  // further right.
  MakeCurrent(at, 0);
  if (const int c = FocusableColumn(true); c > 0) SetCurrentCell(at, c);
  AfterRowInserted(at);
  SetNewRowSerial(at, serial);
  // The new row counts as modified from the start, so PostIfModified will either store it or
  // remove it if it is still empty.
  Modified_ = true;
  Invalidate();
  return true;
}

// --- selection ---

bool TRpGrid::IsRowSelected(int row) {
  // The selection holds record numbers, not row indexes, so it does not depend on where a record
  // is shown. A row without a record gives -1 and is never selected.
  const int recNo = GetRowRecNo(row);
  return recNo != -1 && SelectedRecords_.IndexOf(recNo) >= 0;
}

void TRpGrid::SelectRow(int row, bool select) {
  const int recNo = GetRowRecNo(row);
  if (recNo == -1) return;
  if (select) {
    SelectRecord(recNo);
    // SelectShiftRange measures its range from this row.
    AnchorRow_ = row;
    return;
  }
  AllRowsSelected_ = false;
  for (int i = SelectedRecords_.IndexOf(recNo); i >= 0; i = SelectedRecords_.IndexOf(recNo))
    SelectedRecords_.Delete(i);
  // Rows that stay selected keep showing as selected.
  SelectAllColumns(SelectedRecords_.Count() > 0);
}

void TRpGrid::SelectRecord(int recNo) {
  if (recNo == -1) return;
  AllRowsSelected_ = false;
  // The check keeps a record from being listed twice, which would make copying repeat it.
  if (SelectedRecords_.IndexOf(recNo) < 0) SelectedRecords_.Add(recNo);
  SelectAllColumns(true);
}

void TRpGrid::SelectAllColumns(bool select) {
  SelectedColumns_.Clear();
  if (select)
    for (int c = 0; c < ColCount(); ++c) SelectedColumns_.Add(c);
}

void TRpGrid::SelectShiftRange(int row) {
  // The range works in both directions: anchor 5 and row 2 select rows 2 to 5. The anchor itself
  // stays, so the next call pivots on the same row.
  const int from = std::min(AnchorRow_, row), to = std::max(AnchorRow_, row);
  std::vector<int> range;
  for (int r = std::max(from, 0); r <= to; ++r) {
    const int recNo = GetRowRecNo(r);
    if (recNo == -1) continue;
    range.push_back(recNo);
    if (SelectedRecords_.IndexOf(recNo) < 0) {
      SelectedRecords_.Add(recNo);
      InvalidateRow(r);
    }
  }
  // Records outside the range are dropped from the end backwards, because each Delete shifts the
  // entries after it.
  for (int i = SelectedRecords_.Count() - 1; i >= 0; --i) {
    const int recNo = SelectedRecords_[i];
    if (std::find(range.begin(), range.end(), recNo) != range.end()) continue;
    SelectedRecords_.Delete(i);
    InvalidateRow(Dataview_.FindRow(recNo));
  }
  AllRowsSelected_ = false;
  SelectAllColumns(SelectedRecords_.Count() > 0);
}

void TRpGrid::SelectBlock(int firstRow, int firstColumn, int lastRow, int lastColumn) {
  if (firstRow > lastRow) std::swap(firstRow, lastRow);
  if (firstColumn > lastColumn) std::swap(firstColumn, lastColumn);
  SelectedRecords_.Clear();
  SelectedColumns_.Clear();
  for (int r = std::max(firstRow, 0); r <= lastRow && r < Dataview_.Capacity(); ++r) {
    const int recNo = GetRowRecNo(r);
    if (recNo == -1) continue;
    SelectedRecords_.Add(recNo);
    InvalidateRow(r);
  }
  lastColumn = std::min(lastColumn, ColCount() - 1);
  for (int c = std::max(firstColumn, 0); c <= lastColumn; ++c) SelectedColumns_.Add(c);
  SyncHeaders(firstColumn, lastColumn - firstColumn + 1);
}

void TRpGrid::SelectAllRows() {
  ClearSelection();
  model::IRpData2* data = Dataview_.Data();
  if (data) {
    // The walk moves the data's current record, so its position is kept and put back. Reading the
    // data and not the grid's rows also reaches records that are not shown.
    const int saved = data->GetRecNo();
    for (data->First(); !data->Eof(); data->Next())
      if (!data->IsOptionSet()) SelectedRecords_.Add(data->GetRecNo());
    data->SetRecNo(saved);
  }
  AllRowsSelected_ = SelectedRecords_.Count() > 0;
  SelectAllColumns(AllRowsSelected_);
  Invalidate();
}

void TRpGrid::ClearSelection() {
  // The state is read before the lists are emptied, to repaint only when some row was shown as
  // selected.
  const bool had = SelectedRecords_.Count() > 0;
  SelectedRecords_.Clear();
  SelectedColumns_.Clear();
  AllRowsSelected_ = false;
  if (had) Invalidate();
}

// --- deleting ---

bool TRpGrid::HasRowsToDelete() { return CurRow_ != -1 && CurRow_ < Dataview_.Filled(); }

bool TRpGrid::DeleteRows() {
  const bool agreed = HasRowsToDelete();
  if (agreed) {
    if (SelectedRecords_.Count() == 0) {
      if (CurRow_ != -1)
        RemoveRow(CurRow_);
      else
        DeleteNoCurrentRow();
    } else {
      DeleteSelectedRows();
    }
    Invalidate();
  }
  SetFocus();
  return agreed;
}

void TRpGrid::DeleteRecordList(const std::vector<int>& recNos) {
  model::IRpData2* data = Dataview_.Data();
  for (int recNo : recNos) {
    // A record that can no longer be found is skipped, and the two hooks run only around a real
    // deletion.
    if (!data || !data->SetRecNo(recNo)) continue;
    BeforeDeleteRecord();
    data->Delete();
    AfterDeleteRecord();
  }
}

void TRpGrid::DeleteSelectedRows() {
  // The window is read again afterwards: what was typed into the current row is stored first.
  PostIfModified();
  // When every row was selected the data is emptied in one call instead of record by record.
  if (AllRowsSelected_) {
    if (model::IRpData2* data = Dataview_.Data()) data->ClearValues();
  } else {
    std::vector<int> recNos;
    for (int i = 0; i < SelectedRecords_.Count(); ++i) recNos.push_back(SelectedRecords_[i]);
    DeleteRecordList(recNos);
  }
  ClearSelection();
  AfterDeleteRows();
  RefreshAll();
}

void TRpGrid::DeleteRecords(const std::vector<int>& recNos) {
  if (recNos.empty()) return;
  PostIfModified();
  DeleteRecordList(recNos);
  ClearSelection();
  AfterDeleteRows();
  RefreshAll();
}

void TRpGrid::ClearSelectedCells() {
  // With all columns selected whole rows are meant, so they are deleted. SelectRow selects all
  // columns, which means clearing after it ends here.
  if (AllRowsSelected_ || (ColCount() > 0 && SelectedColumns_.Count() == ColCount())) {
    DeleteRows();
    return;
  }
  std::string message;
  if (SelectedRecords_.Count() == 0) {
    if (CanEditCell(CurRow_, CurCol_, false, message)) {
      SetCellValue(CurRow_, CurCol_, "");
      InvalidateCell(CurRow_, CurCol_);
    }
    return;
  }
  const bool wasModified = Modified_;
  bool currentDone = false;
  // The numbers are copied because storing and removing rows inside the loop may change the
  // selection.
  std::vector<int> recNos;
  for (int i = 0; i < SelectedRecords_.Count(); ++i) recNos.push_back(SelectedRecords_[i]);
  for (int recNo : recNos) {
    int row = Dataview_.FindRow(recNo);
    if (row < 0) continue;  // not shown: skipped
    for (int i = 0; i < SelectedColumns_.Count(); ++i) {
      const int c = SelectedColumns_[i];
      if (c < 0 || c >= ColCount() || !CanEditCell(row, c, true, message)) continue;
      SetCellValue(row, c, "");
      InvalidateCell(row, c);
    }
    currentDone = currentDone || row == CurRow_;
    if (IsRowEmpty(row))
      RemoveRow(row);
    else
      PostRow(row);
  }
  // SetCellValue sets the mark for each row, though these rows were stored or removed above. The
  // earlier mark comes back only if the current row was not among them.
  Modified_ = wasModified && !currentDone;
}

// --- copying ---

std::string TRpGrid::CopyText(bool onlySelectedColumns) {
  // Without selected records only the current cell is copied, with no line break after it.
  if (SelectedRecords_.Count() == 0)
    return IsCellValid(CurRow_, CurCol_) ? FormatCopyText(CurCol_, GetCellText(CurRow_, CurCol_)) : std::string();
  model::IRpData2* data = Dataview_.Data();
  if (!data) return {};
  std::string text;
  const int saved = data->GetRecNo();
  for (int i = 0; i < SelectedRecords_.Count(); ++i) {
    if (!data->SetRecNo(SelectedRecords_[i])) continue;
    std::string line;
    bool first = true;
    for (int c = 0; c < ColCount(); ++c) {
      // The filter leaves out unselected columns and those at most 2 wide. Without the flag every
      // column is copied.
      if (onlySelectedColumns && (ColumnWidth(c) <= 2 || SelectedColumns_.IndexOf(c) < 0)) continue;
      if (!first) line += '\t';
      // The text comes from the data's current record, so selected records outside the grid's rows
      // are copied too, in the order of the selection.
      line += FormatCopyText(c, data->GetStringByIndex(c));
      first = false;
    }
    text += line + "\r\n";
  }
  data->SetRecNo(saved);
  return text;
}

void TRpGrid::CopyToClipboard(bool onlySelectedColumns) {
  const std::string text = CopyText(onlySelectedColumns);
  ui::GetClipboard().SetAsText(text);
}

}  // namespace tw::view
