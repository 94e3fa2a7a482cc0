#pragma once
// Leaves no window, capture, clock or answer provider behind a test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

// Writes a picture of the window as a PNG into $TW_PICTURE_DIR (or the test's temporary
// folder) and answers its path, empty when it could not be written.
inline std::string SaveWindowPicture(win::HWND hwnd, const std::string& name) {
  std::string path = (std::filesystem::path(::testing::TempDir()) / name).string();
  if (const char* dir = std::getenv("TW_PICTURE_DIR")) path = std::string(dir) + "/" + name;
  win::HBITMAP shot = win::CaptureWindow(hwnd);
  const bool saved = win::SaveBitmapPng(shot, path);
  win::DeleteObject(shot);
  return saved ? path : std::string();
}

}  // namespace tw::ui
