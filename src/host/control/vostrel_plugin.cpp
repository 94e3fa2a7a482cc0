/*
 * Hosts a report workspace in a panel window and carries commands between the page and a
 * commander. Command texts enter through doCommand2, which builds the workspace on demand and
 * hands the text on; workspace notices reach the commander through hooks, and the page is told
 * through Callbacks. The workspace, commander and cool bar are handed raw pointers to one another,
 * so the order of building, detaching and freeing them matters. They stay null until the first
 * build, so methods the page may call earlier test them.
 */
#include "host/control/vostrel_plugin.h"

#include <exception>

#include "core/exception.h"
#include "core/logger.h"
#include "core/rp_property.h"
#include "core/system_functions.h"
#include "host/commander/plugin_commander.h"
#include "host/control/control_windows.h"
#include "host/plugin/plugin_paths.h"
#include "host/plugin/skin_info.h"
#include "host/progress/plugin_progress.h"
#include "platform/text/gbk.h"
#include "platform/vcl/file_utils.h"
#include "ui/bars/accel_table.h"
#include "ui/bars/menu_item.h"
#include "ui/bars/rp_cool_bar.h"
#include "ui/bars/skin_menus.h"
#include "ui/dialogs/message_boxes.h"
#include "platform/win/constants.h"
#include "view/report/abstract_report_editor.h"
#include "view/book/status_bar.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/workspace/report_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

// No skin folder has this name: the key before any skins text.
const std::string kNoSkinKey(1, '\x03');

bool FileExists(const std::string& fileName) { return vcl::FileExists(fileName); }

}  // namespace

// With a parent given, frame_ stays null and the panel gets no bounds here. Without one the frame
// must be made first, because its handle becomes the panel's parent.
TVostrelPlugin::TVostrelPlugin(win::HWND parent) : skinKey_(kNoSkinKey) {
  if (!parent) {
    frame_ = MakeControlFrame(*this);
    parent = frame_->Handle();
  }
  panel_ = MakeControlPanel(*this, parent);
  // The panel fills the frame's client area before the frame is shown.
  if (frame_) {
    win::RECT r = frame_->ClientRect();
    panel_->SetBounds(0, 0, r.right - r.left, r.bottom - r.top);
    frame_->SetVisible(true);
  }
}

// Teardown runs in stages: save the bands, close the task, detach the commander, then free the
// parts. A failure in the first two is swallowed, and the detaching and freeing still follow.
TVostrelPlugin::~TVostrelPlugin() {
  ui::SetSkinMenuResolver(nullptr);
  bool bandsSaved = true;
  try {
    SaveBandStates();
  } catch (const std::exception&) {
    bandsSaved = false;
  }
  // When the band states could not be saved, the task is not asked to close; the workspace is then
  // simply freed below.
  if (bandsSaved && workspace_) {
    try {
      workspace_->CloseTask();
    } catch (const std::exception&) {
    }
  }
  // The pool's hooks and the task's host reach into the task: they go before the workspace
  // frees it (also when the close was refused).
  if (commander_) commander_->DetachFromTask();
  // Freed in this order, each on its own, so that a failing one does not keep the next.
  core::FreeObjectShowError([this] { workspace_.reset(); });
  // The workspace and the cool bar were both given a raw pointer to the commander, so it is freed
  // after them. The panel is their parent window and the frame may be the panel's, so these two go
  // last.
  core::FreeObjectShowError([this] { coolBar_.reset(); });
  core::FreeObjectShowError([this] { commander_.reset(); });
  panel_.reset();
  frame_.reset();
}

void TVostrelPlugin::SaveBandStates() {
  if (coolBar_) coolBar_->SaveBandVisibility(core::GetRpProperty());
}

bool TVostrelPlugin::GetEnabled() const { return panel_->GetEnabled(); }
void TVostrelPlugin::SetEnabled(bool enabled) { panel_->SetEnabled(enabled); }
bool TVostrelPlugin::GetVisible() const { return panel_->GetVisible(); }
void TVostrelPlugin::SetVisible(bool visible) {
  panel_->SetVisible(visible);
  if (frame_) frame_->SetVisible(visible);
}

void TVostrelPlugin::doCommand(const std::string& cmd) { doCommand2(cmd); }

// The command name is the text before the first blank, or the whole text without one. The
// commander receives the full text, not just the name.
std::string TVostrelPlugin::doCommand2(const std::string& cmd) {
  std::string name = cmd.substr(0, cmd.find(' '));
  if (text::AnsiSameText(name, "setprogress")) {
    size_t blank = cmd.find(' ');
    // "setprogress abc" stores "abc"; "setprogress" alone resets the mode to empty. Before the
    // commander exists the mode is only kept, and EnsureWorkspace uses it when it creates the
    // first progress object.
    progressMode_ = blank == std::string::npos ? std::string() : cmd.substr(blank + 1);
    if (commander_) commander_->SetProgress(CreateProgress());
    return {};
  }
  // Compared by exact case, unlike "setprogress": "TEST" goes on to the commander.
  if (name == "test") return {};
  std::string result;
  try {
    EnsureWorkspace();
    commander_->Execute(nullptr, cmd, result);
  } catch (const std::exception& e) {
    ui::ShowErrorText(e.what());
    // The commander may have filled part of the answer before it failed.
    result.clear();
  }
  return result;
}

// The parts are built once, but "run" is fired on each call. GetWorkspace therefore calls this
// only while there is no workspace, so that reading an existing one sends the page nothing.
void TVostrelPlugin::EnsureWorkspace() {
  if (!workspace_) {
    core::GetLogger()->WriteEntry("initializeworkspacing...");
    workspace_ = ui::TWindow::Make<view::TRpWorkSpace>(panel_->Handle(), false);
    workspace_->ShowBrowser(false);
    commander_ = MakeCommander ? MakeCommander(workspace_.get(), this)
                               : std::make_unique<TRpPlugInCommander>(workspace_.get(), this);
    commander_->SetProgress(CreateProgress());
    commander_->PageCommand = [this](const std::string& text) { FirePageCmdEvent(text); };
    commander_->SetPageScriptCall([this](const std::string& object, const std::string& cmd,
                                         std::string& result, const std::string& param) {
      PageScriptCall(object, cmd, result, param);
    });
    workspace_->Hooks.OnNotify = [this](vcl::TObject* sender, const std::string& name, std::string& result,
                                        const std::string& param) {
      commander_->OnWorkspaceNotice(sender, name, result, param);
    };
    // A layout request from the workspace takes the same path as a resized panel: the page's
    // resize callback, then Relayout.
    workspace_->Hooks.OnLayout = [this](view::TRpWorkSpace*) { PanelResized(); };
    workspace_->SetCommander(commander_.get());
    // A view tells its selection ("cellselected" notice) only while the book's event is bound;
    // the notice itself reaches the commander through the workspace.
    workspace_->GetTaskBook().SetEvent(&view::TBookViewEvents::OnCellSelected,
                                       view::TViewEvent([](view::TReportView*) {}));
    // workspace_ and commander_ must both be set by now: BuildCoolBar uses the commander, and with
    // workspace_ set it does not call back into this method.
    BuildCoolBar(SkinMainFile());
    workspace_->SetVisible(true);
    // BuildCoolBar can return before its own layout, for instance while showCoolbar_ is false, so
    // the workspace gets its bounds here.
    Relayout();
    core::GetLogger()->WriteEntry("initializeworkspace done.");
  }
  FirePageCommand("run", "");
}

std::string TVostrelPlugin::SkinMainFile() const {
  try {
    return GetSkinFolder(skinKey_) + "main.cfg";
  } catch (const std::exception&) {
    return {};
  }
}

view::TRpWorkSpace* TVostrelPlugin::GetWorkspace() {
  if (!workspace_) EnsureWorkspace();
  return workspace_.get();
}

// False needs all three: the flag off, a bar built, and that bar hidden. Without a bar the answer
// is true.
bool TVostrelPlugin::GetShowCoolbar() const {
  return showCoolbar_ || !coolBar_ || coolBar_->GetVisible();
}

// Builds no bar: the flag is read by the next BuildCoolBar, and a bar that exists is shown or
// hidden at once. Relayout then gives the workspace the room freed or taken.
void TVostrelPlugin::SetShowCoolbar(bool show) {
  showCoolbar_ = show;
  if (coolBar_) coolBar_->SetVisible(show);
  if (workspace_) Relayout();
}

bool TVostrelPlugin::canClose() { return commander_ && commander_->CloseQuestion(); }

bool TVostrelPlugin::needSubmit() { return commander_ && commander_->HeldFiguresUnsubmitted(false); }

std::string TVostrelPlugin::version() const {
  try {
    return core::GetFileVersionText(core::GetModuleFilePath());
  } catch (const std::exception&) {
    return {};
  }
}

void TVostrelPlugin::FirePageCommand(const std::string& cmd, const std::string& param) {
  if (Callbacks.pageCommand) Callbacks.pageCommand(cmd, param);
}

// "location" is tested before the object name, so it is answered for an empty name too, and its
// exception reaches the caller.
void TVostrelPlugin::PageScriptCall(const std::string& object, const std::string& cmd,
                                    std::string& result, const std::string& param) {
  result.clear();
  if (text::AnsiSameText(cmd, "location")) {
    if (!Callbacks.location || !Callbacks.location(result)) throw core::Exception("ie=nil");
    return;
  }
  if (object.empty() || !Callbacks.scriptCall) return;
  try {
    result = Callbacks.scriptCall(object, cmd, param);
  } catch (const std::exception&) {
    result.clear();
  }
}

bool TVostrelPlugin::BrowserBarShown(const std::string& bar) {
  try {
    // -1 asks for the state without changing it. Both a hidden bar (0) and a missing browser (-1)
    // give false.
    return Callbacks.browserBar && Callbacks.browserBar(bar, -1) > 0;
  } catch (const std::exception&) {
    return false;
  }
}

bool TVostrelPlugin::ClosePage() {
  try {
    return Callbacks.closePage && Callbacks.closePage();
  } catch (const std::exception&) {
    return false;
  }
}

// The progress object reports through FirePageCommand, which reads Callbacks at each call, so a
// page callback set later is still used. The lambda holds this control's address.
core::Ref<TPluginProgress> TVostrelPlugin::CreateProgress() {
  return CreatePluginProgress(progressMode_, [this](const std::string& cmd, const std::string& param) {
    FirePageCommand(cmd, param);
  });
}

// Replaces the bar and loads the skin's menus. If the bar window cannot be made, coolBar_ stays
// null and the popup menus are still loaded, hence the test further down.
void TVostrelPlugin::BuildCoolBar(const std::string& skinFile) {
  if (!workspace_) GetWorkspace();
  if (!showCoolbar_ || !commander_->NewMenuStyle.empty()) return;
  coolBar_.reset();
  commander_->SetCoolBar(nullptr);
  try {
    coolBar_ = ui::TWindow::Make<ui::TRpCoolBar>(panel_->Handle());
  } catch (const std::exception&) {
    coolBar_.reset();
  }
  commander_->SetCoolBar(coolBar_.get());
  if (!FileExists(skinFile)) return;
  try {
    TSkinInfo& skin = GetSkinInfo();
    skin.Load(skinFile);
    // Windows below the host (the audit list) find their skin menus through the skin's entries.
    ui::SetSkinMenuResolver([](const std::string& entry) {
      const TSkinInfo& current = GetSkinInfo();
      const std::string name = current.GetEntry(entry);
      return name.empty() ? ui::TSkinMenuFile{} : ui::TSkinMenuFile{current.Folder(), name};
    });
    std::string coolBarFile = skin.GetCoolBarFile();
    if (!FileExists(coolBarFile)) return;
    // A menu entry's hint (what it does; for a greyed one, when it can be used) shows in the
    // status bar, whichever of the skin's menus it is in.
    const ui::TMenuItemEvent showHint = [this](ui::TMenuItem* item) {
      // The destructor frees the workspace before the bar, so workspace_ can be null while the bar
      // still exists.
      if (workspace_ && item) workspace_->StatusBar().ShowText(item->Hint);
    };
    if (coolBar_) {
      coolBar_->LoadFromFile(coolBarFile);
      coolBar_->SetVisible(true);
      coolBar_->OnMenuSelect = showHint;
      coolBar_->SetCommander(commander_.get());
      coolBar_->LoadBandVisibility(core::GetRpProperty());
      // Bound after loading the bar and its band states, so size changes during loading move
      // nothing; the Relayout at the end places both windows.
      coolBar_->OnSizeChanged = [this](ui::TCoolBar2*, int) { RelayoutBelowCoolBar(); };
    }
    workspace_->LoadPopupMenu(skin.GetTaskBookMenuFile());
    view::TRpTabset& tabs = workspace_->ReportWorkSpace().Tabset();
    tabs.LoadPopupMenu(skin.Folder(), skin.GetEntry("tabsetPopupMenu"), commander_.get());
    for (ui::TRpPopupMenu* popup : {workspace_->PopupMenu(), tabs.PopupMenu()})
      if (popup) popup->OnSelect = showHint;
  } catch (const std::exception&) {
    // The next skins write downloads the skin again.
    core::GetRpProperty().setValue("skinversion" + skinKey_, "");
  }
  // Also reached after a failed load, since the bar may already have been shown by then.
  Relayout();
}

// The workspace takes what the bar leaves: with a client height of 600 and a visible bar 28 high
// it gets top 28 and height 572. A hidden bar counts as height 0.
void TVostrelPlugin::Relayout() {
  int width = panel_->ClientWidth(), offset = 0;
  if (coolBar_) {
    coolBar_->SetWidth(width);
    offset = coolBar_->GetVisible() ? coolBar_->Height() : 0;
  }
  if (workspace_) {
    workspace_->SetBounds(0, offset, width, panel_->ClientHeight() - offset);
    if (view::TReportView* view = workspace_->GetCurrentView()) view->RefreshLayout();
  }
}

// Moves the workspace only when the bar's height no longer equals the workspace's top, so a size
// event that keeps the height costs nothing.
void TVostrelPlugin::RelayoutBelowCoolBar() {
  if (coolBar_ && workspace_ && coolBar_->GetVisible() && workspace_->Top() != coolBar_->Height()) {
    int height = coolBar_->Height();
    workspace_->SetBounds(0, height, panel_->ClientWidth(), panel_->ClientHeight() - height);
  }
}

bool TVostrelPlugin::InplaceEditorOpen() {
  view::TAbstractReportEditor* editor = workspace_ ? workspace_->GetFocusedView() : nullptr;
  return editor && editor->IsEditing();
}

void TVostrelPlugin::FrameCloseAsked() {
  // canClose is false without a commander, so that case is tested apart: before the first command
  // there is nothing to ask and the page may close.
  if (canClose() || !commander_) ClosePage();
}

// The page's callback runs first, so Relayout measures the panel after whatever the callback did
// to it.
void TVostrelPlugin::PanelResized() {
  if (Callbacks.resize) Callbacks.resize();
  Relayout();
}

}  // namespace tw::host
