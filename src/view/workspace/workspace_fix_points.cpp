// Frozen rows and columns of every data report at once.
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

namespace tw::view {

namespace {

// Each fixed data report of the task (loaded on demand) with its drawing.
template <class Visit>
void ForEachFixedDataReport(model::TTask& task, Visit visit) {
  for (int i = 0; i < task.GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task.GetDataReportProxy(i);
    if (!proxy) continue;
    model::TReport* report = proxy->GetReport();
    if (report) visit(*proxy, *report, report->GetDraw());
  }
}

// The shown view takes its drawing's new frozen point (scroll bars, headers, repaint).
void ApplyToView(TAbstractReportEditor* view) {
  if (view) view->SetFixPoint(view->GetFixRow(), view->GetFixCol());
}

}  // namespace

void TRpWorkSpace::AutoLockRowCol() {
  if (!task_) return;
  const TRpTaskBook& book = GetTaskBook();
  const int width = book.ClientWidth(), height = book.ClientHeight();
  ForEachFixedDataReport(*task_, [&](model::TReportProxy& proxy, model::TReport&, model::TReportDraw& draw) {
    if (proxy.IsPlanar() || draw.HasFixRow() || draw.HasFixCol()) return;
    draw.FreezeBeforeFirstDataCell(width, height, false);
  });
  ApplyToView(GetCurrentView());
}

void TRpWorkSpace::ResetFixPoints() {
  if (!task_) return;
  ForEachFixedDataReport(*task_, [](model::TReportProxy&, model::TReport&, model::TReportDraw& draw) {
    draw.SetFixPoint(-1, -1);
  });
  ApplyToView(GetCurrentView());
}

}  // namespace tw::view
