#pragma once
// Context functions of the task's formula context that compute on plain values: ranks and
// walks along code groups.
#include <string>
#include <vector>

namespace tw::model {
class TCode;
}

namespace tw::engine {

// RANK: the values sorted descending (order 0) or ascending (any other order); 1 + the index
// of the first value equal to number, 0 when none is.
int RankOf(long double number, std::vector<long double> values, int order);

// OFFSETCODESTR: from the code, |offset| steps to the next sibling (offset > 0) or to the
// previous one (offset < 0); the code reached (field -1) or its text column field. Field -2
// gives the group's first code, -3 its last, without a walk. False for a code the group does
// not hold and for a walk that leaves the group.
bool OffsetCodeText(const model::TCode& group, const std::string& code, int field, int offset,
                    std::string* text);

}  // namespace tw::engine
