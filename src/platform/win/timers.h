#pragma once
// Timers and the clock they read. Tests install the test clock and move it by hand; a timer is
// due when the clock has passed its interval since it was set or last fired.
#include <cstdint>

#include "platform/win/types.h"

namespace win {

// Milliseconds of the current clock (steady real time, or the test clock when installed).
DWORD GetTickCount();
uint64_t GetTickCount64();

// The test clock: installing it starts it at the given time; Advance moves it on.
void UseTestClock(uint64_t startMs = 0);
void AdvanceTestClock(uint64_t ms);
void UseRealClock();
bool IsTestClock();

// A timer of a window (or, with hwnd 0, of the thread, identified by the answer). Setting an
// existing identifier again restarts it. A due timer yields one WM_TIMER per queue check (no
// pile-up), with lParam the callback when one was given; DispatchMessage calls the callback.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC callback);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

}  // namespace win
