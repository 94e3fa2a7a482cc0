// What the task offers its reports' calculation: the decimals a cell shows in the measurement
// unit in use (or the rounding balance's), whether a report is calculated when all are, and the
// services the task makes on first use.
#include <algorithm>
#include <vector>

#include "core/number_text.h"
#include "core/string_map.h"
#include "model/defs/rpt_params.h"
#include "model/defs/task_options.h"
#include "model/task/data/balance_package.h"
#include "model/task/cell_code_mru.h"
#include "model/task/task_balance_seam.h"

#include "model/cell.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/defs/codes/server_code_mgr.h"
#include "model/defs/dataset.h"
#include "model/task/audit/audit_detail.h"
#include "model/task/data/report_data_factory.h"
#include "model/task/task_code_group.h"
#include "model/report/report_managers.h"
#include "model/report/report.h"
#include "model/report/unit_adjust.h"
#include "model/task/measurement_units.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/file/task_option_reader.h"
#include "platform/text/gbk.h"

namespace tw::model {

// A fresh helper over the task's options and code manager on each call; it holds no state that the
// task would have to refresh.
TMeasurementUnits TTask::Units() { return TMeasurementUnits(*Options_, &GetCodeMgr()); }

TTaskOptionReader TTask::OptionReader() { return TTaskOptionReader(*Options_); }

// Only numeric cells can differ from their own decimals, and only when a unit group is set or the
// rounding balance is on. CellDecimalsOfWalk must follow the same rules.
int TTask::GetCellDecimals(TReport& report, const TDataCell& cell) {
  if (cell.GetDataType() != 'N') return cell.GetDecLen();
  const bool roundBalance = IsRoundBalanceMode();
  // Without a unit group or a balance the cell's own decimals hold: no dictionary is read.
  if (UnitCodeName.empty() && !roundBalance) return cell.GetDecLen();
  return UnitCellDecimals(report, cell, roundBalance);
}

// The balance mode asks the host (its value "dataset"): once for the walk, not per cell.
std::function<int(const TDataCell&)> TTask::CellDecimalsOfWalk(TReport& report) {
  const bool roundBalance = IsRoundBalanceMode();
  // An empty function means that no cell needs adjusting and each one's own decimals hold, so
  // callers have to test it before calling.
  if (UnitCodeName.empty() && !roundBalance) return {};
  // Captures the task and the report by reference and the balance mode by value: use it within the
  // walk only, since it outlives neither object and does not notice a change of mode.
  return [this, &report, roundBalance](const TDataCell& cell) {
    return cell.GetDataType() != 'N' ? cell.GetDecLen()
                                     : UnitCellDecimals(report, cell, roundBalance);
  };
}

// While a balance is running its own unit applies, otherwise the unit in use. The mode can also be
// on without a running balance; then the unit in use goes together with the balance's decimals. -1
// stands for no balance decimals.
int TTask::UnitCellDecimals(TReport& report, const TDataCell& cell, bool roundBalance) {
  const bool balancing = Balance_ && Balance_->IsBalancing();
  return Units().CellDecimals(cell, report.NeedAdjust(),
                              balancing ? BalanceUnitCode : UnitCodeInUse,
                              roundBalance ? BalanceDecimals() : -1);
}

int TTask::GetDefaultDecimals() {
  return Units().DefaultDecimals(UnitCodeInUse, IsRoundBalanceMode() ? BalanceDecimals() : -1,
                                 DefaultDec);
}

// Takes "Report->Cell" or a bare cell name, which is looked up in fallbackReport. "R1->B2" splits
// at position 2 into "R1" and, two characters further, "B2". When the report or the cell is not
// found, the default decimals are returned.
int TTask::GetDecimalsOfCellRef(const std::string& reference, const std::string& fallbackReport) {
  const size_t arrow = reference.find("->");
  const std::string reportName = arrow == std::string::npos ? fallbackReport
                                                            : reference.substr(0, arrow);
  const std::string cellName = arrow == std::string::npos ? reference : reference.substr(arrow + 2);
  TReport* report = reportName.empty() ? nullptr : FindReport(reportName);
  TDataCell* cell = report ? report->FindDataCell(cellName) : nullptr;
  return cell ? GetCellDecimals(*report, *cell) : GetDefaultDecimals();
}

// ---- rounding balance

core::Ref<core::IInterface> TTask::GetTaskBalance() {
  // If no link could be created, the pointer stays null and the next call tries again.
  if (!Balance_) Balance_ = CreateTaskBalanceLink(*this);
  return Balance_ ? Balance_->Balance() : core::Ref<core::IInterface>();
}

void TTask::ClearTaskBalance() { Balance_.reset(); }

// Looks only at a balance that already exists and does not create one; failing that, the host's
// "dataset" value decides, in any case of letters.
bool TTask::IsRoundBalanceMode() {
  if (Balance_ && Balance_->IsBalancing()) return true;
  return text::AnsiSameText(GetHostValue("dataset"), "SWPH");
}

int TTask::BalanceDecimals() {
  // Called for its side effect: it creates the balance link if possible, so that the test below
  // sees it.
  GetTaskBalance();
  // Without a balance engine the balance options are the task's own settings.
  return Balance_ ? Balance_->Decimals() : core::ParseIntDef(GetOption("ReserveredDec"), 0);
}

TUserBalanceDataS& TTask::GetUserBalanceData() {
  if (!UserBalanceData_) UserBalanceData_ = std::make_unique<TUserBalanceDataS>();
  return *UserBalanceData_;
}

// ---- use information and recently used codes

core::TStringMap& TTask::getPropertys() {
  // Read from the task folder once and then kept; later changes to the stored information are not
  // seen through this object.
  if (!Propertys_) Propertys_ = LoadTaskUseInfo(TaskDir);
  return *Propertys_;
}

TCellCodeMRUMgr& TTask::GetCodeMRUMgr() {
  if (!CodeMRU_) {
    CodeMRU_ = std::make_unique<TCellCodeMRUMgr>();
    // Opening belongs to the creation, so the lists are read from the task folder once, before the
    // first lookup or addition.
    CodeMRU_->OpenInFolder(TaskDir);
  }
  return *CodeMRU_;
}

std::string TTask::GetCellCodeMRU(TContextCell& cell) { return GetCodeMRUMgr().GetCodes(cell); }

void TTask::AddCellCodeMRU(TContextCell& cell, const std::string& code) {
  GetCodeMRUMgr().AddCode(cell, code);
}

// ---- relation list and report parameters

const TRelTaskInfo* TTask::FindRelationTask(const std::string& alias) const {
  // Aliases are compared exactly, case included.
  for (const auto& task : RelationTasks_)
    if (task->alias == alias) return task.get();
  return nullptr;
}

namespace {

// "field.param" or "param".
void SplitParamField(const std::string& name, std::string* field, std::string* param) {
  // The first dot separates: "a.b.c" gives field "a" and parameter "b.c".
  const size_t dot = name.find('.');
  if (dot == std::string::npos) {
    field->clear();
    *param = name;
  } else {
    *field = name.substr(0, dot);
    *param = name.substr(dot + 1);
  }
}

}  // namespace

std::string TTask::GetRptParamValue(const std::string& name) {
  TRptParam* param = GetRptParams().Find(name);
  return param ? param->GetValue() : std::string();
}

// With a field the parameter is asked for that field's value, without one for its plain value. An
// unknown parameter gives an empty text.
std::string TTask::GetRptParamField(const std::string& name) {
  std::string field, paramName;
  SplitParamField(name, &field, &paramName);
  TRptParam* param = GetRptParams().Find(paramName);
  if (!param) return {};
  return field.empty() ? param->GetValue() : param->GetValueFor(field);
}

void TTask::SetRptParamField(const std::string& name, const std::string& value) {
  std::string field, paramName;
  SplitParamField(name, &field, &paramName);
  // An unknown parameter is ignored without notice. A name without a dot passes an empty field on.
  if (TRptParam* param = GetRptParams().Find(paramName)) param->SetValueFor(field, value);
}

// Entries without a report are left out; the others are handed over together, in entry order, with
// the unit in use.
void TTask::ApplyUnitToReports() {
  std::vector<TReport*> reports;
  for (int i = 0; i < GetEntryCount(); ++i)
    if (TReport* report = GetEntry(i)->Report()) reports.push_back(report);
  Units().ApplyToReports(reports, UnitCodeInUse);
}

std::string TTask::GetReportNames(const std::string& separator) {
  std::string names;
  for (int i = 0; i < GetEntryCount(); ++i) {
    if (i > 0) names += separator;
    names += GetEntry(i)->GetRptName();
  }
  return names;
}

// Stops at the first data cell of type 'G' or 'A', the types that also have pictures for empty
// cells. The loop condition skips entries that have no report.
bool TTask::HasFileCells() {
  for (int i = 0; i < GetEntryCount(); ++i) {
    TReport* report = GetEntry(i)->Report();
    for (int c = 0; report && c < report->getDataCellCount(); ++c) {
      const char type = report->getDataICell(c)->GetDataType();
      if (type == 'G' || type == 'A') return true;
    }
  }
  return false;
}

// planar lets planar reports take part, and nonDataOnly restricts the run to reports that are no
// data reports. Both are tested on the entry before its report is asked for. Reports without an
// expression manager are passed over.
void TTask::CalcReportsDefaultValues(core::IProgress* progress, bool planar, bool nonDataOnly) {
  for (int i = 0; i < GetEntryCount(); ++i) {
    TReportProxy* entry = GetEntry(i);
    if (entry->IsPlanar() && !planar) continue;
    if (nonDataOnly && entry->IsDataReport()) continue;
    TReport* report = entry->Report();
    if (IReportExpMgr* mgr = report ? report->GetExpMgr() : nullptr)
      mgr->CalcDefaultValues(progress);
  }
}

// The entry decides when the task has one; the report's own flag counts only for a report without
// an entry.
bool TTask::IsReportVisible(TReport& report) {
  TReportProxy* entry = FindReportProxy(report.Name);
  return entry ? entry->IsVisible() : report.IsVisible;
}

bool TTask::CalcWithLinkedReports(TReport& report) {
  TReportProxy* entry = FindReportProxy(report.Name);
  return entry && entry->CalcWithLinkedReports();
}

// ---- code dictionary

void TTask::LoadCodeDictionary() {
  CodeMgr_->LoadFolder(TaskDir + "\\_Resource");
  // The evaluator captures this task, so the code manager must not call it after the task is gone.
  CodeMgr_->SetEvaluator(
      [this](const std::string& reportName, const std::string& exp, std::string& result) {
        result = EvaluateCodeExp(reportName, exp);
      });
}

// An empty or single-space expression gives nothing. Without a report name the information table
// is the context; a named report that cannot be found gives an empty text rather than falling back
// to that table.
std::string TTask::EvaluateCodeExp(const std::string& reportName, const std::string& compiled) {
  if (compiled.empty() || compiled == " ") return {};
  if (reportName.empty()) return EvaluateXxbExp(compiled);
  TReport* report = FindReport(reportName);
  return report ? EvaluateCompiled(*report, compiled) : std::string();
}

void TTask::ReloadCodeDictionary() {
  if (!CodeMgr_) return;
  // The server's cache is emptied before loading, so that the reload does not work with old codes
  // from it.
  if (auto server = GetRegisteredServerCodeMgr()) server->ClearCache("");
  // The wrappers point into the groups the reload frees.
  CodeGroups_.clear();
  LoadCodeDictionary();
}

TCode* TTask::FindCode(const std::string& name) { return GetCodeMgr().CodeByName(name); }

// ---- view entries and registered report entries

namespace {

// Only the searched name is converted to upper case, so the lists must hold upper-case keys, as
// RegisterReportDataObject stores them. An entry under any other key would never be found.
template <typename List>
auto FindByKey(List& list, const std::string& name) -> decltype(list.begin()) {
  const std::string key = text::AnsiUpperCase(name);
  return std::find_if(list.begin(), list.end(),
                      [&](const auto& entry) { return entry.first == key; });
}

}  // namespace

// Removes an entry of the view type only and returns false for any other name. The task's own list
// goes before the added reports. Everything that refers to the entry has to be dropped before the
// erase at the end, which frees it.
bool TTask::RemoveViewReport(const std::string& name) {
  auto own = FindByKey(ReportList_, name);
  auto added = FindByKey(AddedReports_, name);
  const bool isOwn = own != ReportList_.end() && text::AnsiSameText(own->second->RptType, kViewType);
  const bool isAdded =
      !isOwn && added != AddedReports_.end() && text::AnsiSameText(added->second->RptType, kViewType);
  if (!isOwn && !isAdded) return false;
  TReportProxy* entry = isOwn ? own->second.get() : added->second.get();
  // The audit detail may be showing in this very report, so it is given up before the report
  // disappears.
  if (AuditDetailReport_ && AuditDetailReport_ == entry->Report()) {
    AuditDetail_.reset();
    AuditDetailReport_ = nullptr;
  }
  std::erase_if(DataReportList_, [&](const auto& item) { return item.second == entry; });
  // The reports it showed must not keep pointing at the freed entry.
  for (auto* list : {&ReportList_, &AddedReports_})
    for (auto& [key, other] : *list) std::erase(other->Relations, entry);
  ResetDataReports();
  if (isOwn)
    ReportList_.erase(own);
  else
    AddedReports_.erase(added);
  ReportListChanged = true;
  return true;
}

// An entry of the same name, in any case of letters, is replaced in its place and the old one is
// freed; pointers from FindReportDataObject to it become invalid. A null entry is ignored.
void TTask::RegisterReportDataObject(std::unique_ptr<TReportProxy> entry) {
  if (!entry) return;
  if (auto it = FindByKey(ReportDataObjects_, entry->RptName); it != ReportDataObjects_.end()) {
    it->second = std::move(entry);
    return;
  }
  // The key is built first because entry is null once it has been moved.
  const std::string key = text::AnsiUpperCase(entry->RptName);
  ReportDataObjects_.emplace_back(key, std::move(entry));
}

TReportProxy* TTask::FindReportDataObject(const std::string& name) const {
  auto it = FindByKey(ReportDataObjects_, name);
  return it == ReportDataObjects_.end() ? nullptr : it->second.get();
}

void TTask::ClearReportDataObjects() { ReportDataObjects_.clear(); }

// ---- set-up state

int TTask::FirstIncompleteDataReport() {
  for (int i = 0; i < GetDataReportCount(); ++i) {
    TReportProxy* entry = GetDataReportProxy(i);
    if (entry->IsPlanar()) return i;
    TReport* report = entry->GetReport();
    IDataset* rows = entry->Dataset().get();
    // Without a current row, the first cell that has a database field already makes the report
    // incomplete.
    const bool hasRow = rows && rows->RecordCount() > 0 && !rows->Eof();
    for (int c = 0; report && c < report->getDataCellCount(); ++c) {
      const std::string field = report->getDataICell(c)->GetDbFieldName();
      if (!field.empty() && (!hasRow || rows->GetStringByName(field).empty())) return i;
    }
  }
  return 0;
}

void TTask::SetUpdateTime(const std::string& time) {
  // An unchanged time must not mark the options as changed.
  if (time == UpdateTime) return;
  UpdateTime = time;
  Options_->setValue("updateTime", time);
  OptionsChanged = true;
}

void TTask::RefreshDataFactory() {
  // Nothing to renew while no factory is active.
  if (!ActiveDataFactory_) return;
  // Which kind is active has to be asked before the pointer is cleared, because the same kind is
  // set up again at the end.
  const bool db = DbDataFactoryActive();
  // Cleared before the factories are freed, so that it never points at a deleted one.
  ActiveDataFactory_ = nullptr;
  // Both go: the idle one would hand out objects bound to reports that were replaced.
  DbDataFactory_.reset();
  DefaultDataFactory_.reset();
  if (db)
    UseDbDataFactory();
  else
    UseDefaultDataFactory();
}

}  // namespace tw::model
