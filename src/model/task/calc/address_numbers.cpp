#include "model/task/calc/address_numbers.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

#include "model/task/calc/calc_sequence_order_memory.h"

namespace tw::model {

namespace {

// Keys of the sort: an address's offset from the lowest with its index in the list. Both fit
// one word for any list a task makes (offset above the index's bits), which halves the sort's
// memory; otherwise they lie side by side.
struct TWideKeys {
  struct TKey {
    uint64_t Offset;
    uint32_t Index;
  };
  TKey Make(uint64_t offset, uint32_t index) const { return {offset, index}; }
  uint64_t Offset(const TKey& key) const { return key.Offset; }
  uint32_t Index(const TKey& key) const { return key.Index; }
};

struct TPackedKeys {
  using TKey = uint64_t;
  int IndexBits;
  TKey Make(uint64_t offset, uint32_t index) const { return offset << IndexBits | index; }
  uint64_t Offset(TKey key) const { return key >> IndexBits; }
  uint32_t Index(TKey key) const {
    return static_cast<uint32_t>(key & ((uint64_t{1} << IndexBits) - 1));
  }
};

// Sorts the offsets stably by digits of 11 bits from the lowest (equal addresses keep the order
// of the list) and numbers them.
template <class TKeys>
void Number(std::span<const void* const> addresses, uintptr_t base, uint64_t span, TKeys keysOf,
            TAddressNumbers& result) {
  using TKey = typename TKeys::TKey;
  const size_t m = addresses.size();
  const TOrderScratch scratch;
  std::pmr::vector<TKey> keys(m, scratch.Resource()), sorted(m, scratch.Resource());
  for (size_t i = 0; i < m; ++i)
    keys[i] = keysOf.Make(reinterpret_cast<uintptr_t>(addresses[i]) - base, static_cast<uint32_t>(i));
  constexpr int kBits = 11;
  constexpr size_t kDigits = size_t{1} << kBits;
  std::pmr::vector<size_t> start(kDigits, scratch.Resource());
  const auto digit = [&keysOf](const TKey& key, int shift) {
    return (keysOf.Offset(key) >> shift) & (kDigits - 1);
  };
  for (int shift = 0; shift < 64 && (shift == 0 || (span >> shift) != 0); shift += kBits) {
    std::fill(start.begin(), start.end(), 0);
    for (const TKey& key : keys) ++start[digit(key, shift)];
    size_t sum = 0;
    for (size_t& count : start) sum += std::exchange(count, sum);
    for (const TKey& key : keys) sorted[start[digit(key, shift)]++] = key;
    keys.swap(sorted);
  }
  for (size_t i = 0; i < m; ++i) {
    if (i == 0 || keysOf.Offset(keys[i]) != keysOf.Offset(keys[i - 1]))
      result.First.push_back(static_cast<int>(keysOf.Index(keys[i])));
    result.Number[keysOf.Index(keys[i])] = static_cast<int>(result.First.size()) - 1;
  }
}

}  // namespace

TAddressNumbers NumberAddresses(std::span<const void* const> addresses,
                                std::pmr::memory_resource* memory) {
  TAddressNumbers result(memory);
  const size_t m = addresses.size();
  result.Number.resize(m);
  if (m == 0) return result;
  // Room for every address to be distinct: the lists are not grown while the sort's are held.
  result.First.reserve(m);
  const auto [low, high] = std::minmax_element(
      addresses.begin(), addresses.end(), [](const void* a, const void* b) {
        return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
      });
  const uintptr_t base = reinterpret_cast<uintptr_t>(*low);
  const uint64_t span = reinterpret_cast<uintptr_t>(*high) - base;
  const int indexBits = std::bit_width(m - 1);
  if (indexBits + std::bit_width(span) <= 64)
    Number(addresses, base, span, TPackedKeys{indexBits}, result);
  else
    Number(addresses, base, span, TWideKeys{}, result);
  return result;
}

}  // namespace tw::model
