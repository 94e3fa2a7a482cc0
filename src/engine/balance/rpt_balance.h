#pragma once
// The balance of one report: switching the report between its own record set and a balance
// copy, and rounding the own figures into the copy (scaled to the task's unit, with the kept
// decimals). The task-bound hooks (balanced flag, unit head, which cells take part) are left to
// a subclass; the balance copy comes from the one installed IRptBalanceDataFactory.
//
// The own data is set aside exactly when the copy is swapped in and is given back exactly once:
// whatever order the operations come in, a report's own record set is never lost or replaced.
#include <optional>
#include <string>

#include "core/interfaced_object.h"
#include "core/ref.h"
#include "engine/balance/balance_types.h"

namespace tw::core {
class IProgress;
}

namespace tw::model {
class IDataset;
class IReport;
class TCell;
struct TFieldInfo;
}  // namespace tw::model

namespace tw::engine {

// Raised before anything is switched or scaled when the settings give no usable scale.
inline constexpr const char* kMsgBadAdjustRate = "舍位平衡的换算比率必须大于0!";

// True when the rate can scale figures: a finite number above 0.
bool IsUsableAdjustRate(double rate);

// One figure of the own data rounded for the balance copy: magnitudes below 0.000001 count as 0;
// the value times scale is written in fixed point with the kept decimals (none for an integer
// field, type letter I), halves away from zero on its decimal digits, and read back. Negative
// figures are rounded like positive ones.
long double RoundBalanceValue(long double value, const model::TFieldInfo& field,
                              const TRoundBalanceOption* option, long double scale);
// The decimals a rounded figure keeps: none for an integer field or without settings.
int BalanceDecimals(const model::TFieldInfo& field, const TRoundBalanceOption* option);

class IRptBalance : public virtual core::IInterface {
 public:
  virtual IRptBalance* SetOnProgress(TRptBalanceCallback callback) = 0;
  virtual void SetBalanced(bool flag) = 0;
  // Shows the unit head text ("adjustheadstr") and the decimals ("dec") of a parameter text;
  // an empty text puts the report's own head and decimals back.
  virtual void ApplyUnitAdjust(const std::string& params) = 0;
  virtual double GetUnitRate() = 0;
  virtual bool IsBalanced() = 0;
  virtual core::Ref<model::IReport> GetReport() = 0;
  // The balance copy (empty before PrepareBalanceData).
  virtual core::Ref<model::IDataset> GetDataObject() = 0;
  // Copies every record of the own data into the balance copy, rounding the figures of the
  // cells that take part.
  virtual void RoundReport(core::IProgress* progress) = 0;
  // The balancing itself is the report server's; this only reports the step.
  virtual void BalanceReport(core::IProgress* progress) = 0;
  virtual bool NeedBalance() = 0;
  virtual bool CellNeedBalance(model::TCell* cell) = 0;
  virtual void ReservedProc14() = 0;
  virtual void ReservedProc15() = 0;
  // Not balanced: marks it, swaps the copy in and applies the unit settings.
  virtual void BeginBalance() = 0;
  virtual void RoundAndBalance(core::IProgress* progress) = 0;
  // Installs the balance copy in the report unless the own data is already set aside.
  virtual void SwapInBalanceData(core::IProgress* progress) = 0;
  virtual void NotifyStart(core::IProgress* progress) = 0;
  // Marks the report balanced and empties (or makes) the balance copy.
  virtual void PrepareBalanceData() = 0;
  virtual void LoadAdjustSettings() = 0;
  // Gives the own data back (when it is set aside), clears the mark and the unit settings.
  virtual void EndBalance() = 0;
  // Keeps a copy of the settings (nullptr: none); raises kMsgBadAdjustRate, changing nothing,
  // for a rate that gives no scale.
  virtual void SetOption(const TRoundBalanceOption* option) = 0;
  virtual void ReservedProc24() = 0;
};

class TAbstractRptBalance : public core::TMyInterfacedObject, public virtual IRptBalance {
 public:
  // Counted: the last reference frees it.
  explicit TAbstractRptBalance(core::Ref<model::IReport> report);
  // Own data still set aside goes back into the report; never raises.
  ~TAbstractRptBalance() override;

  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }

  IRptBalance* SetOnProgress(TRptBalanceCallback callback) override;
  core::Ref<model::IReport> GetReport() override { return report_; }
  core::Ref<model::IDataset> GetDataObject() override { return balanceCopy_; }
  void RoundReport(core::IProgress* progress) override;
  void BalanceReport(core::IProgress* progress) override;
  void ReservedProc14() override {}
  void ReservedProc15() override {}
  void BeginBalance() override;
  void RoundAndBalance(core::IProgress* progress) override;
  void SwapInBalanceData(core::IProgress* progress) override;
  void NotifyStart(core::IProgress* progress) override;
  void PrepareBalanceData() override;
  void LoadAdjustSettings() override;
  void EndBalance() override;
  void SetOption(const TRoundBalanceOption* option) override;
  void ReservedProc24() override {}

  // The own record set while the copy is shown; empty otherwise.
  const core::Ref<model::IDataset>& OwnData() const { return ownData_; }
  const std::string& HeadText() const { return headText_; }
  long double Scale() const { return scale_; }
  bool WasBalanced() const { return wasBalanced_; }

 protected:
  // The head text the report shows while balanced.
  virtual std::string HeadTextOf(const TRoundBalanceOption& option);
  // The report's cell of a record-set field: by default the data cell of that name.
  virtual model::TCell* FieldCell(const std::string& fieldName);
  void Notify(TRptBalanceStep step);
  std::string ReportName();

 private:
  void SwapCopyIn();

  core::Ref<model::IReport> report_;
  std::optional<TRoundBalanceOption> option_;
  core::Ref<model::IDataset> ownData_;
  core::Ref<model::IDataset> balanceCopy_;
  TRptBalanceCallback callback_;
  bool wasBalanced_ = false;
  std::string headText_;
  long double scale_ = 1;
};

// Makes the balance copy of a report: a new empty record set with the fields of the report's.
class IRptBalanceDataFactory : public virtual core::IInterface {
 public:
  virtual core::Ref<model::IDataset> CreateBalanceData(model::IReport* report) = 0;
};

// The one installed factory (empty until one installs itself at start-up).
void SetBalanceDataFactory(core::Ref<IRptBalanceDataFactory> factory);
core::Ref<IRptBalanceDataFactory> GetBalanceDataFactory();

}  // namespace tw::engine
