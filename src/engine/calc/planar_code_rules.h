#pragma once
// The rules by which a variable-length report's rows sum up a code group: which codes are
// offered, which codes hold sums, and which codes add into their parent. The task's groups
// carry conditions for these; any other group offers every code, sums every code with
// children and adds every code into its parent.
#include <string>

#include "model/cell_report.h"
#include "model/defs/codes/code.h"
#include "model/task/task_code_group.h"

namespace tw::engine {

class TCodeRules {
 public:
  TCodeRules(model::ICodeGroup& group, std::string report)
      : Group_(group), Report_(std::move(report)) {
    if (auto* task = dynamic_cast<model::TTaskCodeGroup*>(&group)) Code_ = &task->Code();
  }
  model::ICodeGroup& Group() const { return Group_; }
  // The task's group behind it; none for another group.
  model::TCode* Code() const { return Code_; }
  bool IsAvailable(const std::string& code) const {
    return !Code_ || Code_->IsCodeAvailable(code, Report_, "", false);
  }
  bool IsSumCode(const std::string& code, const std::string& cell) const {
    if (!Code_) return !Group_.IsLeafNode(code);
    return Code_->IsSumCode(code, Code_->SumConditionUsesCode() ? cell : "", Report_);
  }
  bool SumsToParent(const std::string& code, const std::string& parent,
                    const std::string& cell) const {
    return !Code_ ||
           Code_->SumsToParent(code, parent, Code_->SumToParentUsesCode() ? cell : "", Report_);
  }
  // The parent is an ancestor of the code at any depth.
  bool IsAncestor(const std::string& parent, const std::string& code) const {
    for (std::string up = Parent(code); !up.empty(); up = Parent(up))
      if (up == parent) return true;
    return false;
  }
  // Some code of the group has a parent.
  bool HasTwoLevels() const {
    for (int i = 0;; ++i) {
      const std::string code = Group_.getCode(i);
      if (code.empty()) return false;
      if (!Group_.getCodeParent(code).empty()) return true;
    }
  }
  std::string Parent(const std::string& code) const { return Group_.getCodeParent(code); }

 private:
  model::ICodeGroup& Group_;
  model::TCode* Code_ = nullptr;
  std::string Report_;
};

}  // namespace tw::engine
