// TReportSheet: one report view as scripts see it.
#include "core/exception.h"
#include "core/logger.h"
#include "core/number_text.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/fixed_cells.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/value_check.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/script_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::view {

TReportSheet::TReportSheet(TWorkSpace& owner, TAbstractReportEditor* view)
    : TMyInterfacedObject(true), owner_(owner), view_(view), viewLife_(view->LifeWatch()) {}

TReportSheet::~TReportSheet() = default;

TAbstractReportEditor& TReportSheet::View() {
  // The view's own watch first: a view made later at a freed one's address is another's.
  if (!viewLife_.Alive() || !owner_.HasView(view_)) throw core::Exception("Sheet不存在！");
  return *view_;
}

namespace {

model::TContextCell* CellOf(TAbstractReportEditor& view, const std::string& name) {
  return view.Report() ? view.Report()->GetDraw().getContextCellByName(name) : nullptr;
}

// The report's push button of that name, none for any other cell.
model::TFixCell* ButtonOf(TAbstractReportEditor& view, const std::string& name) {
  auto* cell = view.Report() ? dynamic_cast<model::TFixCell*>(view.Report()->FindCell(name)) : nullptr;
  return cell && cell->IsInputButton() ? cell : nullptr;
}

// The value as the cell takes it (see value_check.h); one it refuses raises the refusal and
// nothing is written. Query input takes conditions, not values.
std::string CheckedValue(model::TContextCell& cell, const std::string& value) {
  model::TDataCell* data = cell.ShownData();
  if (!data || model::QueryInputMode) return value;
  std::optional<std::string> checked = model::GivenCellValue(model::ValueShapeOf(*data), value);
  if (!checked) throw core::Exception(model::CellValueMessage(data->GetDataType(), cell.GetName(), value));
  return *checked;
}

// The text a row's text field keeps of a script's value: all of it when it fits (or in query
// input), else what fits on whole characters, with a log line naming what was lost.
std::string KeptRowText(model::TContextCell& cell, const std::string& value) {
  model::TDataCell* data = cell.ShownData();
  const int length = data ? data->GetDataLen() : 0;
  if (model::QueryInputMode || model::TextFits(length, value)) return value;
  std::string kept = model::CutToDataLen(length, value);
  core::GetLogger()->WriteEntry(model::CutTextMessage(cell.GetName(), value, kept));
  return kept;
}

}  // namespace

void TReportSheet::setFocusedCell(const std::string& name) {
  TAbstractReportEditor& view = View();
  view.UnselectAll();
  view.ScrollToCell(name);
  view.Update();
  view.SetFocusCell(name);
}

core::Ref<model::IContextCell> TReportSheet::getFocusedCell() {
  TAbstractReportEditor& view = View();
  model::TContextCell* cell = view.GetFocusCell();
  model::TTask* task = owner_.Workspace().Task();
  return cell && task ? task->GetContextCellIntf(*cell) : nullptr;
}

void TReportSheet::invalidateCell(const std::string& name) { View().RepaintCellByName(name); }
void TReportSheet::setFixRowCol(int row, int col) { View().SetFixPoint(row, col); }
int TReportSheet::getFixRow() { return View().GetFixRow(); }
int TReportSheet::getFixCol() { return View().GetFixCol(); }
bool TReportSheet::hasFixRowcol() { return View().IsRowColLocked(); }
void TReportSheet::zoomin() { View().ZoomIn(); }
void TReportSheet::zoomout() { View().ZoomOut(); }
void TReportSheet::zoomauto() { View().FitWhole(); }
void TReportSheet::zoomauto2() { View().FitPage(); }
void TReportSheet::zoomTo(const std::string& rates) { View().ApplyZoomText(rates); }
void TReportSheet::EnsureVisibleName(const std::string& name) { View().ScrollToCell(name); }

void TReportSheet::EnsureVisibleCell(const core::Ref<model::IContextCell>& cell) {
  TAbstractReportEditor& view = View();
  if (!cell || !view.Report()) return;
  // The script's cell may come from another wrapper of the report: the view's own cell at the
  // same place is scrolled to.
  if (model::TContextCell* shown = view.Report()->GetDraw().getContextCell(cell->getRow(), cell->getCol()))
    view.ScrollCellIntoView(*shown);
}

void TReportSheet::EnsureVisibleRect(const win::RECT& rect) { View().ScrollRectIntoView(rect); }
void TReportSheet::selectCell(const std::string& name) { View().AddToSelection(name); }
bool TReportSheet::isSelected(const std::string& name) { return View().IsSelected(name); }
int TReportSheet::getSelectedCellCount() { return View().GetSelectedCount(); }

core::Ref<model::IContextCell> TReportSheet::getSelectedCell(int index) {
  TAbstractReportEditor& view = View();
  if (index < 0 || index >= view.GetSelectedCount()) return nullptr;
  model::TContextCell* cell = CellOf(view, view.GetSelectedCell(index));
  model::TTask* task = owner_.Workspace().Task();
  return cell && task ? task->GetContextCellIntf(*cell) : nullptr;
}

void TReportSheet::selectAll() { View().SelectAll(); }
void TReportSheet::clearSelectList() { View().UnselectAll(); }
std::string TReportSheet::getSelectedCellText() { return View().GetCopyText(); }
void TReportSheet::repaint() { View().Invalidate(); }

void TReportSheet::refresh() {
  TAbstractReportEditor& view = View();
  if (!view.Report()) return;
  owner_.Workspace().PostBeforeReload(view);
  owner_.Workspace().RefreshReport(view.Report()->Name);
}

void TReportSheet::setCellValue(const std::string& name, const std::string& value, bool skipChecks) {
  TAbstractReportEditor& view = View();
  // A variable-length report takes the value in the grid's current row: its template cell
  // holds no record of its own.
  TRpDBGrid* grid = Grid();
  const int column = grid ? grid->ColumnOfName(name) : -1;
  if (grid && !grid->IsCellValid(grid->GetCurRow(), column)) return;
  model::TContextCell* cell = CellOf(view, name);
  if (!cell) return;
  if (!skipChecks) {
    std::string reason;
    if (!view.CanChangeCell(cell, reason, false, false)) return;
  }
  const std::string checked = CheckedValue(*cell, value);
  if (grid) {
    const int row = grid->GetCurRow(), current = grid->GetCurCol();
    setGridCellValue(row, column, checked, false);
    const int shown = grid->PostRow(row);
    const int record = grid->GetRowRecNo(shown >= 0 ? shown : row);
    // The shown rows are read again now, not at the next paint, so that the current cell stays
    // on the record just posted (a sorted row moves; the next value must reach the same row).
    grid->RefreshGrid();
    TRpDataview& window = grid->Dataview();
    if (window.NeedsReload()) window.LoadFirstPage();
    int at = grid->FindRowOfRecord(record);
    if (at < 0 && record > 0) {
      grid->RefreshFromRecord(record, true);
      at = grid->FindRowOfRecord(record);
    }
    if (at >= 0) grid->SetCurrentCell(at, current);
    return;
  }
  view.SetCellValue(*cell, checked);
  view.RepaintCell(*cell);
}

std::string TReportSheet::getCellValue(const std::string& name) {
  TAbstractReportEditor& view = View();
  if (TRpDBGrid* grid = Grid()) {
    if (!grid->IsCellValid(grid->GetCurRow(), grid->GetCurCol()) || !CellOf(view, name)) return {};
    return getGridCellValue(grid->GetCurRow(), grid->ColumnOfName(name));
  }
  model::TContextCell* cell = CellOf(view, name);
  return cell ? view.GetCellValue(*cell) : std::string();
}

void TReportSheet::SetRowCellValue(const std::string& name, const std::string& value, bool skipChecks,
                                   int record) {
  TRpDBGrid* grid = Grid();
  if (!grid) {
    setCellValue(name, value, skipChecks);
    return;
  }
  model::IRpData2* rows = grid->GetDataSetIntf();
  if (!rows) return;
  if (record > 0 && !rows->SetRecNo(record)) throw core::Exception("无法定位到有效的记录位置！");
  if (record <= 0) {
    if (!grid->IsCellValid(grid->GetCurRow(), grid->GetCurCol())) return;
    grid->PositionDataOnRow(grid->GetCurRow());
  }
  TAbstractReportEditor& view = View();
  model::TContextCell* cell = CellOf(view, name);
  model::TDataCell* data = cell ? cell->ShownData() : nullptr;
  if (!data) return;
  if (!skipChecks) {
    std::string reason;
    if (!view.CanChangeCell(cell, reason, false, false)) return;
  }
  // A script's row value takes the conversions of this road, not the value check: a number
  // field gets the text read as a number (0 when it is none), a text field the text as far as
  // the field keeps it, and a cut is logged.
  if (data->GetDataType() == 'C') rows->SetStringByName(name, KeptRowText(*cell, value));
  else if (data->GetDataType() == 'N') rows->SetFloatByName(name, core::ParseFloatDefDouble(value, 0));
  rows->Post();
  owner_.Workspace().PostChanges(false, true);
  view.RefreshViews();
}

core::Ref<model::IReport> TReportSheet::getReport() {
  TAbstractReportEditor& view = View();
  model::TTask* task = owner_.Workspace().Task();
  model::TReportProxy* proxy = task && view.Report() ? task->FindReportProxy(view.Report()->Name) : nullptr;
  return proxy ? proxy->GetIReport() : nullptr;
}

void TReportSheet::post() { View().PostData(); }

void TReportSheet::setButtonCaption(const std::string& button, const std::string& caption) {
  // The cell's own caption changes (what the cell gives and saves); no run-time text may
  // cover it.
  if (model::TFixCell* cell = ButtonOf(View(), button)) {
    cell->SetText(caption);
    cell->SetDisplayText({});
  }
}

void TReportSheet::setButtonState(const std::string& button, bool visible, bool enabled) {
  if (model::TFixCell* cell = ButtonOf(View(), button)) {
    cell->SetButtonEnabled(enabled);
    cell->SetButtonVisible(visible);
  }
}

void TReportSheet::setButtonEnabled(const std::string& button, bool enabled) {
  if (model::TFixCell* cell = ButtonOf(View(), button)) cell->SetButtonEnabled(enabled);
}

void TReportSheet::setButtonVisible(const std::string& button, bool visible) {
  if (model::TFixCell* cell = ButtonOf(View(), button)) cell->SetButtonVisible(visible);
}

// ---- the grid of a variable-length report's view

TRpDBGrid* TReportSheet::Grid() {
  auto* editor = dynamic_cast<TReportEditor2*>(&View());
  return editor ? &editor->Grid() : nullptr;
}

win::POINT TReportSheet::getGridSelectedRowCol() {
  TRpDBGrid* grid = Grid();
  return grid ? win::POINT{grid->GetCurCol(), grid->GetCurRow()} : win::POINT{-1, -1};
}

bool TReportSheet::isRecordSelected(int bookmark) {
  TRpDBGrid* grid = Grid();
  return grid && (grid->AllSelected() || grid->SelectedRecords().IndexOf(bookmark) >= 0);
}

void TReportSheet::setGridCellValue(int row, int col, const std::string& value, bool needPost) {
  TRpDBGrid* grid = Grid();
  if (!grid || !grid->IsCellValid(row, col)) return;
  // As the grid takes a value: its checks, the row's formulas, and on an empty grid its new row.
  grid->SetCellValue(row, col, value);
  grid->InvalidateRow(row);
  if (needPost) grid->PostRow(row);
}

void TReportSheet::refreshGridRow(int row) {
  if (TRpDBGrid* grid = Grid()) {
    grid->RereadRow(row);
    grid->InvalidateRow(row);
  }
}

std::string TReportSheet::getGridCellValue(int row, int col) {
  TRpDBGrid* grid = Grid();
  return grid && grid->IsCellValid(row, col) ? grid->GetCellText(row, col) : std::string();
}

void TReportSheet::refreshGridCurPageData() {
  TRpDBGrid* grid = Grid();
  // A typed row is stored first; one that cannot be stored keeps the grid as it is.
  if (!grid || !grid->StorePendingRow()) return;
  model::TTask* task = owner_.Workspace().Task();
  TAbstractReportEditor& view = View();
  if (model::TReportProxy* proxy = task && view.Report() ? task->FindReportProxy(view.Report()->Name) : nullptr)
    proxy->ReloadData();
  grid->RefreshFromFirstShown();
}

void TReportSheet::refreshGridDataBookMarkPre(int bookmark) {
  if (TRpDBGrid* grid = Grid()) grid->RefreshFromRecord(bookmark, true);
}

void TReportSheet::refreshGridDataBookMarkNext(int bookmark) {
  if (TRpDBGrid* grid = Grid()) grid->RefreshFromRecord(bookmark);
}

}  // namespace tw::view
