// Comparisons of a formula's values, as the producers compare (producer_rules.h).
#include <utility>

#include "platform/text/gbk_case.h"
#include "platform/xls/formula_parts.h"
#include "platform/xls/producer_rules.h"

namespace xls::formula {

// A comparison (<, <=, =, >=, >, <> in the tokens' order), as a condition of IF(A1>0, …) picks
// its branch: of numbers as every producer compares them (not told where they differ); of
// texts, equal or not case aside (their order depends on the producer's collation; a text whose
// characters GBK could not all hold is not told); a number is less than any text. An empty cell
// is 0 to a number and "" to a text. A truth value against another kind is not told
// (LibreOffice takes it for a number, Excel for more than any text).
FormulaValue Compare(int op, FormulaValue a, FormulaValue b) {
  if (IsError(a)) return a;
  if (IsError(b)) return b;
  if (!a.known || !b.known || a.replaced || b.replaced) return Unknown(Kind::kBool);
  for (auto [x, y] : {std::pair{&a, &b}, std::pair{&b, &a}})
    if (x->kind == Kind::kEmpty) {
      if (y->kind == Kind::kText) *x = KnownText("", false);
      else *x = KnownNumber(y->kind == Kind::kBool ? Kind::kBool : Kind::kNumber, 0);
    }
  int order = 0;
  const bool numeric = (a.kind == Kind::kNumber || a.kind == Kind::kBool) && a.kind == b.kind;
  bool disputed = a.disputed || b.disputed;
  if (numeric) {
    const Equality equal = NumbersEqual(a.number, b.number, a.rounded || b.rounded);
    if (equal == Equality::kNotSure) return Unknown(Kind::kBool);
    disputed |= equal == Equality::kNearlyEqual;
    order = equal == Equality::kEqual || equal == Equality::kNearlyEqual ? 0 : a.number < b.number ? -1 : 1;
  } else if (a.kind == Kind::kText && b.kind == Kind::kText) {
    if (text::GbkUpperCase(a.text) != text::GbkUpperCase(b.text)) {
      // Texts that differ only in the width of their characters are equal to one producer.
      if (text::GbkUpperCase(WidthFolded(a.text)) == text::GbkUpperCase(WidthFolded(b.text))) return Unknown(Kind::kBool);
      if (op == 2 || op == 5) return KnownNumber(Kind::kBool, op == 5 ? 1 : 0);
      return Unknown(Kind::kBool);
    }
  } else if ((a.kind == Kind::kNumber || a.kind == Kind::kText) && (b.kind == Kind::kNumber || b.kind == Kind::kText)) {
    order = a.kind == Kind::kNumber ? -1 : 1;
  } else {
    return Unknown(Kind::kBool);
  }
  const bool results[] = {order < 0, order <= 0, order == 0, order >= 0, order > 0, order != 0};
  return Disputed(KnownNumber(Kind::kBool, results[op] ? 1 : 0), disputed);
}


}  // namespace xls::formula
