#pragma once
// A small repeatable random source for tables of generated test cases: a fixed seed gives the
// same cases on every run, so a failure names a case that comes again.
#include <cstddef>
#include <cstdint>

namespace tw::testing {

class TRandomPick {
 public:
  explicit TRandomPick(uint32_t seed) : seed_(seed) {}
  // A number below n (n > 0).
  uint32_t Below(uint32_t n) {
    seed_ = seed_ * 1103515245u + 12345u;
    return (seed_ >> 8) % n;
  }
  // One element of an array.
  template <typename T, size_t N>
  const T& Of(const T (&items)[N]) {
    return items[Below(static_cast<uint32_t>(N))];
  }

 private:
  uint32_t seed_;
};

}  // namespace tw::testing
