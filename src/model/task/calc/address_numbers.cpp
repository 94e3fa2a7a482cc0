#include "model/task/calc/address_numbers.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "model/task/calc/calc_sequence_order_memory.h"

namespace tw::model {

TAddressNumbers NumberAddresses(std::span<const void* const> addresses,
                                std::pmr::memory_resource* memory) {
  TAddressNumbers result(memory);
  const size_t m = addresses.size();
  result.Number.resize(m);
  if (m == 0) return result;
  // Room for every address to be distinct: the lists are not grown while the sort's are held.
  result.First.reserve(m);
  const TOrderScratch scratch;
  const auto [low, high] = std::minmax_element(
      addresses.begin(), addresses.end(), [](const void* a, const void* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
      });
  const uintptr_t base = reinterpret_cast<uintptr_t>(*low);
  const uint64_t span = reinterpret_cast<uintptr_t>(*high) - base;

  // Offsets from the lowest address with their indexes, sorted stably by digits of 11 bits
  // from the lowest: equal addresses keep the order of the list.
  struct TKey {
    uint64_t Offset;
    uint32_t Index;
  };
  std::pmr::vector<TKey> keys(m, scratch.Resource()), sorted(m, scratch.Resource());
  for (size_t i = 0; i < m; ++i)
    keys[i] = {reinterpret_cast<uintptr_t>(addresses[i]) - base, static_cast<uint32_t>(i)};
  constexpr int kBits = 11;
  constexpr size_t kDigits = size_t{1} << kBits;
  std::pmr::vector<size_t> start(kDigits, scratch.Resource());
  for (int shift = 0; shift < 64 && (shift == 0 || (span >> shift) != 0); shift += kBits) {
    std::fill(start.begin(), start.end(), 0);
    for (const TKey& key : keys) ++start[(key.Offset >> shift) & (kDigits - 1)];
    size_t sum = 0;
    for (size_t& count : start) sum += std::exchange(count, sum);
    for (const TKey& key : keys) sorted[start[(key.Offset >> shift) & (kDigits - 1)]++] = key;
    keys.swap(sorted);
  }
  for (size_t i = 0; i < m; ++i) {
    if (i == 0 || keys[i].Offset != keys[i - 1].Offset)
      result.First.push_back(static_cast<int>(keys[i].Index));
    result.Number[keys[i].Index] = static_cast<int>(result.First.size()) - 1;
  }
  return result;
}

}  // namespace tw::model
