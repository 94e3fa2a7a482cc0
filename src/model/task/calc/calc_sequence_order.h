#pragma once
// The order of the formula cells of a calculation sequence. The cells are taken as collected;
// position after position, the first cell still to place is exchanged with the earliest cell
// it reads (directly or through others) until it reads none of the cells left, and is placed.
// This is what a plain exchange sort over the cells' transitive reads gives; it is found here
// by following, for each place, the earliest cell read, so the transitive reads are never made.
// Cells that share no reads are ordered apart. Chains of earliest reads are kept from place
// to place, so the time stays close to linear in cells and reads; what remains slow is a long
// chain whose links span cells of its own group that it does not read while its cells read more
// than the next one (each place checks those links again).
#include <functional>
#include <memory_resource>
#include <span>
#include <string_view>
#include <vector>

namespace tw::model {

// The items each item of 0 to Count() - 1 reads directly, in one block: item i reads
// Items[From[i]] to Items[From[i + 1] - 1].
struct TReadLists {
  explicit TReadLists(std::pmr::memory_resource* memory = std::pmr::get_default_resource())
      : From(1, 0, memory), Items(memory) {}
  std::pmr::vector<int> From;
  std::pmr::vector<int> Items;

  int Count() const { return static_cast<int>(From.size()) - 1; }
  std::span<const int> Of(int item) const {
    return {Items.data() + From[item], static_cast<size_t>(From[item + 1] - From[item])};
  }
  // Ends the next item's list: the reads added to Items since the last end.
  void EndItem() { From.push_back(static_cast<int>(Items.size())); }
  static TReadLists FromLists(const std::vector<std::vector<int>>& lists);
};

// The items in calculation order (reads without cycles), in a list from memory; the sort works
// in the order build's scratch memory.
std::pmr::vector<int> ExchangeSortedOrder(const TReadLists& reads, std::pmr::memory_resource* memory);
// reads[i]: the items item i reads directly (indexes into reads).
std::vector<int> ExchangeSortedOrder(const std::vector<std::vector<int>>& reads);

// Raises core::Exception for a reference cycle among the cells (cell i is named nameOf(i) and
// reads reads.Of(i)): the cycle's cell, "公式出现循环引用:" and the names walked on the way,
// joined by blanks.
void CheckOrderCycles(const std::function<std::string_view(int)>& nameOf, const TReadLists& reads);

}  // namespace tw::model
