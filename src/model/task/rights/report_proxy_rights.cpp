// Rights and visibility of a report entry.
#include <vector>

#include "core/key_value.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/prop_text.h"
#include "model/cells/special_cells.h"
#include "model/report/report.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"

namespace tw::model {
namespace {

// The value of "R" or "W" in the rights text (names and values upper-cased).
std::string RightsList(const std::string& rights, const char* name) {
  std::string value;
  // The whole text is upper-cased before the lookup, so a lower-case "r" in it is found as well;
  // the name asked for must be upper case.
  core::LoadParam(text::AnsiUpperCase(rights), name, &value);
  return value;
}

// A comma-separated list of report names holds the name: whole names only, so a right for
// "BA" never grants "A".
bool ListHoldsName(const std::string& list, const std::string& upperName) {
  std::vector<std::string> names;
  core::SplitToArray(&names, list, ",");
  for (const std::string& name : names)
    if (text::AnsiUpperCase(TrimText(name)) == upperName) return true;
  return false;
}

}  // namespace

bool TReportProxy::HasReadRight() {
  const std::string& rights = Task_->ReportRights;
  if (rights == "*") return true;
  // The rights text is asked first and the unit's permissions last, so a report missing from the R
  // list can still be readable through PermitRead.
  const std::string list = RightsList(rights, "R");
  if (list == "*" || ListHoldsName(list, text::AnsiUpperCase(RptName))) return true;
  return PermitRead();
}

// A right to write includes the right to read, so a report listed only under W is readable too.
bool TReportProxy::CanRead() { return IsNotDataReport() || HasReadRight() || CanWrite(); }

bool TReportProxy::CanWrite() {
  const std::string& rights = Task_->ReportRights;
  if (rights == "*") return true;
  const std::string list = RightsList(rights, "W");
  if (list == "*" || ListHoldsName(list, text::AnsiUpperCase(RptName)) || IsNotDataReport())
    return true;
  return PermitWrite();
}

bool TReportProxy::PermitRead() {
  // All rights or a view settles it before the unit's permission set is consulted, so that set
  // restricts neither.
  if (TTask::AllRights() || IsView()) return true;
  return Task_->Permission().IsReportVisible(RptName);
}

bool TReportProxy::PermitWrite() {
  if (TTask::AllRights() || IsView()) return true;
  return Task_->Permission().IsReportWritable(RptName);
}

bool TReportProxy::PermitCellRead(const std::string& cell) {
  if (TTask::AllRights() || IsView()) return true;
  return !Task_->Permission().IsCellHidden(RptName, cell);
}

int TReportProxy::GetCellRight(const std::string& cell) {
  if (TTask::AllRights()) return 0;
  const TBbhPermission& permission = Task_->Permission();
  if (permission.IsCellHidden(RptName, cell)) return kLevelHidden;
  return permission.IsCellWritable(RptName, cell) ? kLevelWrite : kLevelRead;
}

// Besides answering, this stores the result in VisibleState and may calculate the report, so a
// call can change data.
bool TReportProxy::IsVisible() {
  bool visible = false;
  // Online read mode shows a readable report without regard to an empty unit, the display
  // condition or the report's own flag.
  if (Task_->OnlineReadMode && CanRead()) {
    visible = true;
  } else if (CanRead() || ListHoldsName(Task_->AlwaysListed, text::AnsiUpperCase(RptName))) {
    if (Task_->IsBbhEmpty()) {
      visible = true;
    } else if (!DispConditionHz.empty() && Task_->EvaluateXxbExp(DispConditionHz) != "T") {
      visible = false;
    } else {
      visible = !Report_ || Report_->IsVisible;
    }
  }
  if (visible && !VisibleState && !Task_->GetNeedCalcHideRpt()) {
    // Hidden reports are not kept calculated: catch up as the report shows again.
    VisibleState = true;
    // VisibleState is already true here, so an IsVisible call made during the calculation does not
    // start another one.
    if (Report_) CalcReport(nullptr);
  }
  VisibleState = visible;
  return visible;
}

bool TReportProxy::NeedsAdjust() {
  // The visibility test comes first, so GetReport is not asked here for a hidden report.
  return IsVisible() && GetReport() && Report_->Properties().getBool("NeedAdjust", false);
}

bool TReportProxy::IsCellUnitAdjust(const std::string& cellName) {
  TReport* report = GetReport();
  if (!report || !report->Properties().getBool("NeedAdjust", false)) return false;
  TCell* cell = report->FindCell(cellName);
  // Cells take part unless told otherwise: a name not found or a property other than "false" gives
  // true.
  return !cell || cell->GetPropValue("IsUnitAdjust") != "false";
}

bool TReportProxy::AnyLinkedReportVisible() {
  TReport* report = GetReport();
  if (!report) return false;
  for (int i = 0; i < report->GetCellCount(); ++i) {
    auto* link = dynamic_cast<TLinkRptCell*>(report->GetCell(i));
    if (!link) continue;
    try {
      TReportProxy* linked = Task_->FindReportProxy(link->LinkedReportName());
      if (linked && linked->IsVisible()) return true;
    } catch (const std::exception&) {
      // A linked report that cannot answer counts as hidden.
    }
  }
  return false;
}

bool TReportProxy::CalcWithLinkedReports() {
  // The linked reports are asked before the task property, so IsVisible may calculate one of them
  // even when the property is false.
  return AnyLinkedReportVisible() && Task_->AddProps().getBool("linkrptcalcandaudit", false);
}

void TReportProxy::SetIsAutoSum(bool value) { IsAutoSum = value; }

}  // namespace tw::model
