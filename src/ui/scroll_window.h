#pragma once
// TScrollWindow: a window with both scroll bars and its own scroll arithmetic (a line is 30
// pixels, a page the bar's page less 20).
#include <functional>

#include "ui/window.h"

namespace tw::ui {

using TScrollEvent = std::function<void(TWindow* sender, int dx, int dy)>;

class TScrollWindow : public TWindow {
 public:
  // Adds WS_HSCROLL and WS_VSCROLL to the style.
  TScrollWindow(win::HWND parent, win::DWORD exStyle, win::DWORD style);

  TScrollEvent OnScroll;  // after the contents moved

  int HorzRange() const;
  int VertRange() const;
  void SetHorzRange(int maximum);  // range 0..maximum
  void SetVertRange(int maximum);
  int HorzPage() const;
  int VertPage() const;
  void SetHorzPage(int page);
  void SetVertPage(int page);
  // The position setters move the bar only; the contents stay.
  int HorzPos() const;
  int VertPos() const;
  void SetHorzPos(int pos);
  void SetVertPos(int pos);

  // Bar 0 horizontal, 1 vertical: scrolls the contents (and child windows) to the position,
  // kept within minimum .. maximum - page.
  virtual void ScrollTo(int position, int bar);
  virtual void DoScroll(TMessage& message, int bar);

 protected:
  void Dispatch(TMessage& message) override;
};

}  // namespace tw::ui
