#include "model/block_regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace tw::model {
namespace {

using Regions = TBlockRegions;

// Blocks are aligned, apart and writable; a region's 64 blocks are used before another region is
// made; blocks given back in any order are handed out again; empty regions are kept up to the
// bound and the rest go back.
TEST(BlockRegions, BlocksFillRegionsAndEmptyRegionsAreKeptUpToTheBound) {
  Regions regions;
  const size_t perRegion = Regions::kRegionSize / Regions::kBlockSize;
  const size_t count = perRegion * (Regions::kKeptEmptyRegions + 3) + 5;
  std::vector<char*> blocks;
  for (size_t i = 0; i < count; ++i) {
    auto* block = static_cast<char*>(regions.Take());
    ASSERT_EQ(reinterpret_cast<uintptr_t>(block) % Regions::kBlockSize, 0u);
    // Only the first regions' blocks are written: a written region may take its 2 MiB at once.
    if (i < 2 * perRegion) {
      block[0] = static_cast<char>(i);
      block[Regions::kBlockSize - 1] = static_cast<char>(i);
    }
    blocks.push_back(block);
    ASSERT_EQ(regions.RegionCount(), i / perRegion + 1) << i;
  }
  EXPECT_EQ(regions.EmptyRegionCount(), 0u);
  std::vector<char*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i)
    ASSERT_GE(static_cast<size_t>(sorted[i] - sorted[i - 1]), Regions::kBlockSize);
  for (size_t i = 0; i < 2 * perRegion; ++i) {
    ASSERT_EQ(blocks[i][0], static_cast<char>(i));
    ASSERT_EQ(blocks[i][Regions::kBlockSize - 1], static_cast<char>(i));
  }

  // Every second block back (no region empties), then a few taken again from those holes.
  for (size_t i = 0; i < blocks.size(); i += 2) regions.Give(blocks[i]);
  EXPECT_EQ(regions.EmptyRegionCount(), 0u);
  for (size_t i = 0; i < blocks.size(); i += 2) blocks[i] = static_cast<char*>(regions.Take());
  const size_t held = regions.RegionCount();
  EXPECT_EQ(held, count / perRegion + 1);

  // All back, in reverse: the bound of empty regions is kept, the rest went to the system.
  std::reverse(blocks.begin(), blocks.end());
  for (char* block : blocks) regions.Give(block);
  EXPECT_EQ(regions.EmptyRegionCount(), Regions::kKeptEmptyRegions);
  EXPECT_EQ(regions.RegionCount(), Regions::kKeptEmptyRegions);

  // A kept region serves again without a new one.
  char* again = static_cast<char*>(regions.Take());
  again[0] = 2;
  EXPECT_EQ(regions.RegionCount(), Regions::kKeptEmptyRegions);
  EXPECT_EQ(regions.EmptyRegionCount(), Regions::kKeptEmptyRegions - 1);
  regions.Give(again);
}

// A partly used region serves before an empty one, so that empty ones can go back.
TEST(BlockRegions, PartlyUsedRegionsServeFirst) {
  Regions regions;
  const size_t perRegion = Regions::kRegionSize / Regions::kBlockSize;
  std::vector<void*> blocks;
  for (size_t i = 0; i < 2 * perRegion; ++i) blocks.push_back(regions.Take());
  for (size_t i = 0; i < perRegion; ++i) regions.Give(blocks[i]);  // the first region empties
  regions.Give(blocks[perRegion + 7]);  // a hole in the second
  EXPECT_EQ(regions.EmptyRegionCount(), 1u);
  EXPECT_EQ(regions.Take(), blocks[perRegion + 7]);
  EXPECT_EQ(regions.EmptyRegionCount(), 1u);
  for (size_t i = perRegion; i < blocks.size(); ++i) regions.Give(blocks[i]);
  EXPECT_EQ(regions.EmptyRegionCount(), 2u);
}

// The empty regions kept go to the system on request; those with a block out stay.
TEST(BlockRegions, EmptyRegionsGoBackOnRequest) {
  Regions regions;
  const size_t perRegion = Regions::kRegionSize / Regions::kBlockSize;
  std::vector<void*> blocks;
  for (size_t i = 0; i < 3 * perRegion; ++i) blocks.push_back(regions.Take());
  for (size_t i = 0; i < 2 * perRegion + 1; ++i) regions.Give(blocks[i]);
  EXPECT_EQ(regions.EmptyRegionCount(), 2u);
  regions.GiveBackEmpty();
  EXPECT_EQ(regions.EmptyRegionCount(), 0u);
  EXPECT_EQ(regions.RegionCount(), 1u);
  for (size_t i = 2 * perRegion + 1; i < blocks.size(); ++i) regions.Give(blocks[i]);
  regions.GiveBackEmpty();
  EXPECT_EQ(regions.RegionCount(), 0u);
  static_cast<char*>(regions.Take())[0] = 1;  // a new region serves
  EXPECT_EQ(regions.RegionCount(), 1u);
}

TEST(BlockRegions, ThreadsTakeAndGiveAtOnce) {
  Regions regions;
  auto work = [&regions](char mark) {
    std::vector<char*> blocks;
    for (int i = 0; i < 3000; ++i) {
      auto* block = static_cast<char*>(regions.Take());
      block[0] = mark;
      blocks.push_back(block);
      if (i % 50 == 49) {
        for (char* old : blocks) EXPECT_EQ(old[0], mark);
        for (char* old : blocks) regions.Give(old);
        blocks.clear();
      }
    }
    for (char* old : blocks) regions.Give(old);
  };
  std::vector<std::thread> threads;
  for (char mark = 1; mark <= 4; ++mark) threads.emplace_back(work, mark);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(regions.EmptyRegionCount(), regions.RegionCount());
}

}  // namespace
}  // namespace tw::model
