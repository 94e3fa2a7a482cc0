#pragma once
// Slots of one size, handed out from blocks of 32 KiB: a task makes and frees its many data
// cells without the general heap, each in a few instructions, and freeing one touches only the
// cell and the head of its block. A block whose slots are all free again goes back to the block
// regions (block_regions.h; one is kept for the next cells until GiveBackEmpty). Safe to use
// from any thread. Under the address checker free slots are poisoned and each slot is followed
// by a poisoned gap: a read or write of a slot given back, or past a slot's end, is reported.
#include <atomic>
#include <cstddef>
#include <new>

namespace tw::model {

class TSlotPool {
 public:
  // Slots of slotSize bytes rounded up to the grain (16, or 8 for records that need no more),
  // aligned to it; made before any code runs when the sizes are constants.
  explicit constexpr TSlotPool(size_t slotSize, size_t grain = 16)
      : SlotSize_(RoundUp(slotSize < sizeof(void*) ? sizeof(void*) : slotSize, grain)),
        Stride_(SlotSize_ + (kChecked ? grain : 0)),
        Capacity_((kBlockSize - kHeadSize) / Stride_) {}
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
  // Gives the block kept empty back to the block regions.
  void GiveBackEmpty();

 private:
  struct Block;
  class Lock;
  static constexpr size_t kBlockSize = size_t{1} << 15;
  // Room for a block's head in front of its slots.
  static constexpr size_t kHeadSize = 64;
#if defined(__SANITIZE_ADDRESS__)
  static constexpr bool kChecked = true;
#else
  static constexpr bool kChecked = false;
#endif
  static constexpr size_t RoundUp(size_t n, size_t grain) {
    return (n + grain - 1) / grain * grain;
  }
  Block* NewBlock();
  void List(Block* block);
  void Unlist(Block* block);

  size_t SlotSize_;
  size_t Stride_;    // from one slot to the next: the slot and, when checked, its gap
  size_t Capacity_;  // slots per block
  Block* Open_ = nullptr;  // blocks with a free slot, the last freed into first
  size_t Blocks_ = 0;
  std::atomic_flag Busy_;
};

// A pool made before any code runs and never destroyed: its slots may outlive other statics.
// Sizes above the slot's (a derived class's) come from the heap.
class TLastingSlotPool {
 public:
  explicit constexpr TLastingSlotPool(size_t slotSize, size_t grain = 16)
      : Pool_(slotSize, grain) {}
  ~TLastingSlotPool() {}
  TLastingSlotPool(const TLastingSlotPool&) = delete;
  TLastingSlotPool& operator=(const TLastingSlotPool&) = delete;

  void* Take(size_t size) {
    if (size <= Pool_.SlotSize()) return Pool_.Take();
    return ::operator new(size);
  }
  void Give(void* slot, size_t size) {
    if (size <= Pool_.SlotSize()) return Pool_.Give(slot);
    ::operator delete(slot, size);
  }
  void GiveBackEmpty() { Pool_.GiveBackEmpty(); }
  size_t BlockCount() const { return Pool_.BlockCount(); }

 private:
  union {
    TSlotPool Pool_;
  };
};

// Gives the cells' pools' empty blocks and the block regions left empty back to the system (a
// task's close: what it freed does not stay with the process).
void GiveBackEmptyCellMemory();

}  // namespace tw::model
