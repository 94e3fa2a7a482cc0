#pragma once
// Room set aside in the process heap while a document is written, for the buffers a library
// makes and frees again for every page (the compression of a PDF page's content). Freed at the
// top of the heap they would go back to the system each page and be mapped and zeroed again for
// the next; freed into this room they stay for the next page. Nothing process-wide changes: the
// room is ordinary heap, held apart from the top by a small block until Close.
#include <cstddef>

namespace win {

class HeapRoom {
 public:
  HeapRoom() = default;
  ~HeapRoom() { Close(); }
  HeapRoom(const HeapRoom&) = delete;
  HeapRoom& operator=(const HeapRoom&) = delete;

  // Frees about that many bytes of heap below a block kept until Close; nothing when open.
  void Open(size_t bytes);
  // The room goes back to the heap (and from its top to the system).
  void Close();
  bool IsOpen() const { return fence_ != nullptr; }

 private:
  void* fence_ = nullptr;
};

}  // namespace win
