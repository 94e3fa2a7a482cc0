/*
 * Answers calls from a task's formulas with plain values: ranks in a list, steps along a code
 * group, the parts of a reference, and option texts. The public functions keep no state and do not
 * call one another, so each can be changed alone. Option texts are read and written with the same
 * separators.
 */
#include "engine/calc/task_functions.h"

#include <algorithm>
#include <cstdlib>

#include "core/number_text.h"
#include "core/string_map.h"
#include "formula/number_compare.h"
#include "model/defs/codes/code.h"

namespace tw::engine {

// The list comes by value, so sorting leaves the caller's order alone. Ties take up places: in
// {70, 90, 80, 90} with order 0, 90 ranks 1 and 80 ranks 3.
int RankOf(long double number, std::vector<long double> values, int order) {
  if (order == 0) std::sort(values.begin(), values.end(), std::greater<long double>());
  else std::sort(values.begin(), values.end());
  for (size_t i = 0; i < values.size(); ++i)
    if (CompareNumbers("", "", static_cast<double>(values[i]), static_cast<double>(number)) == 0)
      return static_cast<int>(i) + 1;
  return 0;
}

bool OffsetCodeText(const model::TCode& group, const std::string& code, int field, int offset,
                    std::string* text) {
  if (field == -2 || field == -3) {
    if (group.count() == 0) return false;
    *text = group.getCode(field == -2 ? 0 : group.count() - 1);
    return true;
  }
  int index = group.FindCodeIndex(code);
  // Offset 0 stays on the code itself. A negative index ends the walk early, and *text is then
  // left as it was.
  for (int step = 0; index >= 0 && step < std::abs(offset); ++step)
    index = offset > 0 ? group.getNextSilbing(index) : group.getPrevSilbing(index);
  if (index < 0) return false;
  *text = field == -1 ? group.getCode(index) : group.GetCodeTextByindex(index, field);
  return true;
}

namespace {

bool IsLetter(char c) {
  // Plain char may be signed; the cast lets bytes from 0x80 up count as letters.
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u >= 0x80;
}

}  // namespace

void ParseTotalRowRef(const std::string& reference, TTotalRowRef* ref) {
  if (reference.find(':') == std::string::npos) {
    // "@-1Rep->A1" gives the prefix "@-1", hence shift -1, and the cell "Rep->A1".
    size_t first = 0;
    while (first < reference.size() && !IsLetter(reference[first])) ++first;
    const std::string prefix = reference.substr(0, first);
    ref->cell = reference.substr(first);
    if (const size_t at = prefix.find('@'); at != std::string::npos) {
      ref->shifted = true;
      ref->shift = core::ParseIntDef(prefix.substr(at + 1), 0);
    }
    return;
  }
  // "2023:*07:R->B2" gives the cell "R->B2", period "2023", unit type "9" and unit code "07".
  const size_t last = reference.rfind(':');
  ref->cell = reference.substr(last + 1);
  const std::string head = reference.substr(0, last);
  const size_t colon = head.find(':');
  const std::string period = head.substr(0, colon);
  std::string unit = colon == std::string::npos ? std::string() : head.substr(colon + 1);
  if (!period.empty()) ref->period = period;
  if (!unit.empty() && unit[0] == '*') {
    ref->unitType = "9";
    unit.erase(0, 1);
  }
  if (!unit.empty()) ref->unitCode = unit;
}

bool OptionsNameOtherUnit(const std::string& options, const std::string& period,
                          const std::string& unitCode, const std::string& unitType) {
  core::TStringMap map(";", "=");
  map.mergeStr(options);
  // A missing or empty option counts as naming the current value.
  const auto other = [&map](const char* name, const std::string& current) {
    const std::string value = map.getValueDef(name, "");
    return !value.empty() && value != current;
  };
  return other("bbq", period) || other("bbh", unitCode) || other("btype", unitType);
}

std::string PairsText(const std::vector<std::pair<std::string, std::string>>& pairs) {
  core::TStringMap map(";", "=");
  map.SetSorted(false);
  for (const auto& [name, value] : pairs) map.setValue(name, value);
  return map.tostring();
}

}  // namespace tw::engine
