// The routines the evaluator completes itself without a function family: fixed results,
// the eager IF and SELF.
#include "core/exception.h"
#include "formula/function_routines.h"

namespace tw::engine {
namespace {

void Empty(TCalcExp&, TDataRec* r, const TExpParams&) { SetDataRecNull(r); }

void Nothing(TCalcExp&, TDataRec*, const TExpParams&) {}

// Runs only where IF is not evaluated lazily: both branches are already values.
void If(TCalcExp&, TDataRec* r, const TExpParams& args) {
  if (args.size() < 3) throw core::Exception("Missing argument");
  const TDataRec* condition = args[2];
  bool yes = condition->Kind == dkLogical && condition->BoolValue != 0;
  CopyDataRec(yes ? args[1] : args[0], r);
}

void Self(TCalcExp& calc, TDataRec* r, const TExpParams&) {
  if (!calc.Provider) throw core::Exception("No provider");
  std::string name;
  calc.Provider->GetSelfCellName(&name);
  calc.Provider->GetCellValue(name, r);
}

}  // namespace

void BindBuiltinFunctions(RoutineTable& table) {
  for (int index : {47, 48, 49, 51, 53, 54, 55, 56, 57, 58, 59, 60, 61, 81, 92, 123}) {
    table[index] = Empty;
  }
  table[99] = Nothing;  // SVAL
  table[15] = If;
  table[79] = Self;
  // _N (133), _S (134) and PLANAR (142) have no routine: calling them gives the error value.
}

}  // namespace tw::engine
