#pragma once
// The link cells of a report (cells that show another report), the cells that other cells point
// to with "linkcell" (their calculation order is TReport::BuildLinkCellOrder, defined here), and
// the master/detail setting between a variable-length report and the fixed form that shows one
// of its records (the copying is in report_master_detail.cpp).
#include <string>

namespace tw::model {

class TCell;
class TLinkRptCell;
class TReport;

// The setting "masterdetail" ('' when absent); its "src" (the fixed form) and "dest" (the
// variable-length report) items are TReport::GetMasterDetailSource and GetMasterDetailDest.
std::string GetMasterDetail(const TReport& report);

// The link cells in placing order; none outside the count.
int GetLinkCellCount(const TReport& report);
TLinkRptCell* GetLinkCell(const TReport& report, int index);
// Some link cell shows the report (any case).
bool HasLinkTo(const TReport& report, const std::string& reportName);
TLinkRptCell* FindLinkCellByReport(const TReport& report, const std::string& reportName);
// The cell stored under a "linkcell" text (any case); none.
TCell* FindLinkCellTarget(const TReport& report, const std::string& linkCell);

}  // namespace tw::model
