#pragma once
// What the benches that time two kinds of work in turn within one iteration share: this
// thread's CPU time and the median of the times taken.
#include <time.h>

#include <algorithm>
#include <vector>

namespace tw::bench {

// This thread's CPU time in milliseconds.
inline double ThreadMs() {
  timespec at{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
  return at.tv_sec * 1e3 + at.tv_nsec * 1e-6;
}

// The median of the times (reorders them).
inline double Median(std::vector<double>& times) {
  std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
  return times[times.size() / 2];
}

}  // namespace tw::bench
