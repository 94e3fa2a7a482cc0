/*
 * Binds no routine: the table is left as it came.
 */
#include "engine/formula/function_routines.h"

namespace tw::engine {

void BindContextFunctions(RoutineTable&) {}

}  // namespace tw::engine
