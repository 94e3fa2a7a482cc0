#pragma once
// A code group of the task's dictionary as the cells and the rows of variable-length reports
// (ICodeGroup) see it. It borrows the group, which the task's dictionary keeps loaded.
#include <string>

#include "model/cell_report.h"

namespace tw::model {

class TCode;

class TTaskCodeGroup : public ICodeGroup {
 public:
  explicit TTaskCodeGroup(TCode& code) : Code_(&code) {}

  TCode& Code() const { return *Code_; }

  // ICodeGroup
  std::string FormatCodeText(const std::string& code, int column, int mode) const override;
  std::string ParseCodeText(const std::string& text, int column, int mode) const override;
  bool IsLeafNode(const std::string& code) const override;
  int indexOf(const std::string& code) const override;
  int GetCodeDepth(const std::string& code) const override;
  std::string getCode(int index) const override;
  std::string getCodeParent(const std::string& code) const override;

 private:
  TCode* Code_;
};

}  // namespace tw::model
