/*
 * Relays Win32 menu messages to the popup menus registered in it. PopupList hands out one list for
 * the whole program, and its hidden window lives from the first Add to the last Remove.
 * ForwardToPopupList sends another window's message there synchronously, so WndProc has offered it
 * to the menus before the call returns.
 */
#include "ui/bars/popup_list.h"

#include <algorithm>

#include "platform/win/win.h"
#include "ui/bars/menu_item.h"
#include "ui/window_utils.h"

namespace tw::ui {

using namespace win;

TPopupList::~TPopupList() {
  if (window_) DestroyMessageWindow(window_);
}

void TPopupList::Add(TPopupMenu* popup) {
  if (popups_.empty() && !window_) window_ = CreateMessageWindow([this](TMessage& m) { WndProc(m); });
  popups_.push_back(popup);
}

void TPopupList::Remove(TPopupMenu* popup) {
  popups_.erase(std::remove(popups_.begin(), popups_.end(), popup), popups_.end());
  if (popups_.empty() && window_) {
    DestroyMessageWindow(window_);
    window_ = nullptr;
  }
}

void TPopupList::WndProc(TMessage& m) {
  // A command may free menus (a submenu that refills itself): walk a copy and skip the gone.
  std::vector<TPopupMenu*> snapshot = popups_;
  for (TPopupMenu* popup : snapshot)
    if (std::find(popups_.begin(), popups_.end(), popup) != popups_.end()) popup->PassMenuMessage(m);
  // Menu messages end here with the Result the popups left. window_ is tested because a popup's
  // command may have removed the last menu and, with it, the window.
  if (!IsMenuMessage(m.Msg) && window_) m.Result = DefWindowProc(window_, m.Msg, m.WParam, m.LParam);
}

TPopupList& PopupList() {
  static TPopupList list;
  return list;
}

bool IsMenuMessage(UINT msg) {
  return msg == WM_DRAWITEM || msg == WM_COMMAND || msg == WM_INITMENUPOPUP || msg == WM_MENUSELECT;
}

bool ForwardToPopupList(const TMessage& m) {
  HWND w = PopupList().Window();
  if (!w) return false;
  SendMessage(w, m.Msg, m.WParam, m.LParam);
  return true;
}

HWND PopupListWindow() { return PopupList().Window(); }

}  // namespace tw::ui
