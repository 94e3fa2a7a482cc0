/*
 * Keeps the item sizes of a header and finds positions by adding them up from the start offset. A
 * drag of any edge but the first works out the current sizes from the saved ones, so repeated
 * calls during one drag do not add up. ApplySizes makes the result the base of the next drag.
 */
#include "view/report/header_items.h"

#include <algorithm>

namespace tw::view {

void THeaderItems::SetCount(int n) { items_.assign(static_cast<size_t>(std::max(0, n)), Item{}); }

void THeaderItems::SetSize(int index, int size) {
  if (index < 0 || index >= Count()) return;
  Item& item = items_[index];
  item.size = item.saved = size;
  if (size > 0) item.remembered = size;
}

int THeaderItems::Size(int index) const { return index >= 0 && index < Count() ? items_[index].size : 0; }
int THeaderItems::SavedSize(int index) const {
  return index >= 0 && index < Count() ? items_[index].saved : 0;
}
int THeaderItems::RememberedSize(int index) const {
  return index >= 0 && index < Count() ? items_[index].remembered : 0;
}

int THeaderItems::Edge(int i) const {
  int pos = start_;
  for (int k = 0; k < i && k < Count(); ++k) pos += items_[k].size;
  return pos;
}

int THeaderItems::HitResizeEdge(int pos) const {
  const int n = Count();
  int b = start_;
  for (int i = 0; i <= n; ++i) {
    if (pos >= b - 2 && pos <= b + 2) {
      // Just before coinciding edges the first one wins, from there on the last, so a hidden item
      // can be reopened. With sizes 20, 0, 30 from 0, position 19 hits edge 1 and 20 hits edge 2.
      if (pos < b) return i;
      // Edges that coincide over hidden items: the one in front of the next visible item.
      for (int k = i; k < n; ++k)
        if (items_[k].size > 0) return k;
      return n;
    }
    if (i < n) b += items_[i].size;
  }
  return -1;
}

int THeaderItems::ItemAtPos(int pos) const {
  int b = start_;
  for (int i = 0; i < Count(); ++i) {
    const int next = b + items_[i].size;
    if (b + 2 <= pos && pos <= next - 2) return i;
    b = next;
  }
  return -1;
}

void THeaderItems::DragEdge(int k, int down, int c) {
  if (k == 0) {
    if (c >= 0) start_ = c;
    return;
  }
  if (k > Count()) return;
  for (int i = 0; i < k; ++i) items_[i].size = items_[i].saved;
  if (c < down) {
    int e = down - c;
    // With saved sizes 20 and 30 and edge 2 moved back by 40, the second item drops to 0 and the
    // first gives the other 10.
    for (int i = k - 1; i >= 0 && e > 0; --i) {
      Item& item = items_[i];
      if (item.saved >= e) {
        item.size = item.saved - e;
        break;
      }
      item.size = 0;
      e -= item.saved;
    }
    return;
  }
  int f = c - down;
  if (items_[k - 1].size == 0) {
    // Hidden items reopen up to their remembered size; what is left of f then widens item k-1.
    for (int i = k - 1; i >= 0 && items_[i].size == 0 && f > 0; --i) {
      const int take = std::min(items_[i].remembered, f);
      items_[i].size = take;
      f -= take;
      if (take < items_[i].remembered) break;
    }
  }
  items_[k - 1].size += f;
}

void THeaderItems::ApplySizes() {
  for (Item& item : items_) {
    item.saved = item.size;
    if (item.size > 0) item.remembered = item.size;
  }
}

}  // namespace tw::view
