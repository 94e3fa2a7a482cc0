#include "model/task/calc/calc_sequence_order.h"

#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>

#include "core/exception.h"
#include "model/task/calc/calc_sequence_order_memory.h"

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
// Chains are kept from place to place: after a placing, the items of a chain sit in the slots
// of their successors, so the chain starts at a later place. The slots of a chain's items live
// in a list of which the front is dropped at each placing (no item is moved). Only the chain
// being placed moves, so the links of the other chains keep holding (their ends do not move)
// and they wait until their first slot comes up. In the chain that moved, a link holds when no
// item lies between its two slots, or when its item reads only the next one; the other links
// are checked again, deepest first, and the chain is cut at a link that no longer holds.
class TExchangeOrder {
 public:
  // The sort's lists come from memory.
  TExchangeOrder(const TReadLists& reads, std::pmr::memory_resource* memory)
      : Memory_(memory), Items_(reads.Count(), memory), Heaps_(memory),
        Occupant_(reads.Count(), memory), Stack_(memory), Chains_(memory), FreeChains_(memory),
        HeadAt_(reads.Count(), -1, memory) {
    const int n = reads.Count();
    std::iota(Occupant_.begin(), Occupant_.end(), 0);
    Heaps_.reserve(reads.Items.size());
    std::pmr::vector<int> unique(memory);
    for (int item = 0; item < n; ++item) {
      unique.assign(reads.Items.begin() + reads.From[item], reads.Items.begin() + reads.From[item + 1]);
      std::sort(unique.begin(), unique.end());
      unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
      TItem& state = Items_[item];
      state.Slot = item;
      state.HeapFrom = static_cast<int>(Heaps_.size());
      state.HeapSize = static_cast<int>(unique.size());
      // Reads in rising order with equal values form a heap as they are.
      for (int read : unique) Heaps_.emplace_back(-1, read);
    }
  }

  // Writes the items in order, one per place.
  void Run(std::span<int> order) {
    const int n = static_cast<int>(Items_.size());
    for (int place = 0; place < n; ++place) {
      ++Round_;
      Active_ = HeadAt_[place];
      if (Active_ < 0) {
        Active_ = NewChain();
        Push(Active_, Occupant_[place]);
      }
      for (int next = Earliest(Back(Active_)); next >= 0; next = Earliest(Back(Active_)))
        Push(Active_, next);
      order[place] = PlaceLast(place);
      ++Round_;
      CheckLinks(Active_);
    }
  }

 private:
  using TEntry = std::pair<int, int>;  // remembered earliest slot, read

  struct TChain {
    explicit TChain(std::pmr::memory_resource* memory)
        : Items(memory), Slots(memory), Gaps(memory), Checked(memory) {}
    std::pmr::vector<int> Items;    // from the first slot on
    std::pmr::vector<int> Slots;    // from Base: the slots of the items in order
    int Base = 0;
    std::pmr::vector<int> Gaps;     // indexes g of Slots with items between g and g + 1
    size_t GapsBegin = 0;
    std::pmr::vector<int> Checked;  // links to check when moved: indexes of their first items
  };

  // What the sort keeps of an item, side by side (an item's reads are met at random).
  struct TItem {
    int Slot = 0;         // off the chains
    int Stamp = -1;       // the round of the answer
    int Best = -1;        // the answer: the earliest item it reads, -1 for none
    int ChainOf = -1;     // -1 off the chains
    int ChainIndex = -1;
    int HeapFrom = 0;     // its reads' heap in Heaps_
    int HeapSize = 0;
    bool Placed = false;
  };

  int SlotOf(int item) const {
    const TItem& state = Items_[item];
    const int c = state.ChainOf;
    return c < 0 ? state.Slot : Chains_[c].Slots[Chains_[c].Base + state.ChainIndex];
  }

  int Back(int c) const { return Chains_[c].Items.back(); }

  int NewChain() {
    if (FreeChains_.empty()) {
      Chains_.emplace_back(Memory_);
      return static_cast<int>(Chains_.size()) - 1;
    }
    const int c = FreeChains_.back();
    FreeChains_.pop_back();
    return c;
  }

  // Appends an item; one on another chain takes the rest of that chain off it.
  void Push(int c, int item) {
    if (Items_[item].ChainOf >= 0) CutChain(Items_[item].ChainOf, Items_[item].ChainIndex);
    TChain& chain = Chains_[c];
    const int slot = Items_[item].Slot;
    const int at = static_cast<int>(chain.Items.size());
    if (at == 0) HeadAt_[slot] = c;
    if (at > 0 && slot > chain.Slots.back() + 1)
      chain.Gaps.push_back(static_cast<int>(chain.Slots.size()) - 1);
    if (at > 0 && !ReadsOnly(chain.Items.back(), item)) chain.Checked.push_back(at - 1);
    Items_[item].ChainOf = c;
    Items_[item].ChainIndex = at;
    chain.Items.push_back(item);
    chain.Slots.push_back(slot);
  }

  // Reading only the next item, an item reads it first wherever the chain moves.
  bool ReadsOnly(int item, int read) const {
    const TItem& state = Items_[item];
    return state.HeapSize == 1 && Heaps_[state.HeapFrom].second == read;
  }

  // Links from index on are gone.
  static void DropLinks(TChain& chain, int index) {
    while (!chain.Checked.empty() && chain.Checked.back() >= index) chain.Checked.pop_back();
    while (chain.Gaps.size() > chain.GapsBegin && chain.Gaps.back() >= chain.Base + index)
      chain.Gaps.pop_back();
  }

  // The chain's items from index on leave it and keep their slots.
  void CutChain(int c, int index) {
    TChain& chain = Chains_[c];
    for (size_t at = index; at < chain.Items.size(); ++at) {
      const int item = chain.Items[at];
      Items_[item].Slot = chain.Slots[chain.Base + at];
      Occupant_[Items_[item].Slot] = item;
      Items_[item].ChainOf = -1;
    }
    if (index == 0 && !chain.Items.empty()) HeadAt_[chain.Slots[chain.Base]] = -1;
    chain.Items.resize(index);
    chain.Slots.resize(chain.Base + index);
    DropLinks(chain, index - 1);
    if (chain.Items.empty()) Release(c);
  }

  void Release(int c) {
    TChain& chain = Chains_[c];
    chain.Slots.clear();
    chain.Base = 0;
    chain.Gaps.clear();
    chain.GapsBegin = 0;
    chain.Checked.clear();
    FreeChains_.push_back(c);
  }

  // Links of the chain that just moved with items between their slots and not reading only
  // the next item, deepest first, walking the shorter of the two lists that hold them.
  void CheckLinks(int c) {
    const TChain& chain = Chains_[c];
    if (chain.Gaps.size() - chain.GapsBegin < chain.Checked.size()) {
      for (size_t k = chain.Gaps.size(); k-- > chain.GapsBegin;) {
        if (k >= chain.Gaps.size()) continue;
        const int link = chain.Gaps[k] - chain.Base;
        if (link + 1 < static_cast<int>(chain.Items.size()) &&
            !ReadsOnly(chain.Items[link], chain.Items[link + 1]))
          CheckLink(c, link);
      }
    } else {
      for (size_t k = chain.Checked.size(); k-- > 0;) {
        if (k >= chain.Checked.size()) continue;
        const int link = chain.Checked[k];
        const int g = chain.Base + link;
        if (link + 1 < static_cast<int>(chain.Items.size()) &&
            chain.Slots[g + 1] > chain.Slots[g] + 1)
          CheckLink(c, link);
      }
    }
  }

  // A link that no longer leads to the earliest read cuts the chain there and continues it
  // with the earliest read.
  void CheckLink(int c, int link) {
    TrustedFrom_ = link + 1;
    const int next = Earliest(Chains_[c].Items[link]);
    TrustedFrom_ = 0;
    if (next == Chains_[c].Items[link + 1]) return;
    CutChain(c, link + 1);
    if (next >= 0) Push(c, next);
  }

  // Places the chain's last item; the others take the slots of their successors.
  int PlaceLast(int place) {
    TChain& chain = Chains_[Active_];
    const int last = chain.Items.back();
    chain.Items.pop_back();
    Items_[last].ChainOf = -1;
    Items_[last].Slot = place;
    Occupant_[place] = last;
    Items_[last].Placed = true;
    HeadAt_[place] = -1;
    if (chain.GapsBegin < chain.Gaps.size() && chain.Gaps[chain.GapsBegin] == chain.Base)
      ++chain.GapsBegin;
    ++chain.Base;
    const int size = static_cast<int>(chain.Items.size());
    DropLinks(chain, size - 1);
    if (size == 0) Release(Active_);
    else HeadAt_[chain.Slots[chain.Base]] = Active_;
    return last;
  }

  // An answer known in this place: one worked out, or a chain link that holds.
  bool Known(int item, int* best) const {
    const TItem& state = Items_[item];
    if (state.Stamp == Round_) {
      *best = state.Best;
      return true;
    }
    const int c = state.ChainOf;
    if (c < 0) return false;
    const int at = state.ChainIndex;
    if (c == Active_ && at < TrustedFrom_) return false;
    if (at + 1 >= static_cast<int>(Chains_[c].Items.size())) return false;
    *best = Chains_[c].Items[at + 1];
    return true;
  }

  // The earliest unplaced item the item reads transitively, -1 when none.
  int Earliest(int item) {
    Stack_.assign(1, item);
    while (!Stack_.empty()) {
      const int current = Stack_.back();
      if (Items_[current].Stamp == Round_ || Resolve(current)) Stack_.pop_back();
    }
    return Items_[item].Best;
  }

  // Settles an item's answer from its heap, or pushes the read that must be settled first.
  bool Resolve(int item) {
    TEntry* const heap = Heaps_.data() + Items_[item].HeapFrom;
    int& size = Items_[item].HeapSize;
    const auto later = std::greater<TEntry>();
    while (size > 0) {
      const auto [remembered, read] = heap[0];
      if (Items_[read].Placed) {  // everything it reads is placed too
        std::pop_heap(heap, heap + size, later);
        --size;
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
      std::pop_heap(heap, heap + size, later);
      heap[size - 1].first = SlotOf(earliest);
      std::push_heap(heap, heap + size, later);
    }
    Settle(item, -1);
    return true;
  }

  void Settle(int item, int earliest) {
    Items_[item].Stamp = Round_;
    Items_[item].Best = earliest;
  }

  std::pmr::memory_resource* Memory_;
  std::pmr::vector<TItem> Items_;
  std::pmr::vector<TEntry> Heaps_;  // each item's reads, a heap by remembered slot (earliest on top)
  std::pmr::vector<int> Occupant_;  // per slot, of the items off the chains
  std::pmr::vector<int> Stack_;
  int Round_ = 0;

  std::pmr::vector<TChain> Chains_;
  std::pmr::vector<int> FreeChains_;
  std::pmr::vector<int> HeadAt_;  // the chain whose first item is at a slot, or -1
  int Active_ = -1;                        // the chain being placed
  int TrustedFrom_ = 0;  // links of the active chain from this index on hold
};

}  // namespace

// Depth-first walk over the cells in collection order, looking for cycles only. A
// cycle shows as a cell whose own name reaches its read list while it is open: an open cell
// contributes its direct reads, a finished one the open cells its reads reached. The walk
// meets the cells in the order the closure of every cell would, so it names the same cell
// and path. Raises with the cycle's cell and path.
void CheckOrderCycles(const std::function<std::string_view(int)>& nameOf, const TReadLists& reads) {
  const int n = reads.Count();
  const TOrderScratch scratch;
  std::pmr::memory_resource* const memory = scratch.Resource();
  enum : char { kNew, kOpen, kDone };
  std::pmr::vector<char> state(n, kNew, memory);
  // The open cells in a finished cell's read list: made when it finishes and kept unchanged,
  // so the lists lie one after another in one block.
  struct TReached {
    int From = 0, Size = 0;
  };
  std::pmr::vector<TReached> reachedOf(n, memory);
  std::pmr::vector<int> reachedAll(memory), reached(memory), path(memory);
  reachedAll.reserve(reads.Items.size() + n);
  struct Frame {
    int item;
    size_t next;
  };
  std::pmr::vector<Frame> stack(memory);
  for (int root = 0; root < n; ++root) {
    path.clear();
    path.push_back(root);
    if (state[root] != kNew) continue;
    state[root] = kOpen;
    stack.assign(1, {root, 0});
    while (!stack.empty()) {
      Frame& top = stack.back();
      const int current = top.item;
      if (top.next < reads.Of(current).size()) {
        const int read = reads.Of(current)[top.next++];
        path.push_back(read);
        if (state[read] == kNew) {
          state[read] = kOpen;
          stack.push_back({read, 0});
        }
        continue;
      }
      // Every read visited: gather the open cells the read list holds.
      reached.clear();
      for (int read : reads.Of(current)) {
        if (state[read] == kOpen) {
          reached.push_back(read);
          for (int further : reads.Of(read))
            if (state[further] == kOpen) reached.push_back(further);
        } else {
          const TReached of = reachedOf[read];
          for (int at = of.From; at < of.From + of.Size; ++at)
            if (state[reachedAll[at]] == kOpen) reached.push_back(reachedAll[at]);
        }
      }
      std::sort(reached.begin(), reached.end());
      reached.erase(std::unique(reached.begin(), reached.end()), reached.end());
      if (std::binary_search(reached.begin(), reached.end(), current)) {
        std::string message(nameOf(current));
        message += "公式出现循环引用:";
        for (size_t i = 0; i < path.size(); ++i) {
          if (i > 0) message += ' ';
          message += nameOf(path[i]);
        }
        throw core::Exception(message);
      }
      reachedOf[current] = {static_cast<int>(reachedAll.size()), static_cast<int>(reached.size())};
      reachedAll.insert(reachedAll.end(), reached.begin(), reached.end());
      state[current] = kDone;
      stack.pop_back();
    }
  }
}

TReadLists TReadLists::FromLists(const std::vector<std::vector<int>>& lists) {
  TReadLists reads;
  for (const std::vector<int>& list : lists) {
    reads.Items.insert(reads.Items.end(), list.begin(), list.end());
    reads.EndItem();
  }
  return reads;
}

std::vector<int> ExchangeSortedOrder(const std::vector<std::vector<int>>& reads) {
  const std::pmr::vector<int> order = ExchangeSortedOrder(TReadLists::FromLists(reads),
                                                          std::pmr::get_default_resource());
  return {order.begin(), order.end()};
}

std::pmr::vector<int> ExchangeSortedOrder(const TReadLists& reads,
                                          std::pmr::memory_resource* memory) {
  const int n = reads.Count();
  std::pmr::vector<int> order(n, memory);
  const TOrderScratch scratch;
  std::pmr::memory_resource* const work = scratch.Resource();
  // Items connected by no reads never meet in the sort: each group of connected items is
  // sorted alone and its items fill the places the group's items were collected at.
  std::pmr::vector<int> root(n, work);
  std::iota(root.begin(), root.end(), 0);
  const auto find = [&root](int item) {
    while (root[item] != item) item = root[item] = root[root[item]];
    return item;
  };
  for (int item = 0; item < n; ++item)
    for (int read : reads.Of(item)) root[find(item)] = find(read);
  int roots = 0;
  for (int item = 0; item < n && roots < 2; ++item) roots += find(item) == item;
  if (roots <= 1) {  // one group: sorted as it is, without the lists that part groups
    GiveBackRoom(root);
    TExchangeOrder(reads, work).Run(order);
    return order;
  }

  // The groups' members in one block, each group's in item order (local numbers).
  std::pmr::vector<int> groupOf(n, work), local(n, work), groupAt(n, -1, work), groupFrom(work);
  for (int item = 0; item < n; ++item) {
    int& g = groupAt[find(item)];
    if (g < 0) {
      g = static_cast<int>(groupFrom.size());
      groupFrom.push_back(0);
    }
    groupOf[item] = g;
    local[item] = groupFrom[g]++;  // counts the members for now
  }
  const int groups = static_cast<int>(groupFrom.size());
  int sum = 0;
  for (int& from : groupFrom) sum += std::exchange(from, sum);
  groupFrom.push_back(n);
  std::pmr::vector<int> members(n, work), sorted(n, work);
  for (int item = 0; item < n; ++item) members[groupFrom[groupOf[item]] + local[item]] = item;
  TReadLists groupReads(work);
  groupReads.From.reserve(n + 1);
  groupReads.Items.reserve(reads.Items.size());
  for (int g = 0; g < groups; ++g) {
    const int from = groupFrom[g], size = groupFrom[g + 1] - from;
    if (size == 1) {
      sorted[from] = 0;
      continue;
    }
    groupReads.From.assign(1, 0);
    groupReads.Items.clear();
    for (int at = from; at < from + size; ++at) {
      for (int read : reads.Of(members[at])) groupReads.Items.push_back(local[read]);
      groupReads.EndItem();
    }
    // Each group's sort gives its room back to the next.
    const TOrderScratch group;
    TExchangeOrder(groupReads, group.Resource()).Run({sorted.data() + from, static_cast<size_t>(size)});
  }
  std::pmr::vector<int> taken(groupFrom.begin(), groupFrom.end() - 1, work);
  for (int place = 0; place < n; ++place) {
    const int from = groupFrom[groupOf[place]];
    order[place] = members[from + sorted[taken[groupOf[place]]++]];
  }
  return order;
}

}  // namespace tw::model
