#pragma once
// TRpCoolBar: the control's command bar, built from a cool bar file of the skin. Band lines
// make a menu bar, tool bars, combo boxes, static texts, clickable pictures and web bands; all
// run their commands through one commander and refresh their states from it. Band visibility
// is kept in a property map under "bandvisible." + band name, and a right click offers a menu
// that switches bands on and off.
//
// Cool bar file: a header line "<? bkgrd=.. contextmenu=.. autocontextmenu=false>" and band
// lines "<band name=.. type=menubar|toolbar|combobox|static|bitmap|webtoolbar fn=.. caption=..
// break=true fixed=true width=n visible=false readonly=true text=.. command=..>"; empty lines
// and lines starting with "#" are comments.
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "ui/bars/cool_bar.h"
#include "ui/bars/menu_item.h"

namespace tw::core {
class ICommander;
class TStringMap;
}  // namespace tw::core

namespace tw::ui {

class TRpCoolBar : public TCoolBar2 {
 public:
  explicit TRpCoolBar(win::HWND parent);
  ~TRpCoolBar() override;

  // Bands made before a failing band stay; the failure goes on to the caller ("unknown band
  // type:" + type for a type outside the list).
  void LoadFromFile(const std::string& fileName);
  void LoadFromText(const std::string& text);

  // Gives the commander to every band and menu and refreshes the tool bars' enabled states.
  void SetCommander(core::ICommander* commander);
  core::ICommander* Commander() const { return commander_.get(); }
  // Visibility and enabled state of the menu bars' and tool bars' buttons.
  void UpdateCommandStates();
  // The menu bars' keys (Alt+letter, Alt alone and what follows it); true when one took it.
  bool TranslateMenuKey(const win::MSG& message);

  TWindow* FindBand(const std::string& name) const;
  std::string GetBandName(int index) const;
  bool IsBandVisible(const std::string& name) const;  // false for an unknown name
  void ShowBandByName(const std::string& name, bool visible);
  // Shows each band by its stored flag (default shown); when none would show, all are shown.
  void LoadBandVisibility(const core::TStringMap& map);
  void SaveBandVisibility(core::TStringMap& map) const;
  // A menu markup file as the context menu (nothing when it does not exist).
  void LoadContextMenu(const std::string& fileName);
  TRpPopupMenu* ContextMenu() const { return contextMenu_.get(); }

  TMenuItemEvent OnMenuSelect;
  bool AutoContextMenu = true;

  void WndProc(TMessage& message) override;

 protected:
  bool DoContextMenu(win::HWND hwnd, int x, int y) override;
  void SizeChanged(int height) override;

 private:
  struct Band {
    std::string name;
    std::string type;
    std::string caption;
    std::unique_ptr<TWindow> window;
  };
  class Loader;

  int BandIndex(const std::string& name) const;
  void BuildBandSwitchMenu();

  std::vector<Band> bands_;
  core::Ref<core::ICommander> commander_;
  std::unique_ptr<TRpPopupMenu> contextMenu_;
};

}  // namespace tw::ui
