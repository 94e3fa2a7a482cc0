#pragma once
// The fixed table of the 154 formula functions. An entry is "NAME ARGS RESULT": the argument
// letters run from the last argument to the first, "." repeats the letter before it, "@" means
// no arguments. An entry's index is written into compiled formulas, so the order never changes.
#include <string>
#include <string_view>

namespace tw::engine {

inline constexpr int kFunctionCount = 154;

// Well-known indexes the evaluator and the converter refer to by number.
inline constexpr int kFnIf = 15;
inline constexpr int kFnSumIf = 48;
inline constexpr int kFnCountIf = 49;
inline constexpr int kFnQs = 132;

// The whole entry text of an index; empty outside 0..153.
std::string_view FunctionEntry(int index);

// The function name (first word) of an index; empty outside the table.
std::string_view FunctionName(int index);

// The argument letters (second word) and the result letter (third word) of an index.
std::string_view FunctionArgLetters(int index);
char FunctionResultLetter(int index);

// Index of a function name, compared without regard to case; -1 when no entry has that name.
int FindFunction(std::string_view name);

}  // namespace tw::engine
