#pragma once
// The audit manager of a fixed report: checks the current unit's data against the report's
// audit items and against the cells that must not be empty, sends every failure to a receiver
// and keeps the unit's "SHTAG" and the audit-detail rows in step with the result.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audit/audit_results.h"
#include "model/report/report_managers.h"

namespace tw::core {
class IProgress;
class TStringMap;
}  // namespace tw::core
namespace tw::model {
class IRpData;
class TAuditItem;
class TDataReport;
class TReport;
}  // namespace tw::model

namespace tw::engine {

class TAuditDetail;
class TCalcExpStrInfo;

// What an audit asks of the task beyond the report's host.
class IAuditTaskServices {
 public:
  virtual ~IAuditTaskServices() = default;
  // The task's close-audit condition holds: every check passes unevaluated.
  virtual bool IsAuditClosed() = 0;
  // The task's audit-detail table, or none.
  virtual TAuditDetail* GetAuditDetail() = 0;
  // The current unit: report period, unit code, unit type.
  virtual void CurrentUnit(std::string* bbq, std::string* id, std::string* type) = 0;
  // The compiled formula of the task's calculation item of that name ('' when none).
  virtual std::string CalcItemCompiled(const std::string& name) = 0;
  // While a list is given, every formula that reads a planar row by key adds the report name in
  // capitals, "->" and the key to it, once each; none switches recording off.
  virtual void SetRowRecording(std::vector<std::string>* list) = 0;
};

class TReportAuditMgr : public model::IReportAuditMgr {
 public:
  // services may be none (no close condition, no audit-detail table).
  explicit TReportAuditMgr(model::TDataReport& report, IAuditTaskServices* services = nullptr);
  ~TReportAuditMgr() override;

  // A failing item raises formula + "审核不通过"; off on creation.
  bool RaiseOnFailure = false;

  // The expression evaluated for the report (a task calculation item of that name first);
  // numbers not rounded by the expression itself get the task's default decimals.
  virtual std::string EvaluateExpText(const std::string& expression);
  // Not-null check (kind 0 only) and the items of the kinds; stores the result in "SHTAG".
  virtual bool AuditByKinds(TAuditKindSet kinds, IOutputAuditInfo* receiver,
                            core::IProgress* progress);
  // Not-null check and every item, "SHTAG" untouched.
  virtual bool Audit(IOutputAuditInfo* receiver, core::IProgress* progress);
  virtual bool CheckNotNull(IOutputAuditInfo* receiver);
  virtual bool AuditItem(model::TAuditItem& item, IOutputAuditInfo* receiver);

  std::string ExpandExpText(const std::string& text) override;
  void ForEachItem(const std::function<void(model::TReport&, model::TAuditItem&)>& callback);
  model::TAuditItem* FindItem(const std::string& tag);
  // Cleared, holding "rptdetail" (caption, or alias without one).
  core::TStringMap& GetInfoMap();

  // Texts of the last failure.
  const std::string& LeftValue() const { return Left_; }
  const std::string& RightValue() const { return Right_; }
  const std::string& Difference() const { return Difference_; }

 protected:
  // The planar key of the row audited ('' for a fixed report).
  virtual std::string PlanarKey(const model::TAuditItem& item) { (void)item; return {}; }
  virtual std::string RecordNumber() { return {}; }
  bool AuditFormula(const std::string& condition, const std::string& left,
                    IOutputAuditInfo* receiver, model::TAuditItem& item, int subIndex,
                    const std::string& right);
  bool SetShTagFrom(bool passed);
  // The data whose "SHTAG" holds the result: the report, or the current row of a planar one.
  virtual model::IRpData& TagData();
  IAuditTaskServices* Services() { return Services_; }
  model::TDataReport& Report() { return Report_; }

 private:
  bool AuditOne(model::TAuditItem& item, model::TAuditItem& formulas, int subIndex,
                const std::string& tag, IOutputAuditInfo* receiver);
  bool AuditItems(TAuditKindSet* kinds, IOutputAuditInfo* receiver, core::IProgress* progress);

 protected:
  std::string SideValue(const std::string& compiled, const std::string& formula);
  TCalcExpStrInfo& Expander() { return *Expander_; }

 private:
  int DefaultDecimals();

  model::TDataReport& Report_;
  IAuditTaskServices* Services_;
  std::string Left_, Right_, Difference_;
  std::vector<std::string> RelatedCells_;
  std::unique_ptr<TCalcExpStrInfo> Expander_;
  std::unique_ptr<core::TStringMap> InfoMap_;
};

}  // namespace tw::engine
