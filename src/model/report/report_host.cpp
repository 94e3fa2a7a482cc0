/*
 * Holds the host defaults that need the full report and cell types, the shared default host, and
 * one program-wide pair of manager creators that is set together and read separately.
 */
#include "model/report/report_host.h"

#include "model/cell.h"
#include "model/report/report.h"
#include "model/report/report_managers.h"

namespace tw::model {

IReportHost& DefaultReportHost() {
  static IReportHost host;
  return host;
}

int IReportHost::GetCellDecimals(TReport& report, const TDataCell& cell) {
  (void)report;
  return cell.GetDecLen();
}

// The function keeps the host and the report by reference, so it must not outlive either.
std::function<int(const TDataCell&)> IReportHost::CellDecimalsOfWalk(TReport& report) {
  return [this, &report](const TDataCell& cell) { return GetCellDecimals(report, cell); };
}

bool IReportHost::IsReportVisible(TReport& report) { return report.IsVisible; }

namespace {

struct TManagerCreators {
  TReportExpMgrCreator Exp;
  TReportAuditMgrCreator Audit;
};

// Built on first use, so creators can be registered during static initialization; both are empty
// until then.
TManagerCreators& Creators() {
  static TManagerCreators creators;
  return creators;
}

}  // namespace

void SetReportManagerCreators(TReportExpMgrCreator expCreator,
                              TReportAuditMgrCreator auditCreator) {
  Creators().Exp = std::move(expCreator);
  Creators().Audit = std::move(auditCreator);
}

const TReportExpMgrCreator& ReportExpMgrCreator() { return Creators().Exp; }
const TReportAuditMgrCreator& ReportAuditMgrCreator() { return Creators().Audit; }

}  // namespace tw::model
