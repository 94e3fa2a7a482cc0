/*
 * Keeps a set of pixels as disjoint half-open rectangles and does set arithmetic on it. Union,
 * intersection, difference and equality all pass through Combine, which builds a fresh set and
 * leaves its inputs alone; the member forms wrap one rectangle as a set first. Add is the gate
 * against empty rectangles, so an empty list is the one form of an empty set, and Empty needs no
 * look at coordinates.
 */
#include "platform/win/rect_set.h"

#include <algorithm>
#include <cstdint>

#include "platform/win/constants.h"

namespace win::detail {
namespace {

bool Inside(const std::vector<RECT>& rects, int x, int y) {
  for (const RECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

bool Apply(bool a, bool b, int mode) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;  // RGN_COPY
  }
}

}  // namespace

// Starts from the first rectangle rather than from zeros, which would pull the origin into the
// box. An empty set answers an all-zero box.
RECT RectSet::Box() const {
  if (rects_.empty()) return RECT{};
  RECT box = rects_.front();
  for (const RECT& r : rects_) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

bool RectSet::Contains(int x, int y) const { return Inside(rects_, x, y); }

// Strict comparisons: rectangles that only share an edge do not overlap, and an empty q overlaps
// nothing.
bool RectSet::Overlaps(const RECT& q) const {
  for (const RECT& r : rects_)
    if (std::max(r.left, q.left) < std::min(r.right, q.right) &&
        std::max(r.top, q.top) < std::min(r.bottom, q.bottom))
      return true;
  return false;
}

// A common shift keeps the rectangles disjoint and in band order, so no recombining is needed.
void RectSet::Offset(int dx, int dy) {
  for (RECT& r : rects_) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

void RectSet::Add(const RECT& r) {
  if (r.left < r.right && r.top < r.bottom) rects_.push_back(r);
}

// Cuts the plane into bands at every top and bottom edge of both sets; in each band the
// covered x intervals of both sets are swept once to decide the runs, and equal neighbouring bands
// merge. The result is canonical, so sets compare by value.
RectSet RectSet::Combine(const RectSet& a, const RectSet& b, int mode) {
  if (mode == RGN_AND && a.rects_.size() == 1 && b.rects_.size() == 1) {
    // One rectangle cut by another (every clip of a drawing) is one rectangle or nothing.
    const RECT &p = a.rects_[0], &q = b.rects_[0];
    RectSet out;
    out.Add(RECT{std::max(p.left, q.left), std::max(p.top, q.top), std::min(p.right, q.right),
                 std::min(p.bottom, q.bottom)});
    return out;
  }
  if (mode == RGN_OR) {
    // Adding a part of what is there already changes nothing (the common invalidation).
    if (b.rects_.size() == 1)
      for (const RECT& r : a.rects_)
        if (r.left <= b.rects_[0].left && r.top <= b.rects_[0].top && r.right >= b.rects_[0].right &&
            r.bottom >= b.rects_[0].bottom)
          return a;
  }
  // Between two neighbouring y values no rectangle begins or ends, so one sweep along x holds for
  // the whole band. For a = (0,0,10,10) minus b = (2,2,5,5) the values 0, 2, 5, 10 give three
  // bands and four rectangles, the middle band being split into 0-2 and 5-10.
  std::vector<int> ys;
  for (const auto* set : {&a, &b})
    for (const RECT& r : set->rects_) {
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  RectSet out;
  std::vector<std::pair<int, int>> previousRuns;
  size_t previousStart = 0;
  struct Edge {
    int x;
    int which;  // 0: a, 1: b
    int delta;
  };
  std::vector<Edge> edges;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    int y0 = ys[i], y1 = ys[i + 1];
    edges.clear();
    for (int which = 0; which < 2; ++which)
      for (const RECT& r : (which ? b : a).rects_)
        if (r.top <= y0 && r.bottom >= y1) {
          edges.push_back(Edge{r.left, which, 1});
          edges.push_back(Edge{r.right, which, -1});
        }
    // Ties may come in any order, because edges at the same x are counted together below.
    std::sort(edges.begin(), edges.end(), [](const Edge& p, const Edge& q) { return p.x < q.x; });
    std::vector<std::pair<int, int>> runs;
    int count[2] = {0, 0};
    for (size_t k = 0; k < edges.size();) {
      int x = edges[k].x;
      // All edges at x are taken before deciding, so touching rectangles fuse: with 0-5 and 5-9
      // the count at 5 goes down and up again and the run continues to 9.
      while (k < edges.size() && edges[k].x == x) {
        count[edges[k].which] += edges[k].delta;
        ++k;
      }
      bool in = Apply(count[0] > 0, count[1] > 0, mode);
      // An end of INT32_MAX marks a run still open; the first x where the mode no longer holds
      // closes it.
      bool wasIn = !runs.empty() && runs.back().second == INT32_MAX;
      if (in && !wasIn) runs.emplace_back(x, INT32_MAX);
      if (!in && wasIn) runs.back().second = x;
    }
    // An empty band breaks the chain, so equal runs below a gap start new rectangles instead of
    // stretching across it.
    if (runs.empty()) {
      previousRuns.clear();
      continue;
    }
    // Same runs directly below: the rectangles of the previous band, from previousStart on, grow
    // downwards. Uniting (0,0,10,10) with (0,10,10,20) thus gives the single rectangle
    // (0,0,10,20).
    bool extend = runs == previousRuns && previousStart < out.rects_.size() && out.rects_.back().bottom == y0;
    if (extend) {
      for (size_t k = previousStart; k < out.rects_.size(); ++k) out.rects_[k].bottom = y1;
    } else {
      previousStart = out.rects_.size();
      for (auto [l, r] : runs) out.rects_.push_back(RECT{l, y0, r, y1});
      previousRuns = runs;
    }
  }
  return out;
}

RectSet RectSet::Intersected(const RECT& r) const { return Combine(*this, RectSet(r), RGN_AND); }

RectSet& RectSet::Unite(const RECT& r) {
  *this = Combine(*this, RectSet(r), RGN_OR);
  return *this;
}

RectSet& RectSet::Subtract(const RECT& r) {
  *this = Combine(*this, RectSet(r), RGN_DIFF);
  return *this;
}

// Equal means that no pixel is in just one of the sets, however each is cut into rectangles.
bool RectSet::operator==(const RectSet& other) const {
  RectSet x = Combine(*this, other, RGN_XOR);
  return x.Empty();
}

}  // namespace win::detail
