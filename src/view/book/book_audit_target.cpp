/*
 * Maps the audit list's jump requests onto the task book's views and in-place editors. Failing
 * records of variable-length reports go through PlanarEditorOf, which finds the editor whose grid
 * is moved and marked; ordinary cells are addressed as "report->cell". The object keeps only a
 * reference to the book, which must outlive it, while row marks are held by the editors and the
 * draw callback by the book's event slot.
 */
#include "view/book/book_audit_target.h"

#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"

namespace tw::view {

std::string TBookAuditTarget::CurrentReport() {
  TAbstractReportEditor* view = book_.GetCurrentView();
  return view && view->Report() ? view->Report()->Name : std::string();
}

void TBookAuditTarget::ShowReport(const std::string& report) {
  if (book_.ShowReport(report)) return;
  model::TTask* task = book_.GetTask();
  if (model::TReportProxy* linking = task ? task->FindLinkingReport(report) : nullptr) book_.ShowReport(linking->RptName);
}

TReportEditor2* TBookAuditTarget::PlanarEditorOf(const std::string& report) {
  // Both casts give null for an editor of another kind: the first then falls through to the
  // report's own view, the second makes ShowPlanarRow return without marking.
  if (TAbstractReportEditor* current = book_.GetCurrentView())
    if (auto* inplace = dynamic_cast<TReportEditor2*>(book_.FindInplaceEditor(current->Handle(), report)))
      return inplace;
  return dynamic_cast<TReportEditor2*>(book_.GetReportView(report));
}

void TBookAuditTarget::ShowPlanarRow(const std::string& report, int recNo, const std::vector<std::string>& cells,
                                     int kind) {
  TReportEditor2* editor = PlanarEditorOf(report);
  if (!editor) return;
  std::string marked;
  // Bare names get the report in front: for report R1, the cells A and R2->B become "R1->A,R2->B".
  for (const std::string& cell : cells) {
    if (!marked.empty()) marked += ",";
    marked += cell.find("->") == std::string::npos ? report + "->" + cell : cell;
  }
  TRpDBGrid& grid = editor->Grid();
  grid.RefreshFromRecord(recNo);
  const int row = grid.FindRowOfRecord(recNo);
  // When the record has no row the current row stays, yet the error cells are still set for recNo.
  if (row >= 0) grid.SetCurrentRow(row);
  editor->SetAuditErrorCells(recNo, marked, kind);
  grid.Invalidate();
}

void TBookAuditTarget::ClearRowMarks() {
  for (int i = 0; i < book_.GetViewCount(); ++i)
    if (auto* planar = dynamic_cast<TReportEditor2*>(book_.GetView(i))) planar->ClearAuditErrorCells();
  for (int i = 0; i < book_.GetInplaceEditorCount(); ++i)
    if (auto* planar = dynamic_cast<TReportEditor2*>(book_.GetInplaceEditorAt(i))) planar->ClearAuditErrorCells();
}

void TBookAuditTarget::SetCellDrawState(TAuditCellDrawState callback) {
  TCellDrawStateEvent handler;
  // An empty callback leaves handler empty, which empties the slot; wrapping it anyway would throw
  // std::bad_function_call once the event is called.
  if (callback)
    handler = [callback = std::move(callback)](model::TContextCell& cell, uint32_t& state) {
      const model::TReport* report = cell.DrawReport();
      callback(report ? report->Name : std::string(), cell.GetName(), state);
    };
  book_.SetEvent(&TBookViewEvents::OnCellDrawState, std::move(handler));
}

void TBookAuditTarget::RepaintCells(const std::string& report, const std::vector<std::string>& cells) {
  for (const std::string& cell : cells) book_.InvalidateCell(report + "->" + cell);
}

void TBookAuditTarget::FocusCell(const std::string& report, const std::string& cell) {
  book_.GotoCell(report + "->" + cell);
}

}  // namespace tw::view
