#include "engine/calc/cell_array_iterator.h"

#include <algorithm>

#include "core/cell_code.h"
#include "core/exception.h"
#include "model/cell.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "platform/text/gbk.h"

namespace tw::engine {

std::vector<std::string> CellArrayNames(model::TReport& report, const std::string& area) {
  const auto refuse = [&area]() { return core::Exception("非法表元数组格式！(" + area + ")"); };
  const size_t colon = area.find(':');
  if (colon == std::string::npos) throw refuse();
  std::string firstReport, firstCell, lastReport, lastCell;
  model::SplitCellReference(area.substr(0, colon), firstReport, firstCell);
  model::SplitCellReference(area.substr(colon + 1), lastReport, lastCell);
  if (!text::AnsiSameText(firstReport, lastReport)) throw refuse();
  int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
  if (!core::GetRowColByCellName(firstCell, &row1, &col1) || col1 < 0 ||
      !core::GetRowColByCellName(lastCell, &row2, &col2) || col2 < 0)
    throw refuse();

  model::TReport* target = &report;
  if (!firstReport.empty())
    if (model::TReport* named = report.FindReport(firstReport)) target = named;
  const bool other = target != &report;
  std::vector<std::string> names;
  for (int row = std::min(row1, row2); row <= std::max(row1, row2); ++row) {
    for (int col = std::min(col1, col2); col <= std::max(col1, col2); ++col) {
      auto* cell = dynamic_cast<model::TDataCell*>(target->GetOriginCell(row, col));
      if (!cell) continue;
      std::string name = other ? target->Name + "->" + cell->GetName() : cell->GetName();
      if (std::find(names.begin(), names.end(), name) == names.end())
        names.push_back(std::move(name));
    }
  }
  return names;
}

void* TCellArrayIterator::Next() {
  if (Position_ >= Names_.size()) return nullptr;
  Current_ = Names_[Position_++];
  return &Current_;
}

}  // namespace tw::engine
