#pragma once
// TToolBar2: the system tool bar on the window framework - named buttons with images,
// captions, hints, check and drop-down styles, and menus that drop from buttons. A click
// comes back from the parent as CN_COMMAND and reaches DoButtonClick through a posted message,
// so the click handler runs after the control has finished with the mouse.
// TMenuToolBar: a tool bar that behaves as a menu bar.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/types.h"
#include "ui/window.h"

namespace win {
struct TBBUTTONINFO;
}

namespace tw::ui {

class TImageList;

// From a tool bar to its parent cool bar: wParam the bar, lParam its new height.
inline constexpr win::UINT WM_BAND_CHILD_RESIZED = 0x1511;
// A tool bar's own deferred button click: wParam and lParam of the CN_COMMAND.
inline constexpr win::UINT WM_DEFERRED_BUTTON_CLICK = 0x1512;

class TToolBar2 : public TWindow {
 public:
  explicit TToolBar2(win::HWND parent);
  ~TToolBar2() override;

  void AddButton(const std::string& name, int image, const std::string& caption, const std::string& hint);
  void AddCheckButton(const std::string& name, int image, const std::string& caption, const std::string& hint);
  void AddDropDownButton(const std::string& name, int image, const std::string& caption, const std::string& hint);
  void AddSeparator();

  // By index; ignored out of range. Both keep the flag in the button's record too.
  void SetButtonVisible(int index, bool visible);
  void SetButtonEnabled(int index, bool enabled);
  bool IsButtonEnabled(int index) const;
  bool IsButtonVisible(int index) const;
  std::string GetButtonName(int index) const;  // "" out of range
  std::string GetButtonHint(int index) const;  // "" out of range
  int ButtonCount() const;
  // The menu that drops from the button; owner 0 = the bar receives its messages.
  void SetButtonMenu(int index, win::HMENU menu, win::HWND owner);
  win::HMENU GetButtonMenu(int index) const;

  void SetShowHint(bool show) { showHint_ = show; }
  void SetShowText(bool show);
  void SetListStyle(bool list);
  void SetAutoHeight(bool autoHeight);
  // Buttons that do not fit the bar's width go on further rows; with auto height the bar grows
  // to hold them and tells its cool bar.
  void SetWrapable(bool wrapable);
  bool Wrapable() const { return wrapable_; }
  // The widest single button: the narrowest a wrapping bar can be.
  int WidestButton() const;
  void SetUseImages(bool use);
  // One image list per bitmap at least 9 pixels high (square images of its height, the pixel
  // at 0,0 transparent). The bar keeps copies; the caller keeps the bitmaps.
  void SetBitmaps(win::HBITMAP normal, win::HBITMAP hot, win::HBITMAP disabled);
  bool ShowText() const { return showText_; }
  bool ShowHint() const { return showHint_; }

  // The button under a client point; -1 for none and for the arrow part of a drop-down button.
  int ButtonAtPoint(int x, int y) const;
  // 20 plus the widths of all buttons.
  int TotalButtonsWidth() const;
  bool GetButtonInfo(int index, win::TBBUTTONINFO& info) const;
  bool SetButtonInfo(int index, const win::TBBUTTONINFO& info);

  std::function<void(TToolBar2* sender, int index)> OnButtonClick;
  // Shown at the cursor on a right click; set by the code that uses the bar.
  win::HMENU ContextMenu = nullptr;
  win::HWND ContextMenuOwner = nullptr;

  void WndProc(TMessage& message) override;

 protected:
  struct Button {
    win::HMENU menu = nullptr;
    win::HWND menuOwner = nullptr;
    std::string name;
    int command = 0;
    std::string caption;
    std::string hint;
    win::BYTE style = 0;
    bool enabled = true;
    bool visible = true;
    int image = -1;
    bool separator = false;
    bool dropDown = false;
  };

  win::HWND CreateWindowHandle(win::HWND parent, win::DWORD exStyle, win::DWORD style) override;
  virtual void DoButtonClick(int index);
  // Mouse presses: opens the menu of a menu button (not of a drop-down one).
  virtual void HandleButtonPress(TMessage& message);
  // The usable button under a press (-1 for none), with the toggle flag set for a press on the
  // button whose menu was just shown.
  int NoteMenuPress(const TMessage& message);
  // After a button's menu: the press ends as a click; a cursor that left the button forgets it.
  void EndMenuPress(const TMessage& message, int index);
  // Shows a button's menu below its lower-left corner.
  void DropMenuOfButton(int index);
  const Button* ButtonAt(int index) const;
  win::RECT ButtonRect(int index) const;

  int openMenu_ = -1;  // the button whose menu was shown last
  bool toggle_ = false;

 private:
  void Add(win::BYTE style, const std::string& name, int image, const std::string& caption, const std::string& hint);
  void AddRecord(const Button& record);
  void RebuildButtons();
  void ApplyBitmapSize();
  int RowsHeight() const;  // the bottom of the lowest button; 0 without buttons

  std::vector<Button> buttons_;
  bool showHint_ = false;
  bool showText_ = false;
  bool useImages_ = true;
  bool autoHeight_ = true;
  bool wrapable_ = false;
  bool listStyle_ = true;
  std::unique_ptr<TImageList> images_[3];  // normal, hot, disabled
};

class TMenuToolBar : public TToolBar2 {
 public:
  explicit TMenuToolBar(win::HWND parent) : TToolBar2(parent) {}
  void WndProc(TMessage& message) override;
  // The menu bar's keys, offered before the window with the focus has them: Alt+letter opens
  // the menu whose title has the letter; Alt alone picks the first title, then Left and Right
  // move along the titles, Down, Up and Enter open the picked one, a letter opens its title's,
  // Escape and other keys leave the bar. True when the key was the bar's.
  bool TranslateMenuKey(const win::MSG& message);

 protected:
  void HandleButtonPress(TMessage& message) override;

 private:
  void HoverCheck();
  // Opens the button's menu and those Left, Right and the mouse move to; the last one's index.
  int RunMenus(int index);
  // The button whose caption's access key is the key; -1 for none.
  int ButtonOfLetter(win::WPARAM key) const;
  void PickTitle(int index);  // -1: no title picked by the keys
  // The neighbour of the button in the direction (VK_LEFT / VK_RIGHT) whose menu can open,
  // round the ends; -1 when none.
  int NeighbourWithMenu(int index, win::UINT key) const;

  int nextMenu_ = -1;             // the menu a key moved to from the one open
  int picked_ = -1;               // the title Alt alone and the arrows picked
  bool altAlone_ = false;         // Alt is down and no other key came with it
  win::POINT lastCursor_{-1, -1};  // where the cursor was when the open menu was last looked at
};

}  // namespace tw::ui
