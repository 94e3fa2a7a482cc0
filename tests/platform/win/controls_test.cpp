#include <gtest/gtest.h>

#include "window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

using Controls = WindowTest;

TEST_F(Controls, AButtonClickReachesItsParentAsACommand) {
  HWND parent = Top(50, 50, 200, 100);
  HWND button = CreateWindowEx(0, "button", "确定", WS_CHILD | WS_VISIBLE | BS_NOTIFY, 10, 10, 80, 24, parent,
                               reinterpret_cast<HMENU>(101), nullptr, nullptr);
  ASSERT_NE(button, nullptr);
  RecorderLog().clear();
  InjectClickOnWindow(button);
  PumpMessages();
  auto commands = Messages(parent, {WM_COMMAND});
  ASSERT_EQ(commands.size(), 1u);
  for (auto& r : RecorderLog())
    if (r.message == WM_COMMAND) {
      EXPECT_EQ(LOWORD(r.wParam), 101);
      EXPECT_EQ(HIWORD(r.wParam), BN_CLICKED);
      EXPECT_EQ(r.lParam, reinterpret_cast<LPARAM>(button));
    }
  EXPECT_EQ(GetCapture(), nullptr);
  // Pressing inside and letting go outside is no click.
  RecorderLog().clear();
  POINT in{5, 5};
  ClientToScreen(button, &in);
  InjectMouseDown(MouseButton::Left, in.x, in.y);
  InjectMouseUp(MouseButton::Left, in.x + 150, in.y);
  PumpMessages();
  EXPECT_TRUE(Messages(parent, {WM_COMMAND}).empty());
}

TEST_F(Controls, StatusBarKeepsPartsAndTexts) {
  HWND parent = Top(0, 0, 300, 200);
  HWND bar = CreateStatusWindow(WS_CHILD | WS_VISIBLE, "", parent, 0);
  ASSERT_NE(bar, nullptr);
  RECT r;
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.bottom, 200);
  EXPECT_EQ(r.right - r.left, 300);
  int edges[3] = {100, 150, -1};
  SendMessage(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
  SendMessage(bar, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("就绪"));
  char text[16];
  EXPECT_EQ(LOWORD(SendMessage(bar, SB_GETTEXT, 1, reinterpret_cast<LPARAM>(text))), 4);
  EXPECT_EQ(std::string(text), "就绪");
  EXPECT_EQ(SendMessage(bar, SB_GETPARTS, 0, 0), 3);
  RECT part;
  SendMessage(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&part));
  EXPECT_EQ(part.left, 152);
  EXPECT_EQ(part.right, 300);
}

TEST_F(Controls, StaticWithNotifyReportsClicks) {
  HWND parent = Top(0, 0, 300, 200);
  HWND label = CreateWindowEx(0, "STATIC", "单位", WS_CHILD | WS_VISIBLE | SS_NOTIFY, 10, 10, 60, 16, parent,
                              reinterpret_cast<HMENU>(7), nullptr, nullptr);
  HWND plain = CreateWindowEx(0, "STATIC", "x", WS_CHILD | WS_VISIBLE, 10, 40, 60, 16, parent,
                              reinterpret_cast<HMENU>(8), nullptr, nullptr);
  RecorderLog().clear();
  InjectClickOnWindow(label);
  InjectClickOnWindow(plain);  // without SS_NOTIFY the click falls through to the parent
  PumpMessages();
  EXPECT_EQ(Messages(parent, {WM_COMMAND}).size(), 1u);
  EXPECT_EQ(Messages(parent, {WM_LBUTTONDOWN}).size(), 1u);
}

}  // namespace
}  // namespace tw::testing
