#include "engine/calc/task_functions.h"

#include <algorithm>
#include <cstdlib>

#include "engine/formula/number_compare.h"
#include "model/defs/codes/code.h"

namespace tw::engine {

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
  for (int step = 0; index >= 0 && step < std::abs(offset); ++step)
    index = offset > 0 ? group.getNextSilbing(index) : group.getPrevSilbing(index);
  if (index < 0) return false;
  *text = field == -1 ? group.getCode(index) : group.GetCodeTextByindex(index, field);
  return true;
}

}  // namespace tw::engine
