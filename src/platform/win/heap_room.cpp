#include "platform/win/heap_room.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <vector>

namespace win {

namespace {

// Pieces below the heap's usual mapping threshold, so that they come from the heap itself, and
// each large enough for one of the buffers the room is for.
constexpr size_t kPiece = size_t{96} << 10;

}  // namespace

void HeapRoom::Open(size_t bytes) {
  if (fence_) return;
  std::vector<void*> pieces((bytes + kPiece - 1) / kPiece + 1);
  for (void*& piece : pieces) piece = std::malloc(kPiece);
  // The piece highest in the heap is kept: a block freed below a block in use cannot join the
  // top of the heap, so the others stay as room.
  const auto fence = std::max_element(pieces.begin(), pieces.end(), std::less<void*>());
  fence_ = *fence;
  pieces.erase(fence);
  for (void* piece : pieces) std::free(piece);
}

void HeapRoom::Close() {
  std::free(fence_);
  fence_ = nullptr;
}

}  // namespace win
