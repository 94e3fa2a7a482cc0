#pragma once
// TCellEditorFactory: the process's registry of cell editor creators, asked in registration
// order (the special-cell creators register before the default editor's). And the two checks
// that decide whether a typed code belongs to a code cell's group.
#include <string>
#include <vector>

#include "view/report/inplace_editor.h"

namespace tw::model {
class ICodeGroup;
class TCode;
}  // namespace tw::model

namespace tw::view {

class TCellEditorFactory {
 public:
  // Appends the creator (kept alive by the list); there is no removal.
  void RegisterCreator(core::Ref<ICellEditorCreator> creator);
  // The first creator's editor; none when every creator declines.
  core::Ref<IInplaceEditor> CreateEditor(win::HWND parent, model::TContextCell& cell,
                                         model::TCellCodeMRUMgr* mru) const;
  size_t CreatorCount() const { return Creators_.size(); }

 private:
  std::vector<core::Ref<ICellEditorCreator>> Creators_;
};

// The process's factory, made on first use.
TCellEditorFactory& GetCellEditorFactory();

// Code values are checked against their group only while this is on (query-by-example input
// turns it off and restores it). Starts true.
extern bool CheckInputCodes;

// Whether one code is accepted for a code cell: always for an empty code, without a group, with
// CheckInputCodes off, during query-by-example input or in a query form (queryForm); otherwise
// exactly when the group holds the code.
bool CheckCodeValue(const std::string& code, const model::ICodeGroup* group,
                    bool queryForm);
bool CheckCodeValue(const std::string& code, const model::TCode* group,
                    bool queryForm);
// Every piece of a ","-separated list accepted (an empty text is; a trailing comma adds no
// piece; an empty piece between commas is accepted).
bool CheckCodeList(const std::string& text, const model::ICodeGroup* group,
                   bool queryForm);
bool CheckCodeList(const std::string& text, const model::TCode* group,
                   bool queryForm);

}  // namespace tw::view
