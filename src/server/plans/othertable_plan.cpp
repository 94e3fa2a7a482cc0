/*
 * Collects rows from another report of the same task or from a related task, for a source period
 * and unit that can be given by formulas. Execute stores the run's period and unit in the private
 * fields, works out the source period and hands the row copier a callback. Through it
 * FillFromOtherTable reads those fields, builds a TPlanFetch and passes it to the Fetch handler,
 * which fills the grid. FillFromOtherTable therefore relies on the fields Execute has set.
 */
#include "server/plans/othertable_plan.h"

#include <cstdlib>

#include "core/key_value.h"
#include "core/memo_grid.h"
#include "core/number_text.h"
#include "model/api/task_interfaces.h"
#include "model/defs/report_period.h"
#include "model/task/task.h"
#include "server/plans/copy_cells.h"
#include "server/values/value_keys.h"

namespace tw::server {

namespace {

// One blank counts as no formula; two or more blanks do not.
bool IsBlankFormula(const std::string& text) { return text.empty() || text == " "; }

// "报表期:" + formula, "上N期" for -N, "下N期" for another integer.
std::string PeriodText(const std::string& formula) {
  int n = 0;
  // Text that is no integer is shown as the formula itself; "-2" gives "上2期" and "0" gives "下0期".
  if (!core::TryParseInt(formula, &n)) return "报表期:" + formula;
  return n < 0 ? "上" + std::to_string(-n) + "期" : "下" + std::to_string(n) + "期";
}

}  // namespace

// The handler is copied here, so a plan made before the registry has one keeps an empty Fetch and
// gathers no rows.
TinitplaDataPlan_othertable::TinitplaDataPlan_othertable()
    : Fetch(TinitplaDataPlanClasses::Instance().FetchHandler) {}

std::string TinitplaDataPlan_othertable::Help() const {
  return "这是最灵活的一种取数方式,可以从任意任务,任意报表期,任意报表户的任意变长表来取数!";
}

std::string TinitplaDataPlan_othertable::Description() const {
  std::string text = OtherTask.empty() ? "从本任务" : "从关联任务:" + OtherTask;
  text += !OtherRpt.empty() || !OtherTask.empty() ? "报表:" + OtherRpt + "的" : "本表的";
  text += !SourcePeriodExp.empty() ? PeriodText(SourcePeriodExp) + "数据" : "本期数据";
  return text + "添加.";
}

void TinitplaDataPlan_othertable::WriteOwnKeys(std::string& text) const {
  core::setValue(&text, "othertask", OtherTask);
  core::setValue(&text, "otherrpt", OtherRpt);
  core::setValue(&text, "srcid", SourceUnit);
  core::setValue(&text, "frombbq.zzexp", SourcePeriodExp);
  core::setValue(&text, "sltexp.zzexp", SelectExp);
  std::string cells;
  // No comma goes before the first cell; ReadOwnKeys cuts the list at the same commas.
  for (const std::string& cell : Cells) cells += (cells.empty() ? "" : ",") + cell;
  core::setValue(&text, "cells", cells);
}

void TinitplaDataPlan_othertable::ReadOwnKeys(const std::string& text) {
  core::KeyValueIndex index(text);
  OtherTask = index.Value("othertask");
  OtherRpt = index.Value("otherrpt");
  SourceUnit = index.Value("srcid");
  SourcePeriodExp = index.Value("frombbq.zzexp");
  SelectExp = index.Value("sltexp.zzexp");
  core::CutStrToList(index.Value("cells"), ",", &Cells);
}

std::string TinitplaDataPlan_othertable::SourcePeriod(const std::string& period) {
  if (SourcePeriodExp.empty()) return period;
  model::IReport& report = *Report();
  const std::string compiled = report.ZzToHz(SourcePeriodExp);
  const std::string value = report.calcHzExp(compiled);
  // The value is a period text when it is no number, or when the compiled formula starts with "C"
  // and the value has no leading "-". So "3" from a "C" formula goes to Period8, while "-1" from
  // it is a shift by -1.
  if ((compiled.rfind("C", 0) == 0 && value.rfind("-", 0) != 0) || !core::isFltStr(value))
    return Period8(value);
  const long double shift = core::ParseFloatDef(value, 0);
  const core::Ref<model::ITask> task = report.getTask();
  // The cast cuts off any fraction of the shift; without a task the period type passed is 0.
  return model::ShiftBbqText(period, task ? task->getBbqtype() : 0, static_cast<int>(shift));
}

void TinitplaDataPlan_othertable::FillFromOtherTable(TCopyCellsCalcFactory& /*copier*/,
                                                     core::TMemoGrid& grid) {
  // Cleared first, so the early returns below leave an empty grid and no old rows.
  grid.Clear();
  if (!Fetch || !Report()) return;
  model::IReport& report = *Report();
  const core::Ref<model::ITask> task = report.getTask();
  model::TTask* object = task ? task->GetTaskObject() : nullptr;
  if (!object) return;
  TPlanFetch fetch;
  fetch.task = object;
  fetch.otherTask = OtherTask;
  fetch.report = OtherRpt.empty() ? report.getName() : OtherRpt;
  fetch.period = sourcePeriod_;
  // The selection: converted for the source report of this task, ID() made the unit's id.
  if (!IsBlankFormula(SelectExp) && OtherTask.empty()) {
    const core::Ref<model::IReport> source = task->getReportByName(OtherRpt);
    if (!source) return;
    fetch.selection = source->ZzToHz(SelectExp);
    // The literal is split because \x01 followed directly by 110 would be read as one longer hex
    // escape. The search resumes behind each inserted id, so the id's own text is not searched.
    const std::string call = "(\x01" "110\x01)";
    const std::string id = "\"" + unitId_ + "\"";
    for (size_t at = fetch.selection.find(call); at != std::string::npos;
         at = fetch.selection.find(call, at + id.size()))
      fetch.selection.replace(at, call.size(), id);
  } else if (!OtherTask.empty()) {
    // For a related task the formula goes out as written, without conversion.
    fetch.selection = SelectExp;
  }
  // The source unit.
  std::string unitText;
  if (!IsBlankFormula(SourceUnit)) {
    const std::string compiled = report.ZzToHz(SourceUnit);
    // A formula with another compiled form is not evaluated, and the run's own unit is kept.
    if (compiled.rfind("C", 0) == 0) unitText = report.calcHzExp(compiled);
  }
  fetch.unitType = unitType_.empty() ? "0" : unitType_;
  fetch.unitId = unitId_;
  // "*12" asks for unit "12" with type "9", "*" alone for the run's unit with type "9", and "12"
  // for unit "12" with type "0".
  if (!unitText.empty() && unitText.front() == '*') {
    fetch.unitType = "9";
    if (unitText.size() > 1) fetch.unitId = unitText.substr(1);
  } else if (!unitText.empty()) {
    fetch.unitId = unitText;
    fetch.unitType = "0";
  }
  for (const std::string& spec : Cells) {
    const TCopyCellinfo info = ReadCopyCellinfo(spec);
    fetch.cells.push_back((info.Key ? "*" : "") + info.Source);
  }
  Fetch(fetch, grid);
}

int TinitplaDataPlan_othertable::Execute(const std::string& period, const std::string& unitId,
                                         const std::string& unitName,
                                         const std::string& unitType) {
  // Returning here leaves the fields of an earlier run unchanged.
  if (!ServesUnitType(unitType) || !Report()) return 0;
  period_ = period;
  unitId_ = unitId;
  unitType_ = unitType;
  unitName_ = unitName;
  sourcePeriod_ = SourcePeriod(period);
  return CopyRowsForPlan(
      *this, Cells,
      [this](TCopyCellsCalcFactory& c, core::TMemoGrid& grid) { FillFromOtherTable(c, grid); },
      period, unitId, unitName, unitType);
}

}  // namespace tw::server
