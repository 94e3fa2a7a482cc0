#include <atomic>

#include "formula/calc_provider.h"

namespace tw::engine {
namespace {

// Starts at 1: a binding record made with generation 0 is never taken as current.
std::atomic<uint64_t> gGeneration{1};
// The generation was read since it last moved: only then can a binding hold the current one,
// and only then must an invalidation move it. Opening and closing a task invalidate once per
// cell while nothing binds; each move is a locked add.
// Binding and invalidating must be ordered by their callers (they run on the thread that owns
// the task): a read racing an invalidation on another thread may keep a binding current.
std::atomic<bool> gGenerationRead{true};

}  // namespace

uint64_t CellBindingGeneration() {
  // The generation first: one read after a move also sees the mark cleared before the move.
  const uint64_t generation = gGeneration.load(std::memory_order_acquire);
  if (!gGenerationRead.load(std::memory_order_relaxed))
    gGenerationRead.store(true, std::memory_order_relaxed);
  return generation;
}

void InvalidateCellBindings() {
  if (!gGenerationRead.load(std::memory_order_relaxed)) return;
  gGenerationRead.store(false, std::memory_order_relaxed);
  gGeneration.fetch_add(1, std::memory_order_release);
}

bool ICalcExp::BindAreaReads(const std::string& area, std::vector<std::string>* names,
                             std::vector<TCellBinding>* bindings) {
  std::vector<std::string> listed;
  GetCellIterator(area, &listed);
  for (std::string& name : listed) {
    TCellBinding binding;
    if (!BindCellRead(name, &binding) || !binding.Reader) return false;
    names->push_back(std::move(name));
    bindings->push_back(binding);
  }
  return true;
}

}  // namespace tw::engine
