#pragma once
// TMyButton: the system's push button; OnClick fires when the mouse button goes down on it.
#include <string>

#include "ui/window.h"

namespace tw::ui {

class TMyButton : public TWindow {
 public:
  explicit TMyButton(win::HWND parent);

 protected:
  void GetWindowClassName(std::string& name) override;
  void Dispatch(TMessage& message) override;
};

}  // namespace tw::ui
