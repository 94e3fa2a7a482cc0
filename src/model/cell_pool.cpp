#include "model/cell_pool.h"

#include "model/block_regions.h"

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <new>
#include <thread>

namespace tw::model {

// A block's head; its slots follow it. A free slot holds the next free slot of its block.
struct TSlotPool::Block {
  Block* Prev = nullptr;
  Block* Next = nullptr;
  void* Free = nullptr;   // the last slot given back
  char* Fresh = nullptr;  // the first slot never handed out
  size_t Live = 0;
  bool Listed = false;
};

// Held for the few instructions of a take or give: no thread waits long.
class TSlotPool::Lock {
 public:
  explicit Lock(std::atomic_flag& busy) : Busy_(busy) {
    while (Busy_.test_and_set(std::memory_order_acquire)) std::this_thread::yield();
  }
  ~Lock() { Busy_.clear(std::memory_order_release); }

 private:
  std::atomic_flag& Busy_;
};

namespace {

// A block back to the regions: nothing of it may be read until it is handed out again.
void GiveBlock(void* block, size_t size) {
  ASAN_POISON_MEMORY_REGION(block, size);
  TBlockRegions::Shared().Give(block);
}

}  // namespace

TSlotPool::~TSlotPool() {
  // Only blocks with free slots are known here; a pool outlives its slots.
  while (Block* block = Open_) {
    Unlist(block);
    GiveBlock(block, kBlockSize);
  }
}

void TSlotPool::GiveBackEmpty() {
  Lock lock(Busy_);
  for (Block* block = Open_; block;) {
    Block* next = block->Next;
    if (block->Live == 0) {
      Unlist(block);
      --Blocks_;
      GiveBlock(block, kBlockSize);
    }
    block = next;
  }
}

TSlotPool::Block* TSlotPool::NewBlock() {
  static_assert(sizeof(Block) <= kHeadSize);
  static_assert(kBlockSize == TBlockRegions::kBlockSize);
  void* memory = TBlockRegions::Shared().Take();
  // The slots stay poisoned until they are handed out.
  ASAN_POISON_MEMORY_REGION(memory, kBlockSize);
  ASAN_UNPOISON_MEMORY_REGION(memory, sizeof(Block));
  auto* block = new (memory) Block();
  block->Fresh = static_cast<char*>(memory) + kHeadSize;
  ++Blocks_;
  List(block);
  return block;
}

void TSlotPool::List(Block* block) {
  block->Prev = nullptr;
  block->Next = Open_;
  if (Open_) Open_->Prev = block;
  Open_ = block;
  block->Listed = true;
}

void TSlotPool::Unlist(Block* block) {
  if (block->Prev) block->Prev->Next = block->Next;
  else Open_ = block->Next;
  if (block->Next) block->Next->Prev = block->Prev;
  block->Prev = block->Next = nullptr;
  block->Listed = false;
}

void* TSlotPool::Take() {
  Lock lock(Busy_);
  Block* block = Open_ ? Open_ : NewBlock();
  void* slot = block->Free;
  if (slot) {
    ASAN_UNPOISON_MEMORY_REGION(slot, SlotSize_);
    block->Free = *static_cast<void**>(slot);
  } else {
    slot = block->Fresh;
    block->Fresh += Stride_;
    ASAN_UNPOISON_MEMORY_REGION(slot, SlotSize_);
  }
  if (++block->Live == Capacity_) Unlist(block);
  return slot;
}

void TSlotPool::Give(void* slot) {
  auto* block = reinterpret_cast<Block*>(reinterpret_cast<uintptr_t>(slot) & ~(kBlockSize - 1));
  Lock lock(Busy_);
  *static_cast<void**>(slot) = block->Free;
  block->Free = slot;
  ASAN_POISON_MEMORY_REGION(slot, SlotSize_);
  if (!block->Listed) List(block);
  // An empty block goes back unless it is the only one with room.
  if (--block->Live == 0 && (block->Prev || block->Next)) {
    Unlist(block);
    --Blocks_;
    GiveBlock(block, kBlockSize);
  }
}

}  // namespace tw::model
