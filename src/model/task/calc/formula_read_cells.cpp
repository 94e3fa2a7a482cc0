#include "model/task/calc/formula_read_cells.h"

#include <unordered_map>

#include "core/cell_code.h"
#include "formula/cell_ranges.h"
#include "formula/rp_parser.h"
#include "model/report/report.h"
#include "model/report/report_host.h"
#include "platform/text/gbk.h"

namespace tw::model {

struct TFormulaReadCells::TState {
  // Lookups by a view of the name without making a string.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
  };
  using TNameMap = std::unordered_map<std::string, int, TNameHash, std::equal_to<>>;
  using TReportsByName = std::unordered_map<std::string, TReport*, TNameHash, std::equal_to<>>;

  engine::TRpParser Parser;
  std::vector<std::string> Range;
  // What each host's FindReport gave for a name, exactly as written.
  std::vector<std::pair<IReportHost*, TReportsByName>> Hosts;
  // Per report with headers: upper-case header name -> first header of that name.
  std::unordered_map<const TReport*, TNameMap> Headers;

  // report.FindReport(name): the report itself for its own name, else its host's report.
  TReport* ReportNamed(TReport& report, std::string_view name) {
    if (text::AnsiSameText(name, report.Name)) return &report;
    IReportHost* host = &report.Host();
    TReportsByName* known = nullptr;
    for (auto& [each, reports] : Hosts)
      if (each == host) known = &reports;
    if (!known) known = &Hosts.emplace_back(host, TReportsByName()).second;
    if (auto it = known->find(name); it != known->end()) return it->second;
    TReport* found = host->FindReport(std::string(name));
    known->emplace(std::string(name), found);
    return found;
  }

  // report.IndexOfHeader(name): the first header of the name in any case, -1.
  int HeaderIndex(const TReport& report, std::string_view name) {
    if (report.GetHeaderCount() == 0) return -1;
    auto [it, made] = Headers.try_emplace(&report);
    TNameMap& names = it->second;
    if (made)
      for (int i = 0; i < report.GetHeaderCount(); ++i)
        names.emplace(text::AnsiUpperCase(report.GetHeaderName(i)), i);
    const auto found = names.find(text::AnsiUpperCase(name));
    return found == names.end() ? -1 : found->second;
  }
};

TFormulaReadCells::TFormulaReadCells() : State_(std::make_unique<TState>()) {}
TFormulaReadCells::~TFormulaReadCells() = default;

TCell* TFormulaReadCells::Find(TReport& report, std::string_view reference) {
  // As FindCell: "report->" names another report, whose FindCell reads the rest again; in the
  // report itself the rest is a header name or a grid name.
  TReport* at = &report;
  while (true) {
    const size_t gt = reference.find('>');
    if (gt == std::string_view::npos) break;
    const std::string_view reportName = reference.substr(0, gt == 0 ? 0 : gt - 1);
    reference.remove_prefix(gt + 1);
    if (reportName.empty()) break;
    TReport* other = State_->ReportNamed(*at, reportName);
    if (!other) return nullptr;
    if (other == at) break;
    at = other;
  }
  if (const int header = State_->HeaderIndex(*at, reference); header >= 0)
    return at->GetHeader(header);
  int row = -1, col = -1;
  if (!core::GetRowColByCellName(reference, &row, &col)) return nullptr;
  return at->SlotCell(row, col);
}

void TFormulaReadCells::Read(TReport& report, std::string_view formula,
                             std::vector<TCell*>* cells) {
  cells->clear();
  engine::TRpParser& parser = State_->Parser;
  parser.SetText(formula);
  const auto hasCell = [this, &report](const std::string& reportName, int row, int col) {
    TReport* target = reportName.empty() ? &report : State_->ReportNamed(report, reportName);
    return target && target->SlotCell(row, col) != nullptr;
  };
  while (true) {
    const char kind = parser.NextToken();
    if (kind == engine::kTokEnd) break;
    if (kind != engine::kTokName) continue;
    const std::string name = parser.TokenString();
    if (name.find("@-") != std::string::npos) continue;
    if (name.find(':') == std::string::npos) {
      if (TCell* cell = Find(report, name)) cells->push_back(cell);
      continue;
    }
    std::vector<std::string>& range = State_->Range;
    range.clear();
    if (!engine::ExpandCellRangeList(name, &range, hasCell)) continue;
    for (const std::string& each : range)
      if (TCell* cell = Find(report, each)) cells->push_back(cell);
  }
}

}  // namespace tw::model
