#include "platform/win/busy_work.h"

#include <algorithm>
#include <vector>

#include "platform/win/back_end.h"
#include "platform/win/constants.h"
#include "platform/win/modal_loop.h"
#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win {
namespace {

struct Work {
  int depth = 0;                // nested works
  int questions = 0;            // questions it asks that show now
  HWND modalAround = nullptr;   // the modal window the work began in, if any
  std::vector<HWND> disabled;   // by the work, in the order it disabled them
  HWND focus = nullptr;         // where the keys were when it disabled the first
  HWND active = nullptr;
};

thread_local Work t_work;

// A window the person types into: shown, enabled, top-level, neither a window that shows the
// program at work (its 取消 stays for the person) nor a drop-down, menu or tip.
bool TakesKeys(HWND h) {
  const detail::Window* w = detail::WindowOf(h);
  if (!w || w->parent || !IsWindowVisible(h) || !IsWindowEnabled(h)) return false;
  if (w->exStyle & WS_EX_NOACTIVATE) return false;
  const bool captioned = (w->style & WS_CAPTION) == WS_CAPTION;
  return captioned || !(w->style & WS_POPUP) || !w->owner;
}

// Gives the windows back, the keys where they were when the work took them (unless the work
// put them somewhere itself).
void EnableWorkWindows() {
  if (t_work.disabled.empty()) return;
  const std::vector<HWND> disabled = std::move(t_work.disabled);
  t_work.disabled.clear();
  {
    detail::TopLevelsEnabledTogether together;
    for (HWND h : disabled)
      if (IsWindow(h)) EnableWindow(h, TRUE);
  }
  if (!GetActiveWindow() && t_work.active && IsWindow(t_work.active)) SetActiveWindow(t_work.active);
  if (!GetFocus() && t_work.focus && IsWindow(t_work.focus) && IsWindowVisible(t_work.focus)) SetFocus(t_work.focus);
  t_work.focus = t_work.active = nullptr;
}

}  // namespace

BusyWork::BusyWork() {
  if (t_work.depth++ == 0) t_work.modalAround = InnermostModalWindow();
}

BusyWork::~BusyWork() {
  if (--t_work.depth > 0) return;
  EnableWorkWindows();
  t_work.modalAround = nullptr;
}

BusyWorkQuestion::BusyWorkQuestion() {
  ++t_work.questions;
  EnableWorkWindows();
}

BusyWorkQuestion::~BusyWorkQuestion() { --t_work.questions; }

namespace detail {

void QueueRunsDuringWork() {
  if (t_work.depth == 0 || t_work.questions > 0 || !ActiveBackEnd()) return;
  // A window the work made modal (a preview) is the person's to work in.
  if (InnermostModalWindow() != t_work.modalAround) return;
  std::vector<HWND> taking;
  ForEachThreadWindow(0, [&](HWND h) {
    if (TakesKeys(h)) taking.push_back(h);
    return true;
  });
  if (taking.empty()) return;
  if (t_work.disabled.empty()) {
    t_work.focus = GetFocus();
    t_work.active = GetActiveWindow();
  }
  TopLevelsEnabledTogether together;
  for (HWND h : taking) {
    t_work.disabled.push_back(h);
    EnableWindow(h, FALSE);
  }
}

}  // namespace detail

}  // namespace win
