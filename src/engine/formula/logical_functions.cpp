/*
 * Leaves the table untouched, as no routine is bound here.
 */
#include "engine/formula/function_routines.h"

namespace tw::engine {

void BindLogicalFunctions(RoutineTable&) {}

}  // namespace tw::engine
