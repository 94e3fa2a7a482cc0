#pragma once
// Works out a book's formulas that read one another's cells and the names they use, each before
// those that read it, on a stack of its own: however deep the book's formulas and names are
// built on one another, nothing nests on the program's stack, and each is worked out once (and
// again only for what it asked for on the way).
#include <cstddef>
#include <functional>
#include <vector>

#include "platform/xls/formula_value.h"

namespace xls {

class FormulaWorklist {
 public:
  explicit FormulaWorklist(size_t formulas) : states_(formulas, State::kToDo), onCircle_(formulas, false) {}

  // Whether the cell of that formula holds its value for one reading it now: yes once it is
  // worked out. One still to be worked out is asked for among the sources' needs; one under way
  // is met again on its own way: it and every formula worked out inside it are on a circle.
  bool Ready(size_t formula, FormulaSources& sources);

  // Works out every formula: evaluate(i) its value, with sources.sheet its sheet (sheetOf(i)),
  // again while it asks for others; finish(i, value) then takes the value. Past the sources'
  // steps what was asked for is no longer waited for.
  void Run(FormulaSources& sources, const std::function<int(size_t)>& sheetOf,
           const std::function<FormulaValue(size_t)>& evaluate,
           const std::function<void(size_t, const FormulaValue&)>& finish);

  // On a circle of formulas reading one another the producer's value is its own (iterated to
  // where it stops, or an error), which nothing here works out again.
  bool OnCircle(size_t formula) const { return onCircle_[formula]; }

 private:
  enum class State : unsigned char { kToDo, kUnderWay, kDone };
  std::vector<State> states_;
  std::vector<bool> onCircle_;
  std::vector<size_t> underWay_;  // the formulas under way, each asked for by the one before
};

}  // namespace xls
