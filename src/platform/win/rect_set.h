#pragma once
// Internal: a region as a list of disjoint rectangles, in bands from top to bottom.
#include <vector>

#include "platform/win/types.h"

namespace win::detail {

class RectSet {
 public:
  RectSet() = default;
  explicit RectSet(const RECT& r) { Add(r); }

  bool Empty() const { return rects_.empty(); }
  const std::vector<RECT>& Rects() const { return rects_; }
  RECT Box() const;
  bool Contains(int x, int y) const;
  bool Overlaps(const RECT& r) const;
  void Offset(int dx, int dy);
  void Clear() { rects_.clear(); }

  static RectSet Combine(const RectSet& a, const RectSet& b, int mode);  // RGN_ modes
  RectSet Intersected(const RECT& r) const;
  RectSet& Unite(const RECT& r);
  RectSet& Subtract(const RECT& r);
  bool operator==(const RectSet& other) const;

 private:
  void Add(const RECT& r);
  std::vector<RECT> rects_;
};

}  // namespace win::detail
