#pragma once
// Numbers for the distinct addresses of a list, in order of address, found by a radix sort of
// the addresses: linear in the list and reading it in long runs, where a table by address
// would be read at random once the list outgrows the caches.
#include <memory_resource>
#include <span>
#include <vector>

namespace tw::model {

struct TAddressNumbers {
  explicit TAddressNumbers(std::pmr::memory_resource* memory) : Number(memory), First(memory) {}
  std::pmr::vector<int> Number;  // per address of the list
  std::pmr::vector<int> First;   // per number: the first index of the list holding that address
};

// The lists come from memory; the sort works in the order build's scratch memory.
TAddressNumbers NumberAddresses(std::span<const void* const> addresses,
                                std::pmr::memory_resource* memory);

}  // namespace tw::model
