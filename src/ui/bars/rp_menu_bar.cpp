/*
 * Shows the top-level items of a menu as tool bar buttons. The menu is filled from outside through
 * Menu, then BuildButtons is called once, as each call appends buttons. UpdateStates relies on
 * button i still matching item i.
 */
#include "ui/bars/rp_menu_bar.h"

#include "core/commander.h"

namespace tw::ui {

TrpMenuBar::TrpMenuBar(win::HWND parent) : TMenuToolBar(parent) {}

TrpMenuBar::~TrpMenuBar() { DestroyWindowHandle(); }

void TrpMenuBar::BuildButtons() {
  for (int i = 0; i < menu_->Count(); ++i) {
    TMenuItem* item = menu_->GetItem(i);
    AddButton(item->Command, -1, item->GetCaption(), "");
    SetButtonMenu(ButtonCount() - 1, item->GetHandle(), nullptr);
  }
}

void TrpMenuBar::SetCommander(core::ICommander* commander) { menu_->SetCommander(commander); }

void TrpMenuBar::UpdateStates() {
  // A local reference, so the loop does not depend on the menu keeping the same commander.
  core::Ref<core::ICommander> commander(menu_->Commander());
  if (!commander) return;
  for (int i = 0; i < menu_->Count(); ++i) {
    TMenuItem* item = menu_->GetItem(i);
    if (item->Command.empty()) continue;
    try {
      SetButtonVisible(i, commander->IsCommandVisible(item, item->Command));
      SetButtonEnabled(i, commander->GetCommandState(item, item->Command));
    } catch (const std::exception&) {
      // A state that cannot be told leaves the button as it was.
    }
  }
}

}  // namespace tw::ui
