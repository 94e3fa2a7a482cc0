/*
 * Builds the two native windows around a TVostrelPlugin and turns their messages into calls on it.
 * The panel passes on its resize timer and its size changes; the frame passes on the close
 * request, stretches the panel over its client area and keeps its title in step with the open
 * task. Both hold only a reference to the control, so the control must outlive them.
 */
#include "host/control/control_windows.h"

#include "host/control/vostrel_plugin.h"
#include "model/task/task.h"
#include "platform/win/constants.h"
#include "platform/win/timers.h"
#include "platform/win/window.h"
#include "ui/window.h"
#include "ui/window_panel.h"
#include "view/workspace/workspace.h"

namespace tw::host {

namespace {

class TControlPanel : public ui::TWindowPanel {
 public:
  TControlPanel(TVostrelPlugin& control, win::HWND parent) : TWindowPanel(parent), control_(control) {}

  void WndProc(ui::TMessage& m) override {
    // The tick ends here; timers with another id go on to the base class.
    if (m.Msg == win::WM_TIMER && m.WParam == kResizeTimerId) {
      control_.ApplyPendingBounds();
      return;
    }
    TWindowPanel::WndProc(m);
    // The base class handles the new size first, so the control hears of it afterwards.
    if (m.Msg == win::WM_SIZE) control_.PanelResized();
  }

 private:
  TVostrelPlugin& control_;
};

constexpr const char* kProductTitle = "Tallyweir 报表采集客户端";
constexpr win::UINT_PTR kTitleTimerId = 2;

class TControlFrame : public ui::TWindow {
 public:
  explicit TControlFrame(TVostrelPlugin& control)
      : TWindow(nullptr, 0, win::WS_OVERLAPPEDWINDOW | win::WS_CLIPCHILDREN), control_(control) {}

  void WndProc(ui::TMessage& m) override {
    // The message does not reach the base class: what becomes of the frame is left to the control.
    if (m.Msg == win::WM_CLOSE) {
      control_.FrameCloseAsked();
      return;
    }
    // Units and periods change by menu, by page command and by script alike: the title follows.
    if (m.Msg == win::WM_TIMER && m.WParam == kTitleTimerId) {
      const std::string title = FrameTitle(control_);
      // Compared first, so that an unchanged title is not set again at every tick.
      if (title != GetText()) SetText(title);
      return;
    }
    TWindow::WndProc(m);
    // A size message can come while the control has no panel yet.
    if (m.Msg == win::WM_SIZE && control_.Panel()) {
      win::RECT r = ClientRect();
      control_.Panel()->SetBounds(0, 0, r.right - r.left, r.bottom - r.top);
    }
  }

 private:
  TVostrelPlugin& control_;
};

}  // namespace

std::string FrameTitle(TVostrelPlugin& control) {
  view::TRpWorkSpace* workspace = control.Workspace();
  model::TTask* task = workspace ? workspace->Task() : nullptr;
  if (!task) return kProductTitle;
  std::string title = task->Caption.empty() ? task->Name : task->Caption;
  const model::TBbh& unit = task->CurrentBbh;
  // Unit "001" named "North" adds " - North（001）"; without a name it adds " - 001".
  if (!unit.id.empty()) title += " - " + (unit.name.empty() ? unit.id : unit.name + "（" + unit.id + "）");
  if (!task->CurrentBbq.empty()) title += " - " + task->GetCurrentBbqText(true);
  return title + " - " + kProductTitle;
}

std::unique_ptr<ui::TWindow> MakeControlPanel(TVostrelPlugin& control, win::HWND parent) {
  auto panel = ui::TWindow::Make<TControlPanel>(control, parent);
  panel->SetVisible(true);
  return panel;
}

std::unique_ptr<ui::TWindow> MakeControlFrame(TVostrelPlugin& control) {
  auto frame = ui::TWindow::Make<TControlFrame>(control);
  frame->SetText(kProductTitle);
  frame->SetBounds(60, 40, 1024, 720);
  // With no callback the ticks arrive as WM_TIMER in the frame's WndProc, twice a second; until
  // the first one the plain product title shows.
  win::SetTimer(frame->Handle(), kTitleTimerId, 500, nullptr);
  return frame;
}

}  // namespace tw::host
