/*
 * Turns the text of a cell area into its data cells and their names. ListAreaCells parses the two
 * corners through SplitReferenceParts, picks the report and walks the grid; CellArrayNames reduces
 * that result to names, which the iterator takes once at construction. Next then only steps
 * through that stored list, so later changes to the report do not reach it.
 */
#include "engine/calc/cell_array_iterator.h"

#include <algorithm>
#include <unordered_set>

#include "core/cell_code.h"
#include "core/exception.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "platform/text/gbk.h"

namespace tw::engine {

void SplitReferenceParts(std::string_view reference, std::string_view* report,
                         std::string_view* cell) {
  // For "R2->A1" the '>' is at 3, so the report is the first 2 characters, "R2", and the cell
  // starts at 4, "A1".
  const size_t gt = reference.find('>');
  if (gt == std::string_view::npos) {
    *report = {};
    *cell = reference;
    return;
  }
  *report = reference.substr(0, gt == 0 ? 0 : gt - 1);
  *cell = reference.substr(gt + 1);
}

model::TReport* ListAreaCells(model::TReport& report, const std::string& area,
                              std::vector<TAreaCell>* cells) {
  const auto refuse = [&area]() { return core::Exception("非法表元数组格式！(" + area + ")"); };
  cells->clear();
  const size_t colon = area.find(':');
  if (colon == std::string::npos) throw refuse();
  std::string_view firstReport, firstCell, lastReport, lastCell;
  SplitReferenceParts(std::string_view(area).substr(0, colon), &firstReport, &firstCell);
  SplitReferenceParts(std::string_view(area).substr(colon + 1), &lastReport, &lastCell);
  // Both corners must carry the prefix or neither: "R2->A1:B3" is refused, since "R2" differs from
  // the empty prefix.
  if (!text::AnsiSameText(firstReport, lastReport)) throw refuse();
  int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
  if (!core::GetRowColByCellName(firstCell, &row1, &col1) || col1 < 0 ||
      !core::GetRowColByCellName(lastCell, &row2, &col2) || col2 < 0)
    throw refuse();

  model::TReport* target = &report;
  if (!firstReport.empty())
    if (model::TReport* named = report.FindReport(std::string(firstReport))) target = named;
  // Each name once, the first cell of a name kept; a large area looks names up in a set.
  constexpr size_t kScanned = 32;
  std::unordered_set<std::string> listed;
  // The corners may come in either order: "B3:A1" walks the same cells as "A1:B3".
  for (int row = std::min(row1, row2); row <= std::max(row1, row2); ++row) {
    for (int col = std::min(col1, col2); col <= std::max(col1, col2); ++col) {
      model::TDataCell* cell = model::AsDataCell(target->GetOriginCell(row, col));
      if (!cell) continue;
      std::string name = cell->GetName();
      if (cells->size() < kScanned) {
        if (std::any_of(cells->begin(), cells->end(),
                        [&name](const TAreaCell& each) { return each.Name == name; }))
          continue;
      } else {
        // The set stays empty until 32 cells are kept; the next cell found copies their names in,
        // and from then on each push must add its own.
        if (listed.empty())
          for (const TAreaCell& each : *cells) listed.insert(each.Name);
        if (listed.contains(name)) continue;
      }
      cells->push_back({cell, row, col, std::move(name)});
      if (!listed.empty()) listed.insert(cells->back().Name);
    }
  }
  return target;
}

std::vector<std::string> CellArrayNames(model::TReport& report, const std::string& area) {
  std::vector<TAreaCell> cells;
  const model::TReport* target = ListAreaCells(report, area, &cells);
  std::vector<std::string> names;
  names.reserve(cells.size());
  // Comparing reports rather than prefixes leaves names bare when the prefix found no report or
  // the given one.
  for (TAreaCell& each : cells)
    names.push_back(target != &report ? target->Name + "->" + each.Name : std::move(each.Name));
  return names;
}

void* TCellArrayIterator::Next() {
  if (Position_ >= Names_.size()) return nullptr;
  Current_ = Names_[Position_++];
  return &Current_;
}

}  // namespace tw::engine
