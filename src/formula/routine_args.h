#pragma once
// Argument access shared by the function routines. Routines receive the arguments last first;
// these helpers name them by their position in the call (0 = first argument).
#include <string>

#include "core/exception.h"
#include "formula/calc_provider.h"
#include "formula/data_rec.h"

namespace tw::engine {

// Longest text a function routine builds. A routine whose result would be longer gives the
// error value before it allocates, so a formula cannot take gigabytes (REPT("ab", 10^8)).
inline constexpr size_t kMaxBuiltText = size_t{1} << 20;

// The argument at a call position; raises (giving the error value) when the call has fewer.
// Not named Arg: the engine's context readers have an inline Arg of the same signature that
// indexes as given, and the linker keeps one body for both.
inline const TDataRec* CallArg(const TExpParams& args, size_t call_position) {
  if (call_position >= args.size()) throw core::Exception("Missing argument");
  return args[args.size() - 1 - call_position];
}

// GetDataRecFloat: a number's value, any other kind its integer field.
inline long double FloatOf(const TDataRec* v) {
  long double x = 0;
  GetDataRecFloat(v, &x);
  return x;
}

// The text of an argument: integers in decimal, numbers with 18 digits, texts and dates as
// they are. An empty value gives the empty text when empty_ok; false otherwise and for a
// logical or the error value.
inline bool TextOf(const TDataRec* v, std::string* s, bool empty_ok = true) {
  if (v->Kind == dkEmpty) {
    s->clear();
    return empty_ok;
  }
  return GetDataRecText(v, s);
}

}  // namespace tw::engine
