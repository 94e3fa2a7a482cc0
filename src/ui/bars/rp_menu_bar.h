#pragma once
// TrpMenuBar: a menu bar band read from menu markup: one button per top-level item, whose
// submenu drops from it.
#include <memory>

#include "core/ref.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/tool_bar.h"

namespace tw::core {
class ICommander;
}

namespace tw::ui {

class TrpMenuBar : public TMenuToolBar {
 public:
  explicit TrpMenuBar(win::HWND parent);
  ~TrpMenuBar() override;

  TRpPopupMenu* Menu() const { return menu_.get(); }
  // Button i belongs to top-level item i (separator items too): its name is the item's
  // command, its caption the item's caption, its menu the item's submenu.
  void BuildButtons();
  void SetCommander(core::ICommander* commander);
  // Visibility and enabled state of each button whose item has a command.
  void UpdateStates();

 private:
  std::unique_ptr<TRpPopupMenu> menu_ = std::make_unique<TRpPopupMenu>();
};

}  // namespace tw::ui
