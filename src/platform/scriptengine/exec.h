#pragma once
// The run-time state of one begun program: globals, the frame stack and the current position.
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scriptengine/value.h"

namespace se {

struct Node;
class ProgramImpl;

// Frames live in fixed chunks, so a var parameter may point into its caller's frame safely.
class FrameStack {
 public:
  // Where the stack stood before a push; handed back to Pop.
  struct Mark {
    size_t chunk;
    Value* top;
    Value* end;
  };
  [[gnu::always_inline]] Value* Push(int n, Mark& mark) {
    mark = {chunk_, top_, end_};
    // compared in bytes: a count of slots would take a division by the slot size
    if (reinterpret_cast<uintptr_t>(end_) - reinterpret_cast<uintptr_t>(top_) >= n * sizeof(Value)) [[likely]] {
      Value* p = top_;
      top_ += n;
      return p;
    }
    return PushChunk(n);
  }
  // Lets go of what the n slots of the frame hold and returns to mark. Slots of plain kinds keep
  // their bits: every push writes the slots a routine reads before it reads them.
  [[gnu::always_inline]] void Pop(int n, const Mark& mark) {
    for (Value* p = top_ - n; p != top_; ++p)
      if (!p->IsPlain()) p->Clear();
    chunk_ = mark.chunk;
    top_ = mark.top;
    end_ = mark.end;
  }

 private:
  Value* PushChunk(int n);  // the frame starts a new chunk
  static constexpr int kChunk = 8192;
  std::vector<std::unique_ptr<Value[]>> chunks_;
  size_t chunk_ = 0;
  Value* top_ = nullptr;  // the first free slot of the current chunk
  Value* end_ = nullptr;
};

struct Exec {
  ProgramImpl* program = nullptr;
  std::vector<Value> globals;
  Value* frame = nullptr;
  FrameStack stack;
  int depth = 0;
  const Node* pos = nullptr;             // the statement running now, for error positions
  std::vector<Value> handling;           // exception objects of the running except blocks
  // Keeps objects, records and arrays alive while a reference into them is in use; a statement
  // drops what it held when it ends (a deque never moves its elements).
  std::deque<Value> holds;
  size_t hold_count = 0;  // holds.size(), kept at hand for the per-statement check
  Value* Hold(Value v) {
    holds.push_back(std::move(v));
    ++hold_count;
    return &holds.back();
  }
  void DropHolds(size_t mark) {
    while (hold_count > mark) {
      holds.pop_back();
      --hold_count;
    }
  }
  // Objects the program made, so that ending the program can break reference cycles between
  // them (which counting alone never frees).
  std::vector<std::weak_ptr<ObjectData>> objects;
  size_t prune_at = 1024;
  void Track(const Value& obj);
  void BreakCycles();
};

constexpr int kMaxCallDepth = 1500;

}  // namespace se
