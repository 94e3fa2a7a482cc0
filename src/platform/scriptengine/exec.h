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
  // Keeps objects, records and arrays alive while a reference into them is in use; a statement
  // drops what it held when it ends (a deque never moves its elements).
  std::deque<Value> holds;
  Value* Hold(Value v) {
    holds.push_back(std::move(v));
    return &holds.back();
  }
  void DropHolds(size_t mark) {
    while (holds.size() > mark) holds.pop_back();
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
