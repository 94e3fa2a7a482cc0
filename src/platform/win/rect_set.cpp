#include "platform/win/rect_set.h"

#include <algorithm>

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

bool RectSet::Overlaps(const RECT& q) const {
  for (const RECT& r : rects_)
    if (std::max(r.left, q.left) < std::min(r.right, q.right) &&
        std::max(r.top, q.top) < std::min(r.bottom, q.bottom))
      return true;
  return false;
}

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

// Cuts the plane at every edge of both sets, decides each cell, then merges cells into runs per
// band and equal neighbouring bands into one: the result is canonical, so sets compare by value.
RectSet RectSet::Combine(const RectSet& a, const RectSet& b, int mode) {
  std::vector<int> xs, ys;
  for (const auto* set : {&a, &b})
    for (const RECT& r : set->rects_) {
      xs.push_back(r.left);
      xs.push_back(r.right);
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  RectSet out;
  std::vector<std::pair<int, int>> previousRuns;
  size_t previousStart = 0;  // index in out.rects_ where the previous band starts
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    std::vector<std::pair<int, int>> runs;
    for (size_t j = 0; j + 1 < xs.size(); ++j) {
      bool in = Apply(Inside(a.rects_, xs[j], ys[i]), Inside(b.rects_, xs[j], ys[i]), mode);
      if (!in) continue;
      if (!runs.empty() && runs.back().second == xs[j])
        runs.back().second = xs[j + 1];
      else
        runs.emplace_back(xs[j], xs[j + 1]);
    }
    if (runs.empty()) {
      previousRuns.clear();
      continue;
    }
    bool extend = runs == previousRuns && previousStart < out.rects_.size() &&
                  out.rects_.back().bottom == ys[i];
    if (extend) {
      for (size_t k = previousStart; k < out.rects_.size(); ++k) out.rects_[k].bottom = ys[i + 1];
    } else {
      previousStart = out.rects_.size();
      for (auto [l, r] : runs) out.rects_.push_back(RECT{l, ys[i], r, ys[i + 1]});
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

bool RectSet::operator==(const RectSet& other) const {
  RectSet x = Combine(*this, other, RGN_XOR);
  return x.Empty();
}

}  // namespace win::detail
