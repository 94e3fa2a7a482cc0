#include "ui/window_panel.h"

#include "platform/win/constants.h"

namespace tw::ui {

TWindowPanel::TWindowPanel(win::HWND parent, bool edged)
    : TWindow(parent, edged ? win::WS_EX_CLIENTEDGE | win::WS_EX_WINDOWEDGE : 0,
              win::WS_CHILD | win::WS_CLIPCHILDREN) {}

void TWindowPanel::Dispatch(TMessage& m) {
  // Nothing else paints a container: the class brush fills it.
  if (m.Msg == win::WM_ERASEBKGND) {
    DefaultHandler(m);
    return;
  }
  TWindow::Dispatch(m);
}

}  // namespace tw::ui
