/*
 * Hands out fixed-size blocks from larger mapped regions and takes them back, tracking each
 * region's free blocks in one 64-bit mask. Take clears a bit, mapping a region when none has a
 * free block; Give finds the region from the block's address and sets the bit again. Empty_ must
 * equal the number of regions whose mask is kAllFree, so each change between empty and in use
 * adjusts it under Lock_.
 */
#include "model/block_regions.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>

#include <new>

namespace tw::model {

TBlockRegions::~TBlockRegions() {
  for (const Region& region : Regions_) Unmap(region.Base);
}

void TBlockRegions::Unmap(char* base) {
  // Whatever is mapped here next starts readable.
  ASAN_UNPOISON_MEMORY_REGION(base, kRegionSize);
  munmap(base, kRegionSize);
}

TBlockRegions& TBlockRegions::Shared() {
  static TBlockRegions* const shared = new TBlockRegions();
  return *shared;
}

// Runs with Lock_ already held by Take. The reference it returns lasts only until Regions_ next
// grows or shrinks.
TBlockRegions::Region& TBlockRegions::NewRegion() {
  // Twice the size, then the ends cut off, leaves one region on its own alignment.
  void* mapped = mmap(nullptr, 2 * kRegionSize, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  auto* start = static_cast<char*>(mapped);
  // Rounds up to a multiple of 2 MiB: start 0x7f0000123000 gives base 0x7f0000200000, and the
  // pieces before it and from 0x7f0000400000 on are unmapped.
  auto* base = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(start) + kRegionSize - 1) &
                                       ~(uintptr_t{kRegionSize} - 1));
  if (base > start) munmap(start, static_cast<size_t>(base - start));
  if (char* end = base + kRegionSize; end < start + 2 * kRegionSize)
    munmap(end, static_cast<size_t>(start + 2 * kRegionSize - end));
  // Only a hint: without huge pages the region is ordinary memory.
  madvise(base, kRegionSize, MADV_HUGEPAGE);
  Regions_.push_back({base, kAllFree});
  ++Empty_;
  return Regions_.back();
}

void* TBlockRegions::Take() {
  std::lock_guard<std::mutex> lock(Lock_);
  // A region in use first, so that empty ones stay free to go back.
  Region* chosen = nullptr;
  for (Region& region : Regions_)
    if (region.Free && (!chosen || chosen->Free == kAllFree)) {
      chosen = &region;
      // An empty region is only remembered while the search goes on; the first partly used one
      // ends it.
      if (region.Free != kAllFree) break;
    }
  Region& region = chosen ? *chosen : NewRegion();
  if (region.Free == kAllFree) --Empty_;
  const int index = __builtin_ctzll(region.Free);
  // Clears the lowest set bit: Free 0b1100 gives index 2, offset 65536, and leaves 0b1000.
  region.Free &= region.Free - 1;
  return region.Base + static_cast<size_t>(index) * kBlockSize;
}

void TBlockRegions::Give(void* block) {
  const auto address = reinterpret_cast<uintptr_t>(block);
  // Works only because regions are aligned to their own size: masking the low bits yields the
  // base.
  auto* base = reinterpret_cast<char*>(address & ~(uintptr_t{kRegionSize} - 1));
  const auto index = (address - reinterpret_cast<uintptr_t>(base)) / kBlockSize;
  std::lock_guard<std::mutex> lock(Lock_);
  for (size_t i = 0; i < Regions_.size(); ++i) {
    Region& region = Regions_[i];
    if (region.Base != base) continue;
    region.Free |= uint64_t{1} << index;
    if (region.Free != kAllFree) return;
    // With 32 empty regions already kept, the one just emptied is unmapped instead and never
    // counted.
    if (Empty_ < kKeptEmptyRegions) {
      ++Empty_;
      return;
    }
    Unmap(region.Base);
    Regions_.erase(Regions_.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

void TBlockRegions::GiveBackEmpty() {
  std::lock_guard<std::mutex> lock(Lock_);
  std::erase_if(Regions_, [](const Region& region) {
    if (region.Free != kAllFree) return false;
    Unmap(region.Base);
    return true;
  });
  Empty_ = 0;
}

size_t TBlockRegions::RegionCount() const {
  std::lock_guard<std::mutex> lock(Lock_);
  return Regions_.size();
}

size_t TBlockRegions::EmptyRegionCount() const {
  std::lock_guard<std::mutex> lock(Lock_);
  return Empty_;
}

}  // namespace tw::model
