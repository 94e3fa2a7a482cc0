#pragma once
// The values that TC and TASK_CELL read from another unit, another period or another task: the
// helpers of the commander's other-unit hook (ResolveTaskCellValue, task_cell_values.cpp).
#include <string>
#include <vector>

namespace tw::host {

// The type letter of a formula value kind: integer "I", logical "L", number "N", date "D",
// anything else "C".
char TypeLetterOfValue(int kind);

// Whether a TC/TASK_CELL source names another task or data set: "<task>@<data set>" with a
// task part, or a data set other than the current one. An empty source is the task's own.
bool IsOtherSource(const std::string& source, const std::string& currentDataset);

// The key part of a row selector for a variable-length report whose key fields have these data
// lengths: '' for a blank selector; pieces of a "|" selector (two or more key fields) each
// padded to its field's length (a longer piece is left out); otherwise the selector padded with
// blanks to the first sum of lengths that reaches its own length.
std::string PadRowSelector(const std::string& selector, const std::vector<int>& keyLengths);

}  // namespace tw::host
