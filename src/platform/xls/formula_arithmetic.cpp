// Sums and arithmetic of a formula's values, as the producers work them out (producer_rules.h).
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/xls/formula_parts.h"
#include "platform/xls/producer_rules.h"

namespace xls::formula {
namespace {

// A result that is a number: known where it is finite, else the error a producer shows for it;
// disputed where the rest the exact figure has beyond it shows in its 15 digits.
FormulaValue NumberResult(double x, bool rounded, bool disputed, double rest = 0) {
  if (!std::isfinite(x)) return Disputed(Error("#NUM!"), disputed);
  FormulaValue v = KnownNumber(Kind::kNumber, x + 0.0);
  v.rounded = rounded;
  v.rest = std::isfinite(rest) ? rest : 0;
  v.disputed = disputed || RestShows(x, v.rest);
  return v;
}

}  // namespace

// An error operand gives its error; a text or a value not known gives a number not known. What
// an operand's exact figure has beyond it follows it into the result.
FormulaValue Arithmetic(int op, const FormulaValue& a, const FormulaValue& b) {
  if (IsError(a)) return a;
  if (IsError(b)) return b;
  const std::optional<double> x = Operand(a), y = Operand(b);
  if (!x || !y) return Unknown(Kind::kNumber);
  const bool rounded = a.rounded || b.rounded, disputed = a.disputed || b.disputed;
  switch (op) {
    case 0: case 1: {
      const double sign = op == 0 ? 1 : -1;
      const ProducersAddition sum = ProducersAdd(*x, sign * *y);
      return NumberResult(sum.figure, rounded, disputed, sum.rest + a.rest + sign * b.rest);
    }
    case 2: return NumberResult(*x * *y, rounded, disputed, a.rest * *y + b.rest * *x);
    case 3:
      if (*y == 0) return Disputed(Error("#DIV/0!"), disputed);
      return NumberResult(*x / *y, rounded, disputed, a.rest / *y - *x * b.rest / (*y * *y));
    default: break;
  }
  // A power's corner cases (0^0, 0 to a negative power, a root of a negative) differ between
  // producers; so may a power of a figure whose exact value is another.
  if ((*x == 0 && *y <= 0) || (*x < 0 && *y != std::trunc(*y))) return Unknown(Kind::kNumber);
  return NumberResult(std::pow(*x, *y), rounded, disputed || a.rest != 0 || b.rest != 0);
}

// A unary operator (+, -, %) of a value.
FormulaValue Unary(uint8_t op, const FormulaValue& v, uint8_t plus, uint8_t percent) {
  if (IsError(v)) return v;
  const std::optional<double> x = Operand(v);
  if (!x) return Unknown(Kind::kNumber);
  if (op == plus) return v.kind == Kind::kEmpty ? KnownNumber(Kind::kNumber, 0) : v;
  if (op == percent) return NumberResult(*x / 100, v.rounded, v.disputed, v.rest / 100);
  return NumberResult(-*x, v.rounded, v.disputed, -v.rest);
}

// SUM(…): the numbers of its areas and references (their texts, empty cells and truth values
// left out, though LibreOffice counts a truth value there: not worked out) and its other
// arguments, summed as the producers sum. Each cell read is taken from the reads left to the
// book's formulas.
FormulaValue Sum(Args operands, FormulaSources& sources) {
  // The operands' storage may move while the cells are read (a formula among them worked out).
  const std::vector<FormulaValue> args(operands.begin(), operands.end());
  ProducersSum sum;
  bool rounded = false, disputed = false;
  for (const FormulaValue& arg : args) {
    if (IsError(arg)) return arg;
    if (arg.kind != Kind::kArea) {
      if (arg.known && arg.kind == Kind::kEmpty) continue;
      const std::optional<double> x = Operand(arg);
      if (!x || (arg.referenced && arg.kind == Kind::kBool)) return Unknown(Kind::kNumber);
      sum.Add(*x);
      rounded |= arg.rounded;
      disputed |= arg.disputed || RestShows(*x, arg.rest);
      continue;
    }
    int lastRow = arg.lastRow, lastCol = arg.lastCol;
    if (sources.extent)
      if (const std::optional<std::pair<int, int>> extent = sources.extent(arg.sheetRef)) {
        lastRow = std::min(lastRow, extent->first - 1);
        lastCol = std::min(lastCol, extent->second - 1);
      }
    if (lastRow < arg.firstRow || lastCol < arg.firstCol) continue;
    const size_t cells = static_cast<size_t>(lastRow - arg.firstRow + 1) * static_cast<size_t>(lastCol - arg.firstCol + 1);
    if (cells > sources.cellReads) return Unknown(Kind::kNumber);
    sources.cellReads -= cells;
    for (int row = arg.firstRow; row <= lastRow; ++row)
      for (int col = arg.firstCol; col <= lastCol; ++col) {
        const FormulaValue v = sources.cell(arg.sheetRef, row, col);
        if (IsError(v)) return v;
        if (!v.known || v.kind == Kind::kBool) {
          // Every formula of the area not worked out yet is asked for at once.
          if (!sources.needs.empty()) continue;
          return Unknown(Kind::kNumber);
        }
        if (v.kind == Kind::kNumber) sum.Add(v.number);
        rounded |= v.rounded;
        disputed |= v.disputed;
      }
  }
  if (!sources.needs.empty()) return Unknown(Kind::kNumber);
  return NumberResult(sum.Total(), rounded, disputed, sum.Rest());
}

}  // namespace xls::formula
