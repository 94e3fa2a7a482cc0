/*
 * Settles what a formula's cell holds once its result is worked out. Cell values go out to
 * formulas as the book holds them, and a result that clearly differs from the stored number
 * replaces it; a stored number nothing could confirm is only marked. Dates of a 1904 book lie
 * shifted in the sheet, so the offset comes off before a comparison and goes back on for writing.
 */
#include "platform/xls/stored_results.h"

#include <utility>

#include "platform/xls/number_formats.h"
#include "platform/xls/producer_rules.h"

namespace xls {

FormulaValue BooksOwnValue(const Workbook& book, const Sheet& sheet, int row, int col, CellMark mark,
                           const std::set<int>& shiftedFormats) {
  FormulaValue value = ValueOfCell(book, sheet, row, col, mark);
  if (value.known && value.kind == FormulaValue::Kind::kNumber && shiftedFormats.count(sheet.At(row, col)->format))
    value.number -= k1904DateOffset;
  return value;
}

bool TakeWorkedOutNumber(Workbook& book, Sheet& sheet, int row, int col, const FormulaValue& value,
                         const std::set<int>& shiftedFormats, const std::function<std::string()>& formulaText) {
  using Kind = FormulaValue::Kind;
  const Cell* stored = sheet.At(row, col);
  // A value the producers may work out otherwise leaves the stored one standing.
  if (!WorkedOutForSure(value) || (value.kind != Kind::kNumber && value.kind != Kind::kBool) || stored == nullptr ||
      stored->kind != Cell::Kind::kNumber)
    return false;
  // A date of a 1904 book is compared as the file holds it and kept as the reader keeps dates.
  const double shift = shiftedFormats.count(stored->format) ? k1904DateOffset : 0;
  // Read before SetNumber overwrites the cell. If the file holds 100 in a shifted format, a result
  // of 101 is compared with 100, written as 101 plus the offset, and 100 is kept as the stored
  // result.
  const double before = stored->number - shift;
  // Numbers that cannot be told apart for sure count as the same here, so in doubt the stored one
  // stays.
  if (SameNumber(before, value.number, value.rounded)) return false;
  const int format = value.kind == Kind::kBool ? book.BooleanFormat(stored->format) : stored->format;
  sheet.SetNumber(row, col, value.number + shift, format);
  sheet.SetNote(row, col, CellNote::kStoredDiffers);
  sheet.SetStoredResult(row, col, before);
  sheet.SetFormulaText(row, col, formulaText());
  return true;
}

void NoteUnconfirmed(Sheet& sheet, int row, int col, std::string formulaText) {
  const Cell* cell = sheet.At(row, col);
  // A note already on the cell wins, so a replaced result keeps its own explanation.
  if (cell == nullptr || cell->note != CellNote::kNone) return;
  sheet.SetNote(row, col, CellNote::kStoredUnconfirmed);
  // An empty text is left out, because the log would show it in place of the value read.
  if (!formulaText.empty()) sheet.SetFormulaText(row, col, std::move(formulaText));
}

}  // namespace xls
