#pragma once
// The editor fixture on the desktop back end: a private X server, the desktop started on it and
// a second connection that looks at what the display shows. Include it last of all headers:
// Xlib's macros would break the window-system headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "support/x_session.h"
#include "view/report/editor_fixture.h"

#include "support/x_screen.h"

namespace tw::view::testing {

class EditorDesktopTest : public EditorTest {
 protected:
  void SetUp() override {
    std::string reason;
    if (!server_.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    ASSERT_TRUE(win::StartDesktop(server_.Display().c_str()));
    probe_ = XOpenDisplay(server_.Display().c_str());
    ASSERT_NE(probe_, nullptr);
    EditorTest::SetUp();
  }
  void TearDown() override {
    if (!probe_) return;
    EditorTest::TearDown();
    win::StopDesktop();
    XCloseDisplay(probe_);
  }
  // Runs another program against the display while the queue keeps running.
  void RunProgram(const std::vector<std::string>& argv) {
    tw::testing::XProgram program(argv, server_.Display());
    ASSERT_TRUE(program.Started()) << argv[0];
    EXPECT_TRUE(tw::testing::PumpUntil([&] { return program.Finished(); })) << argv[0];
    EXPECT_EQ(program.ExitCode(), 0) << argv[0];
  }
  void ClickAt(win::POINT p) {
    RunProgram({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
  }
  // How many pixels of the window's part on the display are dark (text and lines).
  int DarkPixels(win::HWND top, const win::RECT& area) {
    XImage* image = XGetImage(probe_, win::DesktopWindowId(top), area.left, area.top, area.right - area.left,
                              area.bottom - area.top, AllPlanes, ZPixmap);
    if (!image) return -1;
    int dark = 0;
    for (int y = 0; y < area.bottom - area.top; ++y)
      for (int x = 0; x < area.right - area.left; ++x) {
        XColor c;
        c.pixel = XGetPixel(image, x, y);
        XQueryColor(probe_, DefaultColormap(probe_, 0), &c);
        dark += c.red < 0x4000 && c.green < 0x4000 && c.blue < 0x4000;
      }
    XDestroyImage(image);
    return dark;
  }

  tw::testing::XvfbServer server_;
  Display* probe_ = nullptr;
};

}  // namespace tw::view::testing
