#pragma once
// A window class that records the messages its windows receive, for order tests.
#include <string>
#include <vector>

#include "platform/win/win.h"

namespace tw::testing {

struct Recorded {
  win::HWND hwnd;
  win::UINT message;
  win::WPARAM wParam;
  win::LPARAM lParam;
};

// Registers the class "TwRecorder" once; every message goes to the log, then DefWindowProc.
const char* RecorderClass();
std::vector<Recorded>& RecorderLog();
// The message numbers of the log for one window (all windows when hwnd is 0), filtered to the
// given set when it is not empty.
std::vector<win::UINT> Messages(win::HWND hwnd, const std::vector<win::UINT>& only = {});
win::HWND MakeRecorder(win::HWND parent, int x, int y, int w, int h, win::DWORD style);

}  // namespace tw::testing
