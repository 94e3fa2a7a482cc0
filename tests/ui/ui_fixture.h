#pragma once
// Leaves no window, capture, clock or answer provider behind a test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/win/win.h"

namespace tw::ui {

class UiTest : public ::testing::Test {
 protected:
  void SetUp() override { win::PumpMessages(); }
  void TearDown() override {
    win::PumpMessages();
    win::ReleaseCapture();
    win::UseRealClock();
    win::SetFixedFontMetrics(false);
    win::SetAnswerProvider(nullptr);
  }
};

// With $TW_PICTURE_DIR set, writes a picture of the window there as a PNG to look at and
// answers its path; otherwise writes nothing and answers "". Tests check the picture's pixels
// (InkInClient, DarkInWindow), never that it was written.
inline std::string SaveWindowPicture(win::HWND hwnd, const std::string& name) {
  const char* dir = std::getenv("TW_PICTURE_DIR");
  if (!dir) return {};
  const std::string path = std::string(dir) + "/" + name;
  win::HBITMAP shot = win::CaptureWindow(hwnd);
  const bool saved = win::SaveBitmapPng(shot, path);
  win::DeleteObject(shot);
  return saved ? path : std::string();
}

// Pixels of the window's picture inside r (client coordinates) whose colour (0x00RRGGBB) the
// test accepts; -1 when the window cannot be pictured.
template <class Accept>
int PixelsInClient(win::HWND hwnd, const win::RECT& r, Accept accept) {
  win::HBITMAP shot = win::CaptureWindow(hwnd);
  if (!shot) return -1;
  win::RECT frame;
  win::GetWindowRect(hwnd, &frame);
  win::POINT origin{0, 0};
  win::ClientToScreen(hwnd, &origin);
  const int dx = origin.x - frame.left, dy = origin.y - frame.top;
  const win::BitmapPixels p = win::GetBitmapPixels(shot);
  int count = 0;
  for (int y = std::max(0, static_cast<int>(r.top) + dy); y < r.bottom + dy && y < p.height; ++y)
    for (int x = std::max(0, static_cast<int>(r.left) + dx); x < r.right + dx && x < p.width; ++x)
      count += accept(p.data[y * p.stride + x] & 0xFFFFFF) ? 1 : 0;
  win::DeleteObject(shot);
  return count;
}

// The pixels inside r that are not the background colour: how much is drawn where a text or a
// line must be, or must not be.
inline int InkInClient(win::HWND hwnd, const win::RECT& r, uint32_t background = 0xFFFFFF) {
  return PixelsInClient(hwnd, r, [background](uint32_t v) { return v != (background & 0xFFFFFF); });
}

// Dark pixels (text and lines) of the window's picture.
inline int DarkInWindow(win::HWND hwnd) {
  win::HBITMAP shot = win::CaptureWindow(hwnd);
  if (!shot) return -1;
  const win::BitmapPixels p = win::GetBitmapPixels(shot);
  int dark = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint32_t v = p.data[y * p.stride + x];
      dark += (v >> 16 & 0xFF) < 0x60 && (v >> 8 & 0xFF) < 0x60 && (v & 0xFF) < 0x60;
    }
  win::DeleteObject(shot);
  return dark;
}

// Every visible, enabled child of the window that has a text (not an icon's "#n") paints dark
// pixels: the texts of a dialog are on its picture.
inline void ExpectTextsPainted(win::HWND window) {
  int checked = 0;
  for (win::HWND child = win::GetWindow(window, win::GW_CHILD); child;
       child = win::GetWindow(child, win::GW_HWNDNEXT)) {
    char text[256] = {};
    if (!win::IsWindowVisible(child) || !win::IsWindowEnabled(child) ||
        win::GetWindowText(child, text, sizeof text) == 0 || text[0] == '#')  // "#n": an icon
      continue;
    ++checked;
    EXPECT_GT(DarkInWindow(child), 0) << text;
  }
  EXPECT_GT(checked, 0) << "no child with a text";
}

}  // namespace tw::ui
