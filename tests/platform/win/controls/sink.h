#pragma once
// A parent window for control tests: it records the commands and notifications its children
// send (the notification's code and sender at the moment it arrives) and can answer them.
#include <functional>
#include <vector>

#include "../window_fixture.h"
#include "platform/win/win.h"

namespace tw::testing {

struct Notice {
  win::UINT message;  // WM_COMMAND or WM_NOTIFY
  win::UINT code;     // the notification code
  int id;             // the control's identifier
};

// Answers a WM_NOTIFY (the header points at the control's structure); 0 by default.
using NotifyAnswer = std::function<win::LRESULT(win::NMHDR*)>;

win::HWND MakeSink(int x, int y, int w, int h);
std::vector<Notice>& SinkLog();
void SetSinkAnswer(NotifyAnswer answer);
// The codes of the recorded notices of one kind, in order.
std::vector<win::UINT> SinkCodes(win::UINT message);

// Control tests: fixed font metrics and a sink window as the parent of the controls made.
class ControlTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    win::SetFixedFontMetrics(true);
    parent_ = Keep(MakeSink(100, 100, 500, 300));
  }
  win::HWND Make(const char* cls, win::DWORD style, int x, int y, int w, int h, int id = 7) {
    return win::CreateWindowEx(0, cls, "", win::WS_CHILD | win::WS_VISIBLE | style, x, y, w, h, parent_,
                               reinterpret_cast<win::HMENU>(static_cast<uintptr_t>(id)), nullptr, nullptr);
  }
  static win::LPARAM Text(const char* s) { return reinterpret_cast<win::LPARAM>(s); }
  win::HWND parent_ = nullptr;
};

}  // namespace tw::testing
