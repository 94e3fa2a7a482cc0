#include "view/report/cell_editor_factory.h"

#include <memory>

#include "core/key_value.h"
#include "model/cell.h"
#include "model/cell_report.h"
#include "model/defs/codes/code.h"
#include "platform/text/gbk.h"

namespace tw::view {

bool CheckInputCodes = true;

void TCellEditorFactory::RegisterCreator(core::Ref<ICellEditorCreator> creator) {
  if (creator) Creators_.push_back(std::move(creator));
}

core::Ref<IInplaceEditor> TCellEditorFactory::CreateEditor(win::HWND parent,
                                                           model::TContextCell& cell,
                                                           model::TCellCodeMRUMgr* mru) const {
  for (const core::Ref<ICellEditorCreator>& creator : Creators_) {
    if (core::Ref<IInplaceEditor> editor = creator->CreateEditor(parent, cell, mru)) return editor;
  }
  return nullptr;
}

TCellEditorFactory& GetCellEditorFactory() {
  // Lives until the library unloads; the list keeps the creators alive.
  static TCellEditorFactory factory;
  return factory;
}

namespace {

// Both kinds of group answer indexOf; the checks are the same for either.
template <class Group>
bool CodeAccepted(const std::string& code, const Group* group, const std::string& reportName) {
  if (code.empty() || !group || !CheckInputCodes || model::QueryInputMode) return true;
  // No query running (an empty name) must not switch the check off for a report without name.
  if (!model::QbeReportName.empty() &&
      text::AnsiUpperCase(reportName) == text::AnsiUpperCase(model::QbeReportName))
    return true;
  return group->indexOf(code) != -1;
}

template <class Group>
bool ListAccepted(const std::string& text, const Group* group, const std::string& reportName) {
  if (text.empty()) return true;
  std::vector<std::string> pieces;
  core::CutStrToList(text, ",", &pieces);
  for (const std::string& piece : pieces) {
    if (!CodeAccepted(piece, group, reportName)) return false;
  }
  return true;
}

}  // namespace

bool CheckCodeValue(const std::string& code, const model::ICodeGroup* group,
                    const std::string& reportName) {
  return CodeAccepted(code, group, reportName);
}

bool CheckCodeValue(const std::string& code, const model::TCode* group,
                    const std::string& reportName) {
  return CodeAccepted(code, group, reportName);
}

bool CheckCodeList(const std::string& text, const model::ICodeGroup* group,
                   const std::string& reportName) {
  return ListAccepted(text, group, reportName);
}

bool CheckCodeList(const std::string& text, const model::TCode* group,
                   const std::string& reportName) {
  return ListAccepted(text, group, reportName);
}

}  // namespace tw::view
