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

};

}  // namespace tw::view::testing
