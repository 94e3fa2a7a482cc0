#include "host/control/control_windows.h"

#include "host/control/vostrel_plugin.h"
#include "platform/win/constants.h"
#include "platform/win/window.h"
#include "ui/window.h"
#include "ui/window_panel.h"

namespace tw::host {

namespace {

class TControlPanel : public ui::TWindowPanel {
 public:
  TControlPanel(TVostrelPlugin& control, win::HWND parent) : TWindowPanel(parent), control_(control) {}

  void WndProc(ui::TMessage& m) override {
    if (m.Msg == win::WM_TIMER && m.WParam == kResizeTimerId) {
      control_.ApplyPendingBounds();
      return;
    }
    TWindowPanel::WndProc(m);
    if (m.Msg == win::WM_SIZE) control_.PanelResized();
  }

 private:
  TVostrelPlugin& control_;
};

class TControlFrame : public ui::TWindow {
 public:
  explicit TControlFrame(TVostrelPlugin& control)
      : TWindow(nullptr, 0, win::WS_OVERLAPPEDWINDOW | win::WS_CLIPCHILDREN), control_(control) {}

  void WndProc(ui::TMessage& m) override {
    if (m.Msg == win::WM_CLOSE) {
      control_.FrameCloseAsked();
      return;
    }
    TWindow::WndProc(m);
    if (m.Msg == win::WM_SIZE && control_.Panel()) {
      win::RECT r = ClientRect();
      control_.Panel()->SetBounds(0, 0, r.right - r.left, r.bottom - r.top);
    }
  }

 private:
  TVostrelPlugin& control_;
};

}  // namespace

std::unique_ptr<ui::TWindow> MakeControlPanel(TVostrelPlugin& control, win::HWND parent) {
  auto panel = ui::TWindow::Make<TControlPanel>(control, parent);
  panel->SetVisible(true);
  return panel;
}

std::unique_ptr<ui::TWindow> MakeControlFrame(TVostrelPlugin& control) {
  auto frame = ui::TWindow::Make<TControlFrame>(control);
  frame->SetText("Tallyweir 报表采集客户端");
  frame->SetBounds(60, 40, 1024, 720);
  return frame;
}

}  // namespace tw::host
