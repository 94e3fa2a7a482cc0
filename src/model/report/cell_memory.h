#pragma once
// Asking for a data cell's memory ahead of a walk over cells that have left the cache (a record
// set defined late, a report freed at close): the walk then finds each cell's lines on the way.
#include <cstddef>

#include "model/cell.h"

namespace tw::model {

inline void AskForCellMemory(const TCell* cell) {
  const char* bytes = reinterpret_cast<const char*>(cell);
  for (size_t at = 0; at < sizeof(TDataCell); at += 64) __builtin_prefetch(bytes + at);
}

}  // namespace tw::model
