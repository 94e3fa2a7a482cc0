#pragma once
// TWindowPanel: a plain child container with a window class of its own.
#include "ui/window.h"

namespace tw::ui {

class TWindowPanel : public TWindow {
 public:
  // WS_CHILD and WS_CLIPCHILDREN; with client and window edges unless edged is false.
  explicit TWindowPanel(win::HWND parent, bool edged = true);
};

}  // namespace tw::ui
