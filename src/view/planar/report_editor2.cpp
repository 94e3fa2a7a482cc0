// The planar report editor: the grid over the data row, its columns and rectangle, the total
// row, and the routing of focus, selection, clipboard and deletion between the two parts.
#include "view/planar/report_editor2.h"

#include <algorithm>
#include <cstdlib>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "engine/audit/planar_audit_mgr.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_draw2.h"
#include "model/defs/style_sequence.h"
#include "model/report/report_managers.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/row_col_header.h"

namespace tw::view {

using namespace win;

namespace {

// Half of the line's width in whole pixels, so a width of 3 gives 1; a border without a pen takes
// no room.
int BorderWidth(const TBorderLine& line) { return line.PenStyle == kPenNone ? 0 : line.Width / 2; }

}  // namespace

TReportEditor2::TReportEditor2(HWND parent) : TReportEditor(parent) { SelectAny = true; }

// The grid was created with a reference to this editor, so it is destroyed while the editor is
// still whole.
TReportEditor2::~TReportEditor2() { Grid_.reset(); }

void TReportEditor2::AfterCreate() {
  TReportEditor::AfterCreate();
  NeedAdjustGridHeight = true;
  Grid_ = ui::TWindow::Make<TRpDBGrid>(Handle(), *this);
  // The grid stays hidden until LayoutGrid has a rectangle for it.
  Grid_->SetVisible(false);
}

void TReportEditor2::SetReport(model::TReport* report, bool ownDrawing) {
  auto* planar = dynamic_cast<model::TReport2*>(report);
  // A null report is accepted and detaches the editor; only a report of another kind is refused,
  // before any state changes.
  if (report && !planar) throw core::Exception("TReportEditor2 只能接受TReport2！");
  NeedAdjustGridHeight = true;
  // An open grid editor is cancelled while the old report is still attached, since its value
  // belongs to that report.
  if (Grid_) Grid_->EndEdit(true);
  Report2_ = planar;
  // While Draw2_ is null LayoutGrid returns at once, so a layout run from the base call cannot mix
  // the new report with the old drawing.
  Draw2_ = nullptr;
  TReportEditor::SetReport(report, ownDrawing);
  Draw2_ = planar ? dynamic_cast<model::TReportDraw2*>(Draw()) : nullptr;
  // The column map comes first because the totals look up their cells through it, and the grid's
  // rectangle is taken from its first and last entries.
  RebuildColumnMap();
  if (Grid_) Grid_->BindReport();
  UpdateTotalCells();
  if (Handle()) LayoutGrid();
}

// ---- the grid's columns and rectangle

void TReportEditor2::RebuildColumnMap() {
  ColumnMap_.clear();
  ColumnWidths_.clear();
  if (!Report2_ || !Draw()) return;
  const int row = Report2_->GetDataRow();
  if (row < 0) return;
  for (int col = 0; col < Report2_->ColCount(); ++col) {
    // Columns without an origin cell get no grid column, so the two numberings can differ: cells
    // in report columns 0, 1 and 3 give the map 0, 1, 3, and grid column 2 is then report column
    // 3.
    if (!Report2_->GetOriginCell(row, col)) continue;
    model::TContextCell* cell = Draw()->getContextCell(row, col);
    if (!cell) continue;
    const TRect r = cell->GetRect();
    ColumnMap_.push_back(cell->getCol());
    ColumnWidths_.push_back(r.Right - r.Left);
  }
}

// Only the cached width changes. The next RebuildColumnMap takes the widths from the drawing
// again.
void TReportEditor2::SetColumnWidth(int column, int width) {
  if (column >= 0 && column < static_cast<int>(ColumnWidths_.size())) ColumnWidths_[column] = width;
}

// Translates a grid column into the drawing's cell on the data row; null for a column outside the
// map.
model::TContextCell* TReportEditor2::GetDataRowCell(int column) {
  if (!Report2_ || !Draw() || column < 0 || column >= static_cast<int>(ColumnMap_.size()))
    return nullptr;
  return Draw()->getContextCell(Report2_->GetDataRow(), ColumnMap_[column]);
}

bool TReportEditor2::IsNeedAdjustGridHeight() {
  if (!Report2_) return true;
  const std::string value = Report2_->Properties().getValueDef("needAdjustGridHeight", "");
  // Only the text "false" switches the adjustment off; a missing property or any other value
  // leaves it on.
  return value.empty() || !text::AnsiSameText(value, "false");
}

bool TReportEditor2::IsLinkedReadOnly() { return false; }

// Needs a report, a drawing and a data row, which LayoutGrid checks before calling it.
RECT TReportEditor2::GridRect() {
  model::TReportDraw& draw = *Draw();
  const int row = Report2_->GetDataRow();
  const TRect area = draw.AreaToRect(0, row, draw.getColCount(), 1);
  RECT r{area.Left + 1, area.Top, area.Right, area.Bottom};
  // The edges are moved for the outer borders. A right border 4 wide takes 2 - 1 = 1 pixel off,
  // while a missing one adds a pixel.
  if (!ColumnMap_.empty()) {
    if (model::TContextCell* last = draw.getContextCell(row, ColumnMap_.back()))
      r.right -= BorderWidth(last->Borders().Right) - 1;
    if (model::TContextCell* first = draw.getContextCell(row, ColumnMap_.front()))
      r.bottom -= first->GetBottomBorderWidth();
  }
  return RectLogicalToDevice(r);
}

void TReportEditor2::LayoutGrid() {
  if (!Report2_ || !Draw2_ || !Grid_ || !Handle() || Report2_->GetDataRow() < 0) return;
  model::TReportDraw2& draw = *Draw2_;
  if (ZoomText() != kZoomFitWhole && ZoomText() != kZoomFitPage && NeedAdjustGridHeight &&
      IsNeedAdjustGridHeight()) {
    const int current = draw.GetDataRowHeight();
    // The data row gets the client height that the other rows leave. With a client of 600, an
    // origin of 10 and rows of 300 that include a data row of 100, this is 600 - 10 - 300 + 100 =
    // 390.
    int wanted = ClientHeight() - draw.GetTopLeftPt().Y - draw.GetRowsHeight() + current;
    // When the other rows already fill the window, the data row still gets a usable height.
    if (wanted < 1) wanted = 100;
    // Differences of up to 50 are left alone, so small changes of the window do not resize the row
    // each time.
    if (std::abs(wanted - current) > 50) {
      draw.SetDataAreaHeight(wanted);
      UpdateRowHeader();
      UpdateScrollRanges();
      // The drawing has changed, so the map and widths are taken again before GridRect uses them.
      RebuildColumnMap();
    }
  }
  const RECT r = GridRect();
  const RECT old = Grid_->GetBoundsRect();
  // A visible grid that already has this rectangle is neither moved nor repainted.
  if (r.left == old.left && r.top == old.top && r.right == old.right && r.bottom == old.bottom &&
      Grid_->GetVisible())
    return;
  Grid_->SetBoundsRect(r);
  Grid_->SetVisible(true);
  Grid_->Invalidate();
}

void TReportEditor2::Relayout(bool resized) {
  // The map must be current before LayoutGrid, whose rectangle depends on the borders of its first
  // and last cells.
  RebuildColumnMap();
  LayoutGrid();
  if (Grid_) Grid_->Invalidate();
  if (resized) Invalidate();
}

void TReportEditor2::UpdateLayout() {
  // The base class settles the drawing first; the grid is then placed from the result. The
  // overrides for refresh, zoom and fix point below keep the same order.
  TReportEditor::UpdateLayout();
  Relayout(true);
}

void TReportEditor2::RefreshLayout() {
  TReportEditor::RefreshLayout();
  Relayout(false);
}

void TReportEditor2::AfterZoom() {
  TReportEditor::AfterZoom();
  Relayout(false);
}

void TReportEditor2::SetFixPoint(int row, int col) {
  TReportEditor::SetFixPoint(row, col);
  Relayout(false);
}

// The user sized rows on the row header: from now on the data row keeps the height it is given.
void TReportEditor2::ApplyRowHeights() {
  // The flag is cleared before the base call, so that a layout started from there does not stretch
  // the data row again.
  NeedAdjustGridHeight = false;
  TReportEditor::ApplyRowHeights();
  if (Draw2_) {
    const int before = Draw2_->GetDataRowHeight();
    // The current height is passed back through the drawing, which may settle on another value;
    // the row header is then brought up to date.
    Draw2_->SetDataAreaHeight(before);
    if (Draw2_->GetDataRowHeight() != before) UpdateRowHeader();
  }
  Relayout(false);
}

void TReportEditor2::ScrollColsTo(int position, bool update) {
  // The scroll position is the fixed offset plus the scrolled columns. The grid is laid out again
  // only if that sum really changed.
  const int before = Draw() ? Draw()->GetFixScrollPos().X + Draw()->ScrolledCols : 0;
  TReportEditor::ScrollColsTo(position, update);
  if (Draw() && Draw()->GetFixScrollPos().X + Draw()->ScrolledCols != before) Relayout(false);
}

void TReportEditor2::UpdateVertScrollRange() {
  TReportEditor::UpdateVertScrollRange();
  // The bar is shown even when the report itself fits, because its line and page steps move the
  // grid's records.
  if (Handle()) ShowScrollBar(Handle(), SB_VERT, TRUE);
}

// With a fixed column the children are not moved along with the view; ScrollColsTo places the grid
// again instead.
bool TReportEditor2::ScrollsChildren() {
  return TReportEditor::ScrollsChildren() && !(Draw() && Draw()->HasFixCol());
}

// Line and page steps move the grid's records; the view scrolls only when the grid could not.
void TReportEditor2::DoScroll(ui::TMessage& m, int bar) {
  // Bar 1 is the vertical one, SB_VERT.
  if (bar == 1 && Grid_ && Report2_) {
    const int code = LOWORD(m.WParam);
    if (code == SB_LINEUP || code == SB_LINEDOWN) {
      // A line step ends here whatever the grid does with it. A page step falls through to the
      // view when NextPage or PriorPage returns false.
      SendMessage(Grid_->Handle(), WM_VSCROLL, code, 0);
      m.Result = 1;
      return;
    }
    if (code == SB_PAGEUP || code == SB_PAGEDOWN) {
      if (code == SB_PAGEDOWN ? Grid_->NextPage() : Grid_->PriorPage()) {
        m.Result = 1;
        return;
      }
    }
  }
  TReportEditor::DoScroll(m, bar);
  // The view may have moved under the grid, so its rectangle is checked again.
  LayoutGrid();
}

// ---- totals and audit

void TReportEditor2::UpdateTotalCells() {
  if (!Report2_ || !Grid_ || !Draw() || !Report2_->HasTotalRow() || model::CellPermissionEditMode)
    return;
  const int hjRow = Report2_->GetHjRow();
  if (hjRow < 0 || hjRow >= Report2_->RowCount()) return;
  // The same index counts data cells and grid columns, so the loop stops at the shorter of the
  // two.
  const int count = std::min<int>(static_cast<int>(ColumnMap_.size()), Report2_->getDataCellCount());
  for (int i = 0; i < count; ++i) {
    model::TDataCell* data = Report2_->getDataICell(i);
    if (!data || !data->IsNumeric() || !data->IsAutoSum()) continue;
    auto* fix = dynamic_cast<model::TFixCell*>(Report2_->GetOriginCell(hjRow, ColumnMap_[i]));
    model::TContextCell* context = Draw()->getContextCell(hjRow, ColumnMap_[i]);
    // The sum is written only where the total row has a fixed cell that is marked for totals;
    // other texts in that row stay as they are.
    if (!fix || !context || !context->isHjCell()) continue;
    // The sum is first turned into plain text and then shown in the data cell's own display
    // format, so it matches the column above it.
    fix->SetText(data->FormatDisplayText(core::FloatToPlainText(18, Grid_->Total(i))));
  }
  RepaintRow(hjRow);
}

void TReportEditor2::AuditCurrentRow(bool, core::IProgress*) {
  if (Grid_) AuditRecord(Grid_->GetCurRow());
}

void TReportEditor2::AuditRecord(int row) {
  if (!Report2_ || !Grid_) return;
  const int recNo = Grid_->GetRowRecNo(row);
  model::IRpData2* rows = Report2_->PlanarData();
  auto* audit = dynamic_cast<engine::TReportAuditMgr2*>(Report2_->GetAuditMgr());
  // Nothing is audited without a record, the data and an audit manager of the planar kind, or when
  // the record cannot be found.
  if (recNo < 0 || !rows || !audit || !rows->SetRecNo(recNo)) return;
  // The token must be given back on both ways out, so the catch block ends the access before it
  // passes the exception on.
  const int token = Grid_->BeginDataAccess();
  bool passed = true;
  try {
    Grid_->PositionDataOnRow(row);
    passed = audit->AuditCurrentRowAll(nullptr);
  } catch (...) {
    Grid_->EndDataAccess(token);
    throw;
  }
  Grid_->EndDataAccess(token);
  // The mark goes into the record; the row on the screen shows it at once.
  if (rows->SetRecNo(recNo)) {
    rows->SetShTag(passed);
    rows->Post();
  }
  // The grid keeps its own copy of the row. Setting the mark there saves reading the row again.
  if (row < Grid_->Dataview().Filled()) Grid_->Dataview().GetRecord(row).ShTag = passed;
  Grid_->InvalidateRow(row);
}

// ---- row operations for the commands

void TReportEditor2::AppendRow() {
  if (!Grid_) return;
  // The open editor is ended before the insertion, so that its value still goes to the row it was
  // typed in.
  Grid_->EndEdit(false);
  FocusGrid();
  Grid_->InsertRow(true);
}

void TReportEditor2::DeleteRows() {
  if (Grid_) Grid_->DeleteRows();
}

void TReportEditor2::SetAuditErrorCells(int recNo, const std::string& cells, int style) {
  if (Grid_) Grid_->SetAuditErrorCells(recNo, cells, style);
}

void TReportEditor2::ClearAuditErrorCells() {
  if (Grid_) Grid_->ClearAuditErrorCells();
}

int TReportEditor2::GetCurRecNo() { return Grid_ ? Grid_->GetCurRecNo() : 0; }

bool TReportEditor2::GetHighlightAuditErrors() const { return Grid_ && Grid_->HighlightAuditErrors; }

void TReportEditor2::SetHighlightAuditErrors(bool on) {
  if (!Grid_) return;
  Grid_->HighlightAuditErrors = on;
  Grid_->Invalidate();
}

bool TReportEditor2::GridHasFocus() const {
  if (!Grid_) return false;
  const HWND focus = GetFocus();
  // A child window of the grid counts as well, so the grid still has the focus while a control
  // inside it does.
  return focus && (focus == Grid_->Handle() || IsChild(Grid_->Handle(), focus));
}

bool TReportEditor2::IsGridWindow(HWND window) const {
  return Grid_ && window && (window == Grid_->Handle() || IsChild(Grid_->Handle(), window));
}

void TReportEditor2::FocusGrid() {
  if (Grid_) Grid_->SetFocus();
}

void TReportEditor2::SelectNoRows() {
  if (Grid_) Grid_->ClearSelection();
}

bool TReportEditor2::HasRowsToDelete() { return Grid_ && Grid_->HasRowsToDelete(); }

// ---- focus split between the fixed part and the rows

bool TReportEditor2::CanSelectCell(model::TContextCell* cell) {
  // Data-row cells belong to the grid and cannot be selected in the fixed part; header cells on
  // that row still can.
  if (cell && Report2_ && !cell->IsHeader() && cell->getRow() == Report2_->GetDataRow()) return false;
  return TReportEditor::CanSelectCell(cell);
}

void TReportEditor2::SetFocusCell(const std::string& name) {
  // Naming a focus cell in the fixed part takes the current cell away from the grid, so the two
  // parts do not both have one. An empty name leaves the grid alone.
  if (!name.empty() && Grid_) {
    Grid_->EndEdit(false);
    Grid_->SetCurrentCell(-1, -1);
  }
  TReportEditor::SetFocusCell(name);
}

model::TContextCell* TReportEditor2::GetFocusCell() {
  // A named cell in the fixed part wins; the grid is asked only when there is no such name.
  if (!FocusName().empty()) return TReportEditor::GetFocusCell();
  if (!Grid_ || Grid_->GetCurCol() < 0) return nullptr;
  return Grid_->GetCurrentDataCell();
}

std::string TReportEditor2::GetCurrentCellName() {
  if (!FocusName().empty()) return FocusName();
  model::TContextCell* cell = Grid_ && Grid_->GetCurCol() >= 0 ? Grid_->GetCurrentDataCell() : nullptr;
  return cell ? cell->GetName() : std::string();
}

model::TContextCell* TReportEditor2::GetEditingCell() {
  // An editor in the fixed part is looked for first, then one in the grid; null means nothing is
  // being edited.
  if (IsEditing()) return TReportEditor::GetEditingCell();
  if (!Grid_ || !Grid_->IsEditing()) return nullptr;
  return Grid_->GetCurrentDataCell();
}

void TReportEditor2::DoClick(int x, int y) {
  TReportEditor::DoClick(x, y);
  // A click handled by the report itself leaves the grid without a current cell.
  if (Grid_) Grid_->SetCurrentCell(-1, -1);
}

void TReportEditor2::ClearSelection() {
  TReportEditor::ClearSelection();
  if (Grid_) Grid_->SetCurrentCell(-1, -1);
}

void TReportEditor2::SelectAll() {
  // Selecting all means the grid's records; the fixed part has no share in it.
  if (Grid_) Grid_->SelectAllRows();
}

void TReportEditor2::CopyToClipboard() {
  if (GridHasFocus()) Grid_->CopyToClipboard(true);
  else TReportEditor::CopyToClipboard();
}

std::string TReportEditor2::GetCopyText() {
  // The grid's text is also used without the focus, as long as it has a current column.
  // CopyToClipboard above goes by the focus alone.
  if (!Grid_ || (!GridHasFocus() && Grid_->GetCurCol() < 0)) return TReportEditor::GetCopyText();
  return Grid_->CopyText(true);
}

std::string TReportEditor2::GetSelectedCellNames(bool dataOnly, const std::string&, bool fieldNames,
                                                 const std::string& kinds, bool withReport) {
  model::TContextCell* cell = GetFocusCell();
  if (!cell) return {};
  model::TDataCell* data = cell->ShownData();
  if (dataOnly && !data) return {};
  // The field name is used only if the cell has data; otherwise the cell's own name stands in.
  std::string name = fieldNames && data ? data->GetDbFieldName() : cell->GetName();
  if (!kinds.empty() && kinds != "*") {
    if (!data) return {};
    // The commas on both sides make the search match whole entries: for kinds "A,B" the list is
    // ",A,B," and type B is found as ",B,". An empty text or "*" accepts every type.
    const std::string list = "," + kinds + ",";
    if (list.find("," + std::string(1, data->GetDataType()) + ",") == std::string::npos) return {};
  }
  if (withReport && Report()) name = Report()->Name + "->" + name;
  return name;
}

bool TReportEditor2::IsDataRowAt(int x, int y) {
  model::TContextCell* cell = Draw() ? Draw()->getContextCellByPos(x, y) : nullptr;
  return cell && Report2_ && !cell->IsHeader() && cell->getRow() == Report2_->GetDataRow();
}

// ---- editing

// A data-row cell is edited in the grid, on the grid's current row.
void TReportEditor2::BeginEdit(model::TContextCell* cell, char firstChar) {
  if (cell && Report2_ && Grid_ && !cell->IsHeader() && cell->getRow() == Report2_->GetDataRow()) {
    const int column = Grid_->ColumnOfName(cell->GetName());
    // Without a matching column or a current row nothing opens, but the method still returns, so
    // the base class does not put its editor over the grid.
    if (column >= 0 && Grid_->GetCurRow() >= 0) Grid_->BeginEdit(Grid_->GetCurRow(), column, firstChar);
    return;
  }
  TReportEditor::BeginEdit(cell, firstChar);
}

bool TReportEditor2::CanChangeCell(model::TContextCell* cell, std::string& reason, bool force,
                                   bool paint) {
  if (!TReportEditor::CanChangeCell(cell, reason, force, paint)) return false;
  if (Report2_ && cell) {
    // The cell named as the sort index cannot be changed, even where the base class would allow
    // it.
    const std::string index = Report2_->Properties().getValueDef("sort.indexcell", "");
    if (!index.empty() && text::AnsiSameText(index, cell->GetName())) return false;
  }
  return !IsLinkedReadOnly();
}

// The grid's value goes first: one it refuses stops the caller with the silent error.
void TReportEditor2::EndEdit(bool cancel) {
  if (Grid_ && Grid_->IsEditing()) {
    Grid_->EndEdit(cancel);
    // A grid that is still editing after an uncancelled end has refused the value. Cancelling does
    // not raise the error, and the fixed part's editor is ended only once the grid's is closed.
    if (!cancel && Grid_->IsEditing()) throw core::Exception("");
  }
  TReportEditor::EndEdit(cancel);
}

// The grid's typed row is stored too.
void TReportEditor2::PostData() {
  TReportEditor::PostData();
  if (Grid_ && Grid_->IsModified()) Grid_->PostPendingRow();
}

bool TReportEditor2::GetModified() const {
  return (Grid_ && Grid_->IsModified()) || TReportEditor::GetModified();
}

void TReportEditor2::Paste(const std::string& text, core::IProgress* progress, const std::string& options,
                           int flags) {
  // The base class handles the text first; the grid takes it only if the report can be edited and
  // a row is current.
  TReportEditor::Paste(text, progress, options, flags);
  std::string reason;
  if (!Grid_ || !CanEditReport(reason, true) || Grid_->GetCurRow() < 0) return;
  Grid_->PasteRows(text, progress, options, true, flags);
}

void TReportEditor2::ClearSelectedCells() {
  TReportEditor::ClearSelectedCells();
  std::string reason;
  if (!Grid_ || !CanEditReport(reason, true)) return;
  // A fully selected grid loses its rows. With no selected record only the current cell is
  // emptied, after CanChangeCell agrees; the remaining cases go to the grid.
  if (Grid_->AllSelected()) {
    DeleteRows();
    return;
  }
  if (Grid_->SelectedRecords().Count() == 0 && Grid_->IsCellValid(Grid_->GetCurRow(), Grid_->GetCurCol())) {
    model::TContextCell* cell = Grid_->GetCurrentDataCell();
    if (cell && CanChangeCell(cell, reason, false, false)) {
      Grid_->SetCellValue(Grid_->GetCurRow(), Grid_->GetCurCol(), "");
      Grid_->InvalidateCell(Grid_->GetCurRow(), Grid_->GetCurCol());
    }
    return;
  }
  Grid_->ClearSelectedCells();
}

void TReportEditor2::Recalculate(core::IProgress* progress) {
  if (Report2_)
    if (model::IReportExpMgr* exp = Report2_->GetExpMgr()) exp->CalcAll(progress);
  RefreshViews();
}

void TReportEditor2::RefreshViews() {
  TReportEditor::RefreshViews();
  if (Grid_) Grid_->RefreshGrid();
  // The totals are read from the grid, so they come after its refresh.
  UpdateTotalCells();
}

void TReportEditor2::RepaintStyleCells(const std::string& changedName) {
  if (!Report2_ || !Grid_ || !Draw()) return;
  model::TStyleExpSequence* sequences[] = {&Report2_->StyleSequence(), &Report2_->NonVisibleSequence(),
                                           &Report2_->EnabledSequence(), &Report2_->FontColorSequence()};
  for (model::TStyleExpSequence* sequence : sequences) {
    for (int i = 0; i < sequence->NameCount(); ++i) {
      // A change to one value can alter the look of other cells. Each sequence is searched for the
      // names that involve it, and those cells are repainted on the grid's current row only.
      if (!sequence->HasValue(i, changedName)) continue;
      const int column = Grid_->ColumnOfName(sequence->NameAt(i));
      if (column >= 0) Grid_->InvalidateCell(Grid_->GetCurRow(), column);
    }
  }
}

// ---- painting

bool TReportEditor2::DoPaintCell(ui::TCanvas& canvas, model::TContextCell& cell, const RECT& rect,
                                 const std::string& rowKey, uint32_t& state) {
  state |= kViewPaintEvent;
  model::TDataCell* data = cell.ShownData();
  // A formatted box of this report is marked as live and left to the caller. Cells drawn for
  // another report take the usual path.
  if (data && cell.DrawReport() == Report() && data->GetFormatedBox()) {
    state |= kViewLiveBox;
    return true;
  }
  return TReportEditor::DoPaintCell(canvas, cell, rect, rowKey, state);
}

// ---- messages

void TReportEditor2::Dispatch(ui::TMessage& m) {
  // A context menu message that comes from the grid stops here, so the report does not answer it
  // as its own.
  if (m.Msg == WM_CONTEXTMENU && Grid_ && reinterpret_cast<HWND>(m.WParam) == Grid_->Handle()) return;
  TReportEditor::Dispatch(m);
}

}  // namespace tw::view
