/*
 * Runs a script-built form as a producer and consumer of command texts on one thread. WndProc
 * appends a control's command when its notification arrives, and WaitCmd and PeekCmd pump messages
 * and hand the commands out in order of arrival. The records tie each window handle to its texts
 * and place, and hold controls weakly, so users must lock them first. ShowModal stores the list of
 * windows it disabled, and hiding or destroying the form gives them back through FormHide.
 */
#include "script/units/gui/script_form.h"

#include <time.h>
#include <unistd.h>

#include "core/exception.h"
#include "platform/win/win.h"
#include "platform/win/modal_loop.h"
#include "script/units/gui/form_markup.h"
#include "ui/window_utils.h"

namespace tw::script {

using namespace win;

namespace {

// Monotonic, so setting the system clock cannot stretch or cut a timeout; 5 s and 250000000 ns
// give 5250.
long long NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

}  // namespace

std::shared_ptr<TScriptForm> TScriptForm::Make() {
  return std::shared_ptr<TScriptForm>(ui::TWindow::Make<TScriptForm>());
}

TScriptForm::TScriptForm()
    : TGuiControl(TControlKind::Form, nullptr, WS_EX_TOPMOST,
                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) {}

void TScriptForm::AfterCreate() {
  TGuiControl::AfterCreate();
  SetText("ScriptForm");
}

TScriptForm::~TScriptForm() {
  // The other windows come back before the form goes.
  FormHide();
}

void TScriptForm::SetVisible(bool visible) {
  TGuiControl::SetVisible(visible);
  if (!visible) FormHide();
}

// The stored list marks the form as modal; without one there is nothing to undo, so hiding an
// ordinary form passes straight through.
void TScriptForm::FormHide() {
  if (!disabledWindows_) return;
  EndModalWindow(Handle());
  ui::EnableThreadWindows(std::move(disabledWindows_));
}

void TScriptForm::WndProc(ui::TMessage& m) {
  // The close box only hides the form: the script still holds it and reads its controls.
  if ((m.Msg == WM_SYSCOMMAND && m.WParam == SC_CLOSE) || m.Msg == WM_CLOSE) {
    // Returning here keeps the message from the default handling, which would destroy the window.
    SetVisible(false);
    return;
  }
  TGuiControl::WndProc(m);
  // LParam holds the control's window; it is zero for menus and accelerators, which have no record
  // to look up.
  if (m.Msg == WM_COMMAND && m.LParam) QueueCommandOf(reinterpret_cast<HWND>(m.LParam), false);
  if (m.Msg == WM_SIZE && !inRelayout_) Relayout();
}

void TScriptForm::QueueCommandOf(HWND control, bool change) {
  for (const TControlRecord& record : records_) {
    TGuiControl::Ptr c = record.Control.lock();
    if (!c || c->Handle() != control) continue;
    const std::string& command = change ? record.OnChange : record.OnClick;
    if (!command.empty()) commands_.push_back(command);
    return;
  }
}

// The flag stops a WM_SIZE raised during placement from starting a nested pass. It is cleared on
// an exception too, or later resizes would be ignored.
void TScriptForm::Relayout() {
  inRelayout_ = true;
  try {
    for (const TControlRecord& record : records_) {
      TGuiControl::Ptr control = record.Control.lock();
      TGuiControl::Ptr parent = record.Parent.lock();
      if (control && parent && control->WindowAlive())
        PlaceControl(*control, parent.get(), record.Top, record.Left, record.Height, record.Width);
    }
  } catch (...) {
    inRelayout_ = false;
    throw;
  }
  inRelayout_ = false;
}

// A dead control does not end the search, so a later live one with the same name can be found. The
// pointer returned does not keep the control alive.
TGuiControl* TScriptForm::FindControl(const std::string& name) const {
  for (const TControlRecord& record : records_)
    if (record.Name == name)
      if (TGuiControl::Ptr control = record.Control.lock()) return control.get();
  return nullptr;
}

std::string TScriptForm::WaitCmd() {
  CheckAlive();
  if (!GetVisible()) return "";
  // Handlers run inside the loop and may drop the last outside reference to the form.
  auto keep = shared_from_this();
  for (;;) {
    // Looked at before visibility, so a command queued just before the form hid is still returned.
    if (!commands_.empty()) {
      std::string command = std::move(commands_.front());
      commands_.pop_front();
      return command;
    }
    if (!WindowAlive() || !GetVisible()) return "";
    // Headless nothing arrives by itself: an empty queue ends the wait.
    if (!RunModalLoop([this] { return !commands_.empty() || !WindowAlive() || !GetVisible(); }) &&
        commands_.empty())
      return "";
  }
}

std::string TScriptForm::PeekCmd(int timeoutMs, bool removeIt) {
  CheckAlive();
  if (!GetVisible()) return "";
  auto keep = shared_from_this();
  const long long start = NowMs();
  for (;;) {
    if (!commands_.empty()) {
      std::string command = commands_.front();
      if (removeIt) commands_.pop_front();
      return command;
    }
    if (!WindowAlive() || !GetVisible()) return "";
    const int handled = PumpMessages();
    // With timeoutMs 50, the wait goes on at 50 ms elapsed and ends at 51.
    if (timeoutMs < 1 || NowMs() - start > timeoutMs) return "";
    if (handled == 0) usleep(1000);  // nothing to do: no need to spin hot
  }
}

void TScriptForm::ShowModal() {
  CheckAlive();
  if (GetVisible() || !GetEnabled()) throw core::Exception("Cannot make a visible window modal");
  ReleaseCapture();
  // Restores any earlier list before a new one replaces it.
  FormHide();
  disabledWindows_ = ui::DisableThreadWindowsForModal(nullptr);
  // Until it hides, the other windows' input is for none of them: clicks there are dropped,
  // not kept for after the form (as input typed ahead during work is).
  BeginModalWindow(Handle());
  TGuiControl::SetVisible(true);
  SetActiveWindow(Handle());
}

}  // namespace tw::script
