#pragma once
// The link cells of a report (cells that show another report), the cells that other cells point
// to with "linkcell", and the master/detail setting between a variable-length report and the
// fixed form that shows one of its records.
#include <functional>
#include <string>
#include <vector>

namespace tw::model {

class TCell;
class TLinkRptCell;
class TReport;

// The setting "masterdetail" and its "src" (the fixed form) and "dest" (the variable-length
// report) items; '' when absent.
std::string GetMasterDetail(const TReport& report);
std::string GetMasterDetailSource(const TReport& report);
std::string GetMasterDetailDest(const TReport& report);

// The link cells in placing order; none outside the count.
int GetLinkCellCount(const TReport& report);
TLinkRptCell* GetLinkCell(const TReport& report, int index);
// Some link cell shows the report (any case).
bool HasLinkTo(const TReport& report, const std::string& reportName);
TLinkRptCell* FindLinkCellByReport(const TReport& report, const std::string& reportName);
// The first "dest" of a report that a link cell shows (reports the task does not know are
// skipped); ''.
std::string GetLinkedMasterPlanar(TReport& report);
// The cell stored under a "linkcell" text (any case); none.
TCell* FindLinkCellTarget(const TReport& report, const std::string& linkCell);
// The report's link-cell order, built once when the report has link targets: the positions in
// LinkCellTargets ordered by the calculation-order position of their "linkcell" text
// (positionOf answers -1 for a text that is not in the order; such targets are left out).
// None while the report has no link targets.
const std::vector<int>* BuildLinkCellOrder(
    TReport& report, const std::function<int(const std::string&)>& positionOf);

}  // namespace tw::model
