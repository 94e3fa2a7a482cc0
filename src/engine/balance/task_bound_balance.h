#pragma once
// The rounding balance bound to the task model: report balances that keep their mark and unit
// head in the report object, a task balance that reads its settings from the task's options,
// and the factory of balance copies laid out like the reports' own record sets. The factory is
// installed when this part of the engine is linked in.
#include <functional>
#include <string>

#include "engine/balance/rpt_balance.h"
#include "engine/balance/task_balance.h"

namespace tw::model {
class TReport;
}

namespace tw::engine {

// A task option's text by name ('' when absent).
using TTaskOptionReader = std::function<std::string(const std::string& name)>;

// Fills the settings from a task's options: "AdjustRate", "ReserveredDec", "Adjuststr" (stored
// escaped), "NeedBalanceInBalance" ("true" in any case), "BalanceDegree",
// "MarginDistributeMethod"; absent or unreadable ones give 0, empty or false. AdjustToUnit is
// left as it is.
void ReadRoundBalanceOption(const TTaskOptionReader& options, TRoundBalanceOption& option);

class TRptBalance : public TAbstractRptBalance {
 public:
  // task: the task whose report entry holds the report object (borrowed; it outlives this).
  TRptBalance(model::ITask* task, core::Ref<model::IReport> report);
  ~TRptBalance() override;

  void SetBalanced(bool flag) override;
  void ApplyUnitAdjust(const std::string& params) override;
  double GetUnitRate() override;
  bool IsBalanced() override;
  // The report is shown and its setting "NeedAdjust" holds.
  bool NeedBalance() override;
  // NeedBalance, and the cell is a data cell whose "IsUnitAdjust" holds.
  bool CellNeedBalance(model::TCell* cell) override;

 protected:
  // The data cell whose record-set field has that name (else the data cell of that name).
  model::TCell* FieldCell(const std::string& fieldName) override;

 private:
  // The report object of the task's entry of that name; none when it cannot be had.
  model::TReport* ReportObject();

  model::ITask* task_;
};

class TTaskBalance : public TAbstractTaskBalance {
 public:
  explicit TTaskBalance(core::Ref<model::ITask> task);
  ~TTaskBalance() override;

  core::Ref<IRptBalance> CreateRptBalance(const std::string& name) override;
  void LoadOption(TRoundBalanceOption& option) override;
};

// The balance a task makes on first use and owns.
core::Ref<ITaskBalance> NewTaskBalance(core::Ref<model::ITask> task);

class TRptBalanceDataFactoryImpl : public core::TMyInterfacedObject, public IRptBalanceDataFactory {
 public:
  TRptBalanceDataFactoryImpl() : TMyInterfacedObject(true) {}
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  // A new empty record set with the fields and index tags of the report's, "MAININDEX"
  // selected; raises when the report or its task cannot be had.
  core::Ref<model::IDataset> CreateBalanceData(model::IReport* report) override;
};

}  // namespace tw::engine
