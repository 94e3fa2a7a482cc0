/*
 * Keeps one process-wide list of timers behind a mutex and turns due entries into WM_TIMER
 * messages when a thread asks for them. SetTimer records an absolute due time, TakeDueTimer picks
 * the earliest due entry of the calling thread, and MsUntilNextTimer tells how long that thread
 * may wait. All of them read GetTickCount64, which follows either the monotonic clock or a counter
 * moved by hand. Callbacks are not called here; they travel in the message's lParam.
 */
#include "platform/win/timers.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <time.h>
#include <vector>

#include "platform/win/constants.h"
#include "platform/win/window_state.h"

namespace win {
namespace detail {
namespace {

// Atomic because GetTickCount64 reads the clock state without holding the timers mutex.
std::atomic<bool> g_testClock{false};
std::atomic<uint64_t> g_testNow{0};

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC callback;
  // An absolute time on GetTickCount64's scale; a timer whose due equals now already counts as
  // due.
  uint64_t due;
  DWORD thread;
};

std::mutex& TimersMutex() {
  static std::mutex m;
  return m;
}
std::vector<Timer>& Timers() {
  static std::vector<Timer> t;
  return t;
}
UINT_PTR g_nextThreadTimer = 0x7000;

// Timers shorter than this fire at this interval, as on the system the toolkit was made for.
constexpr UINT kMinimumElapse = 10;

}  // namespace

void DropTimersOf(HWND hwnd) {
  std::lock_guard lock(TimersMutex());
  std::erase_if(Timers(), [&](const Timer& t) { return t.hwnd == hwnd; });
}

// Without remove the due time stays, so the next call answers the same timer again. With remove, a
// timer of 10 ms due at 100 and taken at 135 is next due at 145, not 110.
bool TakeDueTimer(HWND filter, UINT minFilter, UINT maxFilter, bool remove, MSG* msg) {
  if (!(minFilter == 0 && maxFilter == 0) && !(WM_TIMER >= minFilter && WM_TIMER <= maxFilter))
    return false;
  uint64_t now = GetTickCount64();
  DWORD thread = CurrentThread();
  std::lock_guard lock(TimersMutex());
  Timer* best = nullptr;
  for (Timer& t : Timers()) {
    if (t.thread != thread || t.due > now) continue;
    if (filter && t.hwnd != filter) continue;
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  *msg = MSG{};
  msg->hwnd = best->hwnd;
  msg->message = WM_TIMER;
  msg->wParam = best->id;
  msg->lParam = reinterpret_cast<LPARAM>(best->callback);
  msg->time = static_cast<DWORD>(now);
  // A timer that was due several times over fires once; the next one is an interval away.
  if (remove) best->due = now + best->elapse;
  return true;
}

// Answers -1 when the thread has no timer and 0 when one is already due.
long long MsUntilNextTimer() {
  uint64_t now = GetTickCount64();
  DWORD thread = CurrentThread();
  std::lock_guard lock(TimersMutex());
  long long best = -1;
  for (const Timer& t : Timers()) {
    if (t.thread != thread) continue;
    // Both times are unsigned, so an overdue timer must be caught before subtracting or the
    // difference would wrap to a huge wait.
    long long left = t.due > now ? static_cast<long long>(t.due - now) : 0;
    if (best < 0 || left < best) best = left;
  }
  return best;
}

}  // namespace detail

using namespace detail;

uint64_t GetTickCount64() {
  if (g_testClock) return g_testNow;
  // <chrono> cannot be compiled with the GBK execution character set; the monotonic clock is
  // read directly. It starts above zero, so that a time of 0 never means "now".
  auto now = [] {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
  };
  static const uint64_t start = now();
  return 1000 + (now() - start);
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

void UseTestClock(uint64_t startMs) {
  // The time is stored before the switch, so a thread that sees the test clock on also sees its
  // start time.
  g_testNow = startMs;
  g_testClock = true;
}

void AdvanceTestClock(uint64_t ms) { g_testNow += ms; }

void UseRealClock() { g_testClock = false; }

bool IsTestClock() { return g_testClock; }

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC callback) {
  if (hwnd && !WindowOf(hwnd)) return 0;
  UINT elapse = std::max(elapseMs, kMinimumElapse);
  uint64_t now = GetTickCount64();
  std::lock_guard lock(TimersMutex());
  // Thread timers ignore the given id and always get a new one, so the search below never restarts
  // one.
  if (!hwnd) id = ++g_nextThreadTimer;
  for (Timer& t : Timers()) {
    if (t.hwnd == hwnd && t.id == id && hwnd) {
      t.elapse = elapse;
      t.callback = callback;
      t.due = now + elapse;
      return id ? id : 1;
    }
  }
  Timers().push_back(Timer{hwnd, id, elapse, callback, now + elapse, CurrentThread()});
  return id ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(TimersMutex());
  size_t before = Timers().size();
  std::erase_if(Timers(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return Timers().size() != before;
}

}  // namespace win
