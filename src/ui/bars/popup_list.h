#pragma once
// TPopupList: every existing popup menu in creation order and, while it holds any, a hidden
// window whose menu messages go to each of them in turn (command identifiers are unique, so
// only the menu holding the item reacts).
#include <vector>

#include "ui/message.h"

namespace tw::ui {

class TPopupMenu;

class TPopupList {
 public:
  ~TPopupList();
  // The first popup makes the hidden window; the last one leaving destroys it.
  void Add(TPopupMenu* popup);
  void Remove(TPopupMenu* popup);
  win::HWND Window() const { return window_; }
  int Count() const { return static_cast<int>(popups_.size()); }

 private:
  void WndProc(TMessage& message);
  std::vector<TPopupMenu*> popups_;
  win::HWND window_ = nullptr;
};

TPopupList& PopupList();

}  // namespace tw::ui
