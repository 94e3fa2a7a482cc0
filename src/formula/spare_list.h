#pragma once
// Lists lent from an evaluator's spares, so that runs allocate nothing once warm.
#include <utility>
#include <vector>

namespace tw::engine {

// A list lent from an evaluator's spares for one run, given back empty (no allocation once
// the spares have grown to the depth of the runs).
template <typename T>
class TSpareList {
 public:
  explicit TSpareList(std::vector<std::vector<T>>& spares) : Spares_(spares) {
    if (spares.empty()) return;
    List = std::move(spares.back());
    spares.pop_back();
  }
  ~TSpareList() {
    List.clear();
    Spares_.push_back(std::move(List));
  }
  TSpareList(const TSpareList&) = delete;
  TSpareList& operator=(const TSpareList&) = delete;

  std::vector<T> List;

 private:
  std::vector<std::vector<T>>& Spares_;
};


}  // namespace tw::engine
