/*
 * Adds no entry, so the table passes through unchanged.
 */
#include "engine/formula/function_routines.h"

namespace tw::engine {

void BindDateFunctions(RoutineTable&) {}

}  // namespace tw::engine
