#include "support/heap_settings.h"

#include <malloc.h>

// The C library's own setter, which the counting one below passes each call on to.
extern "C" int __libc_mallopt(int param, int value);

namespace {
int g_changed = 0;
}  // namespace

// Linked before the C library, this one serves every call of the program's own code.
extern "C" int mallopt(int param, int value) {
  ++g_changed;
  return __libc_mallopt(param, value);
}

namespace tw::testing {

int HeapSettingsChanged() { return g_changed; }

}  // namespace tw::testing
