#pragma once
// The hourglass for a scope; the arrow comes back however the scope ends.
#include "core/system_functions.h"

namespace tw::view {

class TWaitCursor {
 public:
  TWaitCursor() { core::SetWaitCursor(); }
  ~TWaitCursor() { core::SetArrowCursor(); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

}  // namespace tw::view
