#include "model/report/report_links.h"

#include <algorithm>
#include <utility>

#include "core/key_value.h"
#include "core/string_map.h"
#include "model/cells/special_cells.h"
#include "model/report/report.h"
#include "platform/text/gbk.h"

namespace tw::model {
namespace {

std::string MasterDetailItem(const TReport& report, const char* name) {
  std::string value;
  core::LoadParam(GetMasterDetail(report), name, &value);
  return value;
}

}  // namespace

std::string GetMasterDetail(const TReport& report) {
  return report.Properties().getValueDef("masterdetail", "");
}

std::string GetMasterDetailSource(const TReport& report) { return MasterDetailItem(report, "src"); }

std::string GetMasterDetailDest(const TReport& report) { return MasterDetailItem(report, "dest"); }

int GetLinkCellCount(const TReport& report) {
  int count = 0;
  for (int i = 0; i < report.GetCellCount(); ++i)
    if (dynamic_cast<TLinkRptCell*>(report.GetCell(i))) ++count;
  return count;
}

TLinkRptCell* GetLinkCell(const TReport& report, int index) {
  if (index < 0) return nullptr;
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

std::string GetLinkedMasterPlanar(TReport& report) {
  for (int i = 0; i < report.GetCellCount(); ++i) {
    auto* link = dynamic_cast<TLinkRptCell*>(report.GetCell(i));
    if (!link) continue;
    TReport* linked = report.FindReport(link->LinkedReportName());
    if (!linked) continue;
    const std::string dest = GetMasterDetailDest(*linked);
    if (!dest.empty()) return dest;
  }
  return {};
}

TCell* FindLinkCellTarget(const TReport& report, const std::string& linkCell) {
  for (const auto& [key, cell] : report.LinkCellTargets())
    if (text::AnsiSameText(key, linkCell)) return cell;
  return nullptr;
}

const std::vector<int>* BuildLinkCellOrder(
    TReport& report, const std::function<int(const std::string&)>& positionOf) {
  const auto& targets = report.LinkCellTargets();
  if (report.LinkCellOrder() || targets.empty()) return report.LinkCellOrder();
  std::vector<std::pair<int, int>> found;  // calculation position, target index
  for (size_t i = 0; i < targets.size(); ++i)
    if (const int position = positionOf(targets[i].first); position >= 0)
      found.emplace_back(position, static_cast<int>(i));
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<int> order;
  order.reserve(found.size());
  for (const auto& entry : found) order.push_back(entry.second);
  report.SetLinkCellOrder(std::move(order));
  return report.LinkCellOrder();
}

}  // namespace tw::model
