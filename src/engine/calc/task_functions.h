#pragma once
// Context functions of the task's formula context that compute on plain values: ranks, walks
// along code groups, and the texts GETHJH, WEXIST and WSAME read and write.
#include <string>
#include <utility>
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

// GETHJH's reference. Without ":" it is "report->cell" behind an optional prefix (what stands
// before the first letter): a prefix holding "@" shifts the period by the integer after the
// "@". With ":" it is "period:unit:report->cell" (or "period:report->cell"), where a unit
// beginning with "*" is a summary unit (type "9"). Parts the reference leaves out keep the
// values the caller filled in.
struct TTotalRowRef {
  std::string period, unitCode, unitType;
  std::string cell;  // as written: with or without "report->"
  bool shifted = false;
  int shift = 0;
};
void ParseTotalRowRef(const std::string& reference, TTotalRowRef* ref);

// The ";" and "=" options of WEXIST and WSAME name a period, unit or unit type ("bbq", "bbh",
// "btype") other than the current ones.
bool OptionsNameOtherUnit(const std::string& options, const std::string& period,
                          const std::string& unitCode, const std::string& unitType);

// Pairs joined as ";" and "=" text in the order given; a value holding ";" or a double quote
// is quoted, so that no value can add or change a pair.
std::string PairsText(const std::vector<std::pair<std::string, std::string>>& pairs);

}  // namespace tw::engine
