/*
 * Turns the system menu's close command into a call of the registered handler followed by hiding,
 * and leaves other messages to TWindow.
 */
#include "view/audit/audit_tool_win.h"

#include "platform/win/constants.h"
#include "platform/win/window.h"

namespace tw::view {

namespace {
constexpr win::WPARAM kScClose = 0xF060;  // the system menu's close command
}

TToolWin::TToolWin()
    : TWindow(nullptr, win::WS_EX_TOOLWINDOW,
              win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::WS_THICKFRAME |
                  win::WS_CLIPCHILDREN) {}

void TToolWin::SetCloseHandler(TCloseHandler handler, TAuditListView* list) {
  OnClose_ = std::move(handler);
  List_ = list;
}

void TToolWin::WndProc(ui::TMessage& message) {
  // Windows uses the low four bits of this WParam internally, so they are masked off before the
  // comparison.
  if (message.Msg == win::WM_SYSCOMMAND && (message.WParam & 0xFFF0) == kScClose) {
    if (OnClose_) OnClose_(List_, message.Msg, message.WParam);
    SetVisible(false);
    message.Result = 0;
    return;
  }
  TWindow::WndProc(message);
}

}  // namespace tw::view
