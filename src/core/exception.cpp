#include "core/exception.h"

namespace tw::core {

// Anchors the exception's type information in the core library.
Exception::~Exception() = default;

}  // namespace tw::core
