// The audit window of the workspace: made on first use, docked into the information panel or
// floating in its tool window.
#include <algorithm>

#include "core/ref.h"
#include "core/rp_property.h"
#include "platform/win/win.h"
#include "ui/dialogs/message_boxes.h"
#include "view/audit/audit_info_form.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"
#include "view/workspace/workspace_audit_target.h"
#include "view/workspace/workspace_panels.h"

using namespace win;

namespace tw::view {

namespace {

// SWP_NOMOVE and SWP_NOSIZE make Windows ignore the zero coordinates and sizes, so only the
// stacking order changes.
void SetTopmost(HWND window, bool topmost) {
  SetWindowPos(window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// For a popup window GetParent returns its owner, so the climb passes through owners as well as
// parents and ends at the outermost window.
HWND RootOf(HWND window) {
  for (HWND parent = GetParent(window); parent; parent = GetParent(window)) window = parent;
  return window;
}

}  // namespace

IAuditInfoForm& TRpWorkSpace::GetAuditForm() {
  if (!auditForm_) {
    auditForm_ = core::Ref<IAuditInfoForm>(new TAuditInfoForm(this));
    auditForm_->setCommander(commander_.get());
    // The stored setting counts only here, at creation; later changes go through DockAuditForm,
    // which writes it back.
    if (core::GetRpProperty().getBool("dockAuditForm", true)) {
      auditForm_->DockInto(infoPanel_->Handle());
      infoPanel_->FitChild();
    }
  }
  return *auditForm_;
}

// Docking is read from the actual window parent, not from the stored setting; without a form the
// answer is false.
bool TRpWorkSpace::IsAuditFormDocked() {
  return auditForm_ && GetParent(auditForm_->GetWindow()) == infoPanel_->Handle();
}

bool TRpWorkSpace::IsAuditFormShown() {
  if (!task_ || !auditForm_) return false;
  // The style bit is the form's own and ignores hidden ancestors, so a docked form needs the panel
  // test below: with the bit set but the panel hidden it counts as not shown.
  const bool visible = (GetWindowLong(auditForm_->GetWindow(), GWL_STYLE) & WS_VISIBLE) != 0;
  return IsAuditFormDocked() ? visible && IsInfoPanelVisible() : visible;
}

void TRpWorkSpace::DockAuditForm(bool dock) {
  IAuditInfoForm& form = GetAuditForm();
  if (dock) {
    // A child window cannot be the active window, so activation moves to the workspace's outermost
    // window before the form is docked.
    if (GetActiveWindow() == form.GetWindow()) SetActiveWindow(RootOf(Handle()));
    form.DockInto(infoPanel_->Handle());
    infoPanel_->FitChild();
    ShowInfoPanel(true);
  } else {
    form.Float();
    ShowInfoPanel(false);
    SetTopmost(form.GetWindow(), true);
  }
  form.SetMarking(true);
  core::GetRpProperty().setbool("dockAuditForm", dock);
}

void TRpWorkSpace::ShowAuditForm(bool show) {
  // This makes the form when there is none yet, even if it is only to be hidden.
  IAuditInfoForm& form = GetAuditForm();
  ShowWindow(form.GetWindow(), show ? SW_SHOW : SW_HIDE);
  form.SetMarking(show);
  if (IsAuditFormDocked()) {
    ShowInfoPanel(show);
    form.refreshPosition(false);
  } else {
    form.refreshPosition(true);
    // A floating form is topmost only while it is shown.
    SetTopmost(form.GetWindow(), show);
  }
}

void TRpWorkSpace::ShowAuditResult() {
  IAuditInfoForm& form = GetAuditForm();
  if (form.GetItemCount() == 0) {
    ShowAuditForm(false);
    if (!silent_) ui::ShowInformation("审核无误!");
  } else {
    ShowAuditForm(true);
  }
}

bool TRpWorkSpace::SwitchPane() {
  if (!IsAuditFormShown()) return false;
  const HWND form = auditForm_->GetWindow();
  const HWND focus = GetFocus();
  // GetFocus returns null when no window of this thread has the focus; that case, like a focus
  // anywhere outside the form, sends the keys to the audit list.
  if (focus && (focus == form || IsChild(form, focus)))
    FocusReport();
  else
    auditForm_->TakeKeys();
  return true;
}

// ---- what the audit window asks of the workspace

void TRpWorkSpace::FocusReport() {
  const HWND root = RootOf(Handle());
  // Activating a window can itself move the focus, so the task book takes the focus only
  // afterwards.
  if (GetActiveWindow() != root) SetActiveWindow(root);
  GetTaskBook().SetFocus();
}

win::HWND TRpWorkSpace::InfoPanel() { return infoPanel_->Handle(); }

win::RECT TRpWorkSpace::ClientArea() {
  RECT r = ClientRect();
  POINT topLeft{r.left, r.top}, bottomRight{r.right, r.bottom};
  ClientToScreen(Handle(), &topLeft);
  ClientToScreen(Handle(), &bottomRight);
  RECT area{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  // The floating audit window stands above the sheet tabs, never on them.
  RECT tabs{};
  const HWND tabset = GetTabset().Handle();
  // Tabs without height, or not starting below the top of the area, leave it uncut. With an area
  // from 100 to 900 and tabs starting at 870, the bottom becomes 870.
  if (GetWindowRect(tabset, &tabs) && tabs.bottom > tabs.top && tabs.top > area.top)
    area.bottom = std::min(area.bottom, tabs.top);
  return area;
}

IAuditJumpTarget* TRpWorkSpace::TaskBook() {
  // No task means no jump target, though the target made for an earlier task is kept and handed
  // out again.
  if (!task_) return nullptr;
  if (!auditTarget_) auditTarget_ = std::make_unique<TWorkspaceAuditTarget>(*this);
  return auditTarget_.get();
}

void TRpWorkSpace::RefreshReport(const std::string& report) {
  if (!task_) return;
  const TEditorInfo* info = GetTaskBook().FindInfo(report);
  if (!info || !info->View) return;
  TAbstractReportEditor& view = *info->View;
  // The stored data is reloaded before any repaint, so the editors and the view below draw the new
  // values.
  if (model::TReportProxy* proxy = task_->FindReportProxy(report)) proxy->ReloadData();
  TRpTaskBook& book = GetTaskBook();
  for (int i = 0; i < book.GetInplaceEditorCount(); ++i) {
    TAbstractReportEditor* editor = book.GetInplaceEditorAt(i);
    // Only in-place editors whose windows lie inside this report's view are refreshed; those of
    // other reports stay untouched.
    if (editor && IsChild(view.Handle(), editor->Handle())) editor->RefreshViews();
  }
  view.RefreshViews();
}

}  // namespace tw::view
