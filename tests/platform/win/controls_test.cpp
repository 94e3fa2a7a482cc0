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

std::string EditText(HWND edit) {
  char buffer[256];
  GetWindowText(edit, buffer, sizeof buffer);
  return buffer;
}

TEST_F(Controls, TheEditControlTakesTypingWithDoubleByteCharacters) {
  HWND parent = Top(0, 0, 300, 200);
  HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24,
                             parent, reinterpret_cast<HMENU>(9), nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  SetFocus(edit);
  RecorderLog().clear();
  InjectText("ab单位");
  PumpMessages();
  EXPECT_EQ(EditText(edit), "ab单位");
  int changes = 0;
  for (auto& r : RecorderLog())
    if (r.message == WM_COMMAND && HIWORD(r.wParam) == EN_CHANGE) ++changes;
  EXPECT_EQ(changes, 4);  // one per character, not per byte
  InjectKey(VK_BACK);     // a double-byte character goes whole
  PumpMessages();
  EXPECT_EQ(EditText(edit), "ab单");
  InjectKey(VK_LEFT);
  InjectKey(VK_LEFT);
  InjectKey(VK_DELETE);
  PumpMessages();
  EXPECT_EQ(EditText(edit), "a单");
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  EXPECT_TRUE(SendMessage(edit, EM_UNDO, 0, 0));
  EXPECT_EQ(EditText(edit), "ab单");
}

TEST_F(Controls, TheEditControlCutsCopiesAndPastes) {
  HWND parent = Top(0, 0, 300, 200);
  HWND edit = CreateWindowEx(0, "EDIT", "报表数据", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, parent, nullptr, nullptr,
                             nullptr);
  SendMessage(edit, EM_SETSEL, 1, 3);  // positions inside a character move to its start
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(EditText(edit), "表数据");
  SendMessage(edit, EM_SETSEL, 6, 6);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(EditText(edit), "表数据报");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, std::string("x\r\ny") + '\0');
  CloseClipboard();
  SendMessage(edit, WM_PASTE, 0, 0);  // one line only
  EXPECT_EQ(EditText(edit), "表数据报x");
  SendMessage(edit, EM_LIMITTEXT, 9, 0);
  SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>("12"));
  EXPECT_EQ(EditText(edit), "表数据报x");
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  SendMessage(edit, WM_CHAR, 'z', 0);
  EXPECT_EQ(EditText(edit), "表数据报x");
}

TEST_F(Controls, MultiLineEditsCountTheirLines) {
  HWND parent = Top(0, 0, 300, 200);
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 10, 10, 200, 100, parent, nullptr,
                             nullptr, nullptr);
  SetFocus(edit);
  InjectText("ab");
  InjectKey(VK_RETURN);
  InjectText("cde");
  PumpMessages();
  EXPECT_EQ(EditText(edit), "ab\r\ncde");
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 1, 0), 4);
  EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 5, 0), 3);
  EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 1, 0), 0);
  InjectKey(VK_UP);
  PumpMessages();
  DWORD start = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  EXPECT_EQ(start, 2u);
  HBITMAP shot = CaptureWindow(edit);
  BitmapPixels p = GetBitmapPixels(shot);
  int dark = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if ((p.data[y * p.stride + x] & 0xFF) < 90) ++dark;
  EXPECT_GT(dark, 20);  // the text and the caret
  DeleteObject(shot);
}

}  // namespace
}  // namespace tw::testing
