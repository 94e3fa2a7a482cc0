/*
 * Answers code lookups by forwarding each call, arguments and result unchanged, to the borrowed
 * group. The adapter holds nothing but that pointer, so the group must outlive it.
 */
#include "model/task/task_code_group.h"

#include "model/defs/codes/code.h"

namespace tw::model {

// Code_ is used unchecked here and below; the constructor takes a reference, so it starts
// non-null.
std::string TTaskCodeGroup::FormatCodeText(const std::string& code, int column, int mode) const {
  return Code_->FormatCodeText(code, column, mode);
}

std::string TTaskCodeGroup::ParseCodeText(const std::string& text, int column, int mode) const {
  return Code_->ParseCodeText(text, column, mode);
}

bool TTaskCodeGroup::IsLeafNode(const std::string& code) const { return Code_->IsLeafNode(code); }

int TTaskCodeGroup::indexOf(const std::string& code) const { return Code_->indexOf(code); }

int TTaskCodeGroup::GetCodeDepth(const std::string& code) const {
  return Code_->GetCodeDepth(code);
}

std::string TTaskCodeGroup::getCode(int index) const { return Code_->getCode(index); }

std::string TTaskCodeGroup::getCodeParent(const std::string& code) const {
  return Code_->getCodeParent(code);
}

}  // namespace tw::model
