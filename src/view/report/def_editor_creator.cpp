/*
 * Makes the default editor for a data cell and lends out one code tree box, because filling a tree
 * for every edited cell would be slow. CreateEditor builds the editor, whose constructor comes
 * back to CodeBox when the cell takes codes. At most one editor is the box's user at a time, and a
 * change of user, a rebuild or a drop first tells the old one to let go. The box is tied to one
 * parent window, so CreateEditor drops a box of another or a destroyed parent before making the
 * editor.
 */
#include "view/report/def_editor_creator.h"

#include <cstring>
#include <utility>

#include "core/number_text.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/defs/codes/code.h"
#include "model/report/report_draw.h"
#include "platform/win/win.h"
#include "ui/canvas.h"
#include "ui/trees/tree_combobox.h"
#include "view/dialogs/code_tree.h"
#include "view/report/cell_editor_factory.h"
#include "view/report/def_rp_editor.h"

namespace tw::view {

namespace {

constexpr const char* kEditedTypes = "ACDGILMNT";

// The cell's font at the drawing's font zoom.
ui::TFontState ZoomedFont(const model::TContextCell& cell) {
  const model::TFontRec& rec = cell.Font();
  ui::TFontState font;
  // The size comes first and the zoom is then applied to the height: a height of -12 at zoom 1.5
  // becomes -18. A cell without a drawing keeps zoom 1.
  font.Name = rec.name;
  font.SetSize(rec.size);
  font.Style = rec.style;
  font.Color = rec.color;
  const float zoom = cell.Draw() ? cell.Draw()->GetFontZoom() : 1.0f;
  font.Height = core::RoundEven(font.Height * static_cast<double>(zoom));
  return font;
}

}  // namespace

TCellEditorFactoryImpl::TCellEditorFactoryImpl() : TMyInterfacedObject(true) {}

TCellEditorFactoryImpl::~TCellEditorFactoryImpl() = default;

core::Ref<IInplaceEditor> TCellEditorFactoryImpl::CreateEditor(win::HWND parent,
                                                               model::TContextCell& cell,
                                                               model::TCellCodeMRUMgr* mru) {
  if (!cell.IsDataCell()) return nullptr;
  // A box whose window went down with its parent still has its object here; it must be dropped
  // before CodeBox could hand it out again.
  if (CodeBox_ && (!win::IsWindow(CodeBox_->Handle()) || CodeBox_->ParentHandle() != parent))
    DropCodeBox();
  const char type = cell.ShownData()->GetDataType();
  if (type == ' ' || !std::strchr(kEditedTypes, type)) return nullptr;
  core::Ref<TDefRpEditor> editor = core::MakeRef<TDefRpEditor>(*this, parent, cell, mru);
  // An editor has no control when its code group could not be opened; declining lets the registry
  // ask the next creator.
  if (!editor->Control()) return nullptr;
  editor->SetTextFormat(cell.GetTextFormat());
  editor->SetInputFlag(ui::ColorToRGB(cell.GetBackColor(0, false)));
  editor->SetFont(ZoomedFont(cell));
  return editor;
}

ui::TTreeCombobox& TCellEditorFactoryImpl::CodeBox(TDefRpEditor& user, win::HWND parent,
                                                   model::TCode& group, int column,
                                                   bool readOnly, const std::string& cellName,
                                                   const std::string& reportName) {
  // Done even when the box is reused: the former user's callbacks must be off before the new one
  // sets its own.
  DetachBoxUser();
  const bool reusable = CodeBox_ && BoxGroup_ == &group && BoxColumn_ == column &&
                        group.GetConditionExp().empty() && group.GetTopCodeExp().empty() &&
                        group.AllowServerCodeCache();
  if (reusable) {
    BoxUser_ = &user;
    return *CodeBox_;
  }
  DropCodeBox();
  CodeBox_ = ui::TWindow::Make<ui::TTreeCombobox>(parent, readOnly);
  CodeBox_->CodeGroup = &group;
  // A large group loads its first level alone, a smaller one the whole tree at once.
  const int depth = group.count() > kCodeTreeLazyCount ? 1 : kCodeTreeAllLevels;
  CodeBox_->CodeLoader = std::make_shared<TCodeTreeLoad>(group, cellName, reportName, depth, column);
  CodeBox_->LoadCodeTree();
  // Noted after loading: if LoadCodeTree throws, BoxGroup_ is still null from DropCodeBox and the
  // unfilled box is not reused.
  BoxGroup_ = &group;
  BoxColumn_ = column;
  BoxUser_ = &user;
  return *CodeBox_;
}

void TCellEditorFactoryImpl::ReleaseCodeBox(const TDefRpEditor& user) {
  if (BoxUser_ == &user) DetachBoxUser();
}

void TCellEditorFactoryImpl::DetachBoxUser() {
  // Cleared before the call, so a call back into this class finds no user left.
  TDefRpEditor* user = std::exchange(BoxUser_, nullptr);
  if (user) user->LoseCodeBox();
}

void TCellEditorFactoryImpl::DropCodeBox() {
  // The user goes first, since LoseCodeBox still touches the box. The recent codes item belongs to
  // the box's tree and is void once that is freed.
  DetachBoxUser();
  CodeBox_.reset();
  BoxGroup_ = nullptr;
  BoxColumn_ = -1;
  Favourites_ = nullptr;
}

void RegisterDefaultCellEditor() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  GetCellEditorFactory().RegisterCreator(core::MakeRef<TCellEditorFactoryImpl>());
}

}  // namespace tw::view
