#pragma once
// Leaves no window, capture, clock or answer provider behind a test.
#include <gtest/gtest.h>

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

}  // namespace tw::ui
