#include "model/task/calc_sequence_order.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

namespace tw::model {

namespace {

// Finds, for an item, the item with the smallest slot among those it reads transitively and
// that are not placed yet. Slots only grow and placed items never come back, so the earliest
// slot reachable through a read only grows: each read keeps a remembered value that is never
// above the true one, and the reads of an item sit in a heap by that value. Only the top of a
// heap is checked; a stale top goes back with its new value.
class TEarliestRead {
 public:
  TEarliestRead(const std::vector<std::vector<int>>& reads, const std::vector<int>& slot,
                const std::vector<char>& placed)
      : Slot_(slot), Placed_(placed), Heaps_(reads.size()), Stamp_(reads.size(), -1),
        Best_(reads.size(), -1) {
    for (size_t item = 0; item < reads.size(); ++item) {
      std::vector<int> unique = reads[item];
      std::sort(unique.begin(), unique.end());
      unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
      for (int read : unique) Heaps_[item].emplace_back(-1, read);
    }
  }

  // Slots changed since the last call: every remembered answer is checked again.
  void NextRound() { ++Round_; }

  // The earliest unplaced item the item reads transitively, -1 when none.
  int Of(int item) {
    std::vector<int>& stack = Stack_;
    stack.assign(1, item);
    while (!stack.empty()) {
      const int current = stack.back();
      if (Stamp_[current] == Round_ || Resolve(current)) stack.pop_back();
    }
    return Best_[item];
  }

 private:
  using TEntry = std::pair<int, int>;  // remembered earliest slot, read

  // Settles an item's answer from its heap, or pushes the read that must be settled first.
  bool Resolve(int item) {
    std::vector<TEntry>& heap = Heaps_[item];
    const auto later = std::greater<TEntry>();
    while (!heap.empty()) {
      const auto [remembered, read] = heap.front();
      if (Placed_[read]) {  // everything it reads is placed too
        std::pop_heap(heap.begin(), heap.end(), later);
        heap.pop_back();
        continue;
      }
      if (Stamp_[read] != Round_) {
        Stack_.push_back(read);
        return false;
      }
      int earliest = read;
      if (Best_[read] >= 0 && Slot_[Best_[read]] < Slot_[read]) earliest = Best_[read];
      if (Slot_[earliest] == remembered) {
        Settle(item, earliest);
        return true;
      }
      std::pop_heap(heap.begin(), heap.end(), later);
      heap.back().first = Slot_[earliest];
      std::push_heap(heap.begin(), heap.end(), later);
    }
    Settle(item, -1);
    return true;
  }

  void Settle(int item, int earliest) {
    Stamp_[item] = Round_;
    Best_[item] = earliest;
  }

  const std::vector<int>& Slot_;
  const std::vector<char>& Placed_;
  std::vector<std::vector<TEntry>> Heaps_;
  std::vector<int> Stamp_;
  std::vector<int> Best_;
  std::vector<int> Stack_;
  int Round_ = 0;
};

}  // namespace

std::vector<int> ExchangeSortedOrder(const std::vector<std::vector<int>>& reads) {
  const int n = static_cast<int>(reads.size());
  std::vector<int> slot(n), occupant(n);
  std::iota(slot.begin(), slot.end(), 0);
  std::iota(occupant.begin(), occupant.end(), 0);
  std::vector<char> placed(n, 0);
  TEarliestRead earliest(reads, slot, placed);

  std::vector<int> order(n);
  std::vector<int> chain, oldSlots;
  for (int place = 0; place < n; ++place) {
    earliest.NextRound();
    // The item at this place gives way to the earliest item it reads, that one to the earliest
    // it reads, and so on: each takes the slot of the next, the last one is placed here.
    chain.assign(1, occupant[place]);
    for (int next = earliest.Of(chain.back()); next >= 0; next = earliest.Of(chain.back()))
      chain.push_back(next);
    oldSlots.clear();
    for (int item : chain) oldSlots.push_back(slot[item]);
    for (size_t m = 0; m + 1 < chain.size(); ++m) {
      slot[chain[m]] = oldSlots[m + 1];
      occupant[oldSlots[m + 1]] = chain[m];
    }
    const int last = chain.back();
    slot[last] = place;
    occupant[place] = last;
    placed[last] = 1;
    order[place] = last;
  }
  return order;
}

}  // namespace tw::model
