/*
 * Gives each window test a clean start: the recorder log is emptied and queued messages are pumped
 * before it runs, and windows passed through Keep or Top are destroyed after it.
 */
#pragma once
// Destroys the windows a test made and restores the clocks and answer provider.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/win.h"
#include "recorder.h"

namespace tw::testing {

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecorderLog().clear();
    win::PumpMessages();
  }
  void TearDown() override {
    // IsWindow skips handles already gone, for instance those a test destroyed itself.
    for (win::HWND h : made_)
      if (win::IsWindow(h)) win::DestroyWindow(h);
    win::PumpMessages();
    win::ReleaseCapture();
    win::UseRealClock();
    win::SetFixedFontMetrics(false);
    win::SetAnswerProvider(nullptr);
    RecorderLog().clear();
  }
  win::HWND Keep(win::HWND h) {
    made_.push_back(h);
    return h;
  }
  win::HWND Top(int x, int y, int w, int h, win::DWORD style = win::WS_POPUP | win::WS_VISIBLE) {
    return Keep(MakeRecorder(nullptr, x, y, w, h, style));
  }

 private:
  std::vector<win::HWND> made_;
};

}  // namespace tw::testing
