#include <atomic>

#include "formula/calc_provider.h"

namespace tw::engine {
namespace {

// Starts at 1: a binding record made with generation 0 is never taken as current.
std::atomic<uint64_t> gGeneration{1};

}  // namespace

uint64_t CellBindingGeneration() { return gGeneration.load(std::memory_order_relaxed); }

void InvalidateCellBindings() { gGeneration.fetch_add(1, std::memory_order_relaxed); }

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
