#pragma once
// The bound on what a read workbook may hold. Every room a sheet takes counts: the cells a row
// holds up to its last one, the cells a new row reserves ahead, the slots of the row list, and
// long texts (by their bytes, in cells' worth); so no small file can take gigabytes.
#include <cstddef>

#include "platform/xls/workbook.h"

namespace xls {

class CellBudget {
 public:
  explicit CellBudget(size_t maxCells) : max_(maxCells) {}
  // Counts what a cell at (row, col) adds to the sheet; false once the bound is passed.
  bool Take(const Sheet& sheet, int row, int col) {
    used_ += sheet.GrowthFor(row, col);
    return used_ <= max_;
  }
  // Counts a text of that many bytes (short ones live inside the cell); false past the bound.
  bool TakeText(size_t bytes) {
    if (bytes > kInlineBytes) used_ += (bytes + sizeof(Cell) - 1) / sizeof(Cell);
    return used_ <= max_;
  }

 private:
  static constexpr size_t kInlineBytes = 15;
  size_t max_;
  size_t used_ = 0;
};

}  // namespace xls
