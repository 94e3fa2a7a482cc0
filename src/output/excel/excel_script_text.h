#pragma once
// Texts of Excel import scripts: cell ranges of a mapping line, workbook references in
// expressions, and the small tests the validation makes.
#include <cstdint>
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

// The cells one side of a section's lines names, range by range in the lines' order, each range
// row by row (left to right within a row): walked, never listed, so that a range costs its
// corners whatever its size. A "->" report prefix is dropped from each end; ends with different
// prefixes, ends that are no cell names and ranges beyond the largest workbook add no cells; a
// range given reversed ("D5:B3") is read as "B3:D5".
class TCellRanges {
 public:
  void Add(std::string_view text);
  int64_t Count() const { return count_; }
  // Row and column (0-based) of cell k, 0 <= k < Count().
  void PositionOf(int64_t k, int* row, int* col) const;
  // The name of cell k ("B3").
  std::string At(int64_t k) const;
  // The first position of a cell name (ASCII case ignored, a "->" prefix dropped); -1 for none.
  int64_t IndexOf(std::string_view name) const;
  // Smallest and largest row and column over the cells; `none` when there are no cells.
  int MinRow(int none) const { return Extreme(none, &Piece::top, true); }
  int MaxRow(int none) const { return Extreme(none, &Piece::bottom, false); }
  int MinCol(int none) const { return Extreme(none, &Piece::left, true); }
  int MaxCol(int none) const { return Extreme(none, &Piece::right, false); }

 private:
  struct Piece {
    int top = 0, left = 0, bottom = 0, right = 0;
    int64_t first = 0;  // the position of its first cell
  };
  int Extreme(int none, int Piece::*side, bool smallest) const;
  std::vector<Piece> pieces_;
  int64_t count_ = 0;
};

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
// an empty text constant). Other references stay. A sheet name several sheets are alike to
// finds none; it is then put in *unclearSheet.
std::string ReplaceExcelRef(const xls::Workbook* book, std::string_view text, std::string* unclearSheet = nullptr);

// Every occurrence of token (ASCII case ignored, e.g. "$fn") replaced by the text constant of
// value.
std::string ReplaceTokenNoCase(std::string_view text, std::string_view token, std::string_view value);

}  // namespace tw::output
