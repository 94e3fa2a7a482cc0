#include "ui/window_panel.h"

#include "platform/win/constants.h"

namespace tw::ui {

TWindowPanel::TWindowPanel(win::HWND parent)
    : TWindow(parent, win::WS_EX_CLIENTEDGE | win::WS_EX_WINDOWEDGE, win::WS_CHILD | win::WS_CLIPCHILDREN) {}

}  // namespace tw::ui
