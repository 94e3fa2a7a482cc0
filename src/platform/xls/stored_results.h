#pragma once

// What both readers do with a formula's stored number once they work the formula out: the book's
// own numbers are what its formulas see, and a result worked out to another number comes in with
// the stored one kept beside it for the import's log.

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xls/formula_value.h"
#include "platform/xls/workbook.h"

namespace xls {

// The value a cell gives the book's formulas: a date of a 1904 book (its format among
// shiftedFormats, the formats of dates the reader moved into the 1900 system) is that book's own
// number again.
FormulaValue BooksOwnValue(const Workbook& book, const Sheet& sheet, int row, int col, CellMark mark,
                           const std::set<int>& shiftedFormats);

// Puts a number or truth value worked out for the formula at row, col in place of a stored
// number it differs from, notes the stored one and the formula's text for the log, and says
// whether it did. Anything else (a value not known, a text, no stored number, the same number)
// leaves the cell as stored.
bool TakeWorkedOutNumber(Workbook& book, Sheet& sheet, int row, int col, const FormulaValue& value,
                         const std::set<int>& shiftedFormats, const std::function<std::string()>& formulaText);

// The formulas being worked out, one inside another (a formula reading another's cell), and
// those found on a circle of formulas reading one another: the producer's value there is its
// own (iterated to where it stops, or an error), which nothing here works out again.
class FormulaChain {
 public:
  explicit FormulaChain(size_t formulas) : onCircle_(formulas, false) {}
  void Enter(size_t formula) { chain_.push_back(formula); }
  void Leave() { chain_.pop_back(); }
  // A formula under way met again: it and every formula worked out inside it are on a circle.
  void MetAgain(size_t formula);
  bool OnCircle(size_t formula) const { return onCircle_[formula]; }

 private:
  std::vector<size_t> chain_;
  std::vector<bool> onCircle_;
};

}  // namespace xls
