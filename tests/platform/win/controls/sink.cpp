/*
 * Records the WM_COMMAND and WM_NOTIFY messages that reach a plain popup window, so that tests can
 * check what controls tell their parent. The window procedure appends to one static log and lets a
 * replaceable function answer notifications. MakeSink empties the log and removes the answer, so
 * an answer has to be set after it.
 */
#include "sink.h"

namespace tw::testing {

using namespace win;

namespace {

NotifyAnswer& Answer() {
  static NotifyAnswer a;
  return a;
}

LRESULT SinkProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    SinkLog().push_back(Notice{msg, HIWORD(wParam), LOWORD(wParam)});
    return 0;
  }
  if (msg == WM_NOTIFY) {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    // Logged before the answer runs, so notices that the answer itself provokes come later in the
    // log.
    SinkLog().push_back(Notice{msg, h->code, static_cast<int>(h->idFrom)});
    return Answer() ? Answer()(h) : 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

HWND MakeSink(int x, int y, int w, int h) {
  static bool registered = [] {
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = SinkProc;
    wc.hInstance = ModuleInstance();
    wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    wc.lpszClassName = "TwSink";
    return RegisterClass(wc) != 0;
  }();
  (void)registered;
  SinkLog().clear();
  SetSinkAnswer(nullptr);
  return CreateWindowEx(0, "TwSink", "", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, ModuleInstance(), nullptr);
}

std::vector<Notice>& SinkLog() {
  static std::vector<Notice> log;
  return log;
}

void SetSinkAnswer(NotifyAnswer answer) { Answer() = std::move(answer); }

std::vector<UINT> SinkCodes(UINT message) {
  std::vector<UINT> out;
  for (const Notice& n : SinkLog())
    if (n.message == message) out.push_back(n.code);
  return out;
}

}  // namespace tw::testing
