// Whether a cell of a report may be edited: its own enabling formula, the summary-unit rule,
// the unit's permissions, the task's cell conditions, both lock sources and the scripts' say.
#include "core/exception.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/lock_info.h"
#include "model/report/report.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/rights/lock_processor.h"
#include "model/task/rights/typed_cells.h"
#include "model/task/file/task_option_reader.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"

namespace tw::model {
namespace {

// A handler of the task scripts run for a drawn cell.
class TCellScriptEvent : public IScriptEvent {
 public:
  TCellScriptEvent(ITaskScripts& scripts, const char* object, const char* event,
                   TScriptEventArgs& args)
      : Scripts_(scripts), Object_(object), Event_(event), Args_(args) {}
  void Run() override { Scripts_.Run(Object_, Event_, Args_); }

 private:
  ITaskScripts& Scripts_;
  const char* Object_;
  const char* Event_;
  TScriptEventArgs& Args_;
};

}  // namespace

bool TTask::IsSummaryUnit() const { return CurrentBbh.type_ == "9"; }

bool TTask::CanUpdateSummaryData() { return SummaryDataUpdatable(*this); }

bool TTask::IsSummedCellOfSummaryUnit(const TReport& report, const TDataCell& cell) {
  if (!IsSummaryUnit()) return false;
  TReportProxy* proxy = FindReportProxy(report.Name);
  // Both flags must hold, the report's and the cell's; a report without a proxy gives false.
  return proxy && proxy->IsAutoSum && cell.IsAutoSum();
}

void TTask::IsCellFormulaEnabled(const TReport& report, const TDataCell& cell, bool& enabled) {
  // This can only switch the formula off: a false passed in stays false and skips the judgement.
  enabled = enabled && IsFormulaEnabledAt(*this, report, cell, CurrentBbh.type_);
}

bool SummaryDataUpdatable(TTask& task) {
  return task.SummaryEdit || task.Options().getBool("canUpdateHzUserData", false);
}

bool FormulaEnabledAt(TTask& task, const TReportProxy* proxy, const TDataCell& cell, const std::string& unitType) {
  // Only a unit of type "9" can lose a formula, and only for a summed cell while summary data may
  // not be updated. A null proxy counts as a summed report, so the cell's own flag decides.
  return unitType != "9" || (proxy && !proxy->IsAutoSum) || !cell.IsAutoSum() || SummaryDataUpdatable(task);
}

bool IsFormulaEnabledAt(TTask& task, const TReport& report, const TDataCell& cell, const std::string& unitType) {
  // The type is tested here to spare other units the proxy lookup; FormulaEnabledAt repeats the
  // test for callers that already have a proxy.
  return unitType != "9" || FormulaEnabledAt(task, task.FindReportProxy(report.Name), cell, unitType);
}

bool FormulasSwitchedOff(TTask& task) { return task.OptionReader().IsExpClosed(); }

bool IsTypedCellAt(TTask& task, const TReport& report, const TDataCell& cell, const std::string& unitType) {
  return !HasUnconditionalFormula(cell) || !IsFormulaEnabledAt(task, report, cell, unitType) ||
         FormulasSwitchedOff(task);
}

bool SummaryUnitsTypeMore(TTask& task, const TReportProxy& proxy, const TReport& report) {
  static const std::string summary = "9", other = "0";
  // Nothing is switched off in a report the summary does not sum, nor where summed data may change.
  if (!proxy.IsAutoSum || SummaryDataUpdatable(task)) return false;
  // Passing the proxy's address picks the overload that leaves FormulasSwitchedOff out. After the
  // guard above the two answers differ only for a summed cell with an unconditional formula: typed
  // at "9", filled at "0".
  for (const TDataCell* cell : report.DataCells())
    if (cell && IsTypedCellAt(task, &proxy, *cell, summary) != IsTypedCellAt(task, &proxy, *cell, other)) return true;
  return false;
}

bool TTask::EvalCellEditCondition(const std::string& reportName, const std::string& cellName) {
  return CellConditionGivesFalse(VisibilityFormulas.cellEditHz, reportName, cellName);
}

bool TTask::IsCellLockedByLockInfo(const std::string& reportName, const std::string& cellName) {
  TReport* report = FindReport(reportName);
  if (!report || !report->FindDataCell(cellName)) return false;
  // The value "0" turns the entries into exceptions from a full lock: an entry naming only A1
  // leaves A1 open and locks the report's other cells. With any other value the same entry locks
  // A1 alone.
  const bool unitLocked = LockInfo_->GetLockBbh() == "0";
  const TReportLockInfo* entry = LockInfo_->FindReport(reportName);
  if (!entry) return unitLocked;
  const bool named = entry->AllCells() || entry->HasCell(cellName);
  return unitLocked ? !named : named;
}

std::string TTask::ListReportDataCellNames(const std::string& reportName) {
  TReport* report = FindReport(reportName);
  if (!report) return {};
  std::string names;
  for (int i = 0; i < report->getDataCellCount(); ++i) {
    const TDataCell* cell = report->getDataICell(i);
    if (!cell || cell->GetName().empty()) continue;
    if (!names.empty()) names += ',';
    names += cell->GetName();
  }
  return names;
}

bool TTask::HasLockInfo() {
  return !LockInfo_->GetLockBbh().empty() || LockInfo_->ReportCount() > 0;
}

void TTask::SetShowLockState(bool on) {
  if (ShowLockState_ != on) ShowLockState_ = on;
}

bool TTask::CanEditCellOf(TReport& report, const TDataCell& data, const std::string& cellName,
                          const TContextCell* cell, std::string& reason, bool evenHidden) {
  TReportProxy* proxy = FindReportProxy(report.Name);
  if (!proxy) throw core::Exception("rptproxy is null");
  // Either flag ends the judgement early, so neither the locks nor the script handler are asked.
  if (report.BalanceFlag || QueryInputMode) return true;
  bool ok = true;
  const std::string enabling = data.GetPropValue("enabledexp.zz");
  // Only the result "F" blocks; any other leaves the cell to the later checks.
  if (!enabling.empty() && proxy->EvaluateExp(enabling) == "F") ok = false;
  const char type = data.GetDataType();
  if (ok && IsSummaryUnit() && !CanUpdateSummaryData() && proxy->IsAutoSum &&
      (type == 'I' || type == 'N') && data.IsAutoSum())
    ok = false;
  // A view or all rights takes the place of the unit's write permission, but the checks that
  // follow still apply.
  ok = ok && (proxy->IsView() || AllRights() ||
              Permission_->IsCellWritable(report.Name, data.GetName()));
  ok = ok && (evenHidden || (cell ? IsCellVisible(*cell) : IsCellVisible(report, cellName)));
  ok = ok && EvalCellEditCondition(report.Name, data.GetName());
  // The lock sources are asked only when nothing has refused yet, so the reason is set just when a
  // lock was the cause. The first source knows cells by name, the processor by id text.
  if (ok) {
    ok = !IsCellLockedByLockInfo(report.Name, data.GetName());
    if (HasLockProcessor()) ok = ok && !LockProcessor_->IsCellLocked(report.Name, data.GetIdText());
    if (!ok) reason = "锁定状态不能编辑！";
  }
  ITaskScripts* scripts = cell ? Scripts() : nullptr;
  if (scripts && scripts->HasEvent("onEditReport", "onCanEditCell")) {
    auto* shown = const_cast<TContextCell*>(cell);
    TScriptEventArgs args;
    args.Cell = shown;
    args.Flag("canedit") = ok;
    TCellScriptEvent event(*scripts, "onEditReport", "onCanEditCell", args);
    ExecuteCellEvent(&event, shown);
    // The handler has the last word both ways: it can refuse an open cell or open a locked one, in
    // which case reason keeps its lock text.
    ok = args.Flag("canedit");
  }
  return ok;
}

bool TTask::CanEditCell(const TContextCell& cell, std::string& reason) {
  TDataCell* data = cell.ShownData();
  TReport* report = cell.DrawReport();
  if (report && cell.ShowsLinkedCell() && cell.GridCell())
    if (TReport* linked = report->GetLinkedReport(*cell.GridCell())) report = linked;
  if (!report || !data) throw core::Exception("rptproxy is null");
  return CanEditCellOf(*report, *data, cell.GetName(), &cell, reason);
}

bool TTask::CanEditCell(TReport& report, const std::string& cellName) { return CanWriteCell(report, cellName, false); }

bool TTask::CanWriteCell(TReport& report, const std::string& cellName, bool evenHidden) {
  TDataCell* data = report.FindDataCell(cellName);
  // A name without a data cell has nothing to check and counts as writable.
  if (!data) return true;
  std::string reason;
  // No drawn cell is passed, so the script handler is skipped; the reason text is dropped.
  return CanEditCellOf(report, *data, cellName, nullptr, reason, evenHidden);
}

}  // namespace tw::model
