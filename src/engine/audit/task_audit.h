#pragma once
// Audits over the reports of a task for its current unit: every audited report in task order
// (the audit-all of the workspace) or one report, each through its own audit manager, all
// results to one receiver. The unit's audit flags in the information table follow the audit
// of all reports.
#include <string>
#include <vector>

#include "engine/audit/audit_results.h"

namespace tw::core {
class IProgress;
}
namespace tw::model {
class TTask;
}

namespace tw::engine {

struct TTaskAuditOutcome {
  bool errPassed = true;  // the logical items and the not-null checks
  bool infPassed = true;  // the reasonableness items
  // The data reports whose data the audit changed ("SHTAG", audit-detail rows), in task order;
  // the caller posts them.
  std::vector<std::string> changedReports;
};

// Audits every data report that is shown, calculates with shown linked reports, is a
// variable-length report with a master-detail link, or every one when the task calculates
// hidden reports: err the logical kind, inf the reasonableness kind. With stopOnError an item
// failing raises, which ends the audits of that kind for the remaining reports. An exception
// (a cancel too) ends the loop; what was found stays in the receiver and the kinds asked count
// as failed, since reports went unaudited. Afterwards the unit's
// logical flag (first character of "OPTION") follows errPassed when err was asked, its
// reasonableness flag (second character) infPassed when inf was asked.
TTaskAuditOutcome AuditAllReports(model::TTask& task, IOutputAuditInfo* receiver,
                                  core::IProgress* progress, bool inf, bool err,
                                  bool stopOnError);

// Audits one report of the task for the current unit in the kinds (a planar report row by row);
// true when it passed. Raises "报表不存在:" + name for a report the task does not have; a report
// without an audit manager passes.
bool AuditReport(model::TTask& task, const std::string& reportName, TAuditKindSet kinds,
                 IOutputAuditInfo* receiver, core::IProgress* progress);

}  // namespace tw::engine
