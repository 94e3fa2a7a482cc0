/*
 * Keeps the one installed back end and passes window changes on to it. A mutex guards the owning
 * pointer; atomic copies of the pointer and of the installing thread's number let the hooks test
 * without the lock. The window hooks do nothing on another thread or for its windows.
 */
#include "platform/win/back_end.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "platform/win/window.h"
#include "platform/win/window_state.h"

namespace win::detail {
namespace {

std::mutex& InstallMutex() {
  static std::mutex m;
  return m;
}
std::unique_ptr<BackEnd>& Installed() {
  static std::unique_ptr<BackEnd> b;
  return b;
}
std::atomic<BackEnd*> g_current{nullptr};
std::atomic<DWORD> g_thread{0};

}  // namespace

std::unique_ptr<BackEnd> InstallBackEnd(std::unique_ptr<BackEnd> backEnd) {
  std::lock_guard lock(InstallMutex());
  // Cleared before the thread changes, so the old pointer is not published beside the new thread's
  // number.
  g_current = nullptr;
  g_thread = backEnd ? CurrentThread() : 0;
  std::unique_ptr<BackEnd> old = std::move(Installed());
  Installed() = std::move(backEnd);
  g_current = Installed().get();
  return old;
}

BackEnd* ActiveBackEnd() {
  BackEnd* b = g_current;
  return b && g_thread == CurrentThread() ? b : nullptr;
}

bool ThreadHasBackEnd(DWORD thread) { return g_current && g_thread == thread; }

void WakeBackEnd() {
  if (g_thread == CurrentThread()) return;  // the back end's own thread is not waiting
  // The lock keeps the back end from being replaced and destroyed while Wake runs.
  std::lock_guard lock(InstallMutex());
  if (BackEnd* b = g_current) b->Wake();
}

void NoteTopLevelChanged(HWND hwnd) {
  BackEnd* b = ActiveBackEnd();
  Window* w = WindowOf(hwnd);
  if (b && w && w->thread == CurrentThread()) b->TopLevelChanged(hwnd);
}

namespace {
thread_local int t_together = 0;           // live TopLevelsEnabledTogether scopes
thread_local HWND t_enabledLast = nullptr;  // the last window enabled or disabled meanwhile
}  // namespace

void NoteTopLevelEnabled(HWND hwnd) {
  BackEnd* b = ActiveBackEnd();
  Window* w = WindowOf(hwnd);
  if (!b || !w || w->thread != CurrentThread()) return;
  if (t_together > 0) {
    t_enabledLast = hwnd;
    return;
  }
  b->TopLevelEnabled(hwnd);
}

TopLevelsEnabledTogether::TopLevelsEnabledTogether() { ++t_together; }

TopLevelsEnabledTogether::~TopLevelsEnabledTogether() {
  if (--t_together > 0) return;
  // Only the last window is told: after A, B and C were enabled in turn the back end hears of C,
  // if it still exists.
  HWND last = std::exchange(t_enabledLast, nullptr);
  if (last && IsWindow(last)) NoteTopLevelEnabled(last);
}

}  // namespace win::detail
