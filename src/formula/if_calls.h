#pragma once
// The IF calls of a compiled formula's tokens, as the evaluator rewrites them: the last call
// first, each replaced by its result's literal. Shared by the evaluator and the planner.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

namespace tw::engine {

struct TExpToken;
using TIfTokenSpan = std::span<const TExpToken* const>;

// The last IF call as token positions of its "(" and ")". Tokens are whole literals, so a
// bracket inside a text literal never counts.
bool FindLastIfCall(const std::vector<const TExpToken*>& tokens, size_t* open, size_t* close);

// The compiled arguments of an IF call, from its "(" to its ")", in call order; false when
// there are not three; raises core::Exception for a malformed call. ends is scratch room.
bool SplitIfArguments(TIfTokenSpan call, std::vector<size_t>& ends,
                      std::array<TIfTokenSpan, 3>* args);

}  // namespace tw::engine
