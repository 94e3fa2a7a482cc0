// Posting the edits of the views into the task's record sets.
#include "core/exception.h"
#include "model/api/task_interfaces.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "ui/dialogs/message_boxes.h"
#include "view/book/task_book.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::view {

namespace {

// The workspace's post switches for one post, put back however it ends.
class TPostSwitches {
 public:
  TPostSwitches(bool& audit, bool& check, bool auditNow, bool checkNow)
      : audit_(audit), check_(check), oldAudit_(audit), oldCheck_(check) {
    // A post can switch the audit off but not on: with auditOnPost_ false, asking for an audit
    // still gives false. The unit check is taken as asked, whatever it was before.
    audit_ = auditNow && oldAudit_;
    check_ = checkNow;
  }
  ~TPostSwitches() {
    audit_ = oldAudit_;
    check_ = oldCheck_;
  }
  TPostSwitches(const TPostSwitches&) = delete;
  TPostSwitches& operator=(const TPostSwitches&) = delete;

 private:
  // References to the workspace's own flags, so code called during the post, such as AutoAudit,
  // sees the temporary values.
  bool &audit_, &check_;
  bool oldAudit_, oldCheck_;
};

}  // namespace

void TRpWorkSpace::PostChanges(bool auditAfterPost, bool unitCheck) {
  TAbstractReportEditor* view = GetCurrentView();
  // The open edit is ended before the return for an empty unit, so it ends even when nothing is
  // posted. CloseTask calls this before it tests for a task, so it must also work without one.
  if (view) view->EndEdit(false);
  if (task_ && task_->IsBbhEmpty()) return;
  TPostSwitches switches(auditOnPost_, unitCheckOnPost_, auditAfterPost, unitCheck);
  reportWorkSpace_->PostCurrentView();
  TRpTaskBook& book = GetTaskBook();
  for (int i = 0; i < book.GetInplaceEditorCount(); ++i)
    if (TAbstractReportEditor* editor = book.GetInplaceEditorAt(i)) reportWorkSpace_->PostView(editor);
}

void TRpWorkSpace::PostReport(const std::string& name) {
  if (name.empty()) return;
  const TEditorInfo* info = GetTaskBook().FindInfo(name);
  if (!info || !info->View) return;
  // Marked modified even when the user changed nothing in it. No post switches are set here, so
  // the workspace's current audit and unit check flags apply.
  info->View->SetModified(true);
  reportWorkSpace_->PostView(info->View.get());
  TRpTaskBook& book = GetTaskBook();
  for (int i = 0; i < book.GetInplaceEditorCount(); ++i)
    if (TAbstractReportEditor* editor = book.GetInplaceEditorAt(i)) reportWorkSpace_->PostView(editor);
}

void TRpWorkSpace::PostBeforeReload(TAbstractReportEditor& view) {
  view.EndEdit(false);
  // GetModified is asked after EndEdit, so a change that ending the edit brings in is counted.
  // Only this view is posted, with audit and unit check off.
  if (!task_ || task_->IsBbhEmpty() || !view.GetModified()) return;
  TPostSwitches switches(auditOnPost_, unitCheckOnPost_, false, false);
  reportWorkSpace_->PostView(&view);
}

void TRpWorkSpace::NoteCellChanged(const model::TContextCell& cell) {
  const model::TReport* report = cell.DrawReport();
  if (report) NoteReportChanged(report->Name, kChangedList);
}

void TRpWorkSpace::AutoAudit(const std::string& question) {
  if (queryMode_ || !auditOnPost_ || !task_) return;
  if (task_->GetITask(false)->getProperty("addprops.autoaudit") == "false" || IsAuditFormShown()) return;
  {
    struct Restore {
      bool& flag;
      // Sets true rather than an earlier value, also when the command throws.
      ~Restore() { flag = true; }
    } restore{autoShowAudit_};
    autoShowAudit_ = false;
    RunCommand("AuditCurrentReport err");
  }
  // In silent mode the user is not asked and errors found do not stop the caller; answering no
  // lets it go on too.
  if (GetAuditForm().GetItemCount() > 0 && !silent_ && ui::ConfirmYesNo(question)) {
    ShowAuditResult();
    // Unwinds the callers, so what was to follow the audit does not run once the user chooses to
    // see the errors.
    throw core::Exception("");
  }
}

void TRpWorkSpace::RefreshViews() {
  TRpTaskBook& book = GetTaskBook();
  book.RefreshViews();
  if (task_) reportWorkSpace_->RebuildTabs();
  // Asked for only after the tabs are rebuilt, so the view refreshed is the one current by then.
  if (TAbstractReportEditor* view = book.GetCurrentView()) view->RefreshViews();
}

TAbstractReportEditor* TRpWorkSpace::GetCurrentView() const { return reportWorkSpace_->GetCurrentView(); }
TAbstractReportEditor* TRpWorkSpace::GetFocusedView() const { return GetTaskBook().GetFocusedView(); }

namespace {
// Goes from view to proxy by the report's name; null without a task, a view or a report in the
// view, so callers must test the result.
model::TReportProxy* ProxyOf(model::TTask* task, TAbstractReportEditor* view) {
  return task && view && view->Report() ? task->FindReportProxy(view->Report()->Name) : nullptr;
}
}  // namespace

model::TReportProxy* TRpWorkSpace::GetCurrentReportProxy() const { return ProxyOf(task_.get(), GetCurrentView()); }
model::TReportProxy* TRpWorkSpace::GetFocusedReportProxy() const { return ProxyOf(task_.get(), GetFocusedView()); }

}  // namespace tw::view
