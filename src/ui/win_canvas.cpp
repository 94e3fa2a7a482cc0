/*
 * Holds a window's device context for a canvas and gives it back in Unbind, which Bind runs first,
 * so a failed Bind leaves the canvas without one.
 */
#include "ui/win_canvas.h"

#include "core/exception.h"
#include "platform/win/dc.h"
#include "ui/window.h"

namespace tw::ui {

TWinCanvas::TWinCanvas(TWindow* window) { Bind(window); }

TWinCanvas::~TWinCanvas() { Unbind(); }

void TWinCanvas::Bind(TWindow* window) {
  Unbind();
  win::HDC dc = window ? win::GetDC(window->Handle()) : nullptr;
  if (!dc) throw core::Exception("can not getdc!");
  window_ = window;
  hwnd_ = window->Handle();
  SetHandle(dc);
}

void TWinCanvas::Unbind() {
  win::HDC dc = Handle();
  SetHandle(nullptr);
  // ReleaseDC needs the window the context came from, so hwnd_ is cleared afterwards.
  if (dc) win::ReleaseDC(hwnd_, dc);
  window_ = nullptr;
  hwnd_ = nullptr;
}

}  // namespace tw::ui
