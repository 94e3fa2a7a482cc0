#pragma once
// The item table of a row or column header: each item's current size, its size when a resize
// drag began and the last size above 0 it had (to reopen a hidden item), the start offset, the
// hit zones along the axis and the resize-drag arithmetic. Positions are header coordinates.
// An item of size 0 is hidden: it takes no room.
#include <vector>

namespace tw::view {

class THeaderItems {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // n items of size 0.
  void SetCount(int n);
  // Current and saved size become size; a size above 0 also becomes the remembered size.
  void SetSize(int index, int size);
  int Size(int index) const;             // current; 0 outside the table
  int SavedSize(int index) const;        // at the start of the drag
  int RememberedSize(int index) const;   // last size above 0
  int StartOffset() const { return start_; }
  void SetStartOffset(int pos) { start_ = pos; }

  // b(i): the start of item i (the start offset plus the sizes before it); b(n) the end.
  int Edge(int i) const;
  // The edge a position hits (2 pixels either side); before the boundary the edge itself, at or
  // after it the edge in front of the next visible item; -1 for no hit.
  int HitResizeEdge(int pos) const;
  // The item whose inside (2 pixels in from both edges) holds the position; -1.
  int ItemAtPos(int pos) const;

  // A resize drag of edge k from position down to position c (already snapped): items before
  // the edge get their saved sizes back, then shrink from item k-1 downward or grow (reopening
  // hidden items nearest first). Edge 0 moves the start offset to c when c >= 0.
  void DragEdge(int k, int down, int c);
  // The drag's sizes become final: saved = current, remembered = current when above 0.
  void ApplySizes();

 private:
  struct Item {
    int size = 0, saved = 0, remembered = 0;
  };
  std::vector<Item> items_;
  int start_ = 0;
};

}  // namespace tw::view
