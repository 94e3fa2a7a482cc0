#pragma once
// The first item of each name among items whose names are kept elsewhere (folded as their
// owner folds them): open addressing over item index + 1 per slot, 0 for an empty one; a power
// of two of slots, at most half used. No node or name copy per item, which a record set or a
// report of many fields would make many of.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tw::model {

// FNV-1a with the high half folded onto the low bits the slots use: names are short, and a
// general string hash costs more than the rest of placing a name.
inline size_t NameSlotHash(std::string_view name) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return static_cast<size_t>(hash ^ (hash >> 32));
}

class TNameSlots {
 public:
  // The name's slot: its first item's index + 1, or 0 when no item has the name (then the
  // slot the name takes). nameOf(i) gives item i's name.
  template <typename NameOf>
  uint32_t& Slot(std::string_view name, NameOf nameOf) {
    return slots_[Probe(name, nameOf)];
  }
  // The first item of the name, or -1.
  template <typename NameOf>
  int Find(std::string_view name, NameOf nameOf) const {
    if (slots_.empty()) return -1;
    return static_cast<int>(slots_[Probe(name, nameOf)]) - 1;
  }
  // Item index (of the name nameOf gives) placed unless an earlier item has the name.
  template <typename NameOf>
  void Place(size_t index, NameOf nameOf) {
    uint32_t& slot = Slot(nameOf(index), nameOf);
    if (slot == 0) slot = static_cast<uint32_t>(index) + 1;
  }
  // Room for that many items, the first `placed` of which are in the slots: on growth they
  // are placed again in order, so that the first of a name keeps its slot.
  template <typename NameOf>
  void Reserve(size_t items, size_t placed, NameOf nameOf) {
    if (items * 2 <= slots_.size()) return;
    Reset(items);
    for (size_t i = 0; i < placed; ++i) Place(i, nameOf);
  }
  // No items, room for that many.
  void Reset(size_t items) {
    size_t size = 16;
    while (size < items * 2) size *= 2;
    slots_.assign(size, 0);
  }

 private:
  template <typename NameOf>
  size_t Probe(std::string_view name, NameOf nameOf) const {
    const size_t mask = slots_.size() - 1;
    for (size_t slot = NameSlotHash(name) & mask;; slot = (slot + 1) & mask) {
      const uint32_t entry = slots_[slot];
      if (entry == 0 || nameOf(entry - 1) == name) return slot;
    }
  }

  std::vector<uint32_t> slots_;
};

}  // namespace tw::model
