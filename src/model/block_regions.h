#pragma once
// Blocks of 32 KiB for the slot pools, cut from regions of 2 MiB that the kernel is asked to back
// with huge pages: a big task's cells then take a few dozen page-table entries instead of
// thousands, and cells made one after another lie side by side. Regions whose blocks are all back
// are kept (up to a bound) for the blocks taken next, until GiveBackEmpty (a task's close) hands
// them to the system. Safe to use from any thread.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace tw::model {

class TBlockRegions {
 public:
  static constexpr size_t kBlockSize = size_t{1} << 15;
  static constexpr size_t kRegionSize = size_t{1} << 21;
  // Empty regions kept for later blocks; beyond these they go back to the system.
  static constexpr size_t kKeptEmptyRegions = 32;

  TBlockRegions() = default;
  ~TBlockRegions();
  TBlockRegions(const TBlockRegions&) = delete;
  TBlockRegions& operator=(const TBlockRegions&) = delete;

  // A block aligned to its size; raises std::bad_alloc when no region can be had.
  void* Take();
  // Gives back a block that Take of this source gave.
  void Give(void* block);
  // Hands the regions with every block back to the system.
  void GiveBackEmpty();
  // Regions held, and those of them with every block back.
  size_t RegionCount() const;
  size_t EmptyRegionCount() const;

  // The source the slot pools take their blocks from; never destroyed (blocks may outlive
  // other statics).
  static TBlockRegions& Shared();

 private:
  struct Region {
    char* Base;
    uint64_t Free;  // bit i: block i is free
  };
  static constexpr uint64_t kAllFree = ~uint64_t{0};
  static_assert(kRegionSize / kBlockSize == 64, "one bit a block");

  Region& NewRegion();
  static void Unmap(char* base);

  mutable std::mutex Lock_;
  std::vector<Region> Regions_;
  size_t Empty_ = 0;
};

}  // namespace tw::model
