#include "model/task/calc/address_numbers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tw::model {
namespace {

// The addresses are only compared, never read, so they are made from numbers: close together,
// and spread over the whole word (too far apart for an address and its index to share a word).
TEST(AddressNumbers, NumbersFollowTheAddressesHoweverFarApart) {
  const std::vector<std::vector<uintptr_t>> lists{
      {0x1000, 0x1008, 0x1000, 0xff8, 0x1008, 0x1000},
      {8, UINTPTR_MAX - 7, 8, 0x10000000, UINTPTR_MAX - 7, 16},
  };
  for (const std::vector<uintptr_t>& list : lists) {
    std::vector<const void*> addresses;
    for (uintptr_t address : list) addresses.push_back(reinterpret_cast<const void*>(address));
    const TAddressNumbers numbers = NumberAddresses(addresses, std::pmr::get_default_resource());
    std::vector<uintptr_t> distinct(list);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    ASSERT_EQ(numbers.First.size(), distinct.size());
    for (size_t i = 0; i < list.size(); ++i) {
      const auto rank = std::lower_bound(distinct.begin(), distinct.end(), list[i]) - distinct.begin();
      EXPECT_EQ(numbers.Number[i], rank) << list[i];
      EXPECT_EQ(numbers.First[rank], std::find(list.begin(), list.end(), list[i]) - list.begin());
    }
  }
}

}  // namespace
}  // namespace tw::model
