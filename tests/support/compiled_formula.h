#pragma once
// Formulas for reports built in tests: compiled as the report reader would have them.
#include <string>

#include "formula/zz2hz.h"
#include "model/cell.h"
#include "model/report/exp_compile_helper.h"
#include "model/report/report.h"

namespace tw::testing {

// The compiled form of an infix formula, its cell names checked against the report.
inline std::string CompileFor(model::TReport& report, const std::string& infix) {
  model::TZZ2HzCheck check(report);
  engine::TZz2Hz converter;
  converter.Checker = &check;
  return converter.Convert(infix);
}

// Gives the data cell the formula and marks the report as one with formulas.
inline void SetCellFormula(model::TReport& report, const std::string& cell,
                           const std::string& zz) {
  report.FindDataCell(cell)->EnsureCellExp().Exp = {zz, CompileFor(report, zz)};
  report.HasExpressions = true;
}

}  // namespace tw::testing
