#pragma once
// TWindowPanel: a plain child container with a window class of its own. Where no child covers
// it, it shows its class colour (not what was on the screen there before).
#include "ui/window.h"

namespace tw::ui {

class TWindowPanel : public TWindow {
 public:
  // WS_CHILD and WS_CLIPCHILDREN; with client and window edges unless edged is false.
  explicit TWindowPanel(win::HWND parent, bool edged = true);

 protected:
  void Dispatch(TMessage& message) override;
};

}  // namespace tw::ui
