/*
 * Keeps 32-bit integers in a vector beside a list capacity that grows by its own steps. In sorted
 * mode Add and IndexOf rely on the halving search of Find, while Insert and Put store a value
 * where the caller says without checking the order. Insert, Put and Delete report to the change
 * event; Add, sorting and growing by SetCount are silent.
 */
#include "core/int_list.h"

#include <algorithm>

#include "core/exception.h"

namespace tw::core {
namespace {

constexpr const char* kIndexError = "List index out of bounds (%d)";
constexpr const char* kCapacityError = "List capacity out of bounds (%d)";
constexpr const char* kCountError = "List count out of bounds (%d)";

// Ordering by comparison, not by difference: a difference of two ints can overflow.
int Compare(int a, int b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

TIntList::~TIntList() = default;

void TIntList::Error(const std::string& msg, int value) {
  std::string out = msg;
  size_t p = out.find("%d");
  if (p != std::string::npos) out.replace(p, 2, std::to_string(value));
  throw Exception(out);
}

void TIntList::Grow() {
  // From 0 the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: steps of 4, then 16, then a quarter.
  int delta = capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
  SetCapacity(capacity_ + delta);
}

void TIntList::Notify(int, TListNotification) {
  if (onChange_) onChange_(this);
}

void TIntList::InsertItem(int index, int value) {
  if (Count() == capacity_) Grow();
  items_.insert(items_.begin() + index, value);
}

int TIntList::Add(int value) {
  int index = Count();
  // Unsorted, Find is not called and index stays at Count, so the value is appended.
  if (sorted_ && Find(value, &index)) {
    if (duplicates_ == vcl::TDuplicates::dupIgnore) return index;
    if (duplicates_ == vcl::TDuplicates::dupError) throw Exception("list does not allow duplicates");
  }
  InsertItem(index, value);
  return index;
}

void TIntList::AddList(const TIntList& other) {
  std::vector<int32_t> values = other.items_;  // the other list may be this one
  for (int v : values) Add(v);
}

void TIntList::Insert(int index, int value) {
  if (index < 0 || index > Count()) Error(kIndexError, index);
  InsertItem(index, value);
  Notify(value, lnAdded);
}

void TIntList::Delete(int index) {
  if (index < 0 || index >= Count()) Error(kIndexError, index);
  // Read before the erase, since the notification follows when the item is already gone.
  int value = items_[index];
  items_.erase(items_.begin() + index);
  Notify(value, lnDeleted);
}

int TIntList::Get(int index) const {
  if (index < 0 || index >= Count()) Error(kIndexError, index);
  return items_[index];
}

void TIntList::Put(int index, int value) {
  if (index < 0 || index >= Count()) Error(kIndexError, index);
  int old = items_[index];
  items_[index] = value;
  Notify(old, lnDeleted);
  Notify(value, lnAdded);
}

bool TIntList::Find(int value, int* index) const {
  bool found = false;
  int lo = 0;
  int hi = Count() - 1;
  while (lo <= hi) {
    // The sum cannot overflow: indexes stay below kMaxListSize, and twice that fits an int.
    int mid = (lo + hi) / 2;
    int c = Compare(items_[mid], value);
    if (c < 0) {
      lo = mid + 1;
    } else {
      // An equal item also lowers hi, so with accepted duplicates the search goes on to the first
      // one: in 1, 3, 3, 5 the value 3 is found at index 1.
      hi = mid - 1;
      if (c == 0) {
        found = true;
        // With hi already at mid - 1 this ends the loop at the item just found.
        if (duplicates_ != vcl::TDuplicates::dupAccept) lo = mid;
      }
    }
  }
  if (index) *index = lo;
  return found;
}

int TIntList::IndexOf(int value) const {
  if (sorted_) {
    int index = -1;
    return Find(value, &index) ? index : -1;
  }
  auto it = std::find(items_.begin(), items_.end(), value);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TIntList::SetCapacity(int capacity) {
  if (capacity < Count() || capacity > kMaxListSize) Error(kCapacityError, capacity);
  capacity_ = capacity;
  if (capacity == 0) {
    // Swapping with an empty vector gives the memory back; clear() would keep it.
    std::vector<int32_t>().swap(items_);
  } else {
    items_.reserve(static_cast<size_t>(capacity));
  }
}

void TIntList::SetCount(int count) {
  if (count < 0 || count > kMaxListSize) Error(kCountError, count);
  if (count > capacity_) SetCapacity(count);
  if (count > Count()) {
    items_.resize(static_cast<size_t>(count), 0);
  } else {
    for (int i = Count() - 1; i >= count; --i) Delete(i);
  }
}

void TIntList::SetSorted(bool sorted) {
  if (sorted && !sorted_) std::sort(items_.begin(), items_.end());
  sorted_ = sorted;
}

void TIntList::Clear() {
  // The count goes first, because SetCapacity raises for a capacity below Count.
  SetCount(0);
  SetCapacity(0);
}

}  // namespace tw::core
