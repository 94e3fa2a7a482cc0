/*
 * Keeps number cells in one map and answers type checks and reads from it. SetNumber fills the
 * map, and the lookups use find or count, so asking for an unknown name adds no cell.
 */
#include "demo_cells.h"

namespace tallyweir {

using tw::engine::TDataRec;

void DemoCells::SetNumber(const std::string& name, long double value) {
  tw::engine::SetDataRecFloat(&cells_[name], value);
}

// Cells and areas of number cells are numbers; anything else is unknown ("~").
char DemoCells::CheckCellRef(const std::string& cell, const std::string&) {
  size_t colon = cell.find(':');
  if (colon != std::string::npos)
    return cells_.count(cell.substr(0, colon)) && cells_.count(cell.substr(colon + 1)) ? 'N' : '~';
  return cells_.count(cell) ? 'N' : '~';
}

void DemoCells::GetPeriodCellValue(int, const std::string& ref, TDataRec* value) {
  GetCellValue(ref, value);
}

void DemoCells::GetCellValue(const std::string& ref, TDataRec* value) {
  auto it = cells_.find(ref);
  // An unknown name leaves the record untouched, so the caller sees whatever it held before.
  if (it != cells_.end()) *value = it->second;
}

// Areas within one column, "A1:A3".
bool DemoCells::GetCellIterator(const std::string& area, std::vector<std::string>* names) {
  size_t colon = area.find(':');
  if (colon == std::string::npos || colon < 2 || colon + 2 >= area.size()) return false;
  std::string column = area.substr(0, 1);
  // For "A1:A3" the colon is at 2, giving column "A", from 1 and to 3, so A1, A2 and A3 are
  // appended.
  int from = std::stoi(area.substr(1, colon - 1));
  int to = std::stoi(area.substr(colon + 2));
  for (int row = from; row <= to; ++row) names->push_back(column + std::to_string(row));
  return !names->empty();
}

bool DemoCells::GetSelfCellName(std::string* name) {
  *name = "A1";
  return true;
}

}  // namespace tallyweir
