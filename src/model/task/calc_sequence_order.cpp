#include "model/task/calc_sequence_order.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

namespace tw::model {

namespace {

// The exchange sort, place by place. The item at the place gives way to the earliest item it
// reads (directly or through others), that one to the earliest it reads, and so on: this chain
// ends with an item that reads nothing left; it is placed, and every other item of the chain
// takes the slot of the next one.
//
// Earliest reads: slots only grow and placed items never come back, so the earliest slot an
// item reaches through one of its reads only grows. Each read keeps a remembered value never
// above the true one and the reads of an item sit in a heap by that value; only the top is
// checked, a stale top goes back with its new value. Answers are remembered for one place.
//
// The chain is kept from place to place: after a placing, its items sit in the slots of their
// successors, so the chain that remains starts at the next place. The slots of the chain's
// items live in a list of which the front is dropped at each placing (no item is moved). A
// link of the chain stays right when no item lies between its two slots; the other links are
// checked again, deepest first, and the chain is cut at a link that no longer holds.
class TExchangeOrder {
 public:
  explicit TExchangeOrder(const std::vector<std::vector<int>>& reads) {
    const size_t n = reads.size();
    Slot_.resize(n);
    Occupant_.resize(n);
    std::iota(Slot_.begin(), Slot_.end(), 0);
    std::iota(Occupant_.begin(), Occupant_.end(), 0);
    Placed_.assign(n, 0);
    Heaps_.resize(n);
    Stamp_.assign(n, -1);
    Best_.assign(n, -1);
    ChainIndex_.assign(n, -1);
    for (size_t item = 0; item < n; ++item) {
      std::vector<int> unique = reads[item];
      std::sort(unique.begin(), unique.end());
      unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
      for (int read : unique) Heaps_[item].emplace_back(-1, read);
    }
  }

  std::vector<int> Run() {
    const int n = static_cast<int>(Slot_.size());
    std::vector<int> order(n);
    for (int place = 0; place < n; ++place) {
      ++Round_;
      if (!Chain_.empty() && ChainSlots_[Base_] != place) CutChain(0);
      if (Chain_.empty()) Push(Occupant_[place]);
      CheckLinks();
      for (int next = Earliest(Chain_.back()); next >= 0; next = Earliest(Chain_.back()))
        Push(next);
      order[place] = PlaceLast(place);
    }
    return order;
  }

 private:
  using TEntry = std::pair<int, int>;  // remembered earliest slot, read

  int SlotOf(int item) const {
    const int at = ChainIndex_[item];
    return at < 0 ? Slot_[item] : ChainSlots_[Base_ + at];
  }

  // Appends an item that is not on the chain.
  void Push(int item) {
    const int slot = Slot_[item];
    if (!Chain_.empty() && slot > ChainSlots_.back() + 1)
      Gaps_.push_back(static_cast<int>(ChainSlots_.size()) - 1);
    ChainIndex_[item] = static_cast<int>(Chain_.size());
    Chain_.push_back(item);
    ChainSlots_.push_back(slot);
  }

  // The chain's items from index on leave it and keep their slots.
  void CutChain(int index) {
    for (size_t at = index; at < Chain_.size(); ++at) {
      const int item = Chain_[at];
      Slot_[item] = ChainSlots_[Base_ + at];
      Occupant_[Slot_[item]] = item;
      ChainIndex_[item] = -1;
    }
    Chain_.resize(index);
    ChainSlots_.resize(Base_ + index);
    while (!Gaps_.empty() && Gaps_.back() >= Base_ + index - 1) Gaps_.pop_back();
    if (Chain_.empty()) {
      ChainSlots_.clear();
      Gaps_.clear();
      Base_ = 0;
      GapsBegin_ = 0;
    }
  }

  // Links with items between their slots, deepest first: one that no longer leads to the
  // earliest read cuts the chain there and continues it with the earliest read.
  void CheckLinks() {
    for (size_t g = Gaps_.size(); g-- > GapsBegin_;) {
      const int link = Gaps_[g] - Base_;
      if (link + 1 >= static_cast<int>(Chain_.size())) continue;
      TrustedFrom_ = link + 1;
      const int next = Earliest(Chain_[link]);
      if (next == Chain_[link + 1]) continue;
      CutChain(link + 1);
      if (next >= 0) Push(next);
    }
    TrustedFrom_ = 0;
  }

  // Places the chain's last item; the others take the slots of their successors.
  int PlaceLast(int place) {
    const int last = Chain_.back();
    Chain_.pop_back();
    ChainIndex_[last] = -1;
    Slot_[last] = place;
    Occupant_[place] = last;
    Placed_[last] = 1;
    if (GapsBegin_ < Gaps_.size() && Gaps_[GapsBegin_] == Base_) ++GapsBegin_;
    ++Base_;
    if (Chain_.empty()) CutChain(0);
    return last;
  }

  // An answer known in this place: one worked out, or a chain link that holds.
  bool Known(int item, int* best) const {
    if (Stamp_[item] == Round_) {
      *best = Best_[item];
      return true;
    }
    const int at = ChainIndex_[item];
    if (at >= TrustedFrom_ && at + 1 < static_cast<int>(Chain_.size())) {
      *best = Chain_[at + 1];
      return true;
    }
    return false;
  }

  // The earliest unplaced item the item reads transitively, -1 when none.
  int Earliest(int item) {
    Stack_.assign(1, item);
    while (!Stack_.empty()) {
      const int current = Stack_.back();
      if (Stamp_[current] == Round_ || Resolve(current)) Stack_.pop_back();
    }
    return Best_[item];
  }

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
      int best = -1;
      if (!Known(read, &best)) {
        Stack_.push_back(read);
        return false;
      }
      const int earliest = best >= 0 && SlotOf(best) < SlotOf(read) ? best : read;
      if (SlotOf(earliest) == remembered) {
        Settle(item, earliest);
        return true;
      }
      std::pop_heap(heap.begin(), heap.end(), later);
      heap.back().first = SlotOf(earliest);
      std::push_heap(heap.begin(), heap.end(), later);
    }
    Settle(item, -1);
    return true;
  }

  void Settle(int item, int earliest) {
    Stamp_[item] = Round_;
    Best_[item] = earliest;
  }

  std::vector<int> Slot_, Occupant_;  // of the items off the chain
  std::vector<char> Placed_;
  std::vector<std::vector<TEntry>> Heaps_;
  std::vector<int> Stamp_, Best_, Stack_;
  int Round_ = 0;

  std::vector<int> Chain_;       // from the item at the place on
  std::vector<int> ChainIndex_;  // -1 off the chain
  std::vector<int> ChainSlots_;  // from Base_: the slots of the chain's items in order
  int Base_ = 0;
  std::vector<int> Gaps_;  // indexes g of ChainSlots_ with items between g and g + 1
  size_t GapsBegin_ = 0;
  int TrustedFrom_ = 0;  // chain links from this index on hold
};

}  // namespace

std::vector<int> ExchangeSortedOrder(const std::vector<std::vector<int>>& reads) {
  // Items connected by no reads never meet in the sort: each group of connected items is
  // sorted alone and its items fill the places the group's items were collected at.
  const int n = static_cast<int>(reads.size());
  std::vector<int> root(n);
  std::iota(root.begin(), root.end(), 0);
  const auto find = [&root](int item) {
    while (root[item] != item) item = root[item] = root[root[item]];
    return item;
  };
  for (int item = 0; item < n; ++item)
    for (int read : reads[item]) root[find(item)] = find(read);

  std::vector<int> group(n, -1), local(n), groupOf(n);
  std::vector<std::vector<int>> members;
  for (int item = 0; item < n; ++item) {
    int& g = group[find(item)];
    if (g < 0) {
      g = static_cast<int>(members.size());
      members.emplace_back();
    }
    groupOf[item] = g;
    local[item] = static_cast<int>(members[g].size());
    members[g].push_back(item);
  }
  std::vector<std::vector<int>> sorted(members.size());
  for (size_t g = 0; g < members.size(); ++g) {
    std::vector<std::vector<int>> localReads(members[g].size());
    for (size_t at = 0; at < members[g].size(); ++at)
      for (int read : reads[members[g][at]]) localReads[at].push_back(local[read]);
    sorted[g] = TExchangeOrder(localReads).Run();
  }
  std::vector<int> order(n), taken(members.size(), 0);
  for (int place = 0; place < n; ++place) {
    const int g = groupOf[place];
    order[place] = members[g][sorted[g][taken[g]++]];
  }
  return order;
}

}  // namespace tw::model
