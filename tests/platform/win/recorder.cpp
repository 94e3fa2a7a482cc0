/*
 * Logs the messages that reach windows of one shared class, in order of arrival across windows, so
 * that a test can read back the sequence for one window or for a chosen set of messages.
 */
#include "recorder.h"

#include <algorithm>

namespace tw::testing {

using namespace win;

namespace {
LRESULT RecorderProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Logged before the default handling, so a message that DefWindowProc sends in turn lands after
  // the one that caused it.
  RecorderLog().push_back(Recorded{hwnd, msg, wParam, lParam});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}
}  // namespace

const char* RecorderClass() {
  static bool registered = [] {
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = RecorderProc;
    wc.hInstance = ModuleInstance();
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = "TwRecorder";
    return RegisterClass(wc) != 0;
  }();
  (void)registered;
  return "TwRecorder";
}

// One log serves all recorder windows and is not emptied here; entries pile up until a caller
// clears it.
std::vector<Recorded>& RecorderLog() {
  static std::vector<Recorded> log;
  return log;
}

std::vector<UINT> Messages(HWND hwnd, const std::vector<UINT>& only) {
  std::vector<UINT> out;
  for (const auto& r : RecorderLog()) {
    if (hwnd && r.hwnd != hwnd) continue;
    if (!only.empty() && std::find(only.begin(), only.end(), r.message) == only.end()) continue;
    out.push_back(r.message);
  }
  return out;
}

HWND MakeRecorder(HWND parent, int x, int y, int w, int h, DWORD style) {
  return CreateWindowEx(0, RecorderClass(), "", style, x, y, w, h, parent, nullptr,
                        ModuleInstance(), nullptr);
}

}  // namespace tw::testing
