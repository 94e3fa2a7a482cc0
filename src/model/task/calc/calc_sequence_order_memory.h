#pragma once
// Memory of an order's build and of the order it makes. Fresh memory is what a first build in a
// process pays for most: tens of thousands of small pages touched for the first time. Large
// lists here come in regions of whole huge pages instead, and working memory is kept from build
// to build.
#include <cstddef>
#include <memory_resource>
#include <vector>

namespace tw::model {

// Regions handed out front to back and taken back whole (Rewind); the regions stay for what
// comes next. Regions of 1 MB and more lie on huge-page boundaries and ask for huge pages.
// Freeing the last block handed out gives its room back (a list freed right after use).
class TRegionArena final : public std::pmr::memory_resource {
 public:
  // Regions made without a size asked for (Reserve) take at least the bytes given.
  explicit TRegionArena(size_t smallestRegion = size_t{64} << 10)
      : SmallestRegion_(smallestRegion) {}
  ~TRegionArena() override;
  TRegionArena(const TRegionArena&) = delete;
  TRegionArena& operator=(const TRegionArena&) = delete;

  // Where handing out stands, and going back there: what was handed out since is gone.
  struct TMark {
    size_t Region = 0, Used = 0;
  };
  TMark Mark() const { return {Region_, Used_}; }
  void Rewind(TMark mark) {
    Region_ = mark.Region;
    Used_ = mark.Used;
  }
  // A region of at least the bytes when all kept hold less (sized from counts known before
  // filling it, so that one region serves).
  void Reserve(size_t bytes);
  size_t Kept() const;
  // The bytes handed out since the pages were last given back (at most what is in memory).
  size_t Touched() const;
  // Gives the whole pages touched from a mark on back to the system; the regions stay, and
  // what is handed out there again comes as fresh pages. Only for room handed out no more
  // (after a rewind to the mark or before it).
  void GiveBackFrom(TMark from);
  // Gives back the pages touched beyond what is handed out and the bytes after it, in the
  // region handed out from and at the start of each later one (where the next blocks may go).
  void GiveBackUnused(size_t keep);

 private:
  struct TRegion {
    char* Base;
    size_t Size;
    size_t Touched;  // bytes from Base handed out since the pages were last given back
  };
  void* do_allocate(size_t bytes, size_t alignment) override;
  void do_deallocate(void* p, size_t bytes, size_t alignment) override;
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override;
  void AddRegion(size_t bytes);
  // Gives back the whole pages of region r touched from the byte on.
  void GiveBackPages(size_t r, size_t from);

  size_t SmallestRegion_;
  std::vector<TRegion> Regions_;
  size_t Region_ = 0, Used_ = 0;  // the region handed out from and the bytes used in it
};

// A scope of the thread's working memory for builds. What the scope handed out is taken back
// when it ends; scopes nest (an inner one ends first), and a list of an outer scope is not
// grown inside an inner one. When the outermost scope ends, the pages touched beyond the
// thread's first huge page go back to the system: a large build's working memory does not
// stay on top of what follows it, and the next build has the regions again (their pages
// touched afresh). GiveBackIdle (a task's close) gives back the first huge pages as well.
class TOrderScratch {
 public:
  TOrderScratch();
  ~TOrderScratch();
  TOrderScratch(const TOrderScratch&) = delete;
  TOrderScratch& operator=(const TOrderScratch&) = delete;

  std::pmr::memory_resource* Resource() const;
  // Room for about the bytes a build will work with (TRegionArena::Reserve).
  void Reserve(size_t bytes) const;
  // Gives the pages touched beyond what is handed out now and the bytes to keep back to the
  // system: what inner scopes worked in, before a build's last step makes what the build
  // keeps (the two then do not weigh at once).
  void GiveBackUnused(size_t keep = 0) const;
  // The regions this thread keeps for builds, in bytes.
  static size_t KeptBytes();
  // Gives back every page of the threads' regions, except those of threads in a build now.
  static void GiveBackIdle();
  // The bytes of the regions of threads not in a build, touched and not given back since.
  static size_t ResidentBytes();

 private:
  TRegionArena::TMark Start_;
};

// Large blocks (1 MB and more) in whole huge pages of their own, given back when freed; smaller
// ones from the heap. For lists an order keeps, made once per build and read often.
void* AllocateLarge(size_t bytes);
void FreeLarge(void* p, size_t bytes) noexcept;

template <class T>
struct TLargeAllocator {
  using value_type = T;
  TLargeAllocator() = default;
  template <class U>
  TLargeAllocator(const TLargeAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { FreeLarge(p, n * sizeof(T)); }
  template <class U>
  bool operator==(const TLargeAllocator<U>&) const {
    return true;
  }
};

template <class T>
using TLargeVector = std::vector<T, TLargeAllocator<T>>;

// Empties a list and gives its room back to where it came from.
template <class List>
void GiveBackRoom(List& list) {
  List(list.get_allocator()).swap(list);
}

}  // namespace tw::model
