#include "view/workspace/workspace_audit_target.h"

#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

namespace tw::view {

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

void TWorkspaceAuditTarget::ShowPlanarRow(const std::string& report, int recNo,
                                          const std::vector<std::string>& cells, int kind) {
  auto* editor = dynamic_cast<TReportEditor2*>(workspace_.GetTaskBook().GetReportView(report));
  if (!editor) return;
  std::string names;
  for (const std::string& c : cells) names += (names.empty() ? "" : ",") + c;
  editor->SetAuditErrorCells(recNo, names, kind);
}

void TWorkspaceAuditTarget::ClearRowMarks() {
  TRpTaskBook& book = workspace_.GetTaskBook();
  for (int i = 0; i < book.GetViewCount(); ++i)
    if (auto* editor = dynamic_cast<TReportEditor2*>(book.GetView(i))) editor->ClearAuditErrorCells();
}

void TWorkspaceAuditTarget::SetCellDrawState(TAuditCellDrawState callback) {
  TCellDrawStateEvent event;
  if (callback) {
    event = [callback](model::TContextCell& cell, uint32_t& state) {
      if (model::TReport* report = cell.DrawReport()) callback(report->Name, cell.GetName(), state);
    };
  }
  workspace_.GetTaskBook().SetEvent(&TBookViewEvents::OnCellDrawState, event);
}

void TWorkspaceAuditTarget::RepaintCells(const std::string& report, const std::vector<std::string>& cells) {
  const TEditorInfo* info = workspace_.GetTaskBook().FindInfo(report);
  if (!info || !info->View) return;
  for (const std::string& c : cells) info->View->RepaintCellByName(c);
}

void TWorkspaceAuditTarget::FocusCell(const std::string& report, const std::string& cell) {
  workspace_.GetTaskBook().GotoCell(report + "->" + cell);
}

}  // namespace tw::view
