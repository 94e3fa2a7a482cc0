#include "platform/win/heap_room.h"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

namespace win {
namespace {

// Buffers a document makes and frees again for every page land in the room: the heap keeps its
// size from page to page instead of giving the pages to the system and taking them back.
TEST(HeapRoom, BuffersFreedAgainAndAgainStayWithTheHeap) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address checker keeps a heap of its own";
#else
  HeapRoom room;
  room.Open(size_t{1} << 20);
  EXPECT_TRUE(room.IsOpen());
  const size_t heap = mallinfo2().arena;
  for (int page = 0; page < 20; ++page) {
    void* buffers[4];
    for (void*& buffer : buffers) buffer = std::malloc(64 << 10);
    for (void* buffer : buffers) std::free(buffer);
    ASSERT_EQ(mallinfo2().arena, heap) << page;
  }
  room.Close();
  EXPECT_FALSE(room.IsOpen());
#endif
}

}  // namespace
}  // namespace win
