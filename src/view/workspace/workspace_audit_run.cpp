// Audits of the open task's reports into the audit window.
#include <exception>
#include <string>

#include "engine/audit/task_audit.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

namespace tw::view {

namespace {

// Errors are bit 1 and the inf kind bit 2, so both together give 3 and neither gives 0.
engine::TAuditKindSet KindsOf(bool inf, bool err) {
  return static_cast<engine::TAuditKindSet>((err ? 1 : 0) | (inf ? 2 : 0));
}

}  // namespace

bool TRpWorkSpace::AuditAllReports(bool& infPassed, bool& errPassed, core::IProgress* progress, bool inf,
                                   bool err, bool stopOnError) {
  infPassed = errPassed = true;
  if (!task_) return true;
  // Edits still in the views are posted first so that the audit sees them; the false keeps this
  // post from starting an audit of its own.
  PostChanges(false, true);
  IAuditInfoForm& form = GetAuditForm();
  form.Clear();
  const engine::TTaskAuditOutcome outcome = engine::AuditAllReports(*task_, &form, progress, inf, err, stopOnError);
  errPassed = outcome.errPassed;
  infPassed = outcome.infPassed;
  // The audit marked rows and the unit's flags: those reports' data is posted here.
  for (const std::string& name : outcome.changedReports) {
    model::TReportProxy* proxy = task_->FindReportProxy(name);
    if (!proxy) continue;
    // Planar reports are not saved here, but they are still noted below as changes to submit.
    if (!proxy->IsPlanar()) SaveProxyData(*proxy);
    NoteReportChanged(name, kChangedData);
  }
  if (errPassed && infPassed) form.SetMarking(true);
  RefreshGridMarks();
  return errPassed && infPassed;
}

int TRpWorkSpace::AuditCurrentReport(bool inf, bool err, core::IProgress* progress) {
  if (!task_) return 0;
  IAuditInfoForm& form = GetAuditForm();
  form.Clear();
  model::TReportProxy* proxy = GetCurrentReportProxy();
  if (proxy) {
    engine::AuditReport(*task_, proxy->GetRptName(), KindsOf(inf, err), &form, progress);
    if (proxy->IsDataReport()) {
      // The save runs only when the audit left changed data, while the note below is made for
      // every data report audited.
      if (!proxy->IsPlanar() && proxy->HasChangedData()) SaveProxyData(*proxy);
      NoteReportChanged(proxy->GetRptName(), kChangedData);
    }
  }
  const int found = form.GetItemCount();
  // Listed results clear the unit's flag. An empty list sets it only when the task has a single
  // data report, because one passed report says nothing about the others: with three data reports
  // the flag stays as it was.
  if (found > 0) {
    task_->SetBbhOptionFlag(task_->CurrentBbq, task_->CurrentBbh.id, false, task_->CurrentBbh.type_);
  } else if (task_->GetDataReportCount() == 1) {
    task_->SetBbhOptionFlag(task_->CurrentBbq, task_->CurrentBbh.id, true, task_->CurrentBbh.type_);
  }
  RefreshGridMarks();
  // With automatic showing off, the caller learns the outcome from the returned count alone.
  if (autoShowAudit_) ShowAuditResult();
  return found;
}

void TRpWorkSpace::RefreshGridMarks() {
  TRpTaskBook& book = GetTaskBook();
  // The cast skips empty entries and views of other kinds. The current view is invalidated
  // afterwards whatever its kind.
  for (int i = 0; i < book.GetViewCount(); ++i)
    if (auto* editor = dynamic_cast<TReportEditor2*>(book.GetView(i))) editor->RefreshViews();
  if (TAbstractReportEditor* view = GetCurrentView()) view->Invalidate();
}

}  // namespace tw::view
