// Calculation, default-value and initial-data commands of the base commander: all reports, the
// current or listed reports, one cell, one expression, default values, report parameters and
// the initial-data plans of reports.
#include <memory>
#include <string>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/progress.h"
#include "host/commands/base_command_helpers.h"
#include "host/commands/command_groups.h"
#include "host/commands/whole_calculation.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/rpt_params.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/report/report_managers.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/win/timers.h"
#include "ui/dialogs/message_boxes.h"
#include "ui/window_utils.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host {

namespace {

using C = TRpBaseCommander;

// The result is emptied first and becomes "OK" only at the end, so a stopped calculation leaves it
// empty. Without a workspace nothing is calculated and the answer is still "OK".
void cmdCalculateAll(C& c, const std::string&) {
  c.SetResult("");
  view::TRpWorkSpace* ws = c.Workspace();
  // Runs before any figure is calculated; as a nested command, its failure does not stop the
  // calculation.
  RunNested(c, "InitTCCache");
  bool whole = true;
  {
    // The inner block ends the progress dialog's life before the message about a stopped
    // calculation appears below.
    TCalcProgress progress(c, "正在计算，请稍等...", !c.Silent);
    if (ws) whole = CalculateWhole(c, progress.get());
    ui::ProcessPendingMessages();
  }
  if (!whole) {
    TellCalculationStopped();
    // Leaves by exception, so a direct caller such as cmdSetParamsValue is stopped as well.
    core::RaiseCancel();
  }
  c.SetResult("OK");
}

// An empty list, also one of only commas and blanks, means the current report. Otherwise the named
// reports are calculated in the order given, and a repeated name is calculated again.
void cmdCalculateCurrentReport(C& c, const std::string& p) {
  RunNested(c, "InitTCCache");
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  TCalcProgress progress(c, "正在计算当前表，请稍等...", !c.Silent);
  std::vector<std::string> names = NameList(p);
  if (names.empty()) {
    ws->CalculateCurrentReport(progress.get());
    // The report is noted as changed only after its calculation returned, so an exception leaves
    // no note.
    if (model::TReportProxy* proxy = ws->GetCurrentReportProxy())
      ws->NoteReportChanged(proxy->GetRptName(), view::TRpWorkSpace::kChangedList);
    return;
  }
  for (const std::string& name : names) {
    model::TReportProxy* proxy = ws->Task()->FindReportProxy(name);
    // Unknown names and reports that are not loaded are skipped without a message; the rest of the
    // list still runs.
    if (!proxy || !proxy->GetReport()) continue;
    ws->CalculateReport(proxy->GetRptName(), progress.get());
    ws->NoteReportChanged(proxy->GetRptName(), view::TRpWorkSpace::kChangedList);
  }
}

// "*" calculates everything, "" and "-" the current report, and other text such as "A,B" is taken
// as a list of report names.
void cmdCalculate(C& c, const std::string& p) {
  if (p == "*")
    cmdCalculateAll(c, "");
  else if (p.empty() || p == "-")
    cmdCalculateCurrentReport(c, "");
  else
    cmdCalculateCurrentReport(c, p);
}

// The current cell's formula evaluated now for its report, shown in an information box.
void cmdCalculateCell(C& c, const std::string&) {
  view::TRpWorkSpace* ws = c.Workspace();
  view::TAbstractReportEditor* view = ws ? ws->GetCurrentView() : nullptr;
  model::TContextCell* cell = view ? view->GetFocusCell() : nullptr;
  model::TDataCell* data = cell ? cell->ShownData() : nullptr;
  model::TReport* report = view ? view->Report() : nullptr;
  // Ends quietly when there is no data cell in focus or the cell has no formula.
  if (!data || !report || !data->CellExp() || data->CellExp()->Exp.Zz().empty()) return;
  model::IReportExpMgr* mgr = report->GetExpMgr();
  if (!mgr) return;
  const model::TFormulaText& exp = data->CellExp()->Exp;
  std::string compiled(exp.Hz());
  // The stored compiled text is preferred; only when it is empty is the formula compiled here,
  // through the report's entry in the task.
  if (compiled.empty() && ws->HasTask()) {
    if (model::TReportProxy* proxy = ws->Task()->FindReportProxy(report->Name))
      compiled = proxy->CompileExp(std::string(exp.Zz()), true);
  }
  ui::ShowInformation(mgr->CalcExp(compiled));
}

// An expression evaluated for the current report; the information table's context stands in
// when the current report has no entry of the task.
void cmdCalc(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = c.Workspace();
  // A current view is required even though the expression may end up evaluated by the information
  // table's entry.
  if (p.empty() || !ws || !ws->HasTask() || !ws->GetCurrentView()) return;
  model::TTask& task = *ws->Task();
  model::TReportProxy* proxy = ws->GetCurrentReportProxy();
  if (!proxy) proxy = task.XxbProxy();
  if (!proxy) return;
  c.SetResult(proxy->EvaluateExp(p));
}

// Three fixed formulas each evaluated 10000 times: the elapsed milliseconds, one line each.
void cmdTestCalcSpeed(C& c, const std::string&) {
  model::TTask& task = *TaskWorkspace(c).Task();
  // The information table is the first choice and the first data report the substitute; with
  // neither, nothing is measured.
  model::TReportProxy* proxy = task.XxbProxy();
  if (!proxy && task.GetDataReportCount() > 0) proxy = task.GetDataReportProxy(0);
  if (!proxy) return;
  static const char* const kFormulas[] = {
      "if(1>2,sum((sum(2+if(false,if(true,1,2),45),4,5)+34/56*32/6),34,1,2,4),0.1)",
      "if(3>2,sum((sum(2+if(false,if(true,1,2),45),4,5)+34/56*32/6),34,1,2,4),0.1)",
      "sum(sum(2,34/56*32/6),34,1,2,4)"};
  std::string text;
  for (const char* formula : kFormulas) {
    // The clock starts before the compilation, so each time shown covers one compilation plus the
    // 10000 evaluations.
    const uint64_t start = win::GetTickCount64();
    std::string compiled = proxy->CompileExp(formula, false);
    for (int i = 0; i < 10000; ++i) proxy->CalcPostfix(compiled);
    const uint64_t ms = win::GetTickCount64() - start;
    if (!text.empty()) text += "\r\n";
    text += std::string("计算:") + formula + " 10000次,耗时:" + std::to_string(ms) + "毫秒";
  }
  ui::ShowInfoText("", text);
}

// Takes "*" for all data reports, "" or "-" for the current one, or a list of names. Names from a
// list go to CalcDefaultValues as given, without a look-up here.
void cmdDefValueCalculate(C& c, const std::string& p) {
  view::TRpWorkSpace* ws = c.Workspace();
  if (!ws || !ws->HasTask()) return;
  model::TTask& task = *ws->Task();
  std::vector<std::string> names;
  if (p == "*") {
    for (int i = 0; i < task.GetDataReportCount(); ++i) names.push_back(task.GetDataReportProxy(i)->GetRptName());
  } else if (p.empty() || p == "-") {
    if (model::TReportProxy* proxy = ws->GetCurrentReportProxy()) names.push_back(proxy->GetRptName());
  } else {
    names = NameList(p);
  }
  TCalcProgress progress(c, "正在计算默认值，请稍等...", !c.Silent);
  for (const std::string& name : names) ws->CalcDefaultValues(name, progress.get());
  ui::ProcessPendingMessages();
}

// The parameters are set before the calculation so that it works with the new values. The direct
// call makes the full calculation's result, and its cancel exception, those of this command.
void cmdSetParamsValue(C& c, const std::string& p) {
  TaskWorkspace(c).Task()->GetRptParams().SetParamValues(p);
  cmdCalculateAll(c, "");
}

// Runs the report's plans for the current period and unit (when it may be edited now); true
// when they ran.
bool InitReport(view::TRpWorkSpace& ws, model::TReportProxy& proxy, core::IProgress* progress) {
  std::string reason;
  // False means that no plan ran and the report was not noted as changed; the reason is not passed
  // on.
  if (!ws.CanEditReport(proxy.GetRptName(), true, reason)) return false;
  model::TTask& task = *ws.Task();
  ws.RunInitDataPlans(proxy, task.CurrentBbq, progress, 2, task.CurrentBbh.name, task.CurrentBbh.type_,
                      task.CurrentBbh.id);
  // Both marks are set here, whereas the calculation commands set only kChangedList.
  ws.NoteReportChanged(proxy.GetRptName(), view::TRpWorkSpace::kChangedList | view::TRpWorkSpace::kChangedData);
  return true;
}

void cmdInitReportData(C& c, const std::string& p) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  // Read-only is refused by this check before changes are posted, and posting comes before the
  // plans run.
  ws.CheckNotReadOnly();
  ws.PostChanges(false, ws.UnitCheckOnPost());
  model::TTask& task = *ws.Task();
  if (task.IsBbhEmpty()) return;
  TCalcProgress progress(c, "正在初始化报表，请稍等...");
  if (p.empty()) {
    model::TReportProxy* proxy = ws.GetFocusedReportProxy();
    // A single report passes the progress on to its plans; the view is refreshed only when the
    // plans ran.
    if (proxy && InitReport(ws, *proxy, progress.get())) {
      progress.get()->CheckCancel();
      if (view::TAbstractReportEditor* view = ws.GetCurrentView()) view->RefreshViews();
    }
  } else {
    std::vector<std::string> names;
    if (p == "*") {
      for (int i = 0; i < task.GetDataReportCount(); ++i) names.push_back(task.GetDataReportProxy(i)->GetRptName());
    } else {
      names = NameList(p);
    }
    for (const std::string& name : names) {
      // The plans in this loop get no progress object, so a cancel is noticed between two reports,
      // not within one.
      progress.get()->CheckCancel();
      model::TReportProxy* proxy = task.FindReportProxy(name);
      // Matters for typed lists, which can name a report of another kind; "*" collects data
      // reports only.
      if (proxy && proxy->IsDataReport()) InitReport(ws, *proxy, nullptr);
    }
  }
  ui::ProcessPendingMessages();
}

// The rows of the focused list report filled by its plans, as InitReportData fills a report:
// never while read-only or for a report the unit may not edit.
void cmdInitReport2Data(C& c, const std::string&) {
  view::TRpWorkSpace& ws = TaskWorkspace(c);
  ws.CheckNotReadOnly();
  TCalcProgress progress(c, "正在计算当前表，请稍等...");
  model::TTask& task = *ws.Task();
  model::TReportProxy* proxy = ws.GetFocusedReportProxy();
  // Only a planar report in focus is filled, and only with a current unit; otherwise the command
  // ends without a message.
  if (task.IsBbhEmpty() || !proxy || !proxy->IsPlanar()) return;
  if (!InitReport(ws, *proxy, nullptr)) return;
  if (view::TAbstractReportEditor* view = ws.GetCurrentView()) view->RefreshViews();
  ui::ProcessPendingMessages();
}

}  // namespace

// The strings are the names by which command texts find these methods, so a changed spelling here
// changes the command. "CalculateCurrentReport" and "calculatereport" run the same method.
void AddCalcCommands(TCommandTable& table) {
  table.Add<C>("CalculateAll", cmdCalculateAll);
  table.Add<C>("CalculateCurrentReport", cmdCalculateCurrentReport);
  table.Add<C>("calculatereport", cmdCalculateCurrentReport);
  table.Add<C>("Calculate", cmdCalculate);
  table.Add<C>("CalculateCell", cmdCalculateCell);
  table.Add<C>("calc", cmdCalc);
  table.Add<C>("testcalcspeet", cmdTestCalcSpeed);
  table.Add<C>("DefValueculate", cmdDefValueCalculate);
  table.Add<C>("SetParamsValue", cmdSetParamsValue);
  table.Add<C>("InitReportData", cmdInitReportData);
  table.Add<C>("InitReport2Data", cmdInitReport2Data);
}

}  // namespace tw::host
