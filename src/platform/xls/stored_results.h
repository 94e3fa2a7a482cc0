#pragma once

// What both readers do with a formula's stored number once they work the formula out: the book's
// own numbers are what its formulas see, and a result worked out to another number comes in with
// the stored one kept beside it for the import's log.

#include <functional>
#include <set>
#include <string>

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

// A stored result kept though nothing here could confirm it, in a book that shows it was not
// calculated since it changed: noted, with the formula's text (where it has one), for the log.
void NoteUnconfirmed(Sheet& sheet, int row, int col, std::string formulaText);

}  // namespace xls
