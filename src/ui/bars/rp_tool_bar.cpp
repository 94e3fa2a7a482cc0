/*
 * Builds a tool bar from button markup and keeps its buttons' enabled states in step with a
 * commander. A button's name is its command: a click executes it, and the same name is used to ask
 * for its state. A timer started after creation ticks twice a second, and WndProc turns each tick
 * into a posted refresh message. The buttons' menus are owned by menus_, while the buttons get
 * only their handles. SetMenuSelect reaches just the menus already loaded, so it belongs after
 * loading.
 */
#include "ui/bars/rp_tool_bar.h"

#include <charconv>

#include "core/commander.h"
#include "core/file_funcs.h"
#include "core/text_loader.h"
#include "platform/win/win.h"
#include "ui/bars/markup_lines.h"
#include "ui/bars/menu_loader.h"
#include "ui/draw_helpers.h"

namespace tw::ui {

using namespace win;

namespace {

constexpr UINT_PTR kStateTimer = 234;
constexpr UINT kRefreshStates = 0x46F;  // posted by the timer: wParam the timer identifier

bool IsComment(const std::string& line) { return line.empty() || line[0] == '#'; }

// A bitmap of the skin, or 0 when the file is not there.
HBITMAP LoadSkinBitmap(const std::string& folder, const std::string& name) {
  std::string file = SkinFileName(folder, name);
  return SkinFileExists(file) ? LoadPictureAsBitmap(file) : nullptr;
}

class TRpToolBarLoader : public core::TTextLoader {
 public:
  TRpToolBarLoader(TRpToolBar* bar, std::string folder) : bar_(bar), folder_(std::move(folder)) {}

  void Load(const std::string& text, std::vector<std::unique_ptr<TRpPopupMenu>>& menus) {
    for (const std::string& line : SplitMarkupLines(text)) {
      if (IsComment(line)) continue;
      if (IsTag(line, "<?>")) ReadHeader(GetTagBody(line));
      else if (IsTag(line, "<button>")) ReadButton(GetTagBody(line), menus);
    }
  }

 private:
  void ReadHeader(const std::string& attrs) {
    bar_->SetListStyle(GetAttr(attrs, "list", "") == "true");
    bar_->SetShowHint(GetAttr(attrs, "showhint", "") == "true");
    HBITMAP normal = LoadSkinBitmap(folder_, GetAttr(attrs, "image", ""));
    // Without the normal picture the other two are not loaded and the image setting stays
    // untouched.
    if (!normal) return;
    HBITMAP hot = LoadSkinBitmap(folder_, GetAttr(attrs, "image_disable", ""));
    HBITMAP disabled = LoadSkinBitmap(folder_, GetAttr(attrs, "image_hot", ""));
    bar_->SetBitmaps(normal, hot, disabled);
    bar_->SetUseImages(true);
    // The handles loaded here are released here, after SetBitmaps has returned; normal is set at
    // this point, the other two may be null.
    for (HBITMAP b : {normal, hot, disabled})
      if (b) DeleteObject(b);
  }

  void ReadButton(const std::string& attrs, std::vector<std::unique_ptr<TRpPopupMenu>>& menus) {
    std::string type = GetAttr(attrs, "type", "");
    std::string command = GetAttr(attrs, "command", "");
    std::string caption = GetAttr(attrs, "caption", "");
    std::string hint = GetAttr(attrs, "hint", "");
    int image = AttrToInt(GetAttr(attrs, "image", ""), -1);
    if (type == "dropdown") bar_->AddDropDownButton(command, image, caption, hint);
    else if (type == "check") bar_->AddCheckButton(command, image, caption, hint);
    else if (type == "sep") bar_->AddSeparator();
    else bar_->AddButton(command, image, caption, hint);
    std::string menuFile = SkinFileName(folder_, GetAttr(attrs, "menu", ""));
    if (!SkinFileExists(menuFile)) return;
    auto menu = std::make_unique<TRpPopupMenu>();
    LoadPopupMenuFile(menu.get(), menuFile);
    // The button added above is the last one: when it is the third, the menu goes to index 2.
    bar_->SetButtonMenu(bar_->ButtonCount() - 1, menu->GetHandle(), nullptr);
    // Keeps the menu, and so the handle given to the button, alive after this loader is gone.
    menus.push_back(std::move(menu));
  }

  TRpToolBar* bar_;
  std::string folder_;
};

}  // namespace

// The whole text must be a number that fits an int: "24" gives 24 and "-3" gives -3, while "",
// "24px", " 24" and "99999999999" give def.
int AttrToInt(const std::string& value, int def) {
  int n = 0;
  const char* end = value.data() + value.size();
  auto [p, ec] = std::from_chars(value.data(), end, n);
  return value.empty() || ec != std::errc() || p != end ? def : n;
}

TRpToolBar::TRpToolBar(HWND parent) : TToolBar2(parent) {}

TRpToolBar::~TRpToolBar() {
  // Needs the window handle, so the timer is stopped before the window is destroyed.
  if (Handle()) KillTimer(Handle(), kStateTimer);
  DestroyWindowHandle();
}

// With no callback given, the ticks arrive as WM_TIMER in WndProc.
void TRpToolBar::AfterCreate() { SetTimer(Handle(), kStateTimer, 500, nullptr); }

void TRpToolBar::LoadFromFile(const std::string& fileName) {
  LoadFromText(core::file2str(fileName), FolderOfFile(fileName));
}

void TRpToolBar::LoadFromText(const std::string& text, const std::string& folder) {
  TRpToolBarLoader(this, folder).Load(text, menus_);
  // commander_ may still be null here; SetCommander then reaches these menus later.
  for (auto& menu : menus_) menu->SetCommander(commander_.get());
}

void TRpToolBar::SetCommander(core::ICommander* commander) {
  commander_ = core::Ref<core::ICommander>(commander);
  for (auto& menu : menus_) menu->SetCommander(commander);
}

void TRpToolBar::SetMenuSelect(const TMenuItemEvent& onSelect) {
  for (auto& menu : menus_) menu->OnSelect = onSelect;
}

void TRpToolBar::UpdateEnabledStates() {
  core::Ref<core::ICommander> commander = commander_;
  if (!commander) return;
  for (int i = 0; i < ButtonCount(); ++i) {
    std::string name = GetButtonName(i);
    try {
      // A button without a name is enabled without asking the commander, as it has no command to
      // ask about.
      SetButtonEnabled(i, name.empty() || commander->GetCommandState(this, name));
    } catch (const std::exception&) {
      // This button keeps its state; the others are still asked.
    }
  }
}

void TRpToolBar::DoButtonClick(int index) {
  TToolBar2::DoButtonClick(index);
  // Held locally because the command may replace commander_ while it runs. The states are
  // refreshed right afterwards, so the effect of the command shows without waiting for the timer.
  core::Ref<core::ICommander> commander = commander_;
  std::string name = GetButtonName(index);
  if (!commander || name.empty()) return;
  std::string result;
  commander->Execute(this, name, result);
  UpdateEnabledStates();
}

void TRpToolBar::WndProc(TMessage& m) {
  // The tick only posts a message, so the commander is asked in a later turn of the message loop.
  // Neither this tick nor the refresh message goes on to the base class; timers with other
  // identifiers do.
  if (m.Msg == WM_TIMER && m.WParam == kStateTimer) {
    PostMessage(Handle(), kRefreshStates, kStateTimer, 0);
    return;
  }
  if (m.Msg == kRefreshStates) {
    UpdateEnabledStates();
    return;
  }
  TToolBar2::WndProc(m);
}

// Unlike UpdateEnabledStates this also sets visibility, and it leaves buttons without a name
// untouched instead of enabling them.
void UpdateToolBarStates(TToolBar2* bar, core::ICommander* commander) {
  if (!commander) return;
  for (int i = 0; i < bar->ButtonCount(); ++i) {
    std::string name = bar->GetButtonName(i);
    if (name.empty()) continue;
    try {
      bar->SetButtonVisible(i, commander->IsCommandVisible(bar, name));
      bar->SetButtonEnabled(i, commander->GetCommandState(bar, name));
    } catch (const std::exception&) {
      // A state that cannot be told leaves the button as it was.
    }
  }
}

}  // namespace tw::ui
