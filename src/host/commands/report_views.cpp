/*
 * Finds views through the commander's workspace, giving null when there is no workspace or task,
 * and restores a row position at scope end.
 */
#include "host/commands/report_views.h"

#include "model/defs/dataset.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"

namespace tw::host {

view::TAbstractReportEditor* ViewOfReport(TRpBaseCommander& c, const std::string& report) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask() || report.empty()) return nullptr;
  view::TRpTaskBook& book = ws->GetTaskBook();
  // An in-place editor inside the current view wins over the report's own view in the task book.
  if (view::TAbstractReportEditor* current = ws->GetCurrentView())
    if (view::TAbstractReportEditor* inplace = book.FindInplaceEditor(current->Handle(), report)) return inplace;
  return book.GetReportView(report);
}

view::TReportEditor2* PlanarEditorOf(TRpBaseCommander& c, const std::string& report) {
  auto* editor = dynamic_cast<view::TReportEditor2*>(ViewOfReport(c, report));
  return editor && editor->GetReport2() ? editor : nullptr;
}

view::TReportEditor2* FocusedPlanar(TRpBaseCommander& c) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return nullptr;
  auto* editor = dynamic_cast<view::TReportEditor2*>(ws->GetFocusedView());
  return editor && editor->GetReport2() ? editor : nullptr;
}

TRecordPosition::TRecordPosition(model::IRpData2& rows) : rows_(rows), recNo_(rows.GetRecNo()) {}

TRecordPosition::~TRecordPosition() {
  // With 5 read at construction and the rows since moved to 9, this returns to 5; a number of 0 or
  // below is not put back. The rows must outlive this object, which holds only a reference.
  if (!keep_ && recNo_ > 0) rows_.SetRecNo(recNo_);
}

}  // namespace tw::host
