// The initial-data plans the workspace runs for a unit: when a unit is added, and when the user
// switches to a variable-length report.
#include <exception>

#include "core/progress.h"
#include "core/string_map.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_managers.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "platform/win/win.h"
#include "server/plans/init_data_plan.h"
#include "server/plans/init_data_plans.h"
#include "view/workspace/wait_cursor.h"
#include "view/workspace/workspace.h"

namespace tw::view {

namespace {

// Two gates after the check that the report has plans at all. The first is about the unit: type
// "1" on a planar report with IsAutoSum set and both options off is refused, while type "0" passes
// whatever the rest. The second wants the report visible, needed by linked reports, or hidden
// reports calculated anyway. The dynamic_cast here is what lets RunInitDataPlans use a static_cast
// on the same plan set.
bool MayRunPlans(model::TTask& task, model::TReportProxy& proxy, const std::string& unitType) {
  model::TReport* report = proxy.Report();
  auto* plans = report ? dynamic_cast<server::TinitplaDataPlans*>(report->InitPlanSet.get()) : nullptr;
  if (!plans || plans->Count() == 0) return false;
  core::TStringMap& options = task.Options();
  const bool unitAllows = unitType == "0" || !proxy.IsPlanar() || options.getBool("canUpdateHzUserData", false) ||
                          !proxy.IsAutoSum || options.getBool("ignorneedsum", false);
  if (!unitAllows) return false;
  return task.GetNeedCalcHideRpt() || proxy.IsVisible() || task.CalcWithLinkedReports(*report);
}

}  // namespace

bool TRpWorkSpace::RunInitDataPlans(model::TReportProxy& proxy, const std::string& bbq,
                                    core::IProgress* progress, int occasion, const std::string& unitName,
                                    const std::string& unitType, const std::string& unitId) {
  if (!task_) return false;
  model::TTask& task = *task_;
  struct Scope {
    TRpWorkSpace& ws;
    // Runs on every way out, including the early return when no plan may run and an exception from
    // a plan or script, so the workspace does not stay disabled.
    ~Scope() {
      ws.initDataReport_ = nullptr;
      ws.SetEnabled(true);
    }
  } scope{*this};
  SetEnabled(false);
  initDataReport_ = &proxy;
  bool changed = false;
  if (!MayRunPlans(task, proxy, unitType)) return false;
  model::TReport* report = proxy.Report();
  auto& plans = static_cast<server::TinitplaDataPlans&>(*report->InitPlanSet);

  model::TScriptEventArgs before;
  before.Report = report;
  before.Text("bbq") = bbq;
  before.Text("bbh") = unitId;
  before.Text("btype") = unitType;
  RunScriptEvent("onInitData", "onBeforeInitData", before);
  {
    TWaitCursor wait;
    core::Ref<core::IIterator> it = plans.GetIterator(occasion);
    while (it->HasNext()) {
      auto* plan = static_cast<server::TinitplaDataPlan*>(it->Next());
      if (progress) progress->CheckCancel();
      plan->AttachReport(proxy.GetIReport());
      // Leaves the whole loop, not just this plan: on a report change, once a row is found under
      // the unit's key with "0" appended, neither this plan nor the later ones run. Changes made
      // by earlier plans still count.
      if (occasion == kOccasionReportChange && plan->RptChangeDataExists && proxy.Dataset() &&
          proxy.Dataset()->Seek(task.MakeBbhKey(bbq, unitId, unitType) + "0"))
        break;
      // Runs while the plan executes, so formulas are calculated as rows arrive. The option is
      // compared as text: "0" is below "1" and calculates, "1" and "2" do not.
      plan->RowAdded = [&proxy](server::TinitplaDataPlan&, core::TMyInterfacedObject*) {
        model::IRpData2* rows = proxy.GetPlanarData();
        model::TReport* r = proxy.Report();
        if (rows && r && r->GetExpMgr() && rows->GetOption() < "1") r->GetExpMgr()->CalcAll(nullptr);
      };
      if (plan->Execute(bbq, unitId, unitName, unitType) > 0) changed = true;
      plan->RowAdded = nullptr;
      plan->AttachReport(nullptr);
    }
  }
  model::TScriptEventArgs after;
  after.Report = report;
  after.Text("bbq") = bbq;
  after.Text("bbh") = unitId;
  after.Text("btype") = unitType;
  after.Flag("dataChanged") = changed;
  // Preset to true so that a report without a handler is calculated. A handler may clear it, which
  // skips the calculation below but not the refresh; it has no effect when no plan changed
  // anything.
  after.Flag("needCalc") = true;
  RunScriptEvent("onInitData", "onAfterInitData", after);
  if (changed) {
    RefreshReport(proxy.GetRptName());
    if (after.Flag("needCalc")) CalculateReport(proxy.GetRptName(), nullptr);
  }
  return changed;
}

bool TRpWorkSpace::RunAllInitDataPlans() {
  if (!task_) return false;
  TWaitCursor wait;
  model::TTask& task = *task_;
  for (int i = 0; i < task.GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task.GetDataReportProxy(i);
    // The unit comes from CurrentBbh, so a new unit must be selected before this call, as AddBbh
    // does.
    RunInitDataPlans(*proxy, task.CurrentBbq, nullptr, kOccasionNewUser, task.CurrentBbh.name,
                     task.CurrentBbh.type_, task.CurrentBbh.id);
  }
  return false;
}

}  // namespace tw::view
