/*
 * Sets no table entry; earlier bindings stay in place.
 */
#include "engine/formula/function_routines.h"

namespace tw::engine {

void BindTextFunctions(RoutineTable&) {}

}  // namespace tw::engine
