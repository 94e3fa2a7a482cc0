// Posting the edits of the views into the task's record sets.
#include "model/task/task.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::view {

void TRpWorkSpace::PostChanges(bool auditAfterPost, bool unitCheck) {
  TAbstractReportEditor* view = GetCurrentView();
  if (view) view->EndEdit(false);
  if (task_ && task_->IsBbhEmpty()) return;
  const bool oldAudit = auditOnPost_, oldCheck = unitCheckOnPost_;
  struct Restore {
    TRpWorkSpace& ws;
    bool audit, check;
    ~Restore() {
      ws.auditOnPost_ = audit;
      ws.unitCheckOnPost_ = check;
    }
  } restore{*this, oldAudit, oldCheck};
  auditOnPost_ = auditAfterPost && oldAudit;
  unitCheckOnPost_ = unitCheck;
  reportWorkSpace_->PostCurrentView();
}

void TRpWorkSpace::RefreshViews() {}

TAbstractReportEditor* TRpWorkSpace::GetCurrentView() const { return reportWorkSpace_->GetCurrentView(); }
TAbstractReportEditor* TRpWorkSpace::GetFocusedView() const { return GetCurrentView(); }
model::TReportProxy* TRpWorkSpace::GetCurrentReportProxy() const { return nullptr; }
model::TReportProxy* TRpWorkSpace::GetFocusedReportProxy() const { return nullptr; }

}  // namespace tw::view
