#pragma once
// While one lives, a process (a server a test started) can open no file: its open-file limit is
// none. What it has open, its kept connections among them, stays usable.
#include <sys/resource.h>
#include <sys/types.h>

namespace tw::testing {

class NoFreeDescriptor {
 public:
  explicit NoFreeDescriptor(pid_t pid) : pid_(pid) {
    if (prlimit(pid_, RLIMIT_NOFILE, nullptr, &saved_) != 0) return;
    const rlimit none{0, saved_.rlim_max};
    held_ = prlimit(pid_, RLIMIT_NOFILE, &none, nullptr) == 0;
  }
  ~NoFreeDescriptor() {
    if (held_) prlimit(pid_, RLIMIT_NOFILE, &saved_, nullptr);
  }
  NoFreeDescriptor(const NoFreeDescriptor&) = delete;
  NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;
  // False when the limit could not be lowered (the test skips).
  bool held() const { return held_; }

 private:
  pid_t pid_;
  rlimit saved_{};
  bool held_ = false;
};

}  // namespace tw::testing
