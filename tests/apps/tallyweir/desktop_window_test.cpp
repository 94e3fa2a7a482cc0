#include "desktop_window.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"

namespace tallyweir {
namespace {

using namespace win;

std::string TextOf(HWND hwnd) {
  char text[256] = {};
  GetWindowText(hwnd, text, sizeof text);
  return text;
}

// Nothing on the window offers to submit: no command sends the data yet.
TEST(DesktopWindow, OffersNoSubmitButton) {
  HWND main = CreateDesktopWindow();
  ASSERT_NE(main, nullptr);
  int controls = 0;
  for (HWND c = GetWindow(main, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    ++controls;
    EXPECT_NE(GetClassNameString(c), WC_BUTTON) << TextOf(c);
    EXPECT_EQ(TextOf(c).find("上报"), std::string::npos);
  }
  EXPECT_EQ(controls, 3);  // label, unit name, status bar
  DestroyWindow(main);
}

}  // namespace
}  // namespace tallyweir
