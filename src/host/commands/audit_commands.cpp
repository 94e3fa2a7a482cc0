// Audit commands of the base commander: all reports, the current report, one planar row, one
// in-place report, the repeat of the last audit, the audit window and its results.
#include <string>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "core/strfunc.h"
#include "engine/audit/planar_audit_mgr.h"
#include "engine/audit/task_audit.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "model/report/data_report.h"
#include "model/report/report.h"
#include "model/cells/context_cell.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "ui/dialogs/file_dialogs.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/dialogs/shell_open.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/book/task_book.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace_audit_target.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

// The kinds an audit parameter selects: logical items (err) and reasonableness items (inf).
struct TAuditKinds {
  bool err, inf;
  explicit TAuditKinds(const std::string& p) {
    std::string k = text::AnsiLowerCase(p);
    err = k.empty() || k == "all" || k == "err";
    inf = k.empty() || k == "all" || k == "inf";
  }
};

std::string PassedText(bool passed) { return passed ? "true" : "false"; }

// The audit results are shown; in silent mode only while the audit window is visible.
void ShowResultUnlessSilent(C& c, view::TRpWorkSpace& ws) {
  if (!c.Silent || ws.IsAuditFormShown()) ws.ShowAuditResult();
}

void cmdAuditAllReport(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  c.SetResult("true");
  const std::string command = c.CommandText();
  c.LastAudit = {command, nullptr, -1, 0};
  RunNested(c, "InitTCCache");
  const TAuditKinds kinds(p);
  bool infPassed = true, errPassed = true, passed = true, cancelled = false;
  {
    TCalcProgress progress(c, "正在审核，请稍等...");
    passed = ws.AuditAllReports(infPassed, errPassed, progress.get(), kinds.inf, kinds.err, false);
    cancelled = progress.get()->IsCancelled();
  }
  c.LastAudit.view = nullptr;
  if (cancelled) {
    ws.ShowAuditForm(false);
    ui::ShowErrorText("审核中止");
    c.SetResult("false");
    return;
  }
  ShowResultUnlessSilent(c, ws);
  // An audit that ended part-way never passes, whatever the window lists.
  c.SetResult(PassedText(passed && ws.GetAuditForm().GetItemCount() == 0));
}

// The current report and the in-place reports inside it; errors of the audit end the command
// when raise is set, else they show in an error box and leave the result as it was.
void AuditCurrent(C& c, const std::string& p, bool raise) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  const std::string command = c.CommandText();
  c.LastAudit = {command, nullptr, -1, 0};
  RunNested(c, "InitTCCache");
  const TAuditKinds kinds(p);
  const bool autoShow = ws.AutoShowAudit();
  int found = 0;
  {
    TCalcProgress progress(c, "正在审核当前表，请稍等...");
    ws.SetAutoShowAudit(false);
    try {
      found = ws.AuditCurrentReport(kinds.inf, kinds.err, progress.get());
    } catch (const std::exception& e) {
      ws.SetAutoShowAudit(autoShow);
      if (raise || core::IsCancel(e)) throw;
      ui::ShowErrorText(e.what());
      return;
    }
  }
  ws.SetAutoShowAudit(autoShow);
  view::TAbstractReportEditor* view = ws.GetCurrentView();
  c.LastAudit.view = view;
  model::TReportProxy* proxy = ws.GetCurrentReportProxy();
  if (proxy && proxy->IsPlanar()) {
    if (found > 0 && autoShow) {
      if (!view || ws.GetTaskBook().CountInplaceEditors(view->Handle()) == 0)
        ui::ShowInformation(
            "审核未通过，请选中被标注横杠数据行中的任意单元格，使用右键菜单中的\"审核当前行\"查看详细信息。");
      ws.ShowAuditResult();
    } else if (found == 0 && autoShow) {
      ui::ShowInformation("审核无误!");
    }
  } else if (autoShow) {
    ws.ShowAuditResult();
  }
  c.SetResult(PassedText(found == 0));
}

void cmdAuditCurrentReport(C& c, const std::string& p) { AuditCurrent(c, p, false); }
void cmdAuditCurrentReportDetail(C& c, const std::string& p) { AuditCurrent(c, p, true); }

// The planar editor's grid row audited into the audit window; an empty kind runs only the
// logical items.
void cmdAuditPlanarCurrentRow(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  view::TAbstractReportEditor* focused = ws.GetFocusedView();
  c.LastAudit.view = focused;
  auto* editor = dynamic_cast<view::TReportEditor2*>(focused);
  if (!editor) return;
  view::TRpDBGrid& grid = editor->Grid();
  const int row = grid.GetCurRow();
  const int recNo = row >= 0 ? grid.GetRowRecNo(row) : -1;
  view::IAuditInfoForm& form = ws.GetAuditForm();
  if (row >= 0 && recNo >= 0 && !grid.IsSummaryRow(row)) {
    const TAuditKinds all(p);
    const bool err = p.empty() || all.err, inf = !p.empty() && all.inf;
    model::TReport2* report = editor->GetReport2();
    auto* audit = report ? dynamic_cast<engine::TReportAuditMgr2*>(report->GetAuditMgr()) : nullptr;
    form.Clear();
    if (audit && report->PlanarData() && report->PlanarData()->SetRecNo(recNo)) {
      const int token = grid.BeginDataAccess();
      try {
        grid.PositionDataOnRow(row);
        audit->AuditCurrentRowByKinds(static_cast<engine::TAuditKindSet>((err ? 1 : 0) | (inf ? 2 : 0)), &form);
      } catch (...) {
        grid.EndDataAccess(token);
        throw;
      }
      grid.EndDataAccess(token);
    }
    ShowResultUnlessSilent(c, ws);
  }
  c.LastAudit.command = c.CommandText();
  c.LastAudit.row = row;
  c.LastAudit.recNo = recNo;
  c.SetResult(PassedText(form.GetItemCount() == 0));
}

// The in-place editor of "rpt" inside the current view, audited alone.
void cmdAuditInplaceReport(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  c.SetResult("true");
  c.LastAudit.view = nullptr;
  std::string report = ParamOf(p, "rpt");
  view::TAbstractReportEditor* host = ws.GetCurrentView();
  if (report.empty() || !host) return;
  view::TAbstractReportEditor* editor = ws.GetTaskBook().FindInplaceEditor(host->Handle(), report);
  if (!editor || !editor->Report()) return;
  const TAuditKinds kinds(ParamOf(p, "auditkind"));
  view::IAuditInfoForm& form = ws.GetAuditForm();
  form.Clear();
  engine::AuditReport(*ws.Task(), editor->Report()->Name,
                      static_cast<engine::TAuditKindSet>((kinds.err ? 1 : 0) | (kinds.inf ? 2 : 0)), &form, nullptr);
  ws.RefreshGridMarks();
  ShowResultUnlessSilent(c, ws);
  c.SetResult(PassedText(form.GetItemCount() == 0));
}

void cmdAudit(C& c, const std::string& p) {
  if (p == "*")
    cmdAuditAllReport(c, "");
  else if (p != ".")
    AuditCurrent(c, "", false);
}

// Whether the view is still one of the task book's views or in-place editors.
view::TAbstractReportEditor* LiveView(view::TRpWorkSpace& ws, const view::TReportView* remembered) {
  if (!remembered) return nullptr;
  view::TRpTaskBook& book = ws.GetTaskBook();
  for (int i = 0; i < book.GetViewCount(); ++i)
    if (book.GetView(i) == remembered) return book.GetView(i);
  for (int i = 0; i < book.GetInplaceEditorCount(); ++i)
    if (book.GetInplaceEditorAt(i) == remembered) return book.GetInplaceEditorAt(i);
  return nullptr;
}

bool IsInplace(view::TRpWorkSpace& ws, const view::TAbstractReportEditor* view) {
  view::TRpTaskBook& book = ws.GetTaskBook();
  for (int i = 0; i < book.GetInplaceEditorCount(); ++i)
    if (book.GetInplaceEditorAt(i) == view) return true;
  return false;
}

void cmdReaudit(C& c, const std::string&) {
  view::TRpWorkSpace* ws = c.Workspace();
  // A view freed since (a closed task, a new user) counts as none.
  view::TAbstractReportEditor* remembered = ws && ws->HasTask() ? LiveView(*ws, c.LastAudit.view) : nullptr;
  if (!remembered) c.LastAudit.view = nullptr;
  const bool inplacePlanar = remembered && IsInplace(*ws, remembered) &&
                             dynamic_cast<view::TReportEditor2*>(remembered) != nullptr;
  if (remembered && !inplacePlanar && remembered->Report()) {
    view::TAbstractReportEditor* focused = ws->GetFocusedView();
    // Through the tab set, so that the tab names the report that shows.
    if (focused && focused->Report() != remembered->Report())
      view::TWorkspaceAuditTarget(*ws).ShowReport(remembered->Report()->Name);
  }
  const TLastAudit last = c.LastAudit;
  auto* focusedPlanar = ws ? dynamic_cast<view::TReportEditor2*>(ws->GetFocusedView()) : nullptr;
  const bool rowAudit = text::AnsiUpperCase(last.command).find("AUDITPLANARCURRENTROW") != std::string::npos;
  view::TReportEditor2* rowEditor =
      inplacePlanar ? static_cast<view::TReportEditor2*>(remembered) : (rowAudit ? focusedPlanar : nullptr);
  if (rowEditor) {
    view::TRpDBGrid& grid = rowEditor->Grid();
    if (last.row < 0 || last.row >= grid.RowCount()) return;
    grid.SetCurrentRow(last.row);
    if (grid.GetRowRecNo(last.row) == last.recNo) c.SetResult(RunNested(c, last.command));
    return;
  }
  if (!last.command.empty()) {
    c.SetResult(RunNested(c, last.command));
    return;
  }
  ui::ShowInfoText("提示",
                   "您还没有执行过审核，需要至少执行过一次审核才能重审，\r\n请点击工具栏上审核按钮或菜单执行审核！");
}

// "true" on, another text off, empty toggles.
bool SwitchValue(const std::string& p, bool current) { return p.empty() ? !current : p == "true"; }

void cmdShowAuditForm(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  ws.ShowAuditForm(SwitchValue(p, ws.IsAuditFormShown()));
}

void cmdDockAuditForm(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  ws.DockAuditForm(SwitchValue(p, ws.IsAuditFormDocked()));
  ws.GetAuditForm().refreshPosition(true);
}

bool enbDockAuditForm(C& c, const std::string& p) {
  if (p != "true" && p != "false") return true;
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return false;
  const bool docked = ws->IsAuditFormDocked();
  return p == "true" ? !docked : docked;
}

// The selected audit result handed to the page as the "auditchild" call.
void cmdAuditChildExp(C& c, const std::string&) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  if (!ws.IsAuditFormShown()) return;
  core::TStringMap selected("\r\n", "=");
  selected.mergeStr(ws.GetAuditForm().getSelectAuditInfo());
  core::TStringMap map(";", "=");
  map.SetSorted(true);
  map.setValue("rec", "false");
  map.setValue("exp", selected.getValueDef("auditexp", ""));
  map.setValue("auditinfo", selected.getValueDef("auditinfo", ""));
  view::TAbstractReportEditor* focused = ws.GetFocusedView();
  map.setValue("rpt", focused && focused->Report() ? focused->Report()->Name : std::string());
  const std::string param = map.tostring();
  map.clear();
  map.setValue("cmd", "auditchild");
  map.setValue("param", param);
  c.SetResult(RunNested(c, "executeJS " + map.tostring()));
}

// The audit results into a text file the user names; written beside and renamed into place.
void cmdExportAuditResult(C& c, const std::string&) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  if (!ws.IsAuditFormShown()) return;
  view::IAuditInfoForm& form = ws.GetAuditForm();
  if (form.GetItemCount() == 0) {
    ui::ShowInformation("没有审核结果导出！");
    return;
  }
  model::TTask& task = *ws.Task();
  const std::string proposed = "审核结果" + (task.Caption.empty() ? task.Name : task.Caption) + "_" +
                               task.GetCurrentBbqText(true) + "_" + task.CurrentBbh.name;
  std::string file;
  ui::PromptSaveFileName(nullptr, "", ui::MakeFileFilter("TXT 文件(*.TXT)", "*.TXT"), ".TXT", proposed, "", &file);
  if (file.empty()) return;
  if (!file.ends_with(".TXT")) file += ".TXT";
  const std::string temporary = file + ".part";
  form.saveAuditReslut(temporary);
  if (!vcl::RenameFile(temporary, file)) {
    vcl::DeleteFile(temporary);
    throw core::Exception("无法写入文件:" + file);
  }
  if (vcl::FileExists(file) && ui::ConfirmYesNo("导出完成，您需要查看吗?")) ui::ShellOpenFile(file);
}

void cmdIgnoreAuditNoteExpSwitch(C& c, const std::string& p) {
  model::TTask& task = *TaskWorkspace(c).Task();
  task.SetIgnoreAuditNoteExp(SwitchValue(p, task.GetIgnoreAuditNoteExp()));
  task.OptionsChanged = true;
}

// The detail audit report: the last planar data report whose caption holds "审核" and whose
// caption or name holds "明细"; none without one.
model::TReportProxy* DetailAuditReport(model::TTask& task) {
  model::TReportProxy* found = nullptr;
  for (int i = 0; i < task.GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task.GetDataReportProxy(i);
    if (!proxy || !proxy->IsPlanar()) continue;
    const std::string caption = proxy->GetCaption();
    if (core::HasSubStr(caption, "审核") &&
        (core::HasSubStr(caption, "明细") || core::HasSubStr(proxy->GetRptName(), "明细")))
      found = proxy;
  }
  return found;
}

model::TContextCell* FocusedCell(C& c) {
  view::TReportView* view = c.FocusedView();
  return view ? view->GetFocusCell() : nullptr;
}

// The focused cell's indicator becomes the report parameters of the detail audit report, which
// is then shown with its rows made and calculated.
void cmdViewDetailAudit(C& c, const std::string&) {
  model::TTask& task = *TaskWorkspace(c).Task();
  model::TContextCell* cell = FocusedCell(c);
  if (!cell) return;
  if (cell->CanViewDetailValue()) {
    const std::string option = cell->GetViewDetailOption();
    task.SetRptParamField("curzb", ParamOf(option, "zid"));
    task.SetRptParamField("curzboption", option);
  } else {
    if (!cell->IsIndicatorRow()) return;
    task.SetRptParamField("curzb", cell->GetRowCaption());
    task.SetRptParamField("curzbcaption", cell->GetRowCaption2());
  }
  model::TReportProxy* detail = DetailAuditReport(task);
  if (!detail) return;
  RunNested(c, "GotoReport " + detail->GetRptName());
  RunNested(c, "InitReport2Data");
  RunNested(c, "CalculateCurrentReport");
}

// A unit that is not a base unit, with a focused cell that shows detail values or lies in an
// indicator row of a report with an indicator-code column.
bool enbViewDetailAudit(C& c, const std::string&) {
  if (!c.TaskViewOpen() || !c.Workspace() || !c.Workspace()->HasTask()) return false;
  if (c.Workspace()->Task()->CurrentBbh.type_ == "0") return false;
  model::TContextCell* cell = FocusedCell(c);
  if (!cell) return false;
  if (cell->CanViewDetailValue()) return true;
  model::TReport* report = cell->DrawReport();
  return cell->IsIndicatorRow() && report && report->HasIndicatorCodeHeader();
}

}  // namespace

void AddAuditCommands(TCommandTable& table) {
  table.Add<C>("AuditAllReport", cmdAuditAllReport);
  table.Add<C>("AuditCurrentReport", cmdAuditCurrentReport);
  table.Add<C>("AuditCurrentReportDetail", cmdAuditCurrentReportDetail);
  table.Add<C>("AuditPlanarCurrentRow", cmdAuditPlanarCurrentRow);
  table.Add<C>("AuditInplaceReport", cmdAuditInplaceReport);
  table.Add<C>("Audit", cmdAudit);
  table.Add<C>("Reaudit", cmdReaudit);
  table.Add<C>("ShowAuditForm", cmdShowAuditForm);
  table.Add<C>("DockAuditForm", cmdDockAuditForm);
  table.AddEnb<C>("DockAuditForm", enbDockAuditForm);
  table.Add<C>("AuditChildExp", cmdAuditChildExp);
  table.Add<C>("ExportAuditResult", cmdExportAuditResult);
  table.Add<C>("ViewDetailAudit", cmdViewDetailAudit);
  table.AddEnb<C>("ViewDetailAudit", enbViewDetailAudit);
  table.Add<C>("ignoreauditnoteexpSwitch", cmdIgnoreAuditNoteExpSwitch);
}

}  // namespace tw::host
