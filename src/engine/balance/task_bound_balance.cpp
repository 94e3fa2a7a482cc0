/*
 * Carries out balance operations on a task's report objects. A task balance finds a report by name
 * and wraps it in a report balance, which keeps its mark and unit settings in the report object
 * itself. Settings are read from the task's options, and the record sets for balance copies are
 * laid out from the report's definition.
 */
#include "engine/balance/task_bound_balance.h"

#include <utility>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/text_loader.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_host.h"
#include "model/report/unit_adjust.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::engine {
namespace {

// Balance copies are made by the task-bound factory from the moment this part is linked in.
const bool kFactoryInstalled = [] {
  SetBalanceDataFactory(core::Ref<IRptBalanceDataFactory>(new TRptBalanceDataFactoryImpl));
  return true;
}();

model::TReport* ReportObjectOf(model::ITask* task, const std::string& name) {
  return task && !name.empty() ? task->FindReportObject(name) : nullptr;
}

}  // namespace

void ReadRoundBalanceOption(const TTaskOptionReader& options, TRoundBalanceOption& option) {
  option.AdjustRate = core::ParseFloatDefDouble(options("AdjustRate"), 0);
  option.ReserveredDec = core::ParseIntDef(options("ReserveredDec"), 0);
  option.Adjuststr = core::UnescapeAttrValue(options("Adjuststr"));
  option.NeedBalanceInBalance = text::AnsiSameText(options("NeedBalanceInBalance"), "true");
  option.BalanceDegree = core::ParseIntDef(options("BalanceDegree"), 0);
  option.MarginDistributeMethod = core::ParseIntDef(options("MarginDistributeMethod"), 0);
}

// ---- TRptBalance

TRptBalance::TRptBalance(model::ITask* task, core::Ref<model::IReport> report)
    : TAbstractRptBalance(std::move(report)), task_(task) {}

TRptBalance::~TRptBalance() = default;

// Looked up by name on each call, so no pointer to a report object is held between calls. When
// there is none, the setters do nothing and the queries answer false, null or a rate of 1.
model::TReport* TRptBalance::ReportObject() { return ReportObjectOf(task_, ReportName()); }

void TRptBalance::SetBalanced(bool flag) {
  if (model::TReport* report = ReportObject()) report->BalanceFlag = flag;
}

bool TRptBalance::IsBalanced() {
  model::TReport* report = ReportObject();
  return report && report->BalanceFlag;
}

void TRptBalance::ApplyUnitAdjust(const std::string& params) {
  if (model::TReport* report = ReportObject()) model::SetUnitAdjust(*report, params);
}

double TRptBalance::GetUnitRate() {
  model::TReport* report = ReportObject();
  return report ? static_cast<double>(model::GetUnitScale(*report)) : 1.0;
}

bool TRptBalance::NeedBalance() {
  model::TReport* report = ReportObject();
  return report && GetReport()->IsVisible() && report->NeedAdjust();
}

model::TCell* TRptBalance::FieldCell(const std::string& fieldName) {
  model::TReport* report = ReportObject();
  if (!report) return nullptr;
  // The field name is tried first, so it wins when one cell's field and another cell's own name
  // are the same.
  if (model::TDataCell* cell = report->FindCellByDbFieldName(fieldName)) return cell;
  return report->FindDataCell(fieldName);
}

bool TRptBalance::CellNeedBalance(model::TCell* cell) {
  return cell && dynamic_cast<model::TDataCell*>(cell) && NeedBalance() && model::CellHasUnitAdjust(*cell);
}

// ---- TTaskBalance

TTaskBalance::TTaskBalance(core::Ref<model::ITask> task) : TAbstractTaskBalance(std::move(task)) {}

TTaskBalance::~TTaskBalance() = default;

core::Ref<IRptBalance> TTaskBalance::CreateRptBalance(const std::string& name) {
  core::Ref<model::ITask> task = GetTask();
  core::Ref<model::IReport> report = task ? task->getReportByName(name) : nullptr;
  if (!report) return nullptr;
  // The report is held by reference but the task only as a raw pointer, and the local reference
  // ends here, so the task must be kept alive elsewhere.
  return core::Ref<IRptBalance>(new TRptBalance(task.get(), std::move(report)));
}

void TTaskBalance::LoadOption(TRoundBalanceOption& option) {
  core::Ref<model::ITask> task = GetTask();
  if (!task) return;
  // The loop below runs only when this is null and stops at the first report that has an object.
  // If none has, the caller's option keeps the values it came with.
  model::IReportHost* options = task->GetTaskObject();
  // Without the task object, its reports' host answers the task's options.
  for (int i = 0; !options && i < task->getReportCount(); ++i)
    if (core::Ref<model::IReport> entry = task->getReportbyIndex(i))
      if (model::TReport* report = ReportObjectOf(task.get(), entry->getName())) options = &report->Host();
  if (!options) return;
  // The reader captures a bare host pointer, which is fine only because it is used within this
  // call and not stored.
  ReadRoundBalanceOption([options](const std::string& name) { return options->GetOption(name); }, option);
}

core::Ref<ITaskBalance> NewTaskBalance(core::Ref<model::ITask> task) {
  return core::Ref<ITaskBalance>(new TTaskBalance(std::move(task)));
}

// ---- TRptBalanceDataFactoryImpl

core::Ref<model::IDataset> TRptBalanceDataFactoryImpl::CreateBalanceData(model::IReport* report) {
  core::Ref<model::ITask> task = report ? report->getTask() : nullptr;
  model::TReport* object = report ? ReportObjectOf(task.get(), report->getName()) : nullptr;
  const int useridLen = task ? task->getPropertyint("useridLen") : 18;
  // A length of zero or less falls back to 18, as does a missing task: 0 gives 18, while 20 stays
  // 20.
  model::TDefineRpDataset definer(useridLen > 0 ? useridLen : 18);
  core::Ref<model::IDataset> copy = model::TDefineRpDataset::CreateDataset();
  definer.DefineFields(object, copy.get(), false, std::string());
  // The index can be selected only after DefineFields has laid out the new record set.
  copy->setTag("MAININDEX");
  return copy;
}

}  // namespace tw::engine
