#include "engine/audit/task_audit.h"

#include "core/exception.h"
#include "core/progress.h"
#include "engine/audit/report_audit_mgr.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"

namespace tw::engine {
namespace {

constexpr TAuditKindSet kLogical = 1;         // kind 0
constexpr TAuditKindSet kReasonableness = 2;  // kind 1

TReportAuditMgr* AuditMgrOf(model::TReport& report) {
  return dynamic_cast<TReportAuditMgr*>(report.GetAuditMgr());
}

bool IsAudited(model::TTask& task, model::TReportProxy& entry, model::TReport& report) {
  if (task.GetNeedCalcHideRpt() || entry.IsVisible() || entry.CalcWithLinkedReports())
    return true;
  return report.IsPlanar() &&
         (!report.GetMasterDetailSource().empty() || !report.GetMasterDetailDest().empty());
}

// A switch of the manager set for the time of one report's audit.
class SwitchScope {
 public:
  SwitchScope(bool& flag, bool on) : Flag_(flag), Old_(flag) { flag = on; }
  ~SwitchScope() { Flag_ = Old_; }
  SwitchScope(const SwitchScope&) = delete;
  SwitchScope& operator=(const SwitchScope&) = delete;

 private:
  bool& Flag_;
  bool Old_;
};

// One kind over one report: false when it failed or raised; a raise with stopOnError stops
// that kind for the reports after it.
void AuditKind(TReportAuditMgr& mgr, TAuditKindSet kinds, IOutputAuditInfo* receiver,
               core::IProgress* progress, bool stopOnError, bool& passed, bool& stopped) {
  try {
    if (!mgr.AuditByKinds(kinds, receiver, progress)) passed = false;
  } catch (const std::exception& e) {
    if (core::IsCancel(e)) throw;
    passed = false;
    if (stopOnError) stopped = true;
  }
}

}  // namespace

TTaskAuditOutcome AuditAllReports(model::TTask& task, IOutputAuditInfo* receiver,
                                  core::IProgress* progress, bool inf, bool err,
                                  bool stopOnError) {
  TTaskAuditOutcome outcome;
  const int count = task.GetDataReportCount();
  if (progress) {
    progress->ShowState("审核");
    progress->SetProgress(0, count, 1, 0);
  }
  bool errStopped = false, infStopped = false;
  try {
    for (int i = 0; i < count; ++i) {
      model::TReportProxy* entry = task.GetDataReportProxy(i);
      model::TReport* report = entry ? entry->GetReport() : nullptr;
      TReportAuditMgr* mgr = report ? AuditMgrOf(*report) : nullptr;
      if (mgr && IsAudited(task, *entry, *report)) {
        if (progress) progress->SetCaption("正在审核报表:" + report->Name);
        SwitchScope raising(mgr->RaiseOnFailure, stopOnError);
        const bool logical = err && !errStopped;
        if (logical)
          AuditKind(*mgr, kLogical, receiver, progress, stopOnError, outcome.errPassed,
                    errStopped);
        // "SHTAG" marks the report or row failed when either kind failed: the second kind
        // does not clear what the first one marked.
        SwitchScope keeping(mgr->KeepFailedTags, logical);
        if (inf && !infStopped)
          AuditKind(*mgr, kReasonableness, receiver, progress, stopOnError, outcome.infPassed,
                    infStopped);
        auto* data = dynamic_cast<model::TDataReport*>(report);
        if (data && data->Modified()) outcome.changedReports.push_back(report->Name);
      }
      if (progress) {
        progress->StepIt(0);
        progress->CheckCancel();
      }
    }
  } catch (const std::exception&) {
    // A cancel or a failure ends the audit; the results found so far stay in the receiver.
    // Reports left unaudited are no pass: the unit's flags must not say the data passed.
    if (err) outcome.errPassed = false;
    if (inf) outcome.infPassed = false;
  }
  const std::string& id = task.CurrentBbh.id;
  const std::string& type = task.CurrentBbh.type_;
  if (!id.empty()) {
    if (inf) task.SetBbhOptionFlag2(task.CurrentBbq, id, type, outcome.infPassed);
    if (err) task.SetBbhOptionFlag(task.CurrentBbq, id, outcome.errPassed, type);
  }
  return outcome;
}

bool AuditReport(model::TTask& task, const std::string& reportName, TAuditKindSet kinds,
                 IOutputAuditInfo* receiver, core::IProgress* progress) {
  model::TReport* report = task.FindReportProxy(reportName, true)->GetReport();
  TReportAuditMgr* mgr = report ? AuditMgrOf(*report) : nullptr;
  if (!mgr) return true;
  if (progress) progress->SetCaption("正在审核报表:" + report->Name);
  return mgr->AuditByKinds(kinds, receiver, progress);
}

}  // namespace tw::engine
