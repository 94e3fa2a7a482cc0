#pragma once
// TWinCanvas: a canvas on the device context of a toolkit window (GetDC on its handle),
// released when the canvas goes or is bound to another window.
#include "ui/canvas.h"

namespace tw::ui {

class TWindow;

class TWinCanvas : public TCanvas {
 public:
  // Raises "can not getdc!" when the window gives no DC.
  explicit TWinCanvas(TWindow* window);
  ~TWinCanvas() override;
  void Bind(TWindow* window);
  TWindow* Window() const { return window_; }

 private:
  void Unbind();
  TWindow* window_ = nullptr;
  win::HWND hwnd_ = nullptr;
};

}  // namespace tw::ui
