#pragma once
// The bound on the cells a read workbook may hold. Rows hold every cell up to their last one:
// one cell far to the right on many rows of a small file would take gigabytes, so the cells
// that placing one adds count against the bound of the whole workbook.
#include <cstddef>

#include "platform/xls/workbook.h"

namespace xls {

class CellBudget {
 public:
  explicit CellBudget(size_t maxCells) : max_(maxCells) {}
  // Counts what a cell at (row, col) adds to the sheet; false once the bound is passed.
  bool Take(const Sheet& sheet, int row, int col) {
    const size_t have = sheet.Row(row).size();
    const size_t need = static_cast<size_t>(col) + 1;
    if (need > have) used_ += need - have;
    return used_ <= max_;
  }

 private:
  size_t max_;
  size_t used_ = 0;
};

}  // namespace xls
