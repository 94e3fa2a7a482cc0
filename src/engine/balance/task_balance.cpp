#include "engine/balance/task_balance.h"

#include <utility>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/logger.h"
#include "core/progress.h"
#include "core/work_folders.h"
#include "engine/balance/rpt_balance.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "ui/dialogs/message_boxes.h"

namespace tw::engine {
namespace {

constexpr const char* kMsgNoUnitData = "舍位平衡数据集中不存在该户数据";

// Fixed-form data reports: the information table and the basic reports.
bool IsFixedDataReport(model::IReport& report) {
  return report.isXxb() || (report.isDataReport() && !report.isReport2());
}

// Deletes the file when it exists, also while an exception unwinds.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::string name) : name_(std::move(name)) {}
  ~TempFileGuard() {
    if (vcl::FileExists(name_)) vcl::DeleteFile(name_);
  }
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

 private:
  std::string name_;
};

}  // namespace

std::vector<std::string> CollectBalanceReports(model::ITask& task, int mask) {
  std::vector<std::string> names;
  const int count = task.getReportCount();
  for (int i = 0; i < count; ++i) {
    core::Ref<model::IReport> report = task.getReportbyIndex(i);
    if (!report) continue;
    const bool kindWanted = (IsFixedDataReport(*report) && (mask & kBalanceFixedReports)) ||
                            (report->isReport2() && (mask & kBalancePlanarReports));
    if (kindWanted && report->NeedAdjust()) names.push_back(report->getName());
  }
  return names;
}

std::vector<std::string> SplitBalanceNames(const std::string& commaList) {
  std::vector<std::string> names;
  size_t start = 0;
  while (start <= commaList.size()) {
    size_t end = commaList.find(',', start);
    if (end == std::string::npos) end = commaList.size();
    std::string name = model::TrimText(commaList.substr(start, end - start));
    if (!name.empty()) names.push_back(std::move(name));
    start = end + 1;
  }
  return names;
}

TAbstractTaskBalance::TAbstractTaskBalance(core::Ref<model::ITask> task)
    : TMyInterfacedObject(true), task_(std::move(task)) {}

TAbstractTaskBalance::~TAbstractTaskBalance() {
  try {
    EndBalanceByNames("*");
  } catch (const std::exception& e) {
    core::GetLogger()->WriteEntryOf(e);
  }
  names_.clear();
  balances_.clear();
}

ITaskBalance* TAbstractTaskBalance::SetOnDataRequest(TBalanceDataRequest callback) {
  dataRequest_ = std::move(callback);
  return this;
}

ITaskBalance* TAbstractTaskBalance::SetOnReportProgress(TRptBalanceCallback callback) {
  reportCallback_ = std::move(callback);
  return this;
}

void TAbstractTaskBalance::SetProgress(core::Ref<core::IProgress> progress) {
  progress_ = std::move(progress);
}

// ---- registrations

core::Ref<IRptBalance> TAbstractTaskBalance::GetRptBalanceByName(const std::string& name) {
  const int index = IndexOfName(name);
  if (index >= 0) return balances_[index];
  core::Ref<IRptBalance> balance = CreateRptBalance(name);
  if (!balance) return nullptr;
  AddRptBalance(balance);
  balance->SetOnProgress(reportCallback_);
  return balance;
}

core::Ref<IRptBalance> TAbstractTaskBalance::GetRptBalance(int index) {
  return index >= 0 && index < Count() ? balances_[index] : nullptr;
}

void TAbstractTaskBalance::AddRptBalance(core::Ref<IRptBalance> balance) {
  if (!balance) return;
  core::Ref<model::IReport> report = balance->GetReport();
  names_.push_back(report ? report->getName() : std::string());
  balances_.push_back(std::move(balance));
}

int TAbstractTaskBalance::IndexOfName(const std::string& name) {
  for (size_t i = 0; i < names_.size(); ++i)
    if (text::AnsiSameText(names_[i], name)) return static_cast<int>(i);
  return -1;
}

int TAbstractTaskBalance::IndexOfRptBalance(IRptBalance* balance) {
  if (!balance) return -1;
  core::Ref<model::IReport> report = balance->GetReport();
  return IndexOfName(report ? report->getName() : std::string());
}

int TAbstractTaskBalance::Clear() {
  while (Count() > 0) Delete(0);
  return 0;
}

void TAbstractTaskBalance::Remove(IRptBalance* balance) { Delete(IndexOfRptBalance(balance)); }

void TAbstractTaskBalance::DeleteByName(const std::string& name) { Delete(IndexOfName(name)); }

void TAbstractTaskBalance::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  // A report leaves the registrations with its own data back in place.
  balances_[index]->EndBalance();
  balances_.erase(balances_.begin() + index);
  names_.erase(names_.begin() + index);
}

// ---- runs

void TAbstractTaskBalance::Request(const std::string& command, std::string& params) {
  if (dataRequest_) dataRequest_(task_.get(), command, progress_.get(), params);
}

void TAbstractTaskBalance::RequireUsableRate() const {
  if (!IsUsableAdjustRate(option_.AdjustRate)) throw core::Exception(kMsgBadAdjustRate);
}

void TAbstractTaskBalance::StartProgress(const std::string& caption, int count) {
  if (!progress_) return;
  progress_->SetCaption(caption);
  progress_->SetProgress(0, count, 1, 0);
  progress_->SetPosition(0, 0);
}

void TAbstractTaskBalance::BalanceReports(const std::vector<std::string>& names) {
  RequireUsableRate();
  Request("gettaskstate", stateText_);
  balancing_ = true;
  StartProgress("正在舍位平衡...", static_cast<int>(names.size()));
  Request("cleartaskstate", stateText_);
  for (const std::string& name : names) {
    core::Ref<IRptBalance> balance = GetRptBalanceByName(name);
    if (balance && balance->NeedBalance()) {
      if (progress_) progress_->ShowState("正在舍位平衡表" + name + "...");
      balance->SetOption(&option_);
      balance->PrepareBalanceData();
      balance->RoundAndBalance(progress_.get());
      balance->LoadAdjustSettings();
      if (progress_) progress_->ShowState("舍位平衡表" + name + "完成!");
    }
    core::StepProgress(progress_);
  }
  if (progress_) progress_->SetCaption("舍位平衡完成!");
}

void TAbstractTaskBalance::BalanceAll(int mask) {
  BalanceReports(task_ ? CollectBalanceReports(*task_, mask) : std::vector<std::string>());
}

void TAbstractTaskBalance::BalanceByNames(const std::string& commaList) {
  if (model::TrimText(commaList) == "*")
    BalanceAll(kBalanceFixedReports | kBalancePlanarReports);
  else
    BalanceReports(SplitBalanceNames(commaList));
}

void TAbstractTaskBalance::InitBalanceState() {
  RequireUsableRate();
  std::vector<std::string> names =
      task_ ? CollectBalanceReports(*task_, kBalanceFixedReports | kBalancePlanarReports)
            : std::vector<std::string>();
  PrepareReports(names, "正在初始化舍位平衡状态...", false);
  if (progress_) progress_->SetCaption("舍位平衡完成!");
}

void TAbstractTaskBalance::PrepareReports(const std::vector<std::string>& names,
                                          const std::string& caption, bool swapIn) {
  balancing_ = true;
  StartProgress(caption, static_cast<int>(names.size()));
  for (const std::string& name : names) {
    if (core::Ref<IRptBalance> balance = GetRptBalanceByName(name)) {
      balance->SetOption(&option_);
      balance->PrepareBalanceData();
      if (swapIn)
        balance->SwapInBalanceData(progress_.get());
      else
        balance->NotifyStart(progress_.get());
      balance->LoadAdjustSettings();
    }
    core::StepProgress(progress_);
  }
}

bool TAbstractTaskBalance::HasUnitBalanceData(const std::string& params) {
  std::string answer = params;
  Request("hasbbhdata", answer);
  return text::AnsiUpperCase(answer) == "TRUE";
}

void TAbstractTaskBalance::RequestBalanceData(const TBalanceRequestMode& mode, std::string& message,
                                              std::string& params) {
  message.clear();
  if (!dataRequest_) {
    params = "CANCEL";
    return;
  }
  bool answered = false;
  if (mode.Actions & kBalanceCheck) {
    if (HasUnitBalanceData(params)) {
      Request(mode.Select ? "select" : "load", params);
      answered = true;
    } else if (mode.ReportMissing) {
      if (!(mode.Actions & kBalanceGet)) params = "CANCEL";
      message = kMsgNoUnitData;
    }
  }
  if ((mode.Actions & kBalanceGet) && !answered) Request("get", params);
}

void TAbstractTaskBalance::AdjustToUnit(const std::string& commaList, const TBalanceRequestMode* mode) {
  RequireUsableRate();
  Request("gettaskstate", stateText_);
  // The host writes the obtained data into this file; the name is reserved, then left free.
  const std::string fileName = core::getTempFileName(".tmp");
  vcl::DeleteFile(fileName);
  TempFileGuard guard(fileName);

  std::string params;
  core::SetParam(&params, "fn", fileName);
  core::SetParam(&params, "adjusttounit", option_.AdjustToUnit);
  std::string message;
  RequestBalanceData(mode ? *mode : TBalanceRequestMode{}, message, params);

  const std::string answer = text::AnsiUpperCase(params);
  if (answer == "EXCEPTION") return;
  if (answer == "CANCEL") {
    if (!model::TrimText(message).empty()) ui::ShowInformation(message);
    return;
  }
  if (answer == "ROUND") {
    BalanceByNames(commaList);
    return;
  }
  SwitchToObtainedData(params);
}

void TAbstractTaskBalance::SwitchToObtainedData(const std::string& params) {
  if (text::AnsiUpperCase(core::GetParam(params, "status")) == "CANCEL") throw core::Exception("");
  bool loaded = false;
  core::LoadBoolParam(params, "isloaddata", &loaded);

  std::vector<std::string> names =
      task_ ? CollectBalanceReports(*task_, kBalanceFixedReports) : std::vector<std::string>();
  PrepareReports(names, "正在更新数据...", true);
  Request("cleartaskstate", stateText_);
  std::string written = params;
  Request("write", written);
  if (loaded) Request("cleartaskstate", stateText_);
  if (progress_) progress_->SetCaption("舍位平衡完成!");
}

void TAbstractTaskBalance::AdjustToUnitList(const std::vector<std::string>& names) {
  AdjustToUnitByNames(core::JoinStrings(names, ","));
}

void TAbstractTaskBalance::AdjustToUnitByNames(const std::string& commaList) {
  const TBalanceRequestMode mode{false, true, kBalanceCheck};
  AdjustToUnit(commaList, &mode);
}

std::vector<std::string> TAbstractTaskBalance::AllReportNames() {
  std::vector<std::string> names;
  if (!task_) return names;
  const int count = task_->getReportCount() + task_->getAnalysisReportCount();
  for (int i = 0; i < count; ++i)
    if (core::Ref<model::IReport> report = task_->getReportbyIndex(i)) names.push_back(report->getName());
  return names;
}

void TAbstractTaskBalance::ReservedList(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const int index = IndexOfName(name);
    if (index >= 0) balances_[index]->ReservedProc15();
  }
}

void TAbstractTaskBalance::ReservedByNames(const std::string& commaList) {
  ReservedList(model::TrimText(commaList) == "*" ? AllReportNames() : SplitBalanceNames(commaList));
}

void TAbstractTaskBalance::EndReportBalance(model::IReport* report) {
  if (!report) return;
  const int index = IndexOfName(report->getName());
  if (index >= 0) balances_[index]->EndBalance();
}

void TAbstractTaskBalance::EndBalanceByNames(const std::string& commaList) {
  EndBalanceList(model::TrimText(commaList) == "*" ? AllReportNames() : SplitBalanceNames(commaList));
}

void TAbstractTaskBalance::EndBalanceList(const std::vector<std::string>& names) {
  balancing_ = false;
  for (const std::string& name : names) {
    core::Ref<model::IReport> report = task_ ? task_->getReportByName(name) : nullptr;
    EndReportBalance(report.get());
  }
  Request("settaskstate", stateText_);
}

}  // namespace tw::engine
