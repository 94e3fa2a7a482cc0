#include "model/task/calc/calc_sequence_builder.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/exception.h"
#include "formula/cell_ranges.h"
#include "formula/rp_parser.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "model/task/calc/calc_sequence.h"
#include "model/task/calc/calc_sequence_order.h"
#include "platform/text/gbk.h"

namespace tw::model {

namespace {

// The cell a reference finds, once (readers are compared by cell, not by name).
void AddFound(TReport& report, const std::string& reference, std::vector<TCell*>* cells,
              std::unordered_set<const TCell*>* seen) {
  TCell* cell = report.FindCell(reference);
  if (cell && seen->insert(cell).second) cells->push_back(cell);
}

// The cells a formula text of the report reads, in the order they are named, each once.
std::vector<TCell*> ReadCellsOf(TReport& report, const std::string& formula) {
  std::vector<TCell*> cells;
  std::unordered_set<const TCell*> seen;
  engine::TRpParser parser;
  parser.SetText(formula);
  const auto hasCell = [&report](const std::string& reportName, int row, int col) {
    TReport* target = reportName.empty() ? &report : report.FindReport(reportName);
    return target && target->SlotCell(row, col) != nullptr;
  };
  while (true) {
    const char kind = parser.NextToken();
    if (kind == engine::kTokEnd) break;
    if (kind != engine::kTokName) continue;
    const std::string name = parser.TokenString();
    if (name.find("@-") != std::string::npos) continue;
    if (name.find(':') == std::string::npos) {
      AddFound(report, name, &cells, &seen);
      continue;
    }
    std::vector<std::string> range;
    if (!engine::ExpandCellRangeList(name, &range, hasCell)) continue;
    for (const std::string& cell : range) AddFound(report, cell, &cells, &seen);
  }
  return cells;
}

// Depth-first walk over the formula cells in collection order, looking for cycles only. A
// cycle shows as a cell whose own name reaches its read list while it is open: an open cell
// contributes its direct reads, a finished one the open cells its reads reached. The walk
// meets the cells in the order the closure of every cell would, so it names the same cell
// and path. Raises with the cycle's cell and path.
void CheckCycles(const std::vector<std::string>& names,
                 const std::vector<std::vector<int>>& workReads) {
  const int n = static_cast<int>(names.size());
  enum : char { kNew, kOpen, kDone };
  std::vector<char> state(n, kNew);
  std::vector<std::vector<int>> openReached(n);  // open cells in a cell's read list
  std::vector<int> path;
  struct Frame {
    int item;
    size_t next;
  };
  for (int root = 0; root < n; ++root) {
    path.clear();
    path.push_back(root);
    if (state[root] != kNew) continue;
    state[root] = kOpen;
    std::vector<Frame> stack{{root, 0}};
    while (!stack.empty()) {
      Frame& top = stack.back();
      const int current = top.item;
      if (top.next < workReads[current].size()) {
        const int read = workReads[current][top.next++];
        path.push_back(read);
        if (state[read] == kNew) {
          state[read] = kOpen;
          stack.push_back({read, 0});
        }
        continue;
      }
      // Every read visited: gather the open cells the read list holds.
      std::vector<int>& reached = openReached[current];
      for (int read : workReads[current]) {
        if (state[read] == kOpen) {
          reached.push_back(read);
          for (int further : workReads[read])
            if (state[further] == kOpen) reached.push_back(further);
        } else {
          for (int further : openReached[read])
            if (state[further] == kOpen) reached.push_back(further);
        }
      }
      std::sort(reached.begin(), reached.end());
      reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
      if (std::binary_search(reached.begin(), reached.end(), current)) {
        std::string message = names[current] + "公式出现循环引用:";
        for (size_t i = 0; i < path.size(); ++i) {
          if (i > 0) message += ' ';
          message += names[path[i]];
        }
        throw core::Exception(message);
      }
      state[current] = kDone;
      stack.pop_back();
    }
  }
}

}  // namespace

TExpSequenceCalclator::TExpSequenceCalclator(std::vector<TReport*> reports)
    : Reports_(std::move(reports)) {}

std::vector<std::string> TExpSequenceCalclator::ReadNamesOf(TReport& report,
                                                            const std::string& formula) {
  std::vector<std::string> names;
  for (const TCell* cell : ReadCellsOf(report, formula)) names.push_back(cell->GetFullName());
  return names;
}

void TExpSequenceCalclator::Build(TExpCalcSequence& target) {
  target.Clear();
  std::vector<TReport*> scanned;
  if (Restrict_) scanned.push_back(Restrict_);
  else scanned = Reports_;

  // Collect the formula cells; reads find them by cell, so no name is looked up.
  std::vector<std::pair<TReport*, TDataCell*>> formulaCells;
  size_t dataCells = 0;
  for (TReport* report : scanned)
    if (report) dataCells += static_cast<size_t>(report->getDataCellCount());
  std::unordered_map<const TCell*, int> itemOf;
  itemOf.reserve(dataCells);
  for (TReport* report : scanned) {
    if (!report) continue;
    for (int i = 0; i < report->getDataCellCount(); ++i) {
      TDataCell* cell = report->getDataICell(i);
      if (!cell || !cell->CellExp() || cell->CellExp()->Exp.Zz.empty()) continue;
      itemOf.emplace(cell, static_cast<int>(formulaCells.size()));
      formulaCells.emplace_back(report, cell);
    }
  }
  // Their direct reads in the order the entries keep them, and the formula cells among them.
  const size_t n = formulaCells.size();
  std::vector<std::string> names(n);
  std::vector<std::vector<std::string>> reads(n);
  std::vector<std::vector<int>> workReads(n);
  for (size_t i = 0; i < n; ++i) {
    auto [report, cell] = formulaCells[i];
    names[i] = cell->GetFullName();
    std::vector<int> items;
    for (const TCell* read : ReadCellsOf(*report, cell->CellExp()->Exp.Zz)) {
      reads[i].push_back(read->GetFullName());
      const auto found = itemOf.find(read);
      items.push_back(found == itemOf.end() ? -1 : found->second);
    }
    SortReadNames(reads[i], &items);
    for (int item : items)
      if (item >= 0) workReads[i].push_back(item);
  }

  target.Reserve(n);
  try {
    CheckCycles(names, workReads);
  } catch (const core::Exception&) {
    for (size_t i = 0; i < n; ++i) target.AddEntry(names[i], std::move(reads[i]));
    throw;
  }
  for (int item : ExchangeSortedOrder(workReads)) target.AddEntry(names[item], std::move(reads[item]));
}

}  // namespace tw::model
