/*
 * Picks the in-place editor for a cell and checks typed codes against their group. Creators are
 * asked in the order they were registered, and the first to return an editor wins. The code checks
 * share two templates, so both kinds of group follow the same rules.
 */
#include "view/report/cell_editor_factory.h"

#include <memory>

#include "core/key_value.h"
#include "model/cell.h"
#include "model/cell_report.h"
#include "model/defs/codes/code.h"
#include "platform/text/gbk.h"

namespace tw::view {

// Global switch: when false, any code passes, even one its group lacks.
bool CheckInputCodes = true;

void TCellEditorFactory::RegisterCreator(core::Ref<ICellEditorCreator> creator) {
  if (creator) Creators_.push_back(std::move(creator));
}

core::Ref<IInplaceEditor> TCellEditorFactory::CreateEditor(win::HWND parent,
                                                           model::TContextCell& cell,
                                                           model::TCellCodeMRUMgr* mru) const {
  // Order matters: a creator that accepts many cells hides those registered after it. Null from
  // all of them means no editor.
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
bool CodeAccepted(const std::string& code, const Group* group, bool queryForm) {
  // Anything that can't or needn't be checked passes: an empty code, no group, checking switched
  // off, or query input. Only after that must the group know the code.
  if (code.empty() || !group || !CheckInputCodes || model::QueryInputMode || queryForm) return true;
  return group->indexOf(code) != -1;
}

template <class Group>
bool ListAccepted(const std::string& text, const Group* group, bool queryForm) {
  if (text.empty()) return true;
  std::vector<std::string> pieces;
  core::CutStrToList(text, ",", &pieces);
  // One unknown code refuses the whole list: "A,X" fails if the group lacks X.
  for (const std::string& piece : pieces) {
    if (!CodeAccepted(piece, group, queryForm)) return false;
  }
  return true;
}

}  // namespace

bool CheckCodeValue(const std::string& code, const model::ICodeGroup* group,
                    bool queryForm) {
  return CodeAccepted(code, group, queryForm);
}

bool CheckCodeValue(const std::string& code, const model::TCode* group,
                    bool queryForm) {
  return CodeAccepted(code, group, queryForm);
}

bool CheckCodeList(const std::string& text, const model::ICodeGroup* group,
                   bool queryForm) {
  return ListAccepted(text, group, queryForm);
}

bool CheckCodeList(const std::string& text, const model::TCode* group,
                   bool queryForm) {
  return ListAccepted(text, group, queryForm);
}

}  // namespace tw::view
