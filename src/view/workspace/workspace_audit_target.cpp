/*
 * Reads the current report from the workspace's tab set and switches reports through it. A
 * report's own tab wins over the tab of a linking report; with no open task, no linking report or
 * no tab for it, the selection stays as it is.
 */
#include "view/workspace/workspace_audit_target.h"

#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "view/book/tab_set.h"
#include "view/workspace/workspace.h"

namespace tw::view {

TWorkspaceAuditTarget::TWorkspaceAuditTarget(TRpWorkSpace& workspace)
    : TBookAuditTarget(workspace.GetTaskBook()), workspace_(workspace) {}

std::string TWorkspaceAuditTarget::CurrentReport() { return workspace_.GetTabset().GetCurrentReportName(); }

void TWorkspaceAuditTarget::ShowReport(const std::string& report) {
  TRpTabset& tabs = workspace_.GetTabset();
  if (tabs.HasReport(report)) {
    tabs.SelectReport(report);
    return;
  }
  model::TTask* task = workspace_.Task();
  if (model::TReportProxy* linking = task ? task->FindLinkingReport(report) : nullptr)
    if (tabs.HasReport(linking->GetRptName())) tabs.SelectReport(linking->GetRptName());
}

}  // namespace tw::view
