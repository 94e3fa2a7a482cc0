#pragma once
// Whether a routine's record and static-array value parameters can share the caller's value
// instead of taking a copy.
#include "platform/scriptengine/types.h"

namespace se {

// True when the routine's body writes nothing but its own locals and its result, and calls
// no script routine: then it cannot change its value parameters, nor can anything change the
// caller's values while it runs, so a parameter that shares the caller's value behaves as a
// copy would. False whenever the body does anything this does not know to be harmless.
bool WritesOnlyOwnLocals(const FuncDecl& fn);

}  // namespace se
