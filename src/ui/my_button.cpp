#include "ui/my_button.h"

#include "platform/win/constants.h"

namespace tw::ui {

TMyButton::TMyButton(win::HWND parent) : TWindow(parent, 0, 0x40005F00u) {}

void TMyButton::GetWindowClassName(std::string& name) { name = "button"; }

void TMyButton::Dispatch(TMessage& m) {
  TWindow::Dispatch(m);
  // The button's own handling ran first (default processing); the click is reported on press.
  if (m.Msg == win::WM_LBUTTONDOWN && OnClick) OnClick(this);
}

}  // namespace tw::ui
