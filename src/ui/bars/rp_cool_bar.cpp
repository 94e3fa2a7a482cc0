/*
 * Builds a command bar from band markup and ties its bands to one commander. Loader turns each
 * band line into a child window, inserts it at the end of the bar and then appends it to bands_,
 * so position i in bands_ stands for bar band i; the lookups by name rest on that. SetCommander
 * reaches only the bands that exist when it is called, so load first. The context menu's commands
 * arrive at the bar, its owner, and WndProc passes them to the popup list.
 */
#include "ui/bars/rp_cool_bar.h"

#include "core/commander.h"
#include "core/exception.h"
#include "core/file_funcs.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "platform/win/win.h"
#include "ui/bars/markup_lines.h"
#include "ui/bars/menu_loader.h"
#include "ui/bars/rp_menu_bar.h"
#include "ui/bars/rp_static_text.h"
#include "ui/bars/rp_tool_bar.h"
#include "ui/bars/web_tool_bar.h"
#include "ui/controls/my_combobox.h"
#include "ui/draw_helpers.h"
#include "ui/static_text.h"

namespace tw::ui {

using namespace win;

namespace {
const std::string kVisibleKey = "bandvisible.";
}  // namespace

// Reads a cool bar file into the bar, one line after the other.
class TRpCoolBar::Loader : public core::TTextLoader {
 public:
  Loader(TRpCoolBar* bar, std::string folder) : bar_(bar), folder_(std::move(folder)) {}

  // A line with another tag is passed over without an error, whereas an unknown type inside a band
  // line throws.
  void Load(const std::string& text) {
    for (const std::string& line : SplitMarkupLines(text)) {
      if (line.empty() || line[0] == '#') continue;
      if (IsTag(line, "<?>")) ReadHeader(GetTagBody(line));
      else if (IsTag(line, "<band>")) ReadBand(GetTagBody(line));
    }
  }

 private:
  void ReadHeader(const std::string& attrs) {
    std::string background = core::ResolveRelativePath(folder_, GetAttr(attrs, "bkgrd", ""));
    // The raw attribute is tested because the path has already been resolved against the folder
    // and need not be empty when the attribute is missing.
    if (!GetAttr(attrs, "bkgrd", "").empty() && SkinFileExists(background))
      bar_->SetBackground(LoadPictureAsBitmap(background));
    std::string menu = core::ResolveRelativePath(folder_, GetAttr(attrs, "contextmenu", ""));
    if (!GetAttr(attrs, "contextmenu", "").empty()) bar_->LoadContextMenu(menu);
    // Only the exact text "false" turns the automatic menu off; a header without the attribute
    // turns it on.
    bar_->AutoContextMenu = GetAttr(attrs, "autocontextmenu", "") != "false";
  }

  void ReadBand(const std::string& attrs) {
    Band band;
    band.name = GetAttr(attrs, "name", "");
    band.type = GetAttr(attrs, "type", "");
    band.caption = GetAttr(attrs, "caption", "");
    std::string file = SkinFileName(folder_, GetAttr(attrs, "fn", ""));
    bool lineBreak = GetAttr(attrs, "break", "") == "true";
    bool fixed = GetAttr(attrs, "fixed", "") == "true";
    // A missing or malformed width becomes -1, which means that the window's own measure is used.
    // On a tool bar width=120 gives 120 and width=0 stays 0, but width=120px gives the total of
    // the buttons. Bitmap bands take the window's width in any case.
    int widthAttr = AttrToInt(GetAttr(attrs, "width", ""), -1);
    HWND parent = bar_->Handle();
    int width = 0;
    bool guiFontAfter = false;
    // Refers into band, so it must not be read after band has been moved into bands_ below.
    const std::string& type = band.type;
    if (type == "menubar") {
      auto w = TWindow::Make<TrpMenuBar>(parent);
      if (SkinFileExists(file)) LoadPopupMenuFile(w->Menu(), file);
      // The menu has to be filled by now, since one button is made for each item it holds at this
      // moment.
      w->BuildButtons();
      w->SetFont(DefaultGuiFont());
      w->SetShowText(true);
      w->SetAutoHeight(true);
      width = widthAttr >= 0 ? widthAttr : w->TotalButtonsWidth();
      band.window = std::move(w);
    } else if (type == "toolbar") {
      auto w = TWindow::Make<TRpToolBar>(parent);
      if (SkinFileExists(file)) w->LoadFromFile(file);
      w->SetShowText(true);
      w->SetAutoHeight(true);
      w->SetWrapable(true);
      width = widthAttr >= 0 ? widthAttr : w->TotalButtonsWidth();
      guiFontAfter = true;
      band.window = std::move(w);
    } else if (type == "combobox") {
      auto w = TWindow::Make<TMyCombobox>(parent, GetAttr(attrs, "readonly", "") == "true");
      if (widthAttr >= 0) w->SetWidth(widthAttr);
      width = w->Width();
      guiFontAfter = true;
      band.window = std::move(w);
    } else if (type == "static") {
      auto w = TWindow::Make<TStaticText>(parent, TStaticText::Kind::Text);
      w->SetText(GetAttr(attrs, "text", ""));
      width = widthAttr >= 0 ? widthAttr : w->Width();
      band.window = std::move(w);
    } else if (type == "bitmap") {
      auto w = TWindow::Make<TRpStaticText>(parent);
      if (SkinFileExists(file)) w->ShowPicture(file);
      std::string command = GetAttr(attrs, "command", "");
      // The bar's commander may still be null here; a later SetCommander supplies it and leaves
      // the command text alone.
      if (!command.empty()) w->SetCommand(command, bar_->Commander());
      width = w->Width();
      band.window = std::move(w);
    } else if (type == "webtoolbar") {
      auto w = TWindow::Make<TWebToolBar>(parent);
      w->LoadUrlList(file);
      w->SetShowText(true);
      w->SetAutoHeight(true);
      width = widthAttr >= 0 ? widthAttr : w->TotalButtonsWidth();
      guiFontAfter = true;
      band.window = std::move(w);
    } else {
      // Thrown before InsertBand and push_back, so the bar and bands_ still agree on their
      // positions.
      throw core::Exception("unknown band type:" + type);
    }
    // Stays valid when band is moved, since the move passes on the ownership and not the window
    // itself.
    TWindow* window = band.window.get();
    bar_->InsertBand(-1, window, band.caption, width, lineBreak, fixed);
    if (guiFontAfter) window->SetFont(DefaultGuiFont());
    // Copied before band is moved from, because the name is still needed to hide the band.
    std::string name = band.name;
    bar_->bands_.push_back(std::move(band));
    // Hiding looks the name up in bands_, so it has to follow push_back.
    if (GetAttr(attrs, "visible", "") == "false") bar_->ShowBandByName(name, false);
  }

  TRpCoolBar* bar_;
  std::string folder_;
};

TRpCoolBar::TRpCoolBar(HWND parent) : TCoolBar2(parent) {}

TRpCoolBar::~TRpCoolBar() {
  // With the context menu gone first, a message that arrives during the teardown leaves WndProc
  // right after the base class has had it.
  contextMenu_.reset();
  bands_.clear();  // the band windows go before the bar that holds them
  DestroyWindowHandle();
}

void TRpCoolBar::LoadFromFile(const std::string& fileName) {
  Loader(this, FolderOfFile(fileName)).Load(core::file2str(fileName));
}

void TRpCoolBar::LoadFromText(const std::string& text) { Loader(this, "").Load(text); }

// OnMenuSelect is passed on to the bands' menus here and nowhere else, so it has to be assigned
// before this call. The context menu gets the commander but not the event.
void TRpCoolBar::SetCommander(core::ICommander* commander) {
  commander_ = core::Ref<core::ICommander>(commander);
  if (contextMenu_) contextMenu_->SetCommander(commander);
  for (Band& band : bands_) {
    if (auto* menuBar = dynamic_cast<TrpMenuBar*>(band.window.get())) {
      menuBar->SetCommander(commander);
      menuBar->Menu()->OnSelect = OnMenuSelect;
    } else if (auto* toolBar = dynamic_cast<TRpToolBar*>(band.window.get())) {
      toolBar->SetCommander(commander);
      toolBar->SetMenuSelect(OnMenuSelect);
      toolBar->UpdateEnabledStates();
    } else if (auto* picture = dynamic_cast<TRpStaticText*>(band.window.get())) {
      picture->SetCommander(commander);
    }
  }
}

// A menu bar asks the commander held by its own menu, a tool bar the one held here; where that is
// null, the buttons stay as they are.
void TRpCoolBar::UpdateCommandStates() {
  for (Band& band : bands_) {
    if (auto* menuBar = dynamic_cast<TrpMenuBar*>(band.window.get())) menuBar->UpdateStates();
    else if (auto* toolBar = dynamic_cast<TRpToolBar*>(band.window.get())) UpdateToolBarStates(toolBar, commander_.get());
  }
}

bool TRpCoolBar::TranslateMenuKey(const MSG& message) {
  // A hidden bar takes no keys; in a visible one the first menu bar that takes the key ends the
  // search.
  if (!GetVisible()) return false;
  for (Band& band : bands_)
    if (auto* menuBar = dynamic_cast<TrpMenuBar*>(band.window.get()); menuBar && menuBar->TranslateMenuKey(message))
      return true;
  return false;
}

// Searches in load order, so the first band wins if two share a name. The result also serves as
// the band's index in the base class.
int TRpCoolBar::BandIndex(const std::string& name) const {
  for (size_t i = 0; i < bands_.size(); ++i)
    if (bands_[i].name == name) return static_cast<int>(i);
  return -1;
}

TWindow* TRpCoolBar::FindBand(const std::string& name) const {
  int i = BandIndex(name);
  return i < 0 ? nullptr : bands_[i].window.get();
}

std::string TRpCoolBar::GetBandName(int index) const {
  return index >= 0 && index < static_cast<int>(bands_.size()) ? bands_[index].name : std::string();
}

bool TRpCoolBar::IsBandVisible(const std::string& name) const {
  int i = BandIndex(name);
  // The qualifier is needed because the overload by name hides the base class's one by index.
  return i >= 0 && TCoolBar2::IsBandVisible(i);
}

void TRpCoolBar::ShowBandByName(const std::string& name, bool visible) {
  int i = BandIndex(name);
  if (i >= 0) ShowBand(i, visible);
}

void TRpCoolBar::LoadBandVisibility(const core::TStringMap& map) {
  bool any = false;
  for (const Band& band : bands_) {
    bool visible = map.getBool(kVisibleKey + band.name, true);
    ShowBandByName(band.name, visible);
    any = any || visible;
  }
  // With two bands both stored as false, any is still false here and the loop below shows both
  // again; a single true among them keeps the stored choice.
  if (any) return;
  for (const Band& band : bands_) ShowBandByName(band.name, true);
}

void TRpCoolBar::SaveBandVisibility(core::TStringMap& map) const {
  for (const Band& band : bands_) map.setbool(kVisibleKey + band.name, IsBandVisible(band.name));
}

// A missing file keeps the present menu. A file that exists but yields no items still replaces it,
// and then a right click shows nothing, because DoContextMenu builds the band menu only when there
// is no menu at all.
void TRpCoolBar::LoadContextMenu(const std::string& fileName) {
  if (!SkinFileExists(fileName)) return;
  auto menu = std::make_unique<TRpPopupMenu>();
  menu->Owner = Handle();
  LoadPopupMenuFile(menu.get(), fileName);
  menu->SetCommander(commander_.get());
  contextMenu_ = std::move(menu);
}

void TRpCoolBar::BuildBandSwitchMenu() {
  auto menu = std::make_unique<TRpPopupMenu>();
  menu->Owner = Handle();
  for (const Band& band : bands_) {
    TMenuItem* item = menu->Add(band.caption.empty() ? band.name : band.caption);
    // A band named tools without a caption is listed as tools and runs "showbandSwitch tools".
    if (item) item->Command = "showbandSwitch " + band.name;
  }
  menu->SetCommander(commander_.get());
  contextMenu_ = std::move(menu);
}

bool TRpCoolBar::DoContextMenu(HWND, int, int) {
  // Built at the first right click and then kept, so it lists the bands of that moment. A menu
  // loaded from a file takes precedence, since contextMenu_ is then already set.
  if (!contextMenu_ && AutoContextMenu) BuildBandSwitchMenu();
  if (contextMenu_ && contextMenu_->Count() > 0) contextMenu_->PopupAtCursor();
  return true;
}

// Posted rather than sent, so the parent gets it only after the bar's current message is done; it
// carries zeros instead of a size.
void TRpCoolBar::SizeChanged(int) { PostMessage(ParentHandle(), WM_SIZE, 0, 0); }

void TRpCoolBar::WndProc(TMessage& m) {
  TCoolBar2::WndProc(m);
  // Messages of the context menu come to the bar, its owner: they go on to the popup list.
  // Commands and drawings of child controls are theirs (reflected by the framework).
  if (!contextMenu_ || m.Result != 0 || !IsMenuMessage(m.Msg)) return;
  if ((m.Msg == WM_COMMAND || m.Msg == WM_DRAWITEM) && m.LParam != 0) return;
  // Result tells the caller that the message was taken; it stays 0 when the popup list has no
  // window.
  if (ForwardToPopupList(m)) m.Result = 1;
}

}  // namespace tw::ui
