#pragma once
// Texts of Excel import scripts: cell ranges of a mapping line, workbook references in
// expressions, and the small tests the validation makes.
#include <string>
#include <string_view>
#include <vector>

namespace xls {
class Workbook;
}

namespace tw::output {

// The text without leading and trailing characters at or below the blank (tabs, line ends).
std::string TrimText(std::string_view text);

// The parts of a text split at the separator, trimmed, empty ones left out (the items of a
// definition line at ";", key cells at ",", key terms at "&" or "|").
std::vector<std::string> SplitTrimmed(std::string_view text, char separator);

// The cell names of "B3" or "B3:D5", row by row (left to right within a row). A "->" report
// prefix is dropped from each end; ends with different prefixes, ends that are no cell names
// and a range given reversed ("D5:B3" reads as "B3:D5") are handled: the first two give no
// cells, the last the normal order. A range beyond the largest workbook gives no cells.
std::vector<std::string> ExpandCellRange(std::string_view text);

// Whether the cell names of "B3" or "B3:D5" lie within the largest workbook (1,048,576 rows,
// 16,384 columns); a text that is no cell name is not judged here (true).
bool WithinWorkbookBounds(std::string_view text);

// Both sides are one cell, or both are ranges of the same size (height against width when
// horizontal); every name must be a cell name.
bool SameRangeSize(std::string_view left, std::string_view right, bool horizontal);

// Trimmed text that is empty (counts as 0) or an optional "-" and digits.
bool IsIntegerText(std::string_view text);

// A value as a text constant of the formula language. Quotes inside the value are kept (as
// CHAR(34) joined with STRCAT), so a workbook text never becomes expression text.
std::string FormulaTextValue(std::string_view value);

// Replaces every occurrence of the first "$excel[sheet][cell]" reference of text by the cell's
// text of that sheet (name without regard to case) as a text constant; without a workbook, or
// for a sheet or cell the workbook lacks, by "000000" as a text constant (an empty cell gives
// an empty text constant). Other references stay.
std::string ReplaceExcelRef(const xls::Workbook* book, std::string_view text);

// Every occurrence of token (ASCII case ignored, e.g. "$fn") replaced by the text constant of
// value.
std::string ReplaceTokenNoCase(std::string_view text, std::string_view token, std::string_view value);

}  // namespace tw::output
