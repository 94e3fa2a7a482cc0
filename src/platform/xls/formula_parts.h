#pragma once
// The pieces a formula's value is built of, shared by the evaluator's files: values made known
// or not, and the operators and functions worked out here, each in the file of its family
// (sums and arithmetic, comparisons, joins, lookups). What the producers do with numbers is
// asked of producer_rules.h.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/xls/formula_value.h"

namespace xls::formula {

using Kind = FormulaValue::Kind;
using Args = std::span<const FormulaValue>;

inline FormulaValue Known(Kind kind) {
  FormulaValue v;
  v.kind = kind;
  v.known = true;
  return v;
}

inline FormulaValue Unknown(Kind kind) {
  FormulaValue v;
  v.kind = kind;
  return v;
}

inline FormulaValue KnownText(std::string text, bool replaced) {
  FormulaValue v = Known(Kind::kText);
  v.text = std::move(text);
  v.replaced = replaced;
  return v;
}

inline FormulaValue KnownNumber(Kind kind, double number) {
  FormulaValue v = Known(kind);
  v.number = number;
  return v;
}

// An error value as the producers show it; "" where they show it differently.
inline FormulaValue Error(const char* shown) {
  FormulaValue v = Known(Kind::kError);
  v.text = shown;
  return v;
}

inline bool IsError(const FormulaValue& v) { return v.known && v.kind == Kind::kError; }

// The first of the values that is an error, if any: a function reading an error gives it. None
// where a value before it is not known (it may be another error, which would come first).
inline const FormulaValue* FirstError(Args args) {
  for (const FormulaValue& v : args) {
    if (IsError(v)) return &v;
    if (!v.known) return nullptr;
  }
  return nullptr;
}

// The value with what made it disputed besides it (a condition, a position, an operand).
inline FormulaValue Disputed(FormulaValue v, bool disputed) {
  v.disputed = v.disputed || disputed;
  return v;
}

// A value as arithmetic takes it: a number, a truth value's 1 or 0, an empty cell's 0; nothing
// for a text (the producers differ on which texts they read as numbers) or a value not known.
inline std::optional<double> Operand(const FormulaValue& v) {
  if (!v.known) return std::nullopt;
  if (v.kind == Kind::kNumber || v.kind == Kind::kBool) return v.number;
  if (v.kind == Kind::kEmpty) return 0.0;
  return std::nullopt;
}

// What a formula's functions read besides their arguments.
struct Context {
  FormulaSources& sources;
  int sheet;
};

// formula_arithmetic.cpp: the operators +, -, *, /, ^ (in the tokens' order); a unary +, -, %;
// SUM of its arguments and areas.
FormulaValue Arithmetic(int op, const FormulaValue& a, const FormulaValue& b);
FormulaValue Unary(uint8_t op, const FormulaValue& v, uint8_t plus, uint8_t percent);
FormulaValue Sum(Args operands, FormulaSources& sources);

// formula_compare.cpp: a comparison (<, <=, =, >=, >, <> in the tokens' order).
FormulaValue Compare(int op, FormulaValue a, FormulaValue b);

// formula_joins.cpp: the join of the values as a text (&, CONCATENATE), its length taken from
// the budget of text the book's formulas may still build.
FormulaValue Join(Args parts, size_t* budget);

// formula_lookups.cpp: CHOOSE, INDEX, VLOOKUP (HLOOKUP), MATCH.
FormulaValue Choose(Args args);
FormulaValue Index(Args args, const CellValueLookup& cell);
FormulaValue Lookup(Args args, bool vertical, const Context& context);
FormulaValue Match(Args args, const Context& context);

}  // namespace xls::formula
