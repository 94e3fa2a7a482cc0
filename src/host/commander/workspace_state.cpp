// The base commander's view of the workspace: state predicates, checked answers that read the
// workspace, its views and its task, and the focused view the placeholders and notices use.
#include "host/commander/base_commander.h"
#include "model/report/report.h"
#include "model/task/task.h"
#include "view/browser/browser_mgr.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

namespace tw::host {

bool TRpBaseCommander::TaskViewOpen() {
  return workspace_ && workspace_->HasTask() && workspace_->GetCurrentView() != nullptr;
}

bool TRpBaseCommander::UnitCurrent() { return TaskViewOpen() && !workspace_->Task()->IsBbhEmpty(); }

bool TRpBaseCommander::CellsSelected() {
  if (!TaskViewOpen()) return false;
  view::TReportView* focused = FocusedView();
  return focused && focused->GetSelectedCount() > 0;
}

// The planar editor is the view of a variable-length report.
bool TRpBaseCommander::PlanarFocused() {
  if (!TaskViewOpen()) return false;
  view::TReportView* focused = FocusedView();
  return focused && focused->Report() && focused->Report()->IsPlanar();
}

bool TRpBaseCommander::PlanarRowReady() { return PlanarFocused() && UnitCurrent(); }

view::TReportView* TRpBaseCommander::FocusedView() {
  return workspace_ ? workspace_->GetFocusedView() : nullptr;
}

view::TReportView* TRpBaseCommander::CurrentView() {
  return workspace_ ? workspace_->GetCurrentView() : nullptr;
}

bool TRpBaseCommander::WorkspaceBusy() { return false; }

bool TRpBaseCommander::HasChangedReports() {
  return workspace_ && !workspace_->GetChangedReports().empty();
}

bool TRpBaseCommander::IsWorkspaceChecked(const std::string& name, const std::string& params) {
  if (!workspace_) return false;
  view::TRpWorkSpace& ws = *workspace_;
  if (name == "rowcolheaderswitch") return ws.IsRowColHeaderShown();
  if (name == "inforpanelswitch") return ws.IsInfoPanelVisible();
  if (name == "statusbarswitch") return ws.IsStatusBarVisible();
  if (name == "readonlyswitch") return ws.ReadOnly();
  if (name == "viewbbh") {
    if (params == "none") return !ws.IsBrowserVisible();
    if (!ws.IsBrowserVisible()) return false;
    bool tree = ws.BrowserMgr().Mode() == view::TRpBrowserMgr::kTreeMode;
    return params == "tree" ? tree : !tree;
  }
  if (name == "lockrowcol") return params.empty() && TaskViewOpen() && CurrentView()->IsRowColLocked();
  if (name == "zoom") return TaskViewOpen() && CurrentView()->ZoomText() == params;
  if (name == "showauditform") return params.empty() && ws.HasAuditForm() && ws.IsAuditFormShown();
  if (name == "dockauditform") return params.empty() && ws.HasAuditForm() && ws.IsAuditFormDocked();
  if (name == "ignoreauditnoteexpswitch") return params.empty() && ws.HasTask() && ws.Task()->GetIgnoreAuditNoteExp();
  return false;
}

void TRpBaseCommander::MarkFocusInHeaders(const std::string&, const std::string&) {}

}  // namespace tw::host
