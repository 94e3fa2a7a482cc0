/*
 * Raises malloc's mapping threshold to 4 MiB and its trim threshold to 8 MiB, once per process.
 */
#include "platform/memory/freed_heap.h"

#include <malloc.h>

namespace memory {

void KeepFreedHeap() {
  static const bool kept = mallopt(M_MMAP_THRESHOLD, 4 << 20) == 1 && mallopt(M_TRIM_THRESHOLD, 8 << 20) == 1;
  (void)kept;
}

}  // namespace memory
