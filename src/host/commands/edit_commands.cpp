// Editing commands of the focused report: clipboard, selection, undo and redo, posting and
// refreshing, frozen panes, the cell-move direction, clearing a report or the changed-row
// marks, and the read-only and silent switches.
#include <string>

#include "core/number_text.h"
#include "host/commander/base_commander.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/switch_params.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "output/tools/paste_option_form.h"
#include "ui/window_utils.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/report/report_editor.h"
#include "view/workspace/wait_cursor.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

view::TAbstractReportEditor* FocusedEditor(C& c) {
  return c.Workspace() && c.Workspace()->HasTask() ? c.Workspace()->GetFocusedView() : nullptr;
}

view::TAbstractReportEditor* CurrentEditor(C& c) {
  return c.Workspace() && c.Workspace()->HasTask() ? c.Workspace()->GetCurrentView() : nullptr;
}

// ---- clipboard and selection

// "selectpaste" asks for the paste options first (cancelled: nothing is pasted); another
// non-empty parameter is the text pasted, exactly as it was sent, where TABs at the start of a
// line only reach the cells further right (their cells keep their values); none pastes the
// clipboard.
void PasteInto(C& c, const std::string& p) {
  view::TAbstractReportEditor* editor = FocusedEditor(c);
  if (!editor) return;
  const bool special = p == "selectpaste";
  std::string options;
  if (special) {
    options = output::ShowPasteOptionDialog();
    if (options.empty()) return;
  }
  TCalcProgress progress(c, "正在粘贴数据，请稍等...");
  if (!p.empty() && !special) editor->Paste(c.RawParams(), progress.get(), {}, view::kPasteKeepLeadingBlanks);
  else editor->PasteFromClipboard(options, 0, progress.get());
  ui::ProcessPendingMessages();
  editor->Recalculate(progress.get());
  if (editor->Report()) c.Workspace()->NoteReportChanged(editor->Report()->GetName(), view::TRpWorkSpace::kChangedList);
  ui::ProcessPendingMessages();
}

void cmdPaste(C& c, const std::string& p) { PasteInto(c, p); }
void cmdSelectPaste(C& c, const std::string&) { PasteInto(c, "selectpaste"); }

bool enbPaste(C& c, const std::string&) {
  if (!c.TaskViewOpen()) return false;
  view::TAbstractReportEditor* editor = FocusedEditor(c);
  if (!editor) return false;
  auto* planar = dynamic_cast<view::TReportEditor2*>(editor);
  return editor->GetSelectedCount() > 0 || (planar && planar->GridHasFocus());
}

void cmdCopy(C& c, const std::string&) {
  if (view::TAbstractReportEditor* editor = FocusedEditor(c)) editor->CopyToClipboard();
}

void cmdCut(C& c, const std::string&) {
  view::TAbstractReportEditor* editor = FocusedEditor(c);
  if (!editor) return;
  editor->CopyToClipboard();
  editor->ClearSelectedCells();
}

void cmdClear(C& c, const std::string&) {
  if (view::TAbstractReportEditor* editor = FocusedEditor(c)) editor->ClearSelectedCells();
}

void cmdSelectAll(C& c, const std::string&) {
  view::TAbstractReportEditor* editor = FocusedEditor(c);
  if (!editor) return;
  view::TWaitCursor wait;
  editor->SelectAll();
}

void cmdSelectNone(C& c, const std::string&) {
  view::TAbstractReportEditor* editor = FocusedEditor(c);
  if (!editor) return;
  view::TWaitCursor wait;
  if (auto* planar = dynamic_cast<view::TReportEditor2*>(editor)) planar->SelectNoRows();
  else editor->ClearSelection();
}

// ---- undo, posting, refreshing

void cmdUndo(C& c, const std::string&) {
  if (view::TAbstractReportEditor* editor = FocusedEditor(c)) editor->Undo();
}

void cmdRedo(C& c, const std::string&) {
  if (auto* editor = dynamic_cast<view::TReportEditor*>(FocusedEditor(c))) editor->Redo();
}

void cmdPost(C& c, const std::string& p) {
  if (!c.Workspace() || !c.Workspace()->HasTask()) return;
  c.Workspace()->PostChanges(false, true);
  if (!p.empty()) c.Workspace()->PostReport(p);
}

void cmdRefresh(C& c, const std::string& p) {
  if (!c.Workspace() || !c.Workspace()->HasTask()) return;
  view::TRpWorkSpace& ws = *c.Workspace();
  ws.SelectBbq(ws.Task()->CurrentBbq);
  if (!p.empty()) ws.RefreshReport(p);
  else if (view::TAbstractReportEditor* view = ws.GetCurrentView()) view->Invalidate();
}

// ---- cursor movement and frozen panes

void cmdCellMove(C& c, const std::string& p) {
  if (c.TaskViewOpen()) c.Workspace()->GetTaskBook().SetCellMove(p == "col");
}

// "auto" and "unlock" act on every data report; another text names the cell to freeze the
// current view at (its focus cell when the report has no such cell; none unfreezes).
void cmdLockRowcol(C& c, const std::string& p) {
  view::TAbstractReportEditor* view = CurrentEditor(c);
  if (!view) return;
  if (p == "auto") return c.Workspace()->AutoLockRowCol();
  if (p == "unlock") return c.Workspace()->ResetFixPoints();
  model::TContextCell* cell = view->Draw() && !p.empty() ? view->Draw()->getContextCellByName(p) : nullptr;
  if (!cell) cell = view->GetFocusCell();
  if (cell) view->SetFixPoint(cell->getRow() - 1, cell->getCol() - 1);
  else view->SetFixPoint(-1, -1);
}

// ---- read-only and silent switches

void cmdSetReadOnly(C& c, const std::string& p) {
  if (!c.Workspace()) return;
  c.Workspace()->SetReadOnly(p == "true" || ParamOf(p, "readonly") == "true");
  c.Workspace()->SetReadOnlyType(core::ParseIntDef(ParamOf(p, "readonlytype"), 0));
}

void cmdGetReadOnly(C& c, const std::string&) {
  c.SetResult(c.Workspace() && c.Workspace()->ReadOnly() ? "true" : "false");
}

void cmdReadOnlySwitch(C& c, const std::string& p) {
  if (c.Workspace()) c.Workspace()->SetReadOnly(SwitchByUpperTrue(p, c.Workspace()->ReadOnly()));
}

void cmdSetSilent(C& c, const std::string& p) {
  c.Silent = p == "true" || ParamOf(p, "silent") == "true";
  if (!c.Workspace()) return;
  c.Workspace()->SetSilentMode(c.Silent);
  c.Workspace()->SetReadOnlySilent(ParamOf(p, "readonlySilent") == "true");
}

// ---- clearing

// The form report forgets the list row it showed (-1 with delete=true); its view (in place in
// the current view, else the book's) empties every cell it lets be changed.
void cmdClearSheet(C& c, const std::string& p) {
  view::TAbstractReportEditor* current = CurrentEditor(c);
  if (!current) return;
  std::string name = ParamOf(p, "rpt");
  if (name.empty() && current->Report()) name = current->Report()->GetName();
  if (name.empty()) return;
  view::TRpTaskBook& book = c.Workspace()->GetTaskBook();
  book.SetFormRow(name, ParamOf(p, "delete") == "true" ? -1 : 0);
  view::TAbstractReportEditor* target = book.FindInplaceEditor(current->Handle(), name);
  if (!target) {
    const view::TEditorInfo* info = book.FindInfo(name);
    target = info ? info->View.get() : nullptr;
  }
  if (!target || !target->Report() || target->Report()->IsPlanar()) return;
  target->ClearAllCells();
  target->Invalidate();
}

// The current unit's changed-row marks ("PTAG" "1") of every list report become "0".
void cmdClearPlanarUpdateData(C& c, const std::string&) {
  if (!c.Workspace() || !c.Workspace()->HasTask()) return;
  model::TTask& task = *c.Workspace()->Task();
  for (int i = 0; i < task.GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task.GetDataReportProxy(i);
    if (proxy && proxy->IsPlanar()) proxy->ResetPTags(task.CurrentBbq, task.CurrentBbh.id, task.CurrentBbh.type_);
  }
}

}  // namespace

void AddEditCommands(TCommandTable& table) {
  table.Add<C>("Paste", cmdPaste);
  table.Add<C>("SelectPaste", cmdSelectPaste);
  table.AddEnb<C>("Paste", enbPaste);
  table.Add<C>("Copy", cmdCopy);
  table.Add<C>("Cut", cmdCut);
  table.Add<C>("clear", cmdClear);
  table.Add<C>("SelectAll", cmdSelectAll);
  table.Add<C>("SelectNone", cmdSelectNone);
  table.Add<C>("Undo", cmdUndo);
  table.Add<C>("Redo", cmdRedo);
  table.Add<C>("Post", cmdPost);
  table.Add<C>("Refresh", cmdRefresh);
  table.Add<C>("CellMove", cmdCellMove);
  table.Add<C>("LockRowcol", cmdLockRowcol);
  table.Add<C>("SetReadOnly", cmdSetReadOnly);
  table.Add<C>("GetReadOnly", cmdGetReadOnly);
  table.Add<C>("ReadOnlySwitch", cmdReadOnlySwitch);
  table.Add<C>("SetSilent", cmdSetSilent);
  table.Add<C>("ClearSheet", cmdClearSheet);
  table.Add<C>("ClearPlanarUpdateData", cmdClearPlanarUpdateData);
}

}  // namespace tw::host
