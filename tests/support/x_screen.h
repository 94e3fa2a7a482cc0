#pragma once
// What the desktop tests ask of the private X display: a fixture that runs another fixture on
// the desktop back end of a private X server, comparing the display with the layer's painting
// of a window, screenshots, and keys for characters to type. Include it after the
// window-system headers: Xlib's macros (None, Bool, Status) would break them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win/desktop/desktop.h"
#include "platform/win/win.h"
#include "support/pump_until.h"
#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace tw::testing {

// The base fixture on the desktop back end: a private X server, the desktop started on it and a
// second connection (probe_) that looks at what the display shows; skipped without an X server.
template <class Base>
class DesktopFixture : public Base {
 protected:
  void SetUp() override {
    std::string reason;
    if (!server_.Start(&reason)) GTEST_SKIP() << "no X server for the desktop tests: " << reason;
    ASSERT_TRUE(win::StartDesktop(server_.Display().c_str()));
    probe_ = XOpenDisplay(server_.Display().c_str());
    ASSERT_NE(probe_, nullptr);
    Base::SetUp();
  }
  void TearDown() override {
    if (!probe_) return;
    Base::TearDown();
    win::StopDesktop();
    XCloseDisplay(probe_);
  }
  // Runs another program against the display while the queue keeps running.
  void RunProgram(const std::vector<std::string>& argv) {
    XProgram program(argv, server_.Display());
    ASSERT_TRUE(program.Started()) << argv[0];
    EXPECT_TRUE(PumpUntil([&] { return program.Finished(); })) << argv[0];
    EXPECT_EQ(program.ExitCode(), 0) << argv[0];
  }

  XvfbServer server_;
  Display* probe_ = nullptr;
};

// The whole display as a PNG named name + ".png" in $TW_DESKTOP_SHOTS, to look at; nothing
// when the variable is not set or the display cannot be read.
inline void SaveDisplayShot(Display* display, const std::string& name) {
  const char* folder = std::getenv("TW_DESKTOP_SHOTS");
  if (!folder) return;
  const int width = DisplayWidth(display, 0), height = DisplayHeight(display, 0);
  XImage* image = XGetImage(display, DefaultRootWindow(display), 0, 0, width, height, AllPlanes, ZPixmap);
  if (!image) return;
  win::HBITMAP shot = win::CreateImageBitmap(width, height, false);
  win::BitmapPixels pixels = win::GetBitmapPixels(shot);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.data[y * pixels.stride + x] = static_cast<uint32_t>(XGetPixel(image, x, y)) | 0xFF000000u;
  win::SaveBitmapPng(shot, std::string(folder) + "/" + name + ".png");
  win::DeleteObject(shot);
  XDestroyImage(image);
}

// Whether the display shows exactly the top-level window's client area as the layer painted it.
inline bool ScreenMatches(Display* display, win::HWND top) {
  ::Window xid = win::DesktopWindowId(top);
  win::RECT client;
  win::GetClientRect(top, &client);
  XWindowAttributes a;
  if (!xid || !XGetWindowAttributes(display, xid, &a) || a.map_state != IsViewable) return false;
  if (a.width != client.right || a.height != client.bottom) return false;
  XImage* image = XGetImage(display, xid, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return false;
  // The layer's pixels of the client area, copied out through a bitmap.
  win::HDC dc = win::GetDC(top);
  win::HDC copy = win::CreateCompatibleDC(dc);
  win::HBITMAP bitmap = win::CreateCompatibleBitmap(dc, a.width, a.height);
  win::HGDIOBJ old = win::SelectObject(copy, bitmap);
  win::BitBlt(copy, 0, 0, a.width, a.height, dc, 0, 0, win::SRCCOPY);
  win::BitmapPixels ours = win::GetBitmapPixels(bitmap);
  // Each colour to the precision the screen keeps of it.
  Visual* visual = DefaultVisual(display, 0);
  struct Channel {
    unsigned long mask;
    int from;  // where the component sits in our 0x00RRGGBB pixels
  } channels[] = {{visual->red_mask, 16}, {visual->green_mask, 8}, {visual->blue_mask, 0}};
  bool same = true;
  for (int y = 0; y < a.height && same; ++y)
    for (int x = 0; x < a.width && same; ++x) {
      unsigned long theirs = XGetPixel(image, x, y);
      uint32_t mine = ours.data[y * ours.stride + x];
      for (const Channel& c : channels) {
        int bits = __builtin_popcountl(c.mask);
        unsigned long shown = (theirs & c.mask) >> __builtin_ctzl(c.mask);
        same = same && shown == (((mine >> c.from) & 0xFF) >> (8 - bits));
      }
    }
  win::SelectObject(copy, old);
  win::DeleteObject(bitmap);
  win::DeleteDC(copy);
  win::ReleaseDC(top, dc);
  XDestroyImage(image);
  return same;
}

// Which pixels of an area of the top-level window (in its own coordinates) the display shows
// in colours the test accepts (accept(r, g, b), 8 bits each): a row after row of '#' (accepted)
// and '.', each row ended by '\n'; empty when it cannot be read.
template <class Accept>
std::string ShownMask(Display* display, win::HWND top, const win::RECT& area, Accept accept) {
  XImage* image = XGetImage(display, win::DesktopWindowId(top), area.left, area.top, area.right - area.left,
                            area.bottom - area.top, AllPlanes, ZPixmap);
  if (!image) return {};
  // The colours straight from the true-colour masks: a colour look-up per pixel asks the
  // server each time.
  Visual* visual = DefaultVisual(display, 0);
  auto component = [](unsigned long pixel, unsigned long mask) {
    const int bits = __builtin_popcountl(mask);
    const unsigned long value = (pixel & mask) >> __builtin_ctzl(mask);
    return static_cast<int>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
  };
  std::string mask;
  for (int y = 0; y < area.bottom - area.top; ++y) {
    for (int x = 0; x < area.right - area.left; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      mask += accept(component(pixel, visual->red_mask), component(pixel, visual->green_mask),
                     component(pixel, visual->blue_mask))
                  ? '#'
                  : '.';
    }
    mask += '\n';
  }
  XDestroyImage(image);
  return mask;
}

// How many pixels of an area of the top-level window the display shows in colours the test
// accepts; -1 when it cannot be read.
template <class Accept>
int CountShownPixels(Display* display, win::HWND top, const win::RECT& area, Accept accept) {
  const std::string mask = ShownMask(display, top, area, accept);
  return mask.empty() ? -1 : static_cast<int>(std::count(mask.begin(), mask.end(), '#'));
}

// Dark pixels (text and lines) of an area of the top-level window as the display shows it.
inline int DarkPixelsShown(Display* display, win::HWND top, const win::RECT& area) {
  return CountShownPixels(display, top, area, [](int r, int g, int b) { return r < 0x40 && g < 0x40 && b < 0x40; });
}

// The same for a window inside the top-level one: its whole area.
inline int DarkPixelsShownOf(Display* display, win::HWND top, win::HWND window) {
  win::RECT r{};
  win::GetWindowRect(window, &r);
  win::POINT origin{0, 0};
  win::ClientToScreen(top, &origin);
  return DarkPixelsShown(display, top,
                         {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y});
}

// Gives the characters spare key codes, so that typing them needs no mapping of the moment
// (which a client reading its events later could miss). False when the codes ran out.
inline bool MapCharacters(Display* display, const std::u32string& characters) {
  int low = 0, high = 0;
  XDisplayKeycodes(display, &low, &high);
  int perCode = 0;
  KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(low), high - low + 1, &perCode);
  size_t next = 0;
  for (int code = high; code >= low && next < characters.size(); --code) {
    KeySym* syms = map + (code - low) * perCode;
    bool unused = true;
    for (int i = 0; i < perCode; ++i) unused = unused && syms[i] == NoSymbol;
    if (!unused) continue;
    KeySym sym = 0x01000000 + characters[next++];
    XChangeKeyboardMapping(display, code, 1, &sym, 1);
  }
  XFree(map);
  XSync(display, False);
  return next == characters.size();
}

}  // namespace tw::testing
