#pragma once
// Built-in routines of the standard library (strings, conversions, math, dates, variants,
// arrays). The compiler resolves a call to a table entry; arguments arrive evaluated, and var
// arguments as references to the caller's storage.
#include <cstdint>
#include <string>

#include "platform/scriptengine/exec.h"
#include "platform/scriptengine/types.h"

namespace se {

struct BuiltinFunc {
  const char* name;
  int min_args, max_args;  // max -1: any number
  uint32_t var_mask;       // bit i: argument i is passed by reference
  const Type* result;      // null: a procedure (unless result_arg says otherwise)
  Value (*fn)(Exec& ex, Value** args, int n);
  int result_arg = -1;     // the result has the static type of this argument
  bool pure = false;       // constant arguments give a constant result
};

// The entry for an upper-cased name, or nullptr.
const BuiltinFunc* FindBuiltin(const std::string& upper_name);

// Formats like the script function Format, safely: every directive checks its argument's kind
// and a missing argument raises instead of reading past the list.
std::string FormatText(const std::string& fmt, const Value* args, int n);

// Date-time texts as FormatDateTime writes them (yyyy, mm, dd, hh, nn, ss, zzz, ...).
std::string FormatDateTimeText(const std::string& fmt, double dt);

// StringReplace: the first or every occurrence of from (ASCII letters folded when ignoreCase);
// an empty from changes nothing.
std::string ReplaceText(const std::string& s, const std::string& from, const std::string& to, bool all,
                        bool ignoreCase);
// The upper or lower bound of the first dimension of a variant array; raises
// "Variant is not an array" for any other value.
int64_t VarArrayBound(const Value& v, bool high);

// Output of Print and PrintLn; set by the program API.
void WriteOutput(Exec& ex, const std::string& text, bool newline);

}  // namespace se
