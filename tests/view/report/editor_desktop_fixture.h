#pragma once
// The editor fixture on the desktop back end (tw::testing::DesktopFixture). Include it last of all headers:
// Xlib's macros would break the window-system headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/win.h"
#include "view/report/editor_fixture.h"

#include "support/x_screen.h"

namespace tw::view::testing {

class EditorDesktopTest : public tw::testing::DesktopFixture<EditorTest> {
 protected:
  void ClickAt(win::POINT p) {
    RunProgram({"xdotool", "mousemove", std::to_string(p.x), std::to_string(p.y), "click", "1"});
  }
  // How many pixels of the window's part on the display are dark (text and lines).
  int DarkPixels(win::HWND top, const win::RECT& area) { return tw::testing::DarkPixelsShown(probe_, top, area); }

};

}  // namespace tw::view::testing
