#pragma once
// A private X server with the desktop back end started on it, a second connection that looks at
// the display, and xdotool run against it while the queue keeps running. Include it after the
// window-system headers: Xlib's macros would break them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "support/x_session.h"
#include "support/x_screen.h"

namespace tw::testing {

class TDesktopSession {
 public:
  // False, with the reason, when no X server could be had or the desktop did not start.
  bool Start(std::string* reason) {
    if (!server_.Start(reason)) return false;
    if (!win::StartDesktop(server_.Display().c_str())) {
      *reason = "the desktop back end did not start";
      return false;
    }
    probe_ = XOpenDisplay(server_.Display().c_str());
    if (!probe_) *reason = "no second connection to the display";
    return probe_ != nullptr;
  }
  void Stop() {
    if (!probe_) return;
    win::StopDesktop();
    XCloseDisplay(probe_);
    probe_ = nullptr;
  }
  bool Started() const { return probe_ != nullptr; }
  Display* Probe() const { return probe_; }

  void Run(const std::vector<std::string>& argv) {
    XProgram program(argv, server_.Display());
    ASSERT_TRUE(program.Started()) << argv[0];
    EXPECT_TRUE(PumpUntil([&] { return program.Finished(); })) << argv[0];
    EXPECT_EQ(program.ExitCode(), 0) << argv[0];
  }
  // Moves the pointer to a screen point and clicks the left button that many times.
  void MouseTo(win::POINT screen, int clicks = 0) {
    std::vector<std::string> argv{"xdotool", "mousemove", std::to_string(screen.x), std::to_string(screen.y)};
    if (clicks > 0) argv.insert(argv.end(), {"click", "--repeat", std::to_string(clicks), "--delay", "60", "1"});
    Run(argv);
  }
  // Whether the display shows the top-level window as the layer painted it (waiting for it).
  bool ShowsAsPainted(win::HWND top) { return PumpUntil([&] { return ScreenMatches(probe_, top); }); }
  // How many pixels of the area of the top-level window's client area the test accepts.
  template <class Accept>
  int CountPixels(win::HWND top, const win::RECT& area, Accept accept) {
    return CountShownPixels(probe_, top, area, accept);
  }

 private:
  XvfbServer server_;
  Display* probe_ = nullptr;
};

}  // namespace tw::testing
