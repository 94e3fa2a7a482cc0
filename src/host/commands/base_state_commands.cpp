// The enabled-state methods of the base commander and refreshCmdCtrls.
#include "host/commander/base_commander.h"
#include "host/commands/command_groups.h"
#include "view/report/abstract_report_editor.h"
#include "view/book/tab_set.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

// Clearing needs both a current unit and a cell selection.
bool enbClear(TRpBaseCommander& c, const std::string&) { return c.UnitCurrent() && c.CellsSelected(); }
bool enbTaskView(TRpBaseCommander& c, const std::string&) { return c.TaskViewOpen(); }

// Null when the focused view is of another kind or there is none, so callers must test the result.
view::TAbstractReportEditor* FocusedEditor(TRpBaseCommander& c) {
  return dynamic_cast<view::TAbstractReportEditor*>(c.FocusedView());
}

// The focused view is asked for only while a task view is open; without an editor in focus Undo
// stays disabled.
bool enbUndo(TRpBaseCommander& c, const std::string&) {
  view::TAbstractReportEditor* editor = c.TaskViewOpen() ? FocusedEditor(c) : nullptr;
  return editor && editor->CanUndo();
}

bool enbRedo(TRpBaseCommander& c, const std::string&) {
  view::TAbstractReportEditor* editor = c.TaskViewOpen() ? FocusedEditor(c) : nullptr;
  return editor && editor->CanRedo();
}

// Freezing needs a focus cell unless the view is frozen already (then it unfreezes).
bool enbLockRowcol(TRpBaseCommander& c, const std::string& p) {
  // This test must come first, because the workspace and its current view are used below without a
  // null check.
  if (!c.TaskViewOpen()) return false;
  view::TReportView* view = c.Workspace()->GetCurrentView();
  // A non-empty parameter enables the command whatever the view's state, and it also spares the
  // two calls on the view.
  return !p.empty() || view->IsRowColLocked() || view->GetFocusCell() != nullptr;
}

bool enbGoBackReport(TRpBaseCommander& c, const std::string&) {
  return c.TaskViewOpen() && c.Workspace()->ReportWorkSpace().Tabset().CanGoBack();
}

bool enbGoNextReport(TRpBaseCommander& c, const std::string&) {
  return c.TaskViewOpen() && c.Workspace()->ReportWorkSpace().Tabset().CanGoForward();
}

// UnitCurrent is tested before the workspace is dereferenced, and a read-only workspace disables
// posting even when changes are pending.
bool enbPost(TRpBaseCommander& c, const std::string&) {
  if (!c.UnitCurrent() || c.Workspace()->ReadOnly()) return false;
  view::TAbstractReportEditor* editor = FocusedEditor(c);
  // A cell still being edited counts although the editor is not marked modified yet. DataChanged
  // covers changes the focused editor does not report, also when no editor has the focus.
  return (editor && (editor->GetModified() || editor->IsEditing())) || c.Workspace()->DataChanged();
}
void cmdRefreshCmdCtrls(TRpBaseCommander& c, const std::string&) { c.RefreshCmdCtrls(); }

}  // namespace

// AddEnb ties an enabled-state method to a command name and Add ties the method that runs it.
// Three commands share enbTaskView because an open task view is all they need.
void AddBaseStateCommands(TCommandTable& table) {
  table.AddEnb<TRpBaseCommander>("clear", enbClear);
  table.AddEnb<TRpBaseCommander>("InforPanelSwitch", enbTaskView);
  table.AddEnb<TRpBaseCommander>("RowColHeaderSwitch", enbTaskView);
  table.AddEnb<TRpBaseCommander>("SetTabSetCaption", enbTaskView);
  table.AddEnb<TRpBaseCommander>("Undo", enbUndo);
  table.AddEnb<TRpBaseCommander>("Redo", enbRedo);
  table.AddEnb<TRpBaseCommander>("LockRowcol", enbLockRowcol);
  table.AddEnb<TRpBaseCommander>("Post", enbPost);
  table.AddEnb<TRpBaseCommander>("GoBackReport", enbGoBackReport);
  table.AddEnb<TRpBaseCommander>("GoNextReport", enbGoNextReport);
  table.Add<TRpBaseCommander>("refreshCmdCtrls", cmdRefreshCmdCtrls);
}

}  // namespace tw::host
