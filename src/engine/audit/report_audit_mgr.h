#pragma once
// The audit manager of a fixed report: checks the current unit's data against the report's
// audit items and against the cells that must not be empty, sends every failure to a receiver
// and keeps the unit's "SHTAG" and the audit-detail rows in step with the result.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audit/audit_results.h"
#include "model/report/report_managers.h"

namespace tw::core {
class IProgress;
class TStringMap;
}  // namespace tw::core
namespace tw::model {
class IAuditTaskServices;
class IRpData;
class TAuditDetail;
class TAuditItem;
class TDataReport;
class TReport;
class TRowMarks;
}  // namespace tw::model

namespace tw::engine {

class TCalcExpStrInfo;
class TReportExpMgr;

class TReportAuditMgr : public model::IReportAuditMgr {
 public:
  // Without services the report's host serves when it is a task; a report of no task has no
  // close condition and no audit-detail table.
  // The report may still be under construction: it is only stored here.
  explicit TReportAuditMgr(model::TReport& report,
                           model::IAuditTaskServices* services = nullptr);
  ~TReportAuditMgr() override;

  // A failing item raises formula + "审核不通过"; off on creation.
  bool RaiseOnFailure = false;
  // While set, a passing audit leaves a failed "SHTAG" failed: the second kind of an audit of
  // both kinds keeps what the first one found marked. Off on creation.
  bool KeepFailedTags = false;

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
  void ExpandBatchItems(const TArrayValues& arrayValues) override;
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
  // "bk": the current record of the report's record set ('' when it has none).
  virtual std::string RecordNumber();
  bool AuditFormula(const std::string& condition, const std::string& left,
                    IOutputAuditInfo* receiver, model::TAuditItem& item, int subIndex,
                    const std::string& right);
  bool SetShTagFrom(bool passed);
  // AuditByKinds of the current one of many rows, with no receiver: inside a pass a row whose
  // checks all hold is checked with what the pass read once.
  bool AuditRowByKinds(TAuditKindSet kinds);
  // The data whose "SHTAG" holds the result: the report, or the current row of a planar one.
  virtual model::IRpData& TagData();
  // In a pass: the marks of TagData, found once for the pass's rows.
  model::TRowMarks& PassMarks();
  model::IAuditTaskServices* Services();

  // While one lives (nested ones join the outermost), the task's services, its close-audit
  // condition and settings, the audit-detail table's fields and the report's layout are read
  // once: nothing an audit does changes them, and a planar report audits every row with them.
  class TPassScope {
   public:
    explicit TPassScope(TReportAuditMgr& mgr);
    ~TPassScope();
    TPassScope(const TPassScope&) = delete;
    TPassScope& operator=(const TPassScope&) = delete;

   private:
    TReportAuditMgr& Mgr_;
  };
  bool InPass() const { return PassDepth_ > 0; }
  // The outermost pass has ended: what a subclass kept for it goes.
  virtual void PassEnded() {}
  // The task's close-audit condition holds.
  bool AuditClosed();
  model::TReport& Report() { return Report_; }
  // The audited report as the report that holds values ("SHTAG", changed flag).
  model::TDataReport& Data();

 private:
  bool AuditOne(model::TAuditItem& item, model::TAuditItem& formulas, int subIndex,
                const std::string& tag, IOutputAuditInfo* receiver);
  bool AuditItems(TAuditKindSet* kinds, IOutputAuditInfo* receiver, core::IProgress* progress);

 protected:
  std::string SideValue(const std::string& compiled, const std::string& formula);
  TCalcExpStrInfo& Expander() { return *Expander_; }

 private:
  int DefaultDecimals();
  // The report's formula manager when the task evaluates its formulas with it (kept a pass).
  TReportExpMgr* TaskExps();
  // The compiled condition evaluates to "T" as the host evaluates it.
  bool ConditionHolds(const std::string& condition);
  model::TAuditDetail* AuditDetail();
  bool IgnoreNotedFailures();
  // Seeks the detail row of the failure for the current unit (keyed by the item's PlanarKey).
  bool LocateDetail(model::TAuditDetail& detail, const std::string& tag,
                    const std::string& formula, const model::TAuditItem& item);
  // The shown, named, required and real cells: data index and name.
  std::vector<std::pair<int, std::string>> RequiredCells();

  struct TPass;
  struct TRowRules;
  TRowRules& RowRules(TAuditKindSet kinds);
  // The row passes the not-null check and every condition of the kinds; none when more than
  // these decide.
  std::optional<bool> RowHolds(TAuditKindSet kinds);
  bool DetailMayHoldRows(model::TAuditDetail& detail, TPass& unit);
  std::unique_ptr<TPass> Pass_;
  int PassDepth_ = 0;

  model::TReport& Report_;
  model::IAuditTaskServices* Services_;
  std::string Left_, Right_, Difference_;
  std::vector<std::string> RelatedCells_;
  std::unique_ptr<TCalcExpStrInfo> Expander_;
  std::unique_ptr<core::TStringMap> InfoMap_;
};

}  // namespace tw::engine
