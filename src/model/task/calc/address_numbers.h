#pragma once
// Numbers for the distinct addresses of a list, in order of address, found by a radix sort of
// the addresses: linear in the list and reading it in long runs, where a table by address
// would be read at random once the list outgrows the caches.
#include <vector>

namespace tw::model {

struct TAddressNumbers {
  std::vector<int> Number;  // per address of the list
  std::vector<int> First;   // per number: the first index of the list holding that address
};

TAddressNumbers NumberAddresses(const std::vector<const void*>& addresses);

}  // namespace tw::model
