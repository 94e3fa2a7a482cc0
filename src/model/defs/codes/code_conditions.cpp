// Condition expressions of a code group: availability, top code and the two sum rules.
#include "core/strfunc.h"
#include "model/defs/codes/code.h"
#include "model/defs/codes/code_text.h"

namespace tw::model {

// Without an evaluator the result stays an empty string, and that empty string is what the callers
// below hand to IsTrue.
std::string TCode::Evaluate(std::string_view reportName, const std::string& exp) const {
  std::string result;
  if (evaluator_) evaluator_(std::string(reportName), exp, result);
  return result;
}

bool TCode::CodePassesFilter(std::string_view code, const std::string& compiledFilter,
                             std::string_view reportName, std::string_view cellName) const {
  if (compiledFilter.empty()) return true;
  const std::string exp = FillPlaceholders(
      compiledFilter, {{"@code", code}, {"@rpt", reportName}, {"@cell", cellName}}, false);
  return IsTrue(Evaluate(reportName, exp));
}

// Two tests run in order: the group's condition, then the top code. skipCondition drops only the
// first, so a code outside the top code's branch is refused even then.
bool TCode::IsCodeAvailable(std::string_view code, std::string_view reportName,
                            std::string_view cellName, bool skipCondition) const {
  if (!conditionHzExp_.empty() && !skipCondition) {
    const std::string parent = getCodeParent(code);
    const std::string exp = FillPlaceholders(
        conditionHzExp_,
        {{"@code", code}, {"@rpt", reportName}, {"@parent", parent}, {"@cell", cellName}}, false);
    if (!IsTrue(Evaluate(reportName, exp))) return false;
  }
  if (topCodeHzExp_.empty()) return true;
  const std::string top = EvalTopCode(reportName, cellName);
  // The top code itself passes, and so does a code for which IsParentCode accepts the top code as
  // its parent.
  return code == top || IsParentCode(top, code, true);
}

std::string TCode::EvalTopCode(std::string_view reportName, std::string_view cellName) const {
  if (topCodeHzExp_.empty() || !evaluator_) return "";
  // Letter case is ignored here, so "@RPT" is filled too; the other expressions of this group need
  // the placeholders in lower case.
  const std::string exp =
      FillPlaceholders(topCodeHzExp_, {{"@rpt", reportName}, {"@cell", cellName}}, true);
  return Evaluate(reportName, exp);
}

bool TCode::IsSumCode(std::string_view code, std::string_view cellName,
                      std::string_view reportName) const {
  // A code without children is refused before the condition is looked at, so the condition can
  // only exclude codes that have children.
  if (getFirstChild(FindCodeIndex(code)) < 0) return false;
  if (codeSumConditionHzExp_.empty() || !evaluator_) return true;
  // "@parent" is filled with empty text, so the evaluator doesn't receive the bare placeholder.
  const std::string exp = FillPlaceholders(
      codeSumConditionHzExp_,
      {{"@code", code}, {"@rpt", reportName}, {"@parent", ""}, {"@cell", cellName}}, false);
  return IsTrue(Evaluate(reportName, exp));
}

bool TCode::SumsToParent(std::string_view code, std::string_view parentCode,
                         std::string_view cellName, std::string_view reportName) const {
  // With no rule, or nothing to evaluate it with, the code counts towards its parent.
  if (sumToParentHzExp_.empty() || !evaluator_) return true;
  const std::string exp = FillPlaceholders(
      sumToParentHzExp_,
      {{"@code", code}, {"@rpt", reportName}, {"@parent", parentCode}, {"@cell", cellName}},
      false);
  return IsTrue(Evaluate(reportName, exp));
}

bool TCode::SumConditionUsesCode() const {
  return core::HasSubStr(codeSumConditionHzExp_, "@code");
}

bool TCode::SumToParentUsesCode() const { return core::HasSubStr(sumToParentHzExp_, "@code"); }

}  // namespace tw::model
