/*
 * Finds the cells of a report that show other reports and puts its "linkcell" targets into
 * calculation order. The searches keep no index: they walk the cells from 0 upwards and tell a
 * link cell by its run-time type, so count, index and name lookups agree on one order.
 * BuildLinkCellOrder stores its result in the report and relies on the host for the positions.
 */
#include "model/report/report_links.h"

#include <algorithm>

#include "core/string_map.h"
#include "model/cells/special_cells.h"
#include "model/report/report.h"
#include "model/report/report_host.h"
#include "platform/text/gbk.h"

namespace tw::model {

std::string GetMasterDetail(const TReport& report) {
  return report.Properties().getValueDef("masterdetail", "");
}

int GetLinkCellCount(const TReport& report) {
  int count = 0;
  for (int i = 0; i < report.GetCellCount(); ++i)
    if (dynamic_cast<TLinkRptCell*>(report.GetCell(i))) ++count;
  return count;
}

TLinkRptCell* GetLinkCell(const TReport& report, int index) {
  if (index < 0) return nullptr;
  // The index counts link cells only, as it drops just when the cast succeeds. With cells data,
  // link, data, link and index 1, the first link lowers it to 0 and the second is returned.
  for (int i = 0; i < report.GetCellCount(); ++i)
    if (auto* link = dynamic_cast<TLinkRptCell*>(report.GetCell(i)); link && index-- == 0)
      return link;
  return nullptr;
}

TLinkRptCell* FindLinkCellByReport(const TReport& report, const std::string& reportName) {
  for (int i = 0; i < report.GetCellCount(); ++i)
    if (auto* link = dynamic_cast<TLinkRptCell*>(report.GetCell(i));
        link && text::AnsiSameText(link->LinkedReportName(), reportName))
      return link;
  return nullptr;
}

bool HasLinkTo(const TReport& report, const std::string& reportName) {
  return FindLinkCellByReport(report, reportName) != nullptr;
}

TCell* FindLinkCellTarget(const TReport& report, const std::string& linkCell) {
  for (const auto& [key, cell] : report.LinkCellTargets())
    if (text::AnsiSameText(key, linkCell)) return cell;
  return nullptr;
}

void TReport::BuildLinkCellOrder() {
  // An order already built is kept, so targets added later do not enter it by another call.
  if (LinkCellTargets_.empty() || LinkCellOrder_) return;
  std::vector<std::pair<int, int>> found;  // position in the calculation order, target index
  // Targets without a position in the calculation order (negative) are left out, so the result may
  // be shorter than LinkCellTargets_. Positions 7, -1, 2 give the pairs (7,0), (2,2) and the order
  // 2, 0.
  for (size_t i = 0; i < LinkCellTargets_.size(); ++i)
    if (const int position = Host().CalcOrderPosition(LinkCellTargets_[i].first); position >= 0)
      found.emplace_back(position, static_cast<int>(i));
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  LinkCellOrder_ = std::make_unique<std::vector<int>>();
  for (const auto& [position, index] : found) LinkCellOrder_->push_back(index);
}

}  // namespace tw::model
