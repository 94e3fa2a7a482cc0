// The planar grid: binding to the report's rows, geometry from the editor's column map, painting
// through the data-row cells, and the editing hooks (who may edit, the editor, checks, the
// calculation position of row formulas).
#include "view/planar/rp_db_grid.h"

#include <algorithm>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "engine/calc/planar_code_rules.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/report/report_draw2.h"
#include "model/report/report_managers.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "model/value_check.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/controls/formatted_box.h"
#include "ui/dialogs/message_boxes.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid_data.h"
#include "view/report/cell_editor_factory.h"
#include "view/report/report_view_owner.h"
#include "view/report/row_col_header.h"

namespace tw::view {

using namespace win;

TRpDBGrid::TRpDBGrid(HWND parent, TReportEditor2& editor)
    : TRpGrid(parent), Editor_(editor), GridData_(std::make_unique<TRpDbGridData>(*this)) {}

// Detaches the rows in the destructor body, while GridData_ and the other members still exist;
// they are destroyed only after it.
TRpDBGrid::~TRpDBGrid() { SetData(nullptr); }

model::TTask* TRpDBGrid::Task() const { return Editor_.Owner() ? Editor_.Owner()->Task() : nullptr; }

// ---- binding

void TRpDBGrid::BindReport() {
  // The open edit ends while Report_ still points to the report it belongs to; only then are the
  // report and its caches exchanged.
  EndEdit(true);
  Report_ = Editor_.GetReport2();
  CodeRules_.reset();
  CodeRulesRead_ = false;
  const int fields = Report_ ? Report_->getDataCellCount() : 0;
  // Without a total row Totals_ stays empty and Total() answers 0 for each field; OldRowValues_
  // always has one slot per data cell.
  Totals_.assign(Report_ && Report_->HasTotalRow() ? fields : 0, 0);
  OldRowValues_.assign(fields, std::string());
  GridData_->RebuildIndex();
  ClearSelection();
  SetData(Report_ ? Report_->PlanarData() : nullptr);
  ReadTotals();
}

bool TRpDBGrid::StorePendingRow() {
  if (!IsEditing() && !IsModified()) return true;
  try {
    // A post that raises is reported as false and the exception goes no further, so callers must
    // look at the result.
    PostIfModified();
  } catch (const std::exception&) {
    return false;
  }
  // Returning without an exception is not proof that the row was stored, so the changed flag
  // decides.
  return !IsModified();
}

void TRpDBGrid::RefreshGrid() {
  // Must come before the reload: reading the rows again would replace what the user typed and
  // could not store.
  if (!StorePendingRow()) return;
  RefreshRows();
  ReadTotals();
  SetModified(false);
}

void TRpDBGrid::RefreshFromFirstShown() {
  const int first = GetRowRecNo(0);
  model::IRpData2* rows = GetDataSetIntf();
  // SetRecNo is both the test that the record still exists and the move to it. If record 12 was
  // shown first and is gone, the call fails and the rows are reloaded by RefreshRows instead.
  if (first > 0 && rows && rows->SetRecNo(first))
    RefreshFromRecord(first);
  else
    RefreshRows();
  ReadTotals();
}

void TRpDBGrid::RefreshRows() {
  // The report is asked for its rows each time; when it holds another row object than the one the
  // view is bound to, the view is bound to that one before reloading.
  if (GetDataSetIntf() && Dataview().Data() != Report_->PlanarData()) SetData(Report_->PlanarData());
  RefreshAll();
}

void TRpDBGrid::RefreshFromRecord(int recNo, bool precedingFirst) {
  model::IRpData2* rows = GetDataSetIntf();
  // Tested before anything is touched, so a record that cannot be selected leaves the open edit,
  // the selection and the shown rows alone.
  if (recNo == -1 || !rows || !rows->SetRecNo(recNo)) return;
  EndEdit(true);
  ClearSelection();
  if (precedingFirst)
    Dataview().ShowRecordLast(recNo);
  else
    Dataview().ShowRecordFirst(recNo);
  // Rows the window no longer fills are painted empty too.
  Invalidate();
}

void TRpDBGrid::MarkResort() { Dataview().MarkChanged(); }

int TRpDBGrid::FindRowOfRecord(int recNo) const { return const_cast<TRpDBGrid*>(this)->Dataview().FindRow(recNo); }

int TRpDBGrid::GetCurRecNo() {
  const int recNo = GetRowRecNo(GetCurRow());
  // GetRowRecNo can answer a negative number for a row without a record; callers here get 0 for
  // that, so they can test for > 0.
  return recNo < 0 ? 0 : recNo;
}

model::TContextCell* TRpDBGrid::GetColumnCell(int column) const { return Editor_.GetDataRowCell(column); }

int TRpDBGrid::ColumnOfName(const std::string& name) const {
  if (!Report_) return -1;
  for (int i = 0; i < Report_->getDataCellCount(); ++i)
    if (text::AnsiSameText(Report_->getDataICell(i)->GetName(), name)) return i;
  return -1;
}

bool TRpDBGrid::IsSummaryRow(int row) { return IsRowOptionSet(row); }

// A field is summed when its cell is numeric and marked for automatic summing, except the cell
// named by "sort.indexcell", which is left out even when it meets both conditions.
bool TRpDBGrid::IsSummed(int field) const {
  if (!Report_ || field < 0 || field >= Report_->getDataCellCount()) return false;
  model::TDataCell* cell = Report_->getDataICell(field);
  const std::string index = Report_->Properties().getValueDef("sort.indexcell", "");
  return cell->IsNumeric() && cell->IsAutoSum() &&
         (index.empty() || !text::AnsiSameText(index, cell->GetName()));
}

long double TRpDBGrid::Total(int field) const {
  return field >= 0 && field < static_cast<int>(Totals_.size()) ? Totals_[field] : 0;
}

engine::TCodeRules* TRpDBGrid::GetCodeRules() {
  if (!CodeRulesRead_ && Report_) {
    // Set before the lookup, so a report without a code cell or without a known group is searched
    // once only. The null result is kept until BindReport resets both members.
    CodeRulesRead_ = true;
    if (model::TDataCell* code = Report_->GetCodeCell()) {
      model::TCellInput input;
      code->GetInput(input);
      if (model::ICodeGroup* group = input.CodeName.empty() ? nullptr : Report_->FindCodeGroup(input.CodeName))
        CodeRules_ = std::make_unique<engine::TCodeRules>(*group, Report_->Name);
    }
  }
  return CodeRules_.get();
}

// ---- audit marks

void TRpDBGrid::SetAuditErrorCells(int recNo, const std::string& cells, int style) {
  AuditErrorStyle_ = style;
  AuditErrorCells_ = cells;
  // The row marked until now is found through the old record number, so it has to be repainted
  // before that number is replaced. The newly marked row follows below; a record that is not on
  // the screen needs no repaint.
  if (const int old = FindRowOfRecord(AuditErrorRecNo_); old >= 0) InvalidateRow(old);
  AuditErrorRecNo_ = cells.empty() ? 0 : recNo;
  if (const int row = FindRowOfRecord(AuditErrorRecNo_); row >= 0) InvalidateRow(row);
}

// ---- geometry and painting

int TRpDBGrid::ColumnWidth(int column) const {
  const std::vector<int>& widths = Editor_.ColumnWidths();
  if (column < 0 || column >= static_cast<int>(widths.size())) return 0;
  int width = widths[column];
  // The first and last columns are drawn one pixel narrower unless the host's widths are copied:
  // widths 80, 60, 80 give 79, 60, 79. A single column is both first and last but loses only one
  // pixel, and a width of 0 stays 0.
  if (!Editor_.CopyParColWidth && (column == 0 || column == static_cast<int>(widths.size()) - 1))
    width = std::max(width - 1, 0);
  return width;
}

int TRpDBGrid::RowHeight() const {
  model::TReportDraw2* draw = Editor_.Draw2();
  // The height follows the report drawing and is at least 1; 25 serves only while the editor has
  // no drawing.
  return draw ? std::max(draw->GetPlanarRowHeight(), 1) : 25;
}

std::string TRpDBGrid::GetDisplayText(int row, int column) {
  std::string text = GetCellText(row, column);
  if (!Report_ || column < 0 || column >= Report_->getDataCellCount()) return text;
  model::TDataCell* cell = Report_->getDataICell(column);
  // The default of 1 makes text that is not a number count as non-zero, so it stays visible. With
  // zeros hidden, "0.00" is shown as nothing, while "abc" goes on to the cell's own formatting.
  if (cell->IsNumeric() && Editor_.HideZero() && !text.empty() && core::ParseFloatDef(text, 1) == 0)
    return {};
  return cell->FormatDisplayText(text);
}

void TRpDBGrid::DrawCellText(int row, int column, const std::string& text, const RECT& rect, int state) {
  model::TContextCell* shared = GetColumnCell(column);
  if (!shared || !Report_) return;
  // One data-row cell stands for its column in each grid row, so painting works on a copy and
  // leaves the shared cell as it was.
  std::unique_ptr<model::TContextCell> cell = shared->CloneContext();
  // The editor's selected flag belongs to the shared cell, not to this grid row, so it is removed
  // and the row's own state from the grid is added. The current-cell flag is taken out below.
  uint32_t flags = (Editor_.GetCellDrawState(*cell) & ~kViewSelected) | static_cast<uint32_t>(state) |
                   kViewPaintEvent;
  flags &= ~static_cast<uint32_t>(kStateCurrent);
  int recNo = -1;
  bool shTag = true;
  std::string option;
  const bool hasRecord = GetRowKey(row, recNo, shTag, option) && recNo != -1;
  if (hasRecord && recNo == AuditErrorRecNo_ && !AuditErrorCells_.empty()) {
    // The comma closes the name on both sides of the search: with the list "R->A1,R->B10", a
    // search for "R->B1," finds nothing, while "R->B10," matches because the list gets a closing
    // comma too. Both sides are upper-cased, so case does not matter.
    const std::string key = text::AnsiUpperCase(Report_->Name + "->" + cell->GetName() + ",");
    if (text::AnsiUpperCase(AuditErrorCells_ + ",").find(key) != std::string::npos)
      flags |= AuditErrorStyle_ == 1 ? 0x600 : 0x410;
  }
  // The row of the clicked record is marked only when the report shows its focus row or has a
  // master-detail source; a row without a record is not marked.
  if (hasRecord && (Report_->IsFocusRowShown() || !Report_->GetMasterDetailSource().empty()) &&
      recNo == Report_->MasterRecNo)
    flags |= 0x4000;
  if (!option.empty() && option[0] == '1') flags |= 0x40;
  if (hasRecord && IsMouseOverLink(row, column)) flags |= kViewOverLink;
  // The mask starts at 4, or 20 (16 + 4) in the last row. 2 is added unless the cell begins in
  // report column 0, and 8 unless it reaches the last report column. An inner cell of the last row
  // gets 20 + 2 + 8 = 30; a cell in column 0 of another row gets 4 + 8 = 12 if columns follow it.
  int mask = row == RowCount() - 1 ? 20 : 4;
  if (cell->getCol() != 0) mask |= 2;
  if (cell->getCol() + cell->ColSpan() < Report_->ColCount()) mask |= 8;
  ui::TCanvas& canvas = PaintCanvas();
  const TRect r{rect.left, rect.top, rect.right, rect.bottom};
  cell->advDraw(canvas, flags, r, text, "AROW=" + std::to_string(row), mask);
  if (IsRowMarked(row)) {
    // The canvas is shared by all painting, so its pen is kept and put back after the line through
    // the middle of the cell.
    const ui::TPenState pen = canvas.Pen;
    canvas.Pen = ui::TPenState{Task() ? Task()->GetAuditErrColor() : 255, 2, ui::TPenStyle::psSolid,
                               ui::TPenMode::pmCopy};
    const int y = (rect.top + rect.bottom) / 2;
    canvas.MoveTo(rect.left + 2, y);
    canvas.LineTo(rect.right - 2, y);
    canvas.Pen = pen;
  }
  // Inverted last, so the selection covers the background, the text and the strike-through line
  // together.
  if (state & kStateSelected) {
    RECT inv = rect;
    InvertRect(canvas.Handle(), &inv);
  }
}

bool TRpDBGrid::IsRowMarked(int row) {
  int recNo = -1;
  bool shTag = true;
  std::string option;
  // shTag starts as true, so a row is struck through only when GetRowKey has reported a false tag
  // for a stored record.
  return HighlightAuditErrors && GetRowKey(row, recNo, shTag, option) && recNo != -1 && !shTag;
}

model::TBorderLine TRpDBGrid::GetMarkStyle() {
  model::TBorderLine line;
  line.Color = Task() ? Task()->GetAuditErrColor() : 255;
  line.Width = 2;
  return line;
}

void TRpDBGrid::SyncHeaders(int firstColumn, int columnCount) {
  try {
    if (!Report_) return;
    // All grid rows lie over one report row, so the row header marks the data row whichever grid
    // row is selected.
    if (TRowColHeader* rows = Editor_.RowHeader()) rows->SetMarkedRange(Report_->GetDataRow(), 1);
    if (TRowColHeader* cols = Editor_.ColHeader()) {
      const std::vector<int>& map = Editor_.ColumnMap();
      // Grid columns are not report columns: with the map {0, 2, 3}, grid column 1 is marked from
      // report column 2. A column outside the map leaves the header as it is.
      if (firstColumn >= 0 && firstColumn < static_cast<int>(map.size()))
        cols->SetMarkedRange(map[firstColumn], columnCount);
    }
  } catch (const std::exception&) {
    // The headers only echo the selection.
  }
}

// ---- who may edit

bool TRpDBGrid::IsReadOnly() const {
  std::string reason;
  return !Editor_.CanEditReport(reason, true);
}

bool TRpDBGrid::CanAddRows() {
  return TRpGrid::CanAddRows() && !Editor_.IsLinkedReadOnly() && Report_ && Report_->AllowManualAddOrDelete;
}

bool TRpDBGrid::CanInsertRow() { return !IsReadOnly() && CanAddRows(); }

bool TRpDBGrid::CanEditCell(int row, int column, bool quiet, std::string& message) {
  (void)quiet;
  // Summary rows are kept up by the grid from the rows of their codes, so typing into them is
  // refused, without a message.
  if (IsSummaryRow(row)) return false;
  model::TContextCell* shared = GetColumnCell(column);
  if (!shared) return false;
  std::unique_ptr<model::TContextCell> cell = shared->CloneContext();
  return Editor_.CanChangeCell(cell.get(), message, false, false);
}

// An editable cell takes the focus when its column is wider than 2 pixels. A cell that fails this
// can still take it when it begins within the fixed columns, up to and including the fix point's
// column.
bool TRpDBGrid::CanFocusCell(int row, int column) {
  std::string message;
  if (CanEditCell(row, column, true, message) && ColumnWidth(column) > 2) return true;
  model::TContextCell* cell = GetColumnCell(column);
  const model::TReportDraw* draw = Editor_.Draw();
  return cell && draw && draw->HasFixCol() && cell->getCol() <= draw->GetFixPoint().X;
}

bool TRpDBGrid::HasDropDown(int column) {
  if (IsReadOnly()) return false;
  model::TContextCell* shared = GetColumnCell(column);
  if (!shared) return false;
  std::unique_ptr<model::TContextCell> cell = shared->CloneContext();
  model::TDataCell* data = cell->ShownData();
  const bool kind = cell->isCodeInput() || cell->isEnumInput() || (data && data->GetDataType() == 'D');
  // Asked last, after the cheaper tests, so the editor's full check runs only for columns whose
  // kind has a list or box to drop down.
  return kind && Editor_.CanChangeCell(cell.get());
}

bool TRpDBGrid::EnterMovesDown() { return Editor_.EnterDown; }

// ---- editing

core::Ref<IInplaceEditor> TRpDBGrid::CreateCellEditor(int row, int column, std::string& value, const RECT& rect) {
  model::TContextCell* shared = GetColumnCell(column);
  if (!shared) return {};
  // Shared, because the validation callback set below outlives this method and needs the copy for
  // as long as the editor lives.
  std::shared_ptr<model::TContextCell> cell(shared->CloneContext());
  // The handler may replace the value, so it runs before the box test and before the editor is
  // filled.
  if (Editor_.OnGetEditText) Editor_.OnGetEditText(&Editor_, *cell, value);
  // A box cell gets no editor window: its value is stored at once, the cell is repainted and the
  // empty result tells the caller that nothing was opened.
  if (Editor_.IsBoxCell(*cell, value)) {
    SetCellValue(row, column, value);
    InvalidateCell(row, column);
    return {};
  }
  core::Ref<IInplaceEditor> editor;
  {
    const int token = BeginDataAccess();
    try {
      // For a code cell the report's formulas are pointed at this grid row while the editor is
      // built. The token puts the earlier position back on both the normal and the failing path.
      if (cell->isCodeInput()) PositionDataOnRow(row);
      model::TTask* task = Task();
      editor = GetCellEditorFactory().CreateEditor(Handle(), *cell, task ? &task->GetCodeMRUMgr() : nullptr);
    } catch (...) {
      EndDataAccess(token);
      throw;
    }
    EndDataAccess(token);
  }
  if (!editor) return {};
  PrepareEditor(*editor, value, rect);
  // The callback holds the cell copy by ownership but the grid only by pointer, so it must not run
  // after the grid is gone.
  editor->SetOnValidate([this, cell](const std::string& text, bool& accept) {
    accept = Editor_.CheckValueText(*cell, text);
  });
  return editor;
}

bool TRpDBGrid::ValidateValue(int, int column, std::string& message, const std::string& value) {
  model::TContextCell* shared = GetColumnCell(column);
  if (!shared) return true;
  std::unique_ptr<model::TContextCell> cell = shared->CloneContext();
  // Two checks in order: the first fills message when it refuses, the second is reached only when
  // the first accepts and does not set message.
  if (!Editor_.ValidateCellValue(*cell, value, message)) return false;
  return Editor_.CheckValueText(*cell, value);
}

bool TRpDBGrid::AcceptValue(int, int column, std::string& value) {
  if (TAbstractReportEditor::IsQueryMode()) return true;
  model::TContextCell* shared = GetColumnCell(column);
  if (!shared) return true;
  std::unique_ptr<model::TContextCell> cell = shared->CloneContext();
  // The handler runs before the value is brought into the cell's stored form, so it sees the value
  // as typed and may still refuse it.
  if (!Editor_.FireBeforeCellChange(*cell, value)) return false;
  // Stored as a fixed cell stores it: a typed 7 in a cell of two decimals is 7.00.
  if (model::TDataCell* data = cell->ShownData())
    value = model::GivenCellValue(model::ValueShapeOf(*data), value).value_or(value);
  return true;
}

void TRpDBGrid::SetCellValue(int row, int column, const std::string& value) {
  TRpGrid::SetCellValue(row, column, value);
  if (!Report_ || column < 0 || column >= Report_->getDataCellCount()) return;
  const std::string key = std::to_string(row) + "," + std::to_string(column);
  // Handlers and repaints below can set the same cell again. Such a nested call has already stored
  // its value above, but stops here, so the notices do not recurse; a nested change of another
  // cell has its own key, such as "3,2", and runs its notices.
  if (std::find(CellsInChange_.begin(), CellsInChange_.end(), key) != CellsInChange_.end()) return;
  CellsInChange_.push_back(key);
  try {
    // A style formula can name the cell with or without its report, so both spellings are looked
    // for.
    Editor_.RepaintStyleCells(Report_->Name + "->" + Report_->getDataICell(column)->GetName());
    Editor_.RepaintStyleCells(Report_->getDataICell(column)->GetName());
    model::TContextCell* shared = GetColumnCell(column);
    if (shared && Editor_.OnCellChanged) {
      std::unique_ptr<model::TContextCell> cell = shared->CloneContext();
      // The text is read back from the grid rather than taken from value, as a nested change may
      // have replaced it meanwhile.
      Editor_.OnCellChanged(&Editor_, *cell, GetCellText(row, column));
    }
  } catch (...) {
    // Without this a raising handler would leave the key behind, and later changes of the cell
    // would pass without notices.
    CellsInChange_.erase(std::remove(CellsInChange_.begin(), CellsInChange_.end(), key), CellsInChange_.end());
    throw;
  }
  CellsInChange_.erase(std::remove(CellsInChange_.begin(), CellsInChange_.end(), key), CellsInChange_.end());
}

void TRpDBGrid::AfterEditValue(int, int column, const std::string& text) {
  model::TContextCell* cell = GetColumnCell(column);
  if (cell && (cell->isCodeInput() || cell->isEnumInput())) model::AddCellCodeMRU(*cell, text);
}

// ---- the calculation position: row formulas read the grid row through GridData

int TRpDBGrid::BeginDataAccess() {
  model::IReportExpMgr* exp = Report_ ? Report_->GetExpMgr() : nullptr;
  // Saves the formulas' data source together with the grid row they read. The token is the entry's
  // index: the first access gets 0, one nested in it gets 1.
  CalcPositions_.push_back({exp ? exp->GetReportData() : nullptr, GridData_->Row()});
  return static_cast<int>(CalcPositions_.size()) - 1;
}

void TRpDBGrid::EndDataAccess(int token) {
  if (token < 0 || token >= static_cast<int>(CalcPositions_.size())) return;
  const TCalcPosition saved = CalcPositions_[token];
  // Cuts the list back to the token, which also drops inner positions that were not ended. With 0,
  // 1 and 2 open, ending 1 restores entry 1 and leaves only 0; ending 2 afterwards does nothing.
  // The entry is copied above because this destroys it.
  CalcPositions_.resize(token);
  GridData_->SetRow(saved.Row);
  if (model::IReportExpMgr* exp = Report_ ? Report_->GetExpMgr() : nullptr) exp->SetReportData(saved.Data);
}

void TRpDBGrid::PositionDataOnRow(int row) {
  // The row is set first, so the formulas do not get the grid data while it still points to
  // another row. Call it between BeginDataAccess and EndDataAccess, which put both back.
  GridData_->SetRow(row);
  if (model::IReportExpMgr* exp = Report_ ? Report_->GetExpMgr() : nullptr) exp->SetReportData(GridData_.get());
}

void TRpDBGrid::WithFormulaData(model::IRpData* data, const std::function<void(model::IReportExpMgr&)>& fn) {
  model::IReportExpMgr* exp = Report_ ? Report_->GetExpMgr() : nullptr;
  if (!exp) return;
  // The earlier source is kept in a local, apart from CalcPositions_, so calls may nest; the row
  // in GridData_ is not touched here.
  model::IRpData* saved = exp->GetReportData();
  exp->SetReportData(data);
  try {
    fn(*exp);
  } catch (...) {
    exp->SetReportData(saved);
    throw;
  }
  exp->SetReportData(saved);
}

void TRpDBGrid::RecalcRow(int row) {
  model::IReportExpMgr* exp = Report_ ? Report_->GetExpMgr() : nullptr;
  // Nothing is recalculated in a read-only editor or in query mode, so looking at rows or typing a
  // search does not change them.
  if (!exp || Editor_.ReadOnly() || TAbstractReportEditor::IsQueryMode()) return;
  const int token = BeginDataAccess();
  try {
    PositionDataOnRow(row);
    exp->RecalcDependents({});
  } catch (...) {
    EndDataAccess(token);
    throw;
  }
  EndDataAccess(token);
}

// The column does not matter: a change in one cell recalculates the formulas of the whole row.
void TRpDBGrid::AfterCellChanged(int row, int) { RecalcRow(row); }

// Default values of a new row, computed with the row's own values.
void TRpDBGrid::AfterRowInserted(int row) {
  model::IReportExpMgr* exp = Report_ ? Report_->GetExpMgr() : nullptr;
  if (!exp || TAbstractReportEditor::IsQueryMode()) return;
  std::vector<std::string> values(Report_->getDataCellCount());
  const int token = BeginDataAccess();
  try {
    PositionDataOnRow(row);
    exp->CalcDefaultValuesInto(values);
  } catch (...) {
    EndDataAccess(token);
    throw;
  }
  EndDataAccess(token);
  // The defaults are written only after all are computed and the calculation position is back.
  // Empty results are skipped, so a cell without a default keeps its content.
  for (int i = 0; i < static_cast<int>(values.size()); ++i)
    if (!values[i].empty()) SetCellText(row, i, values[i]);
}

bool TRpDBGrid::InsertRow(bool before) {
  if (!TRpGrid::InsertRow(before)) return false;
  if (Report_) {
    model::TScriptEventArgs args;
    args.Text("rptName") = Report_->Name;
    // Both indexes are read after the insertion, from the current row: row 3 gives 2 and 3, row 0
    // gives -1 and 0.
    args.Numbers.push_back({"preRowIndex", GetCurRow() - 1});
    args.Numbers.push_back({"curRowIndex", GetCurRow()});
    if (model::TTask* task = Task())
      if (model::ITaskScripts* scripts = task->Scripts(); scripts && scripts->HasEvent("onEditReport", "onInitAddPlanarRow"))
        scripts->Run("onEditReport", "onInitAddPlanarRow", args);
  }
  return true;
}

std::string TRpDBGrid::GetNewRowSerial(int row, bool before) {
  (void)row;
  (void)before;
  // No serial is offered here, and SetNewRowSerial ignores an empty one, so the pair leaves the
  // new row unchanged.
  return {};
}

void TRpDBGrid::SetNewRowSerial(int row, const std::string& serial) {
  if (!Report_ || serial.empty()) return;
  const int column = ColumnOfName(Report_->Properties().getValueDef("serialCell", ""));
  if (column >= 0) SetCellText(row, column, serial);
}

// ---- current cell, clicks and notices

void TRpDBGrid::SetCurrentCell(int row, int column) {
  // Compared before the base call, which moves the current cell and would make both sides equal.
  const bool changed = row != GetCurRow() || column != GetCurCol();
  TRpGrid::SetCurrentCell(row, column);
  if (!IsCellValid(row, column)) {
    if (changed && Report_) Editor_.Notify("focusrpf", Report_->Name);
    return;
  }
  // Takes the focus from a fixed cell so that only one part holds it. The qualified name calls the
  // base version directly and passes by the planar editor's override.
  if (!Editor_.FocusName().empty()) Editor_.TReportEditor::SetFocusCell("");
  model::TContextCell* cell = GetColumnCell(column);
  if (!cell || !Report_) return;
  const std::string name = cell->GetName();
  Editor_.ScrollCellIntoView(*cell);
  // Sent even when the same cell is chosen again, with the report's name in front; "focuscell"
  // follows only on a real move and carries the bare cell name.
  Editor_.Notify("cellselected", Report_->Name + "->" + name);
  if (changed) Editor_.Notify("focuscell", name);
}

void TRpDBGrid::DoCurrentCellChanged(int, int) {}

void TRpDBGrid::CellDblClicked(int row, int column, bool& handled, int recNo) {
  // The handler takes the column before the row, the reverse of this method's own order.
  if (Editor_.OnGridClickEdit && Report_) Editor_.OnGridClickEdit(this, Report_, handled, recNo, column, row);
}

void TRpDBGrid::Notify(const std::string& event, const std::string& param, std::string& result) {
  result = Editor_.Notify(event, param);
}

core::Ref<ui::IFormatedBox> TRpDBGrid::GetColumnEditor(int) { return {}; }

bool TRpDBGrid::HasRowsToDelete() {
  // Selected records, a clicked record or the current row are each enough. The current row counts
  // only within the filled rows, so an empty row below the data offers nothing to delete.
  return SelectedRecords().Count() > 0 || (Report_ && Report_->MasterRecNo > 0) ||
         (GetCurRow() >= 0 && GetCurRow() < Dataview().Filled());
}

}  // namespace tw::view
