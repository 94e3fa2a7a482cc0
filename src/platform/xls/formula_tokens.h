#pragma once
// A formula's text as an .xlsx cell or defined name holds it (UTF-8, A1 references, no leading
// "=") made into the tokens an .xls FORMULA record holds, so that one evaluator works out the
// formulas of both kinds of book. The tokens are those of a formula filled down (its relative
// references offsets from the cell it is written at), worked out for any cell it is shared with.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xls/formula_value.h"
#include "platform/xls/workbook.h"

namespace xls {

// What a formula's text names besides cells of its own sheet.
struct FormulaNaming {
  std::vector<std::string> sheets;  // the book's sheets' names (UTF-8): a sheet reference is its index
  // The names the book defines (GBK), by their number in the tokens less one; a later Excel's
  // function a formula calls (IFERROR) is added as the name the tokens call it by.
  std::vector<DefinedName>* names = nullptr;
  // The sheet the text is written on: a name that sheet keeps for itself stands before the
  // book's name of the same text (-1: a text of the book's own, such as a name the book defines).
  int sheet = -1;
};

// How far the relative references of a formula reach from the cell it is written at: the
// fewest and most rows and columns of their offsets. Its tokens are worked out only for a cell
// from which they reach no further than an .xls sheet (its offsets wrap around the sheet).
struct FormulaReach {
  int up = 0, down = 0, left = 0, right = 0;
  bool Within(int row, int col) const {
    return row + up >= 0 && row + down < 65536 && col + left >= 0 && col + right < kXlsMaxCols;
  }
};

// The tokens of the formula text written at (row, col) (a defined name's: at A1), and their
// reach; nothing for a text that calls a function not worked out here, names a cell beyond an
// .xls sheet's, another book or a name the book does not define, or is not read here.
std::optional<std::string> FormulaTokens(std::string_view text, int row, int col, const FormulaNaming& naming,
                                         FormulaReach* reach = nullptr);

}  // namespace xls
