#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "formula/calc_provider.h"

namespace tw::engine {
namespace {

// Random reads and invalidations: a generation read earlier is the current one exactly when no
// invalidation came since, and any number of invalidations nobody read between move it once.
TEST(CellBinding, AReadGenerationIsCurrentUntilTheNextInvalidation) {
  struct Read {
    uint64_t generation;
    bool invalidatedSince;
  };
  std::vector<Read> reads;
  uint32_t seed = 99;
  const auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  int invalidations = 0;
  for (int step = 0; step < 3000; ++step) {
    if (next() % 3 != 0) {
      InvalidateCellBindings();
      ++invalidations;
      for (Read& read : reads) read.invalidatedSince = true;
      continue;
    }
    const uint64_t now = CellBindingGeneration();
    if (!reads.empty()) {
      EXPECT_EQ(now - reads.back().generation, reads.back().invalidatedSince ? 1u : 0u)
          << invalidations << " invalidations since";
    }
    for (const Read& read : reads) ASSERT_EQ(read.generation == now, !read.invalidatedSince);
    reads.push_back({now, false});
    invalidations = 0;
    ASSERT_EQ(CellBindingGeneration(), now);  // reading again moves nothing
  }
}

}  // namespace
}  // namespace tw::engine
