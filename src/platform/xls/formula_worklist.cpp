/*
 * Works out formulas and names depth first on an explicit stack. Evaluation reports missing inputs
 * through sources.needs, which Run stacks above the asking item, so that item is evaluated again
 * once they are done. The states and the under-way list let Ready tell a waiting formula from a
 * circle.
 */
#include "platform/xls/formula_worklist.h"

#include <utility>

namespace xls {

bool FormulaWorklist::Ready(size_t formula, FormulaSources& sources) {
  switch (states_[formula]) {
    case State::kDone: return true;
    case State::kToDo: sources.needs.push_back(FormulaNeed{false, formula, {}}); return false;
    case State::kUnderWay:
      // With 3, 5 and 7 under way, 7 reading 5 marks 7 and 5 but not 3.
      for (auto at = underWay_.rbegin(); at != underWay_.rend(); ++at) {
        onCircle_[*at] = true;
        if (*at == formula) break;
      }
      return false;
  }
  return false;
}

void FormulaWorklist::Run(FormulaSources& sources, const std::function<int(size_t)>& sheetOf,
                          const std::function<FormulaValue(size_t)>& evaluate,
                          const std::function<void(size_t, const FormulaValue&)>& finish) {
  std::vector<FormulaNeed> work;
  for (size_t start = 0; start < states_.size(); ++start) {
    if (states_[start] != State::kToDo) continue;
    work.push_back(FormulaNeed{false, start, {}});
    while (!work.empty()) {
      // A copy, since the pushes below may reallocate the stack and the item is still used after
      // its pop.
      const FormulaNeed item = work.back();
      FormulaValue value;
      sources.needs.clear();
      if (item.name) {
        const auto [known, added] = sources.nameValues.try_emplace(item.use);  // under way from here on
        // Asked for more than once, a name may already have its value; an entry without one is
        // still under way.
        if (!added && known->second) {
          work.pop_back();
          continue;
        }
        sources.sheet = item.use.sheet;
        value = EvaluateName(item.use, sources);
      } else {
        State& state = states_[item.formula];
        if (state == State::kDone) {
          work.pop_back();
          continue;
        }
        // Only the first evaluation adds it; repeats find it under way.
        if (state == State::kToDo) underWay_.push_back(item.formula);
        state = State::kUnderWay;
        sources.sheet = sheetOf(item.formula);
        value = evaluate(item.formula);
      }
      // What it asked for is worked out first (the first asked on top), then it again.
      if (!sources.needs.empty() && sources.steps > 0) {
        for (auto need = sources.needs.rbegin(); need != sources.needs.rend(); ++need) work.push_back(*need);
        continue;
      }
      work.pop_back();
      if (item.name) {
        sources.nameValues[item.use] = std::move(value);
        continue;
      }
      underWay_.pop_back();
      states_[item.formula] = State::kDone;
      finish(item.formula, value);
    }
  }
  sources.needs.clear();
}

}  // namespace xls
