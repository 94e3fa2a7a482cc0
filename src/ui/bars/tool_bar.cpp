/*
 * Keeps a record of each button beside the system control's own list and turns the control's
 * messages into menus and clicks. A button's command id is its index + 1, so ids in notifications
 * lose one to find the record. Buttons enter through Add and AddRecord; RebuildButtons empties the
 * control and sends the records through AddRecord again. A press runs from WndProc to
 * HandleButtonPress, with openMenu_ and toggle_ remembering which menu was shown last. The menu
 * bar puts a loop around the open menu, which the hover timer and the arrow keys steer to other
 * buttons.
 */
#include "ui/bars/tool_bar.h"

#include <algorithm>
#include <utility>

#include "platform/win/win.h"
#include "ui/bars/menu_item.h"
#include "ui/draw_helpers.h"
#include "ui/image_list.h"

namespace tw::ui {

using namespace win;

namespace {
constexpr DWORD kToolBarStyle = 0x40009944;  // child, transparent, list, flat, tooltips, no divider, no resize
constexpr int kArrowPart = 13;                // the drop-down arrow at a button's right end
}  // namespace

TToolBar2::TToolBar2(HWND parent) : TWindow(parent, 0, kToolBarStyle) {}

// The window goes in the destructor's body, before the members do: messages sent during its
// destruction can still read buttons_, and the image lists outlive the control that shows them.
TToolBar2::~TToolBar2() { DestroyWindowHandle(); }

// The extended style is dropped because CreateToolbarEx takes none. The control starts without
// buttons or bitmaps; AddRecord and SetUseImages supply them later.
HWND TToolBar2::CreateWindowHandle(HWND parent, DWORD, DWORD style) {
  InitCommonControls();
  return CreateToolbarEx(parent, style, 1000, 0, nullptr, 0, nullptr, 0, 16, 16, 0, 0, 20);
}

void TToolBar2::AddButton(const std::string& name, int image, const std::string& caption, const std::string& hint) {
  Add(TBSTYLE_BUTTON, name, image, caption, hint);
}
void TToolBar2::AddCheckButton(const std::string& name, int image, const std::string& caption,
                               const std::string& hint) {
  Add(TBSTYLE_CHECK, name, image, caption, hint);
}
void TToolBar2::AddDropDownButton(const std::string& name, int image, const std::string& caption,
                                  const std::string& hint) {
  Add(TBSTYLE_DROPDOWN, name, image, caption, hint);
}
void TToolBar2::AddSeparator() { Add(TBSTYLE_SEP, "", -1, "", ""); }

void TToolBar2::Add(BYTE style, const std::string& name, int image, const std::string& caption,
                    const std::string& hint) {
  Button b;
  b.name = name;
  b.caption = caption;
  b.hint = hint;
  b.style = style;
  b.image = image;
  b.separator = style == TBSTYLE_SEP;
  b.dropDown = style == TBSTYLE_DROPDOWN;
  AddRecord(b);
}

// Appends a button to the control and its record to buttons_, which must hold equally many
// beforehand. With two buttons present the next gets command 3, and a notification for 3 leads
// back to index 2. A separator gets command 0 but still takes up an index.
void TToolBar2::AddRecord(const Button& record) {
  Button b = record;
  int count = ButtonCount();
  b.command = b.separator ? 0 : count + 1;
  // One string per button (a blank for no caption) keeps string and button indices aligned;
  // the string goes in first so that the button finds it.
  std::string strings = (b.caption.empty() ? std::string(" ") : b.caption) + '\0' + '\0';
  // TB_ADDSTRING reads a list of strings ended by a second zero, hence the two above, and answers
  // the index of the string it added.
  LRESULT stringIndex = SendMessage(Handle(), TB_ADDSTRING, 0, reinterpret_cast<LPARAM>(strings.data()));
  TBBUTTON tb;
  tb.iBitmap = b.image;
  tb.idCommand = b.command;
  tb.fsState = TBSTATE_ENABLED;
  tb.fsStyle = b.style;
  if (!b.separator) tb.fsStyle |= TBSTYLE_AUTOSIZE;
  if (showText_ && !b.separator) tb.fsStyle |= BTNS_SHOWTEXT;
  tb.iString = stringIndex;
  buttons_.push_back(b);
  SendMessage(Handle(), TB_ADDBUTTONS, 1, reinterpret_cast<LPARAM>(&tb));
  SendMessage(Handle(), TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS | TBSTYLE_EX_MIXEDBUTTONS);
  SetAutoHeight(autoHeight_);
}

// Null out of range, -1 included, so callers can pass on a failed search unchecked. The pointer
// leads into buttons_ and does not survive adding or rebuilding buttons.
const TToolBar2::Button* TToolBar2::ButtonAt(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? &buttons_[index] : nullptr;
}

void TToolBar2::SetButtonVisible(int index, bool visible) {
  if (!ButtonAt(index)) return;
  buttons_[index].visible = visible;
  SendMessage(Handle(), TB_HIDEBUTTON, static_cast<WPARAM>(index + 1), visible ? 0 : 1);
}

void TToolBar2::SetButtonEnabled(int index, bool enabled) {
  if (!ButtonAt(index)) return;
  buttons_[index].enabled = enabled;
  SendMessage(Handle(), TB_ENABLEBUTTON, static_cast<WPARAM>(index + 1), enabled ? 1 : 0);
}

bool TToolBar2::IsButtonEnabled(int index) const {
  return SendMessage(Handle(), TB_ISBUTTONENABLED, static_cast<WPARAM>(index + 1), 0) > 0;
}

bool TToolBar2::IsButtonVisible(int index) const {
  return SendMessage(Handle(), TB_ISBUTTONHIDDEN, static_cast<WPARAM>(index + 1), 0) == 0;
}

std::string TToolBar2::GetButtonName(int index) const {
  const Button* b = ButtonAt(index);
  return b ? b->name : std::string();
}

std::string TToolBar2::GetButtonHint(int index) const {
  const Button* b = ButtonAt(index);
  return b ? b->hint : std::string();
}

int TToolBar2::ButtonCount() const { return static_cast<int>(SendMessage(Handle(), TB_BUTTONCOUNT, 0, 0)); }

void TToolBar2::SetButtonMenu(int index, HMENU menu, HWND owner) {
  if (!ButtonAt(index)) return;
  buttons_[index].menu = menu;
  buttons_[index].menuOwner = owner;
}

HMENU TToolBar2::GetButtonMenu(int index) const {
  const Button* b = ButtonAt(index);
  return b ? b->menu : nullptr;
}

bool TToolBar2::GetButtonInfo(int index, TBBUTTONINFO& info) const {
  // TB_GETBUTTONINFO answers the button's index, so 0 is a success and only a negative value a
  // failure. TB_SETBUTTONINFO below answers a plain yes or no.
  return SendMessage(Handle(), TB_GETBUTTONINFO, static_cast<WPARAM>(index + 1), reinterpret_cast<LPARAM>(&info)) >= 0;
}

bool TToolBar2::SetButtonInfo(int index, const TBBUTTONINFO& info) {
  return SendMessage(Handle(), TB_SETBUTTONINFO, static_cast<WPARAM>(index + 1), reinterpret_cast<LPARAM>(&info)) != 0;
}

// Switching it off leaves the present height alone, and so does a bar without buttons, whose rows
// measure 0.
void TToolBar2::SetAutoHeight(bool autoHeight) {
  autoHeight_ = autoHeight;
  if (!autoHeight) return;
  if (int height = RowsHeight(); height > 0) SetHeight(height);
}

// Rows ending at 24 and 48 give 48. The control answers no rectangle for a hidden button, so such
// a button does not hold a row open.
int TToolBar2::RowsHeight() const {
  int bottom = 0;
  for (int i = 0; i < ButtonCount(); ++i) {
    RECT r{};
    if (SendMessage(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)))
      bottom = std::max<int>(bottom, r.bottom);
  }
  return bottom;
}

void TToolBar2::SetWrapable(bool wrapable) {
  wrapable_ = wrapable;
  // TB_SETSTYLE replaces the whole style, so the present one is read first and only the wrap bit
  // changed.
  DWORD style = static_cast<DWORD>(SendMessage(Handle(), TB_GETSTYLE, 0, 0));
  style = wrapable ? (style | TBSTYLE_WRAPABLE) : (style & ~TBSTYLE_WRAPABLE);
  SendMessage(Handle(), TB_SETSTYLE, 0, static_cast<LPARAM>(style));
  SetAutoHeight(autoHeight_);
}

int TToolBar2::WidestButton() const {
  int widest = 0;
  for (int i = 0; i < ButtonCount(); ++i) {
    RECT r = ButtonRect(i);
    widest = std::max<int>(widest, r.right - r.left);
  }
  return widest;
}

// Each bitmap is a strip of square images: one of 64 by 16 gives four images of 16 by 16. The
// control is not told here; call SetUseImages afterwards to hand it the new lists.
void TToolBar2::SetBitmaps(HBITMAP normal, HBITMAP hot, HBITMAP disabled) {
  HBITMAP bitmaps[3] = {normal, hot, disabled};
  for (int i = 0; i < 3; ++i) {
    images_[i].reset();
    int w = 0, h = 0;
    GetBitmapSize(bitmaps[i], &w, &h);
    // The old list is already gone here, so a missing or too low bitmap leaves its state without
    // images.
    if (!bitmaps[i] || h < 9) continue;
    images_[i] = std::make_unique<TImageList>(h, h, true);
    images_[i]->AddMasked(bitmaps[i], GetBitmapPixel(bitmaps[i], 0, 0));
  }
}

// All three lists are taken from the control first, then those that exist are set. A missing one
// goes in as null.
void TToolBar2::SetUseImages(bool use) {
  useImages_ = use;
  SendMessage(Handle(), TB_SETIMAGELIST, 0, 0);
  SendMessage(Handle(), TB_SETHOTIMAGELIST, 0, 0);
  SendMessage(Handle(), TB_SETDISABLEDIMAGELIST, 0, 0);
  if (use) {
    auto handle = [](const std::unique_ptr<TImageList>& l) { return reinterpret_cast<LPARAM>(l ? l->Handle() : nullptr); };
    SendMessage(Handle(), TB_SETIMAGELIST, 0, handle(images_[0]));
    SendMessage(Handle(), TB_SETHOTIMAGELIST, 0, handle(images_[1]));
    SendMessage(Handle(), TB_SETDISABLEDIMAGELIST, 0, handle(images_[2]));
  }
  ApplyBitmapSize();
}

// The normal list alone decides the size. Without it, or with images switched off, the size is 0
// by 0 and the buttons reserve no room for a picture.
void TToolBar2::ApplyBitmapSize() {
  bool images = useImages_ && images_[0];
  int w = images ? images_[0]->Width() : 0, h = images ? images_[0]->Height() : 0;
  SendMessage(Handle(), TB_SETBITMAPSIZE, 0, MAKELONG(w, h));
}

void TToolBar2::SetShowText(bool show) {
  if (show == showText_) return;
  auto restyle = [this](bool add) {
    for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
      // Buttons without a caption never gain the text style, but removal goes over them too,
      // because AddRecord gives it to each button that is not a separator while text is shown.
      if (buttons_[i].separator || (add && buttons_[i].caption.empty())) continue;
      TBBUTTONINFO info;
      info.dwMask = TBIF_STYLE;
      if (!GetButtonInfo(i, info)) continue;
      info.fsStyle = add ? (info.fsStyle | BTNS_SHOWTEXT) : (info.fsStyle & ~BTNS_SHOWTEXT);
      SetButtonInfo(i, info);
    }
  };
  if (show) {
    // Set before the rebuild, which does nothing while showText_ is false and whose AddRecord
    // calls read it.
    showText_ = true;
    ApplyBitmapSize();
    restyle(true);
    RebuildButtons();
  } else {
    // Must come before showText_ is cleared: a change of list style rebuilds the buttons only
    // while text is still on.
    SetListStyle(true);
    showText_ = false;
    restyle(false);
    ApplyBitmapSize();
  }
}

void TToolBar2::SetListStyle(bool list) {
  if (list != listStyle_) {
    listStyle_ = list;
    DWORD style = static_cast<DWORD>(SendMessage(Handle(), TB_GETSTYLE, 0, 0));
    style = list ? (style | TBSTYLE_LIST) : (style & ~TBSTYLE_LIST);
    SendMessage(Handle(), TB_SETSTYLE, 0, static_cast<LPARAM>(style));
    RebuildButtons();
  }
  InvalidateArea(nullptr, false);
}

// Empties the control and adds the records again, so that the buttons take on changed styles. It
// does nothing while text is off.
void TToolBar2::RebuildButtons() {
  if (!showText_) return;
  std::vector<Button> records = std::move(buttons_);
  buttons_.clear();
  // Button 0 is deleted each time since the rest move down. The control must be empty before
  // AddRecord runs, because new command ids follow from its button count.
  for (int n = ButtonCount(); n > 0; --n) SendMessage(Handle(), TB_DELETEBUTTON, 0, 0);
  for (const Button& b : records) {
    AddRecord(b);
    int i = static_cast<int>(buttons_.size()) - 1;
    // AddRecord puts the button into the control shown and enabled whatever the record says, so
    // the saved states are sent again.
    SetButtonMenu(i, b.menu, b.menuOwner);
    SetButtonVisible(i, b.visible);
    SetButtonEnabled(i, b.enabled);
  }
  SetUseImages(useImages_);
  Update();
}

RECT TToolBar2::ButtonRect(int index) const {
  RECT r{};
  SendMessage(Handle(), TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  return r;
}

// Left edges belong to a button and right edges do not, so neighbours never both claim a point.
// Hidden buttons are passed over.
int TToolBar2::ButtonAtPoint(int x, int y) const {
  for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
    const Button& b = buttons_[i];
    if (!b.visible && !b.separator) continue;
    RECT r = ButtonRect(i);
    if (y <= r.top || y >= r.bottom || x < r.left || x >= r.right) continue;
    // For a drop-down button ending at x = 100, points from 87 on are the arrow and give -1. The
    // control reports presses there itself through TBN_DROPDOWN.
    return b.dropDown && x >= r.right - kArrowPart ? -1 : i;
  }
  return -1;
}

int TToolBar2::TotalButtonsWidth() const {
  int total = 20;
  for (int i = 0; i < static_cast<int>(buttons_.size()); ++i) {
    // A hidden button has no rectangle, so its zeroed one adds nothing.
    RECT r = ButtonRect(i);
    total += r.right - r.left;
  }
  return total;
}

// TrackPopupMenu returns only when the menu has closed, so code after a call of this runs with the
// menu gone. Messages keep being dispatched meanwhile, and WndProc can be entered again.
void TToolBar2::DropMenuOfButton(int index) {
  const Button* b = ButtonAt(index);
  if (!b || !b->menu) return;
  RECT r = ButtonRect(index);
  POINT p{std::max(0, static_cast<int>(r.left)), r.bottom};
  ClientToScreen(Handle(), &p);
  p.x = std::max(0, static_cast<int>(p.x));
  TrackPopupMenu(b->menu, 0, p.x, p.y, 0, b->menuOwner ? b->menuOwner : Handle(), nullptr);
}

// Presses on button 2 from a fresh start: the first finds openMenu_ at -1, so toggle_ is false and
// openMenu_ becomes 2. The second finds 2 and sets toggle_. The third finds toggle_ set and clears
// it, so the menu may open again. An unusable button gives -1 and changes neither field.
int TToolBar2::NoteMenuPress(const TMessage& m) {
  int index = ButtonAtPoint(GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam));
  const Button* b = ButtonAt(index);
  if (!b || b->separator || !b->visible || !b->enabled) return -1;
  // A second press on the button whose menu was just shown closes that menu and does not
  // open it again; a third press does.
  toggle_ = !toggle_ && index == openMenu_;
  if (openMenu_ == -1) toggle_ = false;
  openMenu_ = index;
  return index;
}

void TToolBar2::EndMenuPress(const TMessage& m, int index) {
  // The menu's own loop takes the real release of the mouse button, so the control is sent one to
  // end the press it saw before the menu opened.
  SendMessage(Handle(), WM_LBUTTONUP, m.WParam, m.LParam);
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(Handle(), &p);
  // Away from the button the menu is forgotten, and the next press on it opens the menu at once
  // instead of counting as the closing one.
  if (ButtonAtPoint(p.x, p.y) != index) openMenu_ = -1;
}

// Drop-down buttons are left out because their menu comes through TBN_DROPDOWN; handling the press
// as well would show it twice.
void TToolBar2::HandleButtonPress(TMessage& m) {
  int index = NoteMenuPress(m);
  const Button* b = ButtonAt(index);
  if (!b || toggle_ || !b->menu || b->dropDown) return;
  DropMenuOfButton(index);
  EndMenuPress(m, index);
}

void TToolBar2::DoButtonClick(int index) {
  if (OnButtonClick) OnButtonClick(this, index);
}

// The first switch takes messages the base must not see, or not yet. The second runs after the
// base, so the control has already handled a press or a resize when the bar reacts.
void TToolBar2::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(m.LParam);
      if (showHint_ && header && header->code == TTN_NEEDTEXT) {
        auto* info = reinterpret_cast<NMTTDISPINFO*>(m.LParam);
        const Button* b = ButtonAt(static_cast<int>(header->idFrom) - 1);
        // The tooltip gets a pointer into the record, not a copy, so the hint has to stay in
        // buttons_ while the tooltip reads it.
        info->lpszText = const_cast<char*>(b ? b->hint.c_str() : "");
        info->hinst = ModuleInstance();
        return;
      }
      break;
    }
    case CN_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(m.LParam);
      if (header && header->code == TBN_DROPDOWN) {
        DropMenuOfButton(reinterpret_cast<NMTOOLBAR*>(m.LParam)->iItem - 1);
        m.Result = TBDDRET_DEFAULT;
        return;
      }
      break;
    }
    case CN_COMMAND:
      PostMessage(Handle(), WM_DEFERRED_BUTTON_CLICK, m.WParam, m.LParam);
      return;
    case WM_DEFERRED_BUTTON_CLICK:
      DoButtonClick(static_cast<int>(LOWORD(m.WParam)) - 1);
      return;
    case WM_RBUTTONDOWN:
      if (ContextMenu) {
        POINT p;
        GetCursorPos(&p);
        TrackPopupMenu(ContextMenu, 0, p.x, p.y, 0, ContextMenuOwner ? ContextMenuOwner : Handle(), nullptr);
        return;
      }
      break;
    default:
      break;
  }
  TWindow::WndProc(m);
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      HandleButtonPress(m);
      break;
    case WM_SIZE: {
      // A new width may have moved buttons to another row: the bar takes the rows' height,
      // and that resize tells the cool bar.
      if (wrapable_ && autoHeight_) {
        // When a bar 24 high wraps into rows 48 high, SetHeight(48) brings a second WM_SIZE. That
        // one finds the heights equal and goes on to tell the parent, so this pass stops without
        // reporting the outdated height.
        int height = RowsHeight();
        if (height > 0 && height != Height()) {
          SetHeight(height);
          break;
        }
      }
      RECT r = GetBoundsRect();
      SetWindowPos(Handle(), nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
      SendMessage(ParentHandle(), WM_BAND_CHILD_RESIZED, reinterpret_cast<WPARAM>(Handle()), r.bottom - r.top);
      break;
    }
    default:
      // Menu messages go to the popup menus only if nothing has answered them yet, and the result
      // 1 marks them as handled.
      if (IsMenuMessage(m.Msg) && m.Result == 0 && ForwardToPopupList(m)) m.Result = 1;
      break;
  }
}

// ---- TMenuToolBar ----

namespace {
constexpr UINT_PTR kHoverTimer = 1;
// Posted to the bar by a key that opens a menu: wParam the button. The menu runs once the key
// is handled, as one opened by a press does.
constexpr UINT kOpenMenuByKey = 0x1513;
}

void TMenuToolBar::HandleButtonPress(TMessage& m) {
  int index = NoteMenuPress(m);
  const Button* b = ButtonAt(index);
  if (!b) return;
  if (toggle_) {  // unlike a tool bar, a menu bar goes on and opens the menu again
    KillTimer(Handle(), kHoverTimer);
    toggle_ = false;
  }
  // RunMenus may end on another button than the one pressed, and the cursor has to be compared
  // with that last one.
  EndMenuPress(m, RunMenus(index));
}

// Each round shows one menu and waits until it closes. WM_NEXTMENU arriving meanwhile sets
// nextMenu_, and the loop goes on with that button. If Right moves from button 0 to 1 and menu 1
// is then dismissed, nextMenu_ is still -1 and the answer is 1.
int TMenuToolBar::RunMenus(int index) {
  // While a menu is open, the timer watches for the cursor moving to another button; Left and
  // Right in the menu move to the neighbouring menu.
  GetCursorPos(&lastCursor_);
  SetTimer(Handle(), kHoverTimer, 10, nullptr);
  for (;;) {
    nextMenu_ = -1;
    const Button* b = ButtonAt(index);
    if (b && b->menu) DropMenuOfButton(index);
    if (nextMenu_ < 0) break;
    // openMenu_ has to follow, since WM_NEXTMENU looks for neighbours from it and HoverCheck
    // compares the button under the cursor with it.
    index = openMenu_ = nextMenu_;
    if (picked_ >= 0) PickTitle(index);
    GetCursorPos(&lastCursor_);
  }
  KillTimer(Handle(), kHoverTimer);
  return index;
}

// Virtual key codes of letters and digits equal their capital ASCII characters, so the key
// compares directly with the access key. The range test keeps out codes such as VK_F1, 0x70, which
// would read as 'p'. Of several titles with the same letter the first wins.
int TMenuToolBar::ButtonOfLetter(WPARAM key) const {
  if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return -1;
  for (int i = 0; i < ButtonCount(); ++i) {
    const Button* b = ButtonAt(i);
    if (b && b->menu && b->visible && b->enabled && AccessKey(b->caption) == static_cast<char>(key)) return i;
  }
  return -1;
}

void TMenuToolBar::PickTitle(int index) {
  picked_ = index;
  SendMessage(Handle(), TB_SETHOTITEM, static_cast<WPARAM>(index), 0);
}

bool TMenuToolBar::TranslateMenuKey(const MSG& msg) {
  if (!Handle() || !IsWindowVisible(Handle())) return false;
  const WPARAM key = msg.wParam;
  if (key == VK_MENU) {
    if (msg.message == WM_SYSKEYDOWN) {
      // Alt while a title is picked leaves the bar.
      altAlone_ = picked_ < 0;
      if (picked_ >= 0) PickTitle(-1);
      // The Alt that leaves the bar is swallowed. A first Alt is passed on, because it may begin
      // Alt+letter.
      return !altAlone_;
    }
    // altAlone_ survives until the release only if no other key came down in between, and the
    // exchange uses it up. The loop below runs from the end, so the last value it stores is the
    // lowest usable index.
    if (msg.message == WM_SYSKEYUP && std::exchange(altAlone_, false)) {
      int first = -1;
      for (int i = ButtonCount(); i-- > 0;)
        if (const Button* b = ButtonAt(i); b && b->menu && b->visible && b->enabled && !b->separator) first = i;
      PickTitle(first);
      return picked_ >= 0;
    }
    return false;
  }
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  altAlone_ = false;
  int open = -1;
  // A letter counts with Alt held or a title picked, but not with Ctrl down, which leaves Ctrl
  // shortcuts and AltGr characters to the focused window.
  if ((msg.message == WM_SYSKEYDOWN || picked_ >= 0) && GetKeyState(VK_CONTROL) >= 0) open = ButtonOfLetter(key);
  if (open < 0 && picked_ >= 0) {
    switch (static_cast<int>(key)) {
      case VK_LEFT:
      case VK_RIGHT:
        // NeighbourWithMenu gives -1 when no other menu can open, and the maximum then keeps the
        // present title picked.
        PickTitle(std::max(NeighbourWithMenu(picked_, static_cast<UINT>(key)), picked_));
        return true;
      case VK_DOWN:
      case VK_UP:
      case VK_RETURN: open = picked_; break;
      case VK_ESCAPE: PickTitle(-1); return true;
      default: PickTitle(-1); return false;  // the key goes where the focus is
    }
  }
  if (open < 0) return false;
  PickTitle(open);
  PostMessage(Handle(), kOpenMenuByKey, static_cast<WPARAM>(open), 0);
  return true;
}

int TMenuToolBar::NeighbourWithMenu(int index, UINT key) const {
  const int count = ButtonCount();
  for (int step = 1; step < count; ++step) {
    // The second remainder brings negative values back into range: Left from 0 among 5 buttons
    // gives -1, then 4. Steps stop short of the count, so the starting button is never its own
    // neighbour.
    const int i = ((index + (key == VK_LEFT ? -step : step)) % count + count) % count;
    const Button* b = ButtonAt(i);
    if (b && b->menu && b->visible && b->enabled && !b->separator) return i;
  }
  return -1;
}

// Called by the timer while a menu is open. Coordinates are compared on the screen and turned into
// client ones only for the search.
void TMenuToolBar::HoverCheck() {
  POINT p;
  GetCursorPos(&p);
  // Only a moving mouse picks a menu: one opened by the keys stays under a resting one.
  if (p.x == lastCursor_.x && p.y == lastCursor_.y) return;
  lastCursor_ = p;
  ScreenToClient(Handle(), &p);
  if (p.x <= 0 || p.y <= 0 || p.x >= Width() || p.y >= Height()) return;
  int index = ButtonAtPoint(p.x, p.y);
  const Button* b = ButtonAt(index);
  // The press ends the open menu and opens this one.
  if (b && b->enabled && index != openMenu_)
    PostMessage(Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
}

void TMenuToolBar::WndProc(TMessage& m) {
  if (m.Msg == WM_TIMER && m.WParam == kHoverTimer) {
    HoverCheck();
    return;
  }
  if (m.Msg == kOpenMenuByKey) {
    // Set first because WM_NEXTMENU is answered only with a menu noted as open. It is cleared
    // afterwards so that the next mouse press does not count as closing this menu.
    openMenu_ = static_cast<int>(m.WParam);
    RunMenus(openMenu_);
    openMenu_ = -1;
    PickTitle(-1);
    return;
  }
  if (m.Msg == WM_NEXTMENU && openMenu_ >= 0) {
    // For this message wParam is the arrow key pressed. Storing the neighbour is all that happens
    // here; RunMenus opens it after the present menu has closed.
    nextMenu_ = NeighbourWithMenu(openMenu_, static_cast<UINT>(m.WParam));
    m.Result = nextMenu_ >= 0 ? 1 : 0;
    return;
  }
  TToolBar2::WndProc(m);
}

}  // namespace tw::ui
