#include "model/task/calc/calc_sequence_order_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace tw::model {
namespace {

struct TBlock {
  size_t Bytes, Alignment;
};

bool Overlap(const char* a, size_t aBytes, const char* b, size_t bBytes) {
  return a < b + bBytes && b < a + aBytes;
}

TEST(RegionArena, BlocksAreAlignedApartAndComeAgainAfterARewind) {
  const TBlock blocks[] = {{1, 1}, {24, 8}, {100, 64}, {3, 2}, {70000, 16}, {5 << 20, 4096}, {8, 8}};
  TRegionArena arena;
  const TRegionArena::TMark start = arena.Mark();
  std::vector<char*> first;
  for (const TBlock& block : blocks) {
    char* p = static_cast<char*>(arena.allocate(block.Bytes, block.Alignment));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % block.Alignment, 0u) << block.Bytes;
    for (size_t i = 0; i < first.size(); ++i)
      EXPECT_FALSE(Overlap(p, block.Bytes, first[i], blocks[i].Bytes)) << block.Bytes;
    first.push_back(p);
  }
  const size_t kept = arena.Kept();
  arena.Rewind(start);
  for (size_t i = 0; i < first.size(); ++i)
    EXPECT_EQ(arena.allocate(blocks[i].Bytes, blocks[i].Alignment), first[i]) << i;
  EXPECT_EQ(arena.Kept(), kept);
}

TEST(RegionArena, OnlyTheLastBlockFreedGivesItsRoomBack) {
  TRegionArena arena;
  void* a = arena.allocate(64, 8);
  void* b = arena.allocate(64, 8);
  arena.deallocate(a, 64, 8);
  void* c = arena.allocate(64, 8);
  EXPECT_NE(c, a);
  arena.deallocate(c, 64, 8);
  EXPECT_EQ(arena.allocate(64, 8), c);
  EXPECT_NE(b, c);
}

TEST(RegionArena, LargeRegionsLieOnHugePageBoundaries) {
  constexpr size_t kHugePage = size_t{2} << 20;
  TRegionArena arena;
  arena.Reserve(3 << 20);
  const auto* p = static_cast<const char*>(arena.allocate(16, 16));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kHugePage, 0u);
  EXPECT_EQ(arena.Kept(), 2 * kHugePage);
  // A block larger than what is left comes from a new region at least as large as the others.
  const auto* q = static_cast<const char*>(arena.allocate(5 << 20, 8));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % kHugePage, 0u);
  EXPECT_EQ(arena.Kept(), 2 * kHugePage + 3 * kHugePage);
}

TEST(LargeAllocator, LargeListsLieOnHugePageBoundaries) {
  for (const size_t count : {size_t{10}, size_t{1} << 20}) {
    TLargeVector<uint32_t> list(count, 7);
    EXPECT_EQ(list.back(), 7u);
    if (count * sizeof(uint32_t) >= (size_t{1} << 20)) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(list.data()) % (size_t{2} << 20), 0u);
    }
  }
}

TEST(OrderScratch, ScopesTakeBackWhatTheyHandedOutAndKeepTheRegions) {
  void* outer = nullptr;
  void* inner = nullptr;
  size_t kept = 0;
  {
    const TOrderScratch scope;
    outer = scope.Resource()->allocate(1000, 8);
    {
      const TOrderScratch nested;
      inner = nested.Resource()->allocate(3 << 20, 8);
    }
    EXPECT_EQ(scope.Resource()->allocate(3 << 20, 8), inner);
    kept = TOrderScratch::KeptBytes();
  }
  const TOrderScratch again;
  EXPECT_EQ(again.Resource()->allocate(1000, 8), outer);
  EXPECT_EQ(TOrderScratch::KeptBytes(), kept);
}

// Pages of a block that are in memory.
size_t ResidentPages(const char* block, size_t bytes) {
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t start = reinterpret_cast<uintptr_t>(block) / page * page;
  const size_t length = reinterpret_cast<uintptr_t>(block) + bytes - start;
  std::vector<unsigned char> in((length + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(start), length, in.data()) != 0) return SIZE_MAX;
  size_t resident = 0;
  for (unsigned char flags : in) resident += flags & 1;
  return resident;
}

TEST(OrderScratch, TheOutermostScopeGivesBackThePagesTouched) {
  constexpr size_t kBytes = size_t{16} << 20, kHugePage = size_t{2} << 20;
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* outer = nullptr;
  char* inner = nullptr;
  {
    const TOrderScratch scope;
    outer = static_cast<char*>(scope.Resource()->allocate(kBytes, 4096));
    std::memset(outer, 1, kBytes);
    {
      const TOrderScratch nested;
      inner = static_cast<char*>(nested.Resource()->allocate(kBytes, 4096));
      std::memset(inner, 2, kBytes);
    }
    // An inner scope keeps its pages for what the outer one hands out next.
    EXPECT_EQ(ResidentPages(outer, kBytes), kBytes / page);
    EXPECT_EQ(ResidentPages(inner, kBytes), kBytes / page);
    EXPECT_EQ(outer[kBytes - 1], 1);
  }
  // At most the first huge page of the thread's regions stays.
  EXPECT_LE(ResidentPages(outer, kBytes) + ResidentPages(inner, kBytes), kHugePage / page);
}

TEST(OrderScratch, WhatInnerScopesUsedGoesBackOnRequestButTheRoomKeptAsked) {
  constexpr size_t kBytes = size_t{16} << 20, kKeep = size_t{4} << 20;
  constexpr size_t kHugePage = size_t{2} << 20;
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const TOrderScratch scope;
  char* const outer = static_cast<char*>(scope.Resource()->allocate(kBytes, 4096));
  std::memset(outer, 1, kBytes);
  char* inner = nullptr;
  {
    const TOrderScratch nested;
    inner = static_cast<char*>(nested.Resource()->allocate(kBytes, 4096));
    std::memset(inner, 2, kBytes);
  }
  scope.GiveBackUnused(kKeep);
  // What is handed out stays, and so does the room asked to be kept (up to whole pages
  // beyond it); the rest of what the inner scope touched is gone.
  EXPECT_EQ(ResidentPages(outer, kBytes), kBytes / page);
  EXPECT_EQ(outer[kBytes - 1], 1);
  EXPECT_GE(ResidentPages(inner, kKeep), kKeep / page);
  EXPECT_LE(ResidentPages(inner, kBytes), (kKeep + 2 * kHugePage) / page);
  // Handed out again, the room is there as new.
  char* const again = static_cast<char*>(scope.Resource()->allocate(kBytes, 4096));
  EXPECT_EQ(again, inner);
  EXPECT_EQ(again[kBytes - 1], 0);
}

// A task's close gives back every page of the threads' build regions, the first huge page too,
// but never those of a thread in a build.
TEST(OrderScratch, IdleThreadsGiveBackEveryPageOnRequest) {
  constexpr size_t kBytes = size_t{1} << 20;
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* kept = nullptr;
  {
    const TOrderScratch scope;
    kept = static_cast<char*>(scope.Resource()->allocate(kBytes, 4096));
    std::memset(kept, 1, kBytes);
  }
  EXPECT_EQ(ResidentPages(kept, kBytes), kBytes / page);
  EXPECT_GE(TOrderScratch::ResidentBytes(), kBytes);

  std::mutex lock;
  std::condition_variable changed;
  int step = 0;  // 1: the other thread is in its build; 2: it may end it
  char* building = nullptr;
  std::thread other([&] {
    const TOrderScratch scope;
    building = static_cast<char*>(scope.Resource()->allocate(kBytes, 4096));
    std::memset(building, 2, kBytes);
    std::unique_lock<std::mutex> hold(lock);
    step = 1;
    changed.notify_all();
    changed.wait(hold, [&] { return step == 2; });
    EXPECT_EQ(building[kBytes - 1], 2);
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return step == 1; });
  }
  TOrderScratch::GiveBackIdle();
  EXPECT_EQ(ResidentPages(kept, kBytes), 0u);
  EXPECT_EQ(ResidentPages(building, kBytes), kBytes / page);
  EXPECT_EQ(TOrderScratch::ResidentBytes(), 0u);  // the thread in its build is not counted
  {
    std::lock_guard<std::mutex> hold(lock);
    step = 2;
  }
  changed.notify_all();
  other.join();
  // Handed out again, the room comes as new pages.
  const TOrderScratch again;
  char* fresh = static_cast<char*>(again.Resource()->allocate(kBytes, 4096));
  EXPECT_EQ(fresh, kept);
  EXPECT_EQ(fresh[0], 0);
}

}  // namespace
}  // namespace tw::model
