#pragma once
// TVostrelPlugin: the control the page creates. Its window is a plain panel; on the first
// command it builds the workspace, the plug-in commander, a progress object and the cool bar
// from the skin, then runs command texts through the commander and answers the page's
// questions (canClose, needSubmit, skins, extents). It talks back through the page callbacks.
#include <functional>
#include <memory>
#include <string>

#include "core/ref.h"
#include "platform/win/types.h"

namespace tw::ui {
class TRpCoolBar;
class TWindow;
}  // namespace tw::ui
namespace tw::view {
class TRpWorkSpace;
}

namespace tw::host {

class TPluginProgress;
class TRpPlugInCommander;

// What the page answers. Every callback may be empty.
struct TPageCallbacks {
  // OnDoPageCmd(cmd, param).
  std::function<void(const std::string& cmd, const std::string& param)> pageCommand;
  // The page script object's doCommand(cmd, param); the answer text.
  std::function<std::string(const std::string& object, const std::string& cmd, const std::string& param)>
      scriptCall;
  // The page's location; false when there is no browser.
  std::function<bool(std::string& location)> location;
  // A browser bar ("toolbar", "menubar", "statusbar"): set >= 0 shows (1) or hides (0) it;
  // answers whether it is shown, or -1 when there is no browser.
  std::function<int(const std::string& bar, int set)> browserBar;
  // Closes the page; false when the host cannot.
  std::function<bool()> closePage;
  std::function<void(int& width, int& height, bool& resize)> canResize;
  std::function<void(int& minWidth, int& minHeight, int& maxWidth, int& maxHeight)> constrainedResize;
  std::function<void()> resize;
};

// Result codes of the extent members.
inline constexpr int kS_OK = 0;
inline constexpr int kS_FALSE = 1;
inline constexpr int kE_POINTER = static_cast<int>(0x80004003u);
inline constexpr int kDV_E_DVASPECT = static_cast<int>(0x8004006Bu);
inline constexpr int kAspectContent = 1;
// The resize batching: requests apply this long after the last one, or at once on the 20th
// repeat of the same bounds.
inline constexpr unsigned kResizeDelayMs = 500;
inline constexpr int kResizeRepeatsApplied = 20;

class TVostrelPlugin {
 public:
  // The panel is a child of parent; without one the control makes a frame window of its own.
  explicit TVostrelPlugin(win::HWND parent = nullptr);
  ~TVostrelPlugin();
  TVostrelPlugin(const TVostrelPlugin&) = delete;
  TVostrelPlugin& operator=(const TVostrelPlugin&) = delete;

  TPageCallbacks Callbacks;
  // Makes the commander when the workspace is built (tests put a derived commander here).
  std::function<std::unique_ptr<TRpPlugInCommander>(view::TRpWorkSpace* workspace, TVostrelPlugin* control)>
      MakeCommander;

  // ---- members of the page's interface
  bool GetEnabled() const;
  void SetEnabled(bool enabled);
  bool GetVisible() const;
  void SetVisible(bool visible);
  void test() {}
  void doCommand(const std::string& cmd);
  // "setprogress" and "test" are answered here and build nothing; every other command builds
  // the workspace first (once), fires "run" and runs through the commander. A failure that
  // escapes is shown in a box; the answer is then empty.
  std::string doCommand2(const std::string& cmd);
  bool GetShowCoolbar() const;
  void SetShowCoolbar(bool show);
  const std::string& GetSkins() const { return skins_; }
  void SetSkins(const std::string& skins);
  bool canClose();
  bool needSubmit();
  std::string version() const;

  // ---- extents (HIMETRIC outside: 0.01 mm), object rectangles and keys
  int GetExtent(int aspect, int& width, int& height) const;
  int SetExtent(int aspect, int width, int height);
  int SetObjectRects(const win::RECT* position, const win::RECT* clip);
  // S_OK when the key was used (Tab, an accelerator), S_FALSE to let the host have it.
  int TranslateAccelerator(const win::MSG& message);
  // The menu bar's keys alone (Alt+letter, Alt, and the keys after Alt): true when it took one.
  bool TranslateMenuKey(const win::MSG& message);
  // The keys from the report to the audit list or back (F6, Ctrl+Tab); false when no audit
  // window shows.
  bool SwitchPane();

  // ---- operations of the commander and the page bridge
  void FirePageCommand(const std::string& cmd, const std::string& param);
  void FirePageCmdEvent(const std::string& text) { FirePageCommand("cmd", text); }
  // "location" answers the page's address (raises "ie=nil" without a browser); other calls
  // go to the named script object, failures swallowed; an empty name calls nothing.
  void PageScriptCall(const std::string& object, const std::string& cmd, std::string& result,
                      const std::string& param);
  // Whether a browser bar is shown; false without a browser.
  bool BrowserBarShown(const std::string& bar);
  void BuildCoolBar(const std::string& skinFile);
  void RelayoutBelowCoolBar();
  void Relayout();
  core::Ref<TPluginProgress> CreateProgress();
  // Asks the host to close the page; false when it cannot.
  bool ClosePage();

  // ---- parts
  ui::TWindow* Panel() const { return panel_.get(); }
  ui::TWindow* Frame() const { return frame_.get(); }
  view::TRpWorkSpace* GetWorkspace();
  // The workspace when it was made, without making it.
  view::TRpWorkSpace* Workspace() const { return workspace_.get(); }
  TRpPlugInCommander* Commander() const { return commander_.get(); }
  ui::TRpCoolBar* CoolBar() const { return coolBar_.get(); }
  const std::string& ProgressMode() const { return progressMode_; }
  const std::string& SkinServerKeyText() const { return skinKey_; }
  const std::string& SkinVersion() const { return skinVersion_; }
  bool ResizePending() const { return resizePending_; }
  // The skin's "main.cfg" in the current skin folder ('' when the key names no folder).
  std::string SkinMainFile() const;

  // ---- called by the control's own windows
  void PanelResized();
  void ApplyPendingBounds();
  // The user closes the frame window: asks canClose, then the host to close the page.
  void FrameCloseAsked();

 private:
  // The focused report editor has its in-place edit box open.
  bool InplaceEditorOpen();
  void EnsureWorkspace();
  void DownloadSkin(const std::string& skinsText);
  void ScheduleBounds(int left, int top, int height, int width);
  void SetPanelSize(int width, int height);
  void SaveBandStates();

  std::unique_ptr<ui::TWindow> frame_;
  std::unique_ptr<ui::TWindow> panel_;
  std::string skins_, progressMode_, skinKey_, skinVersion_;
  bool showCoolbar_ = false;
  std::unique_ptr<view::TRpWorkSpace> workspace_;
  std::unique_ptr<ui::TRpCoolBar> coolBar_;
  std::unique_ptr<TRpPlugInCommander> commander_;
  bool resizePending_ = false;
  int pendingLeft_ = 0, pendingTop_ = 0, pendingHeight_ = 0, pendingWidth_ = 0;
  int repeatCount_ = 0, rectsRepeatCount_ = 0;
};

}  // namespace tw::host
