#pragma once
// The families of function routines the evaluator binds to the table's indexes.
#include <array>

#include "formula/calc_exp.h"

namespace tw::engine {

using RoutineTable = std::array<FunctionRoutine, 154>;

void BindBuiltinFunctions(RoutineTable& table);   // fixed results, IF, SELF
void BindNumericFunctions(RoutineTable& table);
void BindTextFunctions(RoutineTable& table);
void BindDateFunctions(RoutineTable& table);
void BindLogicalFunctions(RoutineTable& table);
void BindContextFunctions(RoutineTable& table);

}  // namespace tw::engine
