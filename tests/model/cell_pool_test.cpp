#include "model/cell_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "model/cell.h"

namespace tw::model {
namespace {

// Slots are aligned to their grain (16, or 8 where asked), whole and apart, however many are
// out; given back in any order they are handed out again, and blocks whose slots are all back
// go to the heap but one.
TEST(SlotPool, SlotsAreApartAndComeBackInAnyOrder) {
  const std::pair<size_t, size_t> sizes[] = {{1, 16},  {8, 16},  {24, 16}, {416, 16}, {5000, 16},
                                             {1, 8},   {24, 8},  {40, 8},  {4999, 8}};
  for (const auto& [size, grain] : sizes) {
    SCOPED_TRACE(std::to_string(size) + "/" + std::to_string(grain));
    TSlotPool pool(size, grain);
    ASSERT_GE(pool.SlotSize(), size);
    ASSERT_LT(pool.SlotSize(), std::max<size_t>(size, 8) + grain);
    ASSERT_EQ(pool.SlotSize() % grain, 0u);
    const size_t count = 200000 / pool.SlotSize() + 7;  // several blocks
    std::vector<unsigned char*> slots;
    for (int round = 0; round < 3; ++round) {
      for (size_t i = 0; i < slots.size(); ++i)  // those kept from the last round
        std::memset(slots[i], static_cast<int>(i & 0xFF), pool.SlotSize());
      while (slots.size() < count) {
        auto* slot = static_cast<unsigned char*>(pool.Take());
        ASSERT_EQ(reinterpret_cast<uintptr_t>(slot) % grain, 0u);
        std::memset(slot, static_cast<int>(slots.size() & 0xFF), pool.SlotSize());
        slots.push_back(slot);
      }
      EXPECT_GE(pool.BlockCount(), 4u);
      std::vector<unsigned char*> sorted = slots;
      std::sort(sorted.begin(), sorted.end());
      for (size_t i = 1; i < sorted.size(); ++i)
        ASSERT_GE(static_cast<size_t>(sorted[i] - sorted[i - 1]), pool.SlotSize());
      for (size_t i = 0; i < slots.size(); ++i)
        ASSERT_EQ(slots[i][pool.SlotSize() - 1], static_cast<unsigned char>(i & 0xFF)) << i;
      // Every second slot back, then two thirds of the rest (in reverse in round 0), all in the last.
      std::vector<unsigned char*> kept;
      for (size_t i = 0; i < slots.size(); ++i)
        if (i % 2) pool.Give(slots[i]);
        else kept.push_back(slots[i]);
      if (round == 0) std::reverse(kept.begin(), kept.end());
      const size_t keep = round == 2 ? 0 : kept.size() / 3;
      for (size_t i = keep; i < kept.size(); ++i) pool.Give(kept[i]);
      kept.resize(keep);
      slots = kept;
    }
    EXPECT_EQ(pool.BlockCount(), 1u);
  }
}

TEST(SlotPool, ThreadsTakeAndGiveAtOnce) {
  TSlotPool pool(64);
  auto work = [&pool](unsigned char mark) {
    std::vector<unsigned char*> slots;
    for (int i = 0; i < 20000; ++i) {
      auto* slot = static_cast<unsigned char*>(pool.Take());
      std::memset(slot, mark, 64);
      slots.push_back(slot);
      if (i % 3 == 2) {
        for (unsigned char* old : slots) EXPECT_EQ(old[63], mark);
        for (unsigned char* old : slots) pool.Give(old);
        slots.clear();
      }
    }
    for (unsigned char* old : slots) pool.Give(old);
  };
  std::vector<std::thread> threads;
  for (unsigned char mark = 1; mark <= 4; ++mark) threads.emplace_back(work, mark);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(pool.BlockCount(), 1u);
}

// The block a pool keeps empty goes back on request; a block with a slot out stays.
TEST(SlotPool, TheBlockKeptEmptyGoesBackOnRequest) {
  TSlotPool pool(64);
  void* slot = pool.Take();
  pool.Give(slot);
  EXPECT_EQ(pool.BlockCount(), 1u);
  pool.GiveBackEmpty();
  EXPECT_EQ(pool.BlockCount(), 0u);
  slot = pool.Take();
  pool.GiveBackEmpty();
  EXPECT_EQ(pool.BlockCount(), 1u);
  pool.Give(slot);
  pool.GiveBackEmpty();
  EXPECT_EQ(pool.BlockCount(), 0u);
}

// Under the address checker a slot given back and the gap behind each slot are poisoned: a
// pool's slots, the cells' and formula records' among them, are checked as heap blocks are.
#if defined(__SANITIZE_ADDRESS__)
TEST(SlotPoolDeathTest, ASlotUsedAfterItWentBackOrPastItsEndIsReported) {
  for (const auto& [size, grain] : {std::pair<size_t, size_t>{40, 8}, {64, 16}}) {
    TSlotPool pool(size, grain);
    auto* slot = static_cast<volatile char*>(pool.Take());
    for (size_t i = 0; i < size; ++i) slot[i] = 1;
    EXPECT_DEATH(slot[size] = 2, "use-after-poison");
    pool.Give(const_cast<char*>(slot));
    EXPECT_DEATH(slot[8] = 2, "use-after-poison");
    EXPECT_DEATH(pool.Give(const_cast<char*>(slot)), "use-after-poison");  // given back twice
  }
}

TEST(SlotPoolDeathTest, CellsAndFormulaRecordsUsedAfterTheirDeleteAreReported) {
  auto* cell = new TDataCell();
  cell->SetName("A1");
  volatile char* cellBytes = reinterpret_cast<volatile char*>(cell);
  delete cell;
  EXPECT_DEATH(cellBytes[16] = 0, "use-after-poison");
  auto* exp = new TCellExp();
  volatile char* expBytes = reinterpret_cast<volatile char*>(exp);
  delete exp;
  EXPECT_DEATH(expBytes[0] = 0, "use-after-poison");
}
#endif

}  // namespace
}  // namespace tw::model
