/*
 * Reads compiled tokens, where operators follow their operands and a function index stands just
 * before its ")". One routine finds the last IF call by matching brackets backwards; the other
 * replays the tokens on a stack to cut such a call into arguments.
 */
#include "formula/if_calls.h"

#include "core/exception.h"
#include "formula/exp_program.h"

namespace tw::engine {

bool FindLastIfCall(const std::vector<const TExpToken*>& tokens, size_t* open, size_t* close) {
  for (size_t i = tokens.size(); i-- > 1;) {
    if (!tokens[i]->IsClose || !tokens[i - 1]->IsIfIndex) continue;
    int closes = 0, opens = 0;
    for (size_t j = i + 1; j-- > 0;) {
      if (tokens[j]->IsClose) ++closes;
      else if (tokens[j]->IsOpen) ++opens;
      if (opens == closes) {
        *open = j;
        *close = i;
        return true;
      }
    }
    return false;
  }
  return false;
}

bool SplitIfArguments(TIfTokenSpan call, std::vector<size_t>& ends,
                      std::array<TIfTokenSpan, 3>* args) {
  if (call.size() < 3) throw core::Exception("Malformed call");
  size_t first = 1, last = call.size() - 2;  // without "(", the index and ")"
  ends.clear();
  auto drop = [&ends]() {
    if (ends.empty()) throw core::Exception("Malformed call");
    size_t back = ends.back();
    ends.pop_back();
    return back;
  };
  // ends stacks the last position of each finished operand: in "( a b + c d index )" the +
  // replaces 1 and 2 by 3, leaving 3, 4, 5.
  for (size_t i = first; i < last; ++i) {
    const TExpToken& t = *call[i];
    if (t.IsSplit) {
      if (t.Text != "!" && t.Text != "~") drop();
      drop();
    } else if (t.IsClose) {
      // The nested "(" was pushed like an operand, so popping through it turns the whole call into
      // one.
      while (!call[drop()]->IsOpen) {
      }
    }
    ends.push_back(i);
  }
  if (ends.size() != args->size()) return false;
  size_t begin = first;
  for (size_t k = 0; k < ends.size(); ++k) {
    (*args)[k] = call.subspan(begin, ends[k] + 1 - begin);
    begin = ends[k] + 1;
  }
  return true;
}

}  // namespace tw::engine
