// Joins of a formula's values into a text (&, CONCATENATE).
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/xls/formula_parts.h"

namespace xls::formula {
namespace {

// A known value as a text join shows it; nothing where this reader cannot tell it exactly (a
// fraction, whose digits depend on the producer's rounding).
std::optional<std::string> JoinedText(const FormulaValue& v) {
  if (!v.known) return std::nullopt;
  switch (v.kind) {
    case Kind::kEmpty: return std::string();
    case Kind::kText: return v.text;
    // LibreOffice joins a truth value as 1 or 0, Excel as TRUE or FALSE.
    case Kind::kBool: return std::nullopt;
    case Kind::kNumber:
      // A number rounded by its writer may join otherwise than the producer's own.
      if (!v.rounded && v.number == std::floor(v.number) && std::fabs(v.number) < 1e15) {
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.0f", v.number + 0.0);  // -0 joins as 0
        return std::string(digits);
      }
      return std::nullopt;
    case Kind::kUnknown: case Kind::kArea: case Kind::kError: case Kind::kFunction: break;
  }
  return std::nullopt;
}

// Takes the bytes of a text about to be made from what the book's formulas may still build.
bool TakeText(size_t* budget, size_t bytes) {
  if (bytes > kMaxFormulaText || bytes > *budget) return false;
  *budget -= bytes;
  return true;
}

}  // namespace

// The join of the arguments: a text, known when every part is; an error where a part is one.
// Its length is counted before it is made.
FormulaValue Join(Args parts, size_t* budget) {
  if (const FormulaValue* error = FirstError(parts)) return *error;
  size_t size = 0;
  for (const FormulaValue& part : parts) {
    if (!part.known) return Unknown(Kind::kText);
    size += part.kind == Kind::kText ? part.text.size() : 24;
  }
  if (!TakeText(budget, size)) return Unknown(Kind::kText);
  std::string text;
  text.reserve(size);
  bool replaced = false, disputed = false;
  for (const FormulaValue& part : parts) {
    if (part.kind == Kind::kText) {
      text += part.text;
    } else {
      const std::optional<std::string> piece = JoinedText(part);
      if (!piece) return Unknown(Kind::kText);
      text += *piece;
    }
    replaced |= part.replaced;
    disputed |= part.disputed;
  }
  return Disputed(KnownText(std::move(text), replaced), disputed);
}

}  // namespace xls::formula
