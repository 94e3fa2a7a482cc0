// Pasting a tab-separated block into a fixed report from the top-left selected cell, with the
// paste-special options, as one undo step.
#include <cmath>

#include "core/key_value.h"
#include "core/number_text.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "view/report/paste_text.h"
#include "view/report/report_editor.h"

namespace tw::view {

// Exactly three characters are understood: operation, skip blanks, transpose. "+10" adds, skips
// blank fields and does not transpose; a text of another length leaves the defaults.
TPasteOptions TPasteOptions::Parse(const std::string& options) {
  TPasteOptions parsed;
  if (options.size() != 3) return parsed;
  parsed.Operation = options[0];
  parsed.SkipBlanks = options[1] == '1';
  parsed.Transpose = options[2] == '1';
  return parsed;
}

// Works out the text to store from the old value and the pasted field, without touching the cell;
// PutPastedValue then decides whether the cell accepts it.
std::string TReportEditor::ComputePasteValue(const model::TDataCell* cell,
                                             const std::string& current, const std::string& field,
                                             const TPasteOptions& options) {
  const char op = options.Operation;
  const bool operate = op == '+' || op == '-' || op == '*' || op == '/';
  if (!operate && !options.SkipBlanks) return field;
  // Tested before any arithmetic, so a blank field leaves the old value as it is instead of
  // counting as a number.
  if (options.SkipBlanks && field.empty()) return current;
  const char type = cell ? cell->GetDataType() : ' ';
  // Arithmetic is for whole-number and decimal cells; any other cell simply takes the field, even
  // if an operation was chosen.
  if (type != 'I' && type != 'N') return field;
  long double a = 0, b = 0;
  if (!core::TryParseFloat(current, &a) || !core::TryParseFloat(field, &b)) return current;
  // Starts as the pasted number, so with no operation chosen that number goes on to the rounding
  // below.
  long double result = b;
  switch (op) {
    case '+': result = a + b; break;
    case '-': result = a - b; break;
    case '*': result = a * b; break;
    // Dividing by zero stores 0 instead of infinity.
    case '/': result = b == 0 ? 0 : a / b; break;
    default: break;
  }
  // Under the default rounding mode halves go to the even number: 5 * 2.5 = 12.5 is stored as 12
  // in an "I" cell. Other numbers are written with the cell's own count of decimals.
  if (type == 'I') return std::to_string(static_cast<long long>(std::nearbyint(result)));
  return core::FormatDecimalText(core::FloatToPlainText(18, result), cell->GetDecLen());
}

// A refusal at any step returns quietly, so one locked or unsuitable cell does not stop the rest
// of the block.
void TReportEditor::PutPastedValue(model::TContextCell& cell, const std::string& value) {
  std::string reason;
  if (!CanChangeCell(&cell, reason, false, true)) return;
  model::TDataCell* data = cell.ShownData();
  // A text longer than the cell keeps is refused like any field the cell refuses, never stored
  // cut.
  if (data && !data->KeepsWhole(value)) return;
  const std::string input = data ? data->ParseValueText(value) : value;
  // A field the cell's holder refuses keeps the old value rather than emptying the cell.
  if ((!value.empty() && input.empty()) || !CheckValueText(cell, input)) return;
  // The name is taken before the value is stored and the cell looked up again afterwards, so the
  // repaint does not rely on the old reference.
  const std::string name = cell.GetName();
  SetCellValue(cell, input);
  if (model::TContextCell* again = Draw()->getContextCellByName(name)) RepaintCell(*again);
}

void TReportEditor::PasteLine(int row, int firstCol, const std::string& line, int fieldCount,
                              const TPasteOptions& options, bool keepLeadingBlanks) {
  model::TReportDraw& draw = *Draw();
  const int lastCol = Report()->ColCount() - 1;
  size_t cursor = 0;
  // The loop runs on while the line has text left or fewer columns than the widest line's fields
  // were visited. With a widest line of 4 fields, a line of 2 still visits 4 columns, so the
  // missing fields are treated like blank ones.
  for (int col = firstCol, visited = 0;
       col <= lastCol && ((cursor != std::string::npos && cursor < line.size()) || visited < fieldCount);
       ++col, ++visited) {
    // A hidden column uses up no field: the next field goes to the next visible column, and the
    // unread rest of the line keeps the loop going past the visited count.
    if (SkipHiddenOnPaste && draw.GetColWidth(col) <= 2) continue;
    const std::string field = core::NextQuotedField(line, &cursor, '\t', '"');
    // Blank fields before the first filled one leave their cells untouched. The flag is this
    // call's own copy, so the next line starts with it again.
    if (keepLeadingBlanks && field.empty()) continue;
    keepLeadingBlanks = false;
    model::TContextCell* cell = draw.getContextCell(row, col);
    // A field on the covered part of a merged area is dropped.
    if (!cell || cell->getRow() != row || cell->getCol() != col) continue;
    const std::string current = cell->ShownData() ? GetCellValue(*cell) : std::string();
    PutPastedValue(*cell, ComputePasteValue(cell->ShownData(), current, field, options));
  }
}

void TReportEditor::Paste(const std::string& pasted, core::IProgress* progress,
                          const std::string& optionText, int flags) {
  (void)progress;
  if (!Draw() || !Report() || GetSelectedCount() == 0) return;
  const win::RECT bounds = GetSelectionBounds();
  model::TContextCell* start = Draw()->getContextCell(bounds.top, bounds.left);
  if (!start) return;
  // The selection's corner may lie on a covered part of a merged area; pasting starts from that
  // area's origin.
  const int startRow = start->getRow(), startCol = start->getCol();
  const TPasteOptions options = TPasteOptions::Parse(optionText);
  const std::string text = options.Transpose ? TransposeTableText(pasted) : pasted;
  // Counted after transposing, because the lines have then changed their number of fields.
  const int fieldCount = MaxLineFields(text);
  BeginUndoGroup();
  try {
    size_t cursor = 0;
    const bool keepLeadingBlanks = (flags & kPasteKeepLeadingBlanks) != 0;
    for (int row = startRow; cursor != std::string::npos && cursor < text.size() &&
                             row < Report()->RowCount();
         ++row) {
      // A hidden row consumes no record, so the record goes to the next visible row. Records
      // beyond the last row are dropped.
      if (SkipHiddenOnPaste && Draw()->GetRowHeight(row) <= 2) continue;
      PasteLine(row, startCol, NextPasteRecord(text, &cursor), fieldCount, options, keepLeadingBlanks);
    }
  } catch (...) {
    // The undo group has to be closed on this path too; cells pasted before the exception stay in
    // it, and the exception goes on to the caller.
    EndUndoGroup();
    throw;
  }
  EndUndoGroup();
}

}  // namespace tw::view
