#pragma once
// TIntList: a growable list of 32-bit integers with an optional sorted mode, a duplicates
// policy for that mode and a change event.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/duplicates.h"

namespace tw::core {

class TIntList {
 public:
  static constexpr int kMaxListSize = 134217727;  // 0x7FFFFFF
  enum TListNotification { lnAdded = 0, lnExtracted = 1, lnDeleted = 2 };
  using ChangeEvent = std::function<void(TIntList* sender)>;

  TIntList() = default;
  virtual ~TIntList();
  TIntList(const TIntList&) = delete;
  TIntList& operator=(const TIntList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  int Capacity() const { return capacity_; }

  // Unsorted: appends. Sorted: inserts at the place Find gives; a duplicate returns the existing
  // index (ignore), raises "list does not allow duplicates" (error) or is inserted (accept).
  // Returns the index. Fires no change event.
  int Add(int value);
  void AddList(const TIntList& other);
  // 0 <= index <= Count; notifies "added".
  void Insert(int index, int value);
  // Notifies "deleted" with the removed value.
  void Delete(int index);
  // Outside 0..Count-1 raise "List index out of bounds (%d)".
  int Get(int index) const;
  int operator[](int index) const { return Get(index); }
  // Replaces a value; notifies "deleted" (old value), then "added" (new value).
  void Put(int index, int value);
  // Sorted: Find; unsorted: the first equal item. -1 when absent.
  int IndexOf(int value) const;
  // Halving search of a sorted list: true and an equal item's index (the first equal one when
  // duplicates are accepted), or false and the insertion index.
  bool Find(int value, int* index) const;

  // Below Count or above kMaxListSize raises "List capacity out of bounds (%d)".
  void SetCapacity(int capacity);
  // Outside 0..kMaxListSize raises "List count out of bounds (%d)"; growing appends zeros,
  // shrinking deletes from the end one item at a time.
  void SetCount(int count);
  bool Sorted() const { return sorted_; }
  // Switching on sorts the list; switching off keeps the order.
  void SetSorted(bool sorted);
  vcl::TDuplicates Duplicates() const { return duplicates_; }
  void SetDuplicates(vcl::TDuplicates d) { duplicates_ = d; }
  void SetOnChange(ChangeEvent event) { onChange_ = std::move(event); }

  // Count 0, capacity 0.
  virtual void Clear();

 protected:
  virtual void Grow();
  // Calls the change event when one is set.
  virtual void Notify(int value, TListNotification action);
  // Raises an exception whose message is msg with its %d filled by value.
  [[noreturn]] static void Error(const std::string& msg, int value);

 private:
  void InsertItem(int index, int value);

  std::vector<int32_t> items_;
  int capacity_ = 0;
  bool sorted_ = false;
  vcl::TDuplicates duplicates_ = vcl::TDuplicates::dupIgnore;
  ChangeEvent onChange_;
};

}  // namespace tw::core
