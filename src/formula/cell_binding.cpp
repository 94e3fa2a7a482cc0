#include <atomic>

#include "formula/calc_provider.h"

namespace tw::engine {
namespace {

// Starts at 1: a binding record made with generation 0 is never taken as current.
std::atomic<uint64_t> gGeneration{1};

}  // namespace

uint64_t CellBindingGeneration() { return gGeneration.load(std::memory_order_relaxed); }

void InvalidateCellBindings() { gGeneration.fetch_add(1, std::memory_order_relaxed); }

}  // namespace tw::engine
