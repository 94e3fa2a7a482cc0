#pragma once
// The balance of a task: the report balances it made (one per report name, made on first use),
// the task's balance settings, and the runs over many reports — local rounding, switching to
// balanced data that the host obtains through data requests, and ending the balance. What is
// bound to the task model (making a report balance, reading the settings) is left to a subclass.
#include <string>
#include <vector>

#include "core/interfaced_object.h"
#include "core/ref.h"
#include "engine/balance/balance_types.h"

namespace tw::core {
class IProgress;
}

namespace tw::model {
class IReport;
class ITask;
}  // namespace tw::model

namespace tw::engine {

class IRptBalance;

// Report masks of CollectBalanceReports.
inline constexpr int kBalanceFixedReports = 1;   // the information table and fixed data reports
inline constexpr int kBalancePlanarReports = 2;  // variable-length reports

// The task's reports, in task order, that take part in rounding balance ("NeedAdjust") and whose
// kind the mask selects.
std::vector<std::string> CollectBalanceReports(model::ITask& task, int mask);
// A comma list cut into trimmed names (empty items dropped).
std::vector<std::string> SplitBalanceNames(const std::string& commaList);

class ITaskBalance : public virtual core::IInterface {
 public:
  virtual bool IsBalancing() = 0;
  virtual ITaskBalance* SetOnDataRequest(TBalanceDataRequest callback) = 0;
  // For report balances made from now on.
  virtual ITaskBalance* SetOnReportProgress(TRptBalanceCallback callback) = 0;
  virtual void SetProgress(core::Ref<core::IProgress> progress) = 0;
  // A new report balance of the task's report of that name; empty when the task has no such
  // report.
  virtual core::Ref<IRptBalance> CreateRptBalance(const std::string& name) = 0;
  // The registered balance of the name, made and registered when missing; empty when the task
  // has no such report.
  virtual core::Ref<IRptBalance> GetRptBalanceByName(const std::string& name) = 0;
  virtual core::Ref<IRptBalance> GetRptBalance(int index) = 0;  // empty outside the list
  virtual void AddRptBalance(core::Ref<IRptBalance> balance) = 0;
  virtual int IndexOfName(const std::string& name) = 0;  // any case; -1
  virtual int IndexOfRptBalance(IRptBalance* balance) = 0;
  virtual int Clear() = 0;  // answers 0
  virtual void Remove(IRptBalance* balance) = 0;
  virtual void DeleteByName(const std::string& name) = 0;
  // Ends the report's balance and forgets it; an index outside the list is ignored.
  virtual void Delete(int index) = 0;
  virtual int Count() = 0;
  virtual core::Ref<model::ITask> GetTask() = 0;
  // Fills the settings from the task's options (AdjustToUnit is left as the caller set it).
  virtual void LoadOption(TRoundBalanceOption& option) = 0;
  virtual void GetOption(TRoundBalanceOption& option) = 0;
  virtual void SetOption(const TRoundBalanceOption& option) = 0;
  // Rounds the named reports locally into their balance copies and shows the copies.
  virtual void BalanceReports(const std::vector<std::string>& names) = 0;
  virtual void BalanceAll(int mask) = 0;
  // "*" balances every report of both kinds.
  virtual void BalanceByNames(const std::string& commaList) = 0;
  // Switches the reports to balanced data that the host obtains; mode nullptr is the default
  // mode. The host may answer that the figures are only to be rounded (then the named reports
  // are rounded locally) or that nothing is to be done.
  virtual void AdjustToUnit(const std::string& commaList, const TBalanceRequestMode* mode) = 0;
  // Marks every taking-part report balanced with an empty copy and its unit settings shown.
  virtual void InitBalanceState() = 0;
  virtual void AdjustToUnitList(const std::vector<std::string>& names) = 0;
  virtual void AdjustToUnitByNames(const std::string& commaList) = 0;
  virtual void ReservedList(const std::vector<std::string>& names) = 0;
  virtual void ReservedByNames(const std::string& commaList) = 0;
  virtual void EndReportBalance(model::IReport* report) = 0;
  // "*" ends the balance of every report of the task.
  virtual void EndBalanceByNames(const std::string& commaList) = 0;
  virtual void EndBalanceList(const std::vector<std::string>& names) = 0;
  virtual void ReservedProc34() = 0;
};

class TAbstractTaskBalance : public core::TMyInterfacedObject, public virtual ITaskBalance {
 public:
  // Counted: the last reference frees it.
  explicit TAbstractTaskBalance(core::Ref<model::ITask> task);
  // Ends the balance of every report and clears the registrations; never raises.
  ~TAbstractTaskBalance() override;

  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }

  bool IsBalancing() override { return balancing_; }
  ITaskBalance* SetOnDataRequest(TBalanceDataRequest callback) override;
  ITaskBalance* SetOnReportProgress(TRptBalanceCallback callback) override;
  void SetProgress(core::Ref<core::IProgress> progress) override;
  core::Ref<IRptBalance> GetRptBalanceByName(const std::string& name) override;
  core::Ref<IRptBalance> GetRptBalance(int index) override;
  void AddRptBalance(core::Ref<IRptBalance> balance) override;
  int IndexOfName(const std::string& name) override;
  int IndexOfRptBalance(IRptBalance* balance) override;
  int Clear() override;
  void Remove(IRptBalance* balance) override;
  void DeleteByName(const std::string& name) override;
  void Delete(int index) override;
  int Count() override { return static_cast<int>(balances_.size()); }
  core::Ref<model::ITask> GetTask() override { return task_; }
  void GetOption(TRoundBalanceOption& option) override { option = option_; }
  void SetOption(const TRoundBalanceOption& option) override { option_ = option; }
  void BalanceReports(const std::vector<std::string>& names) override;
  void BalanceAll(int mask) override;
  void BalanceByNames(const std::string& commaList) override;
  void AdjustToUnit(const std::string& commaList, const TBalanceRequestMode* mode) override;
  void InitBalanceState() override;
  void AdjustToUnitList(const std::vector<std::string>& names) override;
  void AdjustToUnitByNames(const std::string& commaList) override;
  void ReservedList(const std::vector<std::string>& names) override;
  void ReservedByNames(const std::string& commaList) override;
  void EndReportBalance(model::IReport* report) override;
  void EndBalanceByNames(const std::string& commaList) override;
  void EndBalanceList(const std::vector<std::string>& names) override;
  void ReservedProc34() override {}

  // The host's task state as the last "gettaskstate" left it.
  const std::string& StateText() const { return stateText_; }

 protected:
  // Asks the host; nothing without a data-request callback.
  void Request(const std::string& command, std::string& params);
  // Fills params (and message) with the host's answer to the mode; "CANCEL" without a host.
  void RequestBalanceData(const TBalanceRequestMode& mode, std::string& message,
                          std::string& params);
  bool HasUnitBalanceData(const std::string& params);
  core::IProgress* Progress() const { return progress_.get(); }

 private:
  std::vector<std::string> AllReportNames();
  void RequireUsableRate() const;
  void StartProgress(const std::string& caption, int count);
  // Each named report gets the settings and an empty balance copy, shown (swapIn) or only
  // announced, and its unit settings; the progress steps after every name.
  void PrepareReports(const std::vector<std::string>& names, const std::string& caption, bool swapIn);
  void SwitchToObtainedData(const std::string& params);

  std::vector<std::string> names_;
  std::vector<core::Ref<IRptBalance>> balances_;
  core::Ref<model::ITask> task_;
  TRptBalanceCallback reportCallback_;
  TRoundBalanceOption option_;
  core::Ref<core::IProgress> progress_;
  bool balancing_ = false;
  TBalanceDataRequest dataRequest_;
  std::string stateText_;
};

}  // namespace tw::engine
