#pragma once
// TRpToolBar: a tool bar read from a tool bar file of a skin. Its buttons run their names as
// commands through the commander, and their enabled states follow the commander every 500 ms.
//
// Tool bar file: a header line "<? image=.. image_disable=.. image_hot=.. list=true showhint=true>"
// and button lines "<button type=dropdown|check|sep command=.. caption=.. hint=.. image=n menu=..>".
// image_disable gives the hot images and image_hot the disabled ones: skins are drawn that way.
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/tool_bar.h"

namespace tw::core {
class ICommander;
}

namespace tw::ui {

class TRpToolBar : public TToolBar2 {
 public:
  explicit TRpToolBar(win::HWND parent);
  ~TRpToolBar() override;

  // Missing images and button menus are skipped; a menu that fails to load raises.
  void LoadFromFile(const std::string& fileName);
  void LoadFromText(const std::string& text, const std::string& folder);
  // Gives the commander to the bar and its menus.
  void SetCommander(core::ICommander* commander);
  core::ICommander* Commander() const { return commander_.get(); }
  // Each button's enabled state from the commander (a button without name stays enabled);
  // a state that cannot be told leaves that button as it was.
  void UpdateEnabledStates();
  void SetMenuSelect(const TMenuItemEvent& onSelect);
  const std::vector<std::unique_ptr<TRpPopupMenu>>& Menus() const { return menus_; }

  void WndProc(TMessage& message) override;

 protected:
  void AfterCreate() override;
  void DoButtonClick(int index) override;

 private:
  std::vector<std::unique_ptr<TRpPopupMenu>> menus_;
  core::Ref<core::ICommander> commander_;
};

// Visible and enabled states of every named button from the commander.
void UpdateToolBarStates(TToolBar2* bar, core::ICommander* commander);

// The whole number of an attribute; def when empty or not a number.
int AttrToInt(const std::string& value, int def);

}  // namespace tw::ui
