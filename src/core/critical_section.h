#pragma once
// TCriticalSection: the program's own lock. Like the system's critical section it may be
// entered again by the thread that holds it.
#include <mutex>

namespace tw::core {

class TCriticalSection {
 public:
  TCriticalSection() = default;
  TCriticalSection(const TCriticalSection&) = delete;
  TCriticalSection& operator=(const TCriticalSection&) = delete;

  void Enter() { mutex_.lock(); }
  void Leave() { mutex_.unlock(); }
  // Enters when no other thread holds it; never waits.
  bool TryEnter() { return mutex_.try_lock(); }
  // For std::lock_guard and friends.
  void lock() { Enter(); }
  void unlock() { Leave(); }

 private:
  std::recursive_mutex mutex_;
};

}  // namespace tw::core
