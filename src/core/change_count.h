#pragma once
// A count of changes that is moved on only when it was read since its last move: what was read
// at one count still holds while the count stays, and changes nobody looks at cost a load.
// Reading and changing must be ordered by their callers (the thread that owns the data): a read
// racing a change on another thread may take the old count as current.
#include <atomic>
#include <cstdint>

namespace tw::core {

class TChangeCount {
 public:
  uint64_t Read() {
    // The count first: one read after a move also sees the mark cleared before the move.
    const uint64_t count = count_.load(std::memory_order_acquire);
    if (!read_.load(std::memory_order_relaxed)) read_.store(true, std::memory_order_relaxed);
    return count;
  }
  void Changed() {
    if (!read_.load(std::memory_order_relaxed)) return;
    read_.store(false, std::memory_order_relaxed);
    count_.fetch_add(1, std::memory_order_release);
  }

 private:
  // Starts at 1: a record made with count 0 is never taken as current.
  std::atomic<uint64_t> count_{1};
  std::atomic<bool> read_{true};
};

}  // namespace tw::core
