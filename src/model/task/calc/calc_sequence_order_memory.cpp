#include "model/task/calc/calc_sequence_order_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <thread>

namespace tw::model {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kLarge = size_t{1} << 20;

size_t RoundUp(size_t bytes, size_t to) { return (bytes + to - 1) / to * to; }

// The bytes a block of that size is mapped with.
size_t MappedSize(size_t bytes) {
  return bytes >= kLarge ? RoundUp(bytes, kHugePage) : RoundUp(bytes, 4096);
}

// A mapping of MappedSize(bytes); a large one lies on a huge-page boundary (mapped a huge page
// longer and trimmed) and asks for huge pages.
char* MapBlock(size_t bytes) {
  const size_t size = MappedSize(bytes);
  const size_t extra = size >= kLarge ? kHugePage : 0;
  void* mapped =
      mmap(nullptr, size + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  char* const start = static_cast<char*>(mapped);
  if (extra == 0) return start;
  char* const base = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(start), kHugePage));
  if (base > start) munmap(start, static_cast<size_t>(base - start));
  if (base < start + extra) munmap(base + size, static_cast<size_t>(start + extra - base));
  madvise(base, size, MADV_HUGEPAGE);
  return base;
}

void UnmapBlock(void* p, size_t bytes) { munmap(p, MappedSize(bytes)); }

// A thread's regions for builds, listed where every thread finds them: a task's close gives back
// the pages of each one not in a build. State: 0 idle, 1 in a build of its thread, 2 having its
// pages given back by another thread.
struct TThreadArena {
  TRegionArena Arena{kHugePage};  // a build of any size is worth a huge page
  std::atomic<int> State{0};
  int Depth = 0;  // scopes open on the thread

  TThreadArena();
  ~TThreadArena();
};

// Never destroyed: threads may end after the statics.
std::mutex& ArenasLock() {
  static auto* const lock = new std::mutex();
  return *lock;
}
std::vector<TThreadArena*>& Arenas() {
  static auto* const arenas = new std::vector<TThreadArena*>();
  return *arenas;
}

TThreadArena::TThreadArena() {
  std::lock_guard<std::mutex> lock(ArenasLock());
  Arenas().push_back(this);
}

TThreadArena::~TThreadArena() {
  std::lock_guard<std::mutex> lock(ArenasLock());
  std::erase(Arenas(), this);
}

TThreadArena& OwnArena() {
  thread_local TThreadArena arena;
  return arena;
}

TRegionArena& ThreadArena() { return OwnArena().Arena; }

}  // namespace

TRegionArena::~TRegionArena() {
  for (const TRegion& region : Regions_) UnmapBlock(region.Base, region.Size);
}

size_t TRegionArena::Touched() const {
  size_t bytes = 0;
  for (const TRegion& region : Regions_) bytes += region.Touched;
  return bytes;
}

size_t TRegionArena::Kept() const {
  size_t bytes = 0;
  for (const TRegion& region : Regions_) bytes += region.Size;
  return bytes;
}

void TRegionArena::Reserve(size_t bytes) {
  if (Kept() < bytes) AddRegion(bytes);
}

void TRegionArena::AddRegion(size_t bytes) {
  // Each region at least as large as all before, so that few are made.
  const size_t size = MappedSize(std::max({bytes, Kept(), SmallestRegion_}));
  Regions_.reserve(Regions_.size() + 1);
  Regions_.push_back({MapBlock(size), size, 0});
}

void* TRegionArena::do_allocate(size_t bytes, size_t alignment) {
  while (true) {
    if (Region_ < Regions_.size()) {
      const size_t at = RoundUp(Used_, alignment);
      TRegion& region = Regions_[Region_];
      if (at + bytes <= region.Size) {
        Used_ = at + bytes;
        region.Touched = std::max(region.Touched, Used_);
        return region.Base + at;
      }
      // The rest of a region too small stays unused until the arena is rewound.
      if (Region_ + 1 < Regions_.size() || Used_ > 0) {
        ++Region_;
        Used_ = 0;
        continue;
      }
    }
    AddRegion(bytes + alignment);
    Region_ = Regions_.size() - 1;
    Used_ = 0;
  }
}

void TRegionArena::GiveBackFrom(TMark from) {
  for (size_t r = from.Region; r < Regions_.size(); ++r) GiveBackPages(r, r == from.Region ? from.Used : 0);
}

void TRegionArena::GiveBackUnused(size_t keep) {
  for (size_t r = Region_; r < Regions_.size(); ++r) GiveBackPages(r, (r == Region_ ? Used_ : 0) + keep);
}

void TRegionArena::GiveBackPages(size_t r, size_t from) {
  TRegion& region = Regions_[r];
  const size_t page = region.Size >= kLarge ? kHugePage : 4096;
  const size_t begin = RoundUp(from, page);
  if (begin < region.Touched) {
    madvise(region.Base + begin, RoundUp(region.Touched, page) - begin, MADV_DONTNEED);
    region.Touched = begin;
  }
}

void TRegionArena::do_deallocate(void* p, size_t bytes, size_t) {
  if (Region_ < Regions_.size() && static_cast<char*>(p) + bytes == Regions_[Region_].Base + Used_)
    Used_ = static_cast<size_t>(static_cast<char*>(p) - Regions_[Region_].Base);
}

bool TRegionArena::do_is_equal(const std::pmr::memory_resource& other) const noexcept {
  return this == &other;
}

TOrderScratch::TOrderScratch() {
  TThreadArena& own = OwnArena();
  if (own.Depth++ == 0) {
    // Another thread giving back the pages is done in a moment.
    for (int idle = 0; !own.State.compare_exchange_weak(idle, 1, std::memory_order_acquire); idle = 0)
      std::this_thread::yield();
  }
  Start_ = own.Arena.Mark();
}

TOrderScratch::~TOrderScratch() {
  TThreadArena& own = OwnArena();
  own.Arena.Rewind(Start_);
  if (--own.Depth > 0) return;  // inner scopes keep their pages: the build touches them again
  own.Arena.GiveBackFrom({0, kHugePage});
  own.State.store(0, std::memory_order_release);
}

void TOrderScratch::GiveBackIdle() {
  std::lock_guard<std::mutex> lock(ArenasLock());
  for (TThreadArena* arena : Arenas()) {
    int idle = 0;
    if (!arena->State.compare_exchange_strong(idle, 2, std::memory_order_acquire)) continue;
    arena->Arena.GiveBackFrom({0, 0});
    arena->State.store(0, std::memory_order_release);
  }
}

size_t TOrderScratch::ResidentBytes() {
  size_t bytes = 0;
  std::lock_guard<std::mutex> lock(ArenasLock());
  for (TThreadArena* arena : Arenas()) {
    int idle = 0;
    if (!arena->State.compare_exchange_strong(idle, 2, std::memory_order_acquire)) continue;
    bytes += arena->Arena.Touched();
    arena->State.store(0, std::memory_order_release);
  }
  return bytes;
}

std::pmr::memory_resource* TOrderScratch::Resource() const { return &ThreadArena(); }

void TOrderScratch::Reserve(size_t bytes) const { ThreadArena().Reserve(bytes); }

void TOrderScratch::GiveBackUnused(size_t keep) const { ThreadArena().GiveBackUnused(keep); }

size_t TOrderScratch::KeptBytes() { return ThreadArena().Kept(); }

void* AllocateLarge(size_t bytes) {
  if (bytes < kLarge) return ::operator new(bytes);
  return MapBlock(bytes);
}

void FreeLarge(void* p, size_t bytes) noexcept {
  if (bytes < kLarge) ::operator delete(p, bytes);
  else UnmapBlock(p, bytes);
}

}  // namespace tw::model
