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

struct TWorkItem {
  std::string Name;
  std::vector<int> WorkReads;  // work items among the direct reads, in read-name order
};

// Adds the full name of the cell a reference finds, once.
void AddFound(TReport& report, const std::string& reference, std::vector<std::string>* names,
              std::unordered_set<std::string>* seen) {
  TCell* cell = report.FindCell(reference);
  if (!cell) return;
  std::string full = cell->GetFullName();
  if (seen->insert(text::AnsiUpperCase(full)).second) names->push_back(std::move(full));
}

}  // namespace

TExpSequenceCalclator::TExpSequenceCalclator(std::vector<TReport*> reports)
    : Reports_(std::move(reports)) {}

std::vector<std::string> TExpSequenceCalclator::ReadNamesOf(TReport& report,
                                                            const std::string& formula) {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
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
      AddFound(report, name, &names, &seen);
      continue;
    }
    std::vector<std::string> cells;
    if (!engine::ExpandCellRangeList(name, &cells, hasCell)) continue;
    for (const std::string& cell : cells) AddFound(report, cell, &names, &seen);
  }
  return names;
}

void TExpSequenceCalclator::Build(TExpCalcSequence& target) {
  target.Clear();
  std::vector<TReport*> scanned;
  if (Restrict_) scanned.push_back(Restrict_);
  else scanned = Reports_;

  // Collect the formula cells with their direct reads; the order keeps the direct reads.
  std::vector<TWorkItem> items;
  std::vector<std::vector<std::string>> reads;
  std::unordered_map<std::string, int> itemIndex;
  for (TReport* report : scanned) {
    if (!report) continue;
    for (int i = 0; i < report->getDataCellCount(); ++i) {
      TDataCell* cell = report->getDataICell(i);
      if (!cell || !cell->CellExp() || cell->CellExp()->Exp.Zz.empty()) continue;
      TWorkItem item;
      item.Name = cell->GetFullName();
      itemIndex.emplace(text::AnsiUpperCase(item.Name), static_cast<int>(items.size()));
      reads.push_back(ReadNamesOf(*report, cell->CellExp()->Exp.Zz));
      items.push_back(std::move(item));
    }
  }
  for (size_t i = 0; i < items.size(); ++i) {
    TExpCell& entry = target.AddEntry(items[i].Name, reads[i]);
    for (const std::string& read : entry.ReadNames) {
      auto it = itemIndex.find(text::AnsiUpperCase(read));
      if (it != itemIndex.end()) items[i].WorkReads.push_back(it->second);
    }
  }

  // Depth-first walk over the formula cells in collection order, looking for cycles only. A
  // cycle shows as a cell whose own name reaches its read list while it is open: an open cell
  // contributes its direct reads, a finished one the open cells its reads reached. The walk
  // meets the cells in the order the closure of every cell would, so it names the same cell
  // and path.
  const int n = static_cast<int>(items.size());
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
      if (top.next < items[current].WorkReads.size()) {
        const int read = items[current].WorkReads[top.next++];
        path.push_back(read);
        if (state[read] == kNew) {
          state[read] = kOpen;
          stack.push_back({read, 0});
        }
        continue;
      }
      // Every read visited: gather the open cells the read list holds.
      std::vector<int>& reached = openReached[current];
      for (int read : items[current].WorkReads) {
        if (state[read] == kOpen) {
          reached.push_back(read);
          for (int further : items[read].WorkReads)
            if (state[further] == kOpen) reached.push_back(further);
        } else {
          for (int further : openReached[read])
            if (state[further] == kOpen) reached.push_back(further);
        }
      }
      std::sort(reached.begin(), reached.end());
      reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
      if (std::binary_search(reached.begin(), reached.end(), current)) {
        std::string message = items[current].Name + "公式出现循环引用:";
        for (size_t i = 0; i < path.size(); ++i) {
          if (i > 0) message += ' ';
          message += items[path[i]].Name;
        }
        throw core::Exception(message);
      }
      state[current] = kDone;
      stack.pop_back();
    }
  }

  std::vector<std::vector<int>> workReads(n);
  for (int i = 0; i < n; ++i) workReads[i] = std::move(items[i].WorkReads);
  const std::vector<int> order = ExchangeSortedOrder(workReads);
  for (int position = 0; position < n; ++position) target.Get(order[position])->Position = position;
  target.SortEntriesByPosition();
}

}  // namespace tw::model
