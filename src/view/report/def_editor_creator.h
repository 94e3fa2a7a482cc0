#pragma once
// TCellEditorFactoryImpl: the creator of the default cell editor, registered last with the
// process's cell editor factory. It answers for data cells of the types A, C, D, G, I, L, M, N
// and T, and keeps the one code tree box that code cells of the same group share while they
// are edited in the same parent window.
#include <memory>

#include "core/interfaced_object.h"
#include "ui/trees/tree_functions.h"
#include "view/report/inplace_editor.h"

namespace tw::model {
class TCode;
}
namespace tw::ui {
class TTreeCombobox;
}

namespace tw::view {

class TDefRpEditor;

class TCellEditorFactoryImpl : public core::TMyInterfacedObject, public ICellEditorCreator {
 public:
  TCellEditorFactoryImpl();
  ~TCellEditorFactoryImpl() override;

  core::Ref<IInplaceEditor> CreateEditor(win::HWND parent, model::TContextCell& cell,
                                         model::TCellCodeMRUMgr* mru) override;

  // The shared code tree box for the group and code column on the parent, filled for the cell
  // and report; made anew unless the box was filled for the same group and column and the
  // group's codes depend on neither report nor cell and may be cached. The box goes to the
  // user alone: the editor that had it before is told to let it go.
  ui::TTreeCombobox& CodeBox(TDefRpEditor& user, win::HWND parent, model::TCode& group,
                             int column, bool readOnly, const std::string& cellName,
                             const std::string& reportName);
  // The user gives the box back (nothing when the box went to another editor meanwhile).
  void ReleaseCodeBox(const TDefRpEditor& user);
  // The recent codes item of the shared box's tree (none when it shows none).
  ui::HTreeItem& Favourites() { return Favourites_; }
  ui::TTreeCombobox* CurrentCodeBox() const { return CodeBox_.get(); }
  // Frees the shared box (its window goes with it); its user lets it go first.
  void DropCodeBox();

 private:
  void DetachBoxUser();

  std::unique_ptr<ui::TTreeCombobox> CodeBox_;
  TDefRpEditor* BoxUser_ = nullptr;  // the one editor that may touch the box
  const model::TCode* BoxGroup_ = nullptr;
  int BoxColumn_ = -1;
  ui::HTreeItem Favourites_ = nullptr;
};

// Registers one default creator with the process's factory (the first call only); the special
// cells' creators register before it.
void RegisterDefaultCellEditor();

}  // namespace tw::view
