#pragma once
// The run-time state of one begun program: globals, the frame stack and the current position.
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
  Value* Push(int n);
  void Pop(int n);

 private:
  static constexpr int kChunk = 8192;
  std::vector<std::unique_ptr<Value[]>> chunks_;
  struct Mark { size_t chunk; int top; };
  std::vector<Mark> marks_;
  size_t chunk_ = 0;
  int top_ = 0;
};

struct Exec {
  ProgramImpl* program = nullptr;
  std::vector<Value> globals;
  Value* frame = nullptr;
  FrameStack stack;
  int depth = 0;
  const Node* pos = nullptr;             // the statement running now, for error positions
  std::vector<Value> handling;           // exception objects of the running except blocks
  Value hold[8];                         // keeps temporaries alive while a reference is used
  int hold_next = 0;
  Value* Hold(Value v) {
    Value* p = &hold[hold_next];
    *p = std::move(v);
    hold_next = (hold_next + 1) & 7;
    return p;
  }
};

constexpr int kMaxCallDepth = 1500;

}  // namespace se
