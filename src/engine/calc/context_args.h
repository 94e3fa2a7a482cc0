#pragma once
// Reading the arguments of a context function as the kind it needs. A missing argument reads
// as the empty value; a reader answers false for an argument that cannot be read as its kind.
#include <cstdint>
#include <string>

#include "formula/calc_exp.h"
#include "formula/data_rec.h"

namespace tw::engine {

inline const TDataRec* Arg(const TExpParams& args, size_t i) {
  static const TDataRec kEmpty;
  return i < args.size() && args[i] ? args[i] : &kEmpty;
}

inline bool TextArg(const TExpParams& args, size_t i, std::string* text) {
  return TCalcExp::ValueToTextArg(Arg(args, i), text, true);
}

inline bool IntArg(const TExpParams& args, size_t i, int32_t* n) {
  return TCalcExp::ValueToIntArg(Arg(args, i), n, true);
}

}  // namespace tw::engine
