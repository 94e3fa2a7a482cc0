#pragma once
// Slots of one size, handed out from blocks of 32 KiB: a task makes and frees its many data
// cells without the general heap, each in a few instructions, and freeing one touches only the
// cell and the head of its block. A block whose slots are all free again goes back to the block
// regions (block_regions.h; one is kept for the next cells). Safe to use from any thread.
#include <atomic>
#include <cstddef>

namespace tw::model {

class TSlotPool {
 public:
  // Slots of slotSize bytes (rounded up to 16), 16-aligned; made before any code runs when
  // slotSize is a constant.
  explicit constexpr TSlotPool(size_t slotSize)
      : SlotSize_(RoundUp(slotSize < sizeof(void*) ? sizeof(void*) : slotSize)),
        Capacity_((kBlockSize - kHeadSize) / SlotSize_) {}
  ~TSlotPool();
  TSlotPool(const TSlotPool&) = delete;
  TSlotPool& operator=(const TSlotPool&) = delete;

  size_t SlotSize() const { return SlotSize_; }
  // A slot; raises std::bad_alloc when no block can be had.
  void* Take();
  // Gives back a slot that Take of this pool gave.
  void Give(void* slot);
  // Blocks held (full, partly used or the one kept empty).
  size_t BlockCount() const { return Blocks_; }

 private:
  struct Block;
  class Lock;
  static constexpr size_t kBlockSize = size_t{1} << 15;
  // Room for a block's head in front of its slots.
  static constexpr size_t kHeadSize = 64;
  static constexpr size_t RoundUp(size_t n) { return (n + 15) / 16 * 16; }
  Block* NewBlock();
  void List(Block* block);
  void Unlist(Block* block);

  size_t SlotSize_;
  size_t Capacity_;  // slots per block
  Block* Open_ = nullptr;  // blocks with a free slot, the last freed into first
  size_t Blocks_ = 0;
  std::atomic_flag Busy_;
};

}  // namespace tw::model
