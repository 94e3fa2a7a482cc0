/*
 * Drives buttons, status bars, statics and edits of the window layer with injected input and
 * direct messages, then checks what they report and show. Injected input takes effect once
 * PumpMessages runs, so a check on its result has to follow a pump, while SendMessage acts at
 * once. Notifications are read back from the shared recorder log, which is cleared after the
 * windows are set up so that only the input under test counts. Lengths and positions in text are
 * bytes, two for a Chinese character. Where drawing matters, a window's pixels are compared with
 * those of a reference window.
 */
#include <gtest/gtest.h>

#include "window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

using Controls = WindowTest;

TEST_F(Controls, AButtonClickReachesItsParentAsACommand) {
  HWND parent = Top(50, 50, 200, 100);
  // For a child window the menu argument is its identifier; 101 comes back in the low word of the
  // command's wParam.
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
  // A button holds the mouse capture while it is pressed and must have given it back after the
  // click.
  EXPECT_EQ(GetCapture(), nullptr);
  // Pressing inside and letting go outside is no click.
  RecorderLog().clear();
  POINT in{5, 5};
  ClientToScreen(button, &in);
  InjectMouseDown(MouseButton::Left, in.x, in.y);
  // The release is at client x 155, well past the button's width of 80.
  InjectMouseUp(MouseButton::Left, in.x + 150, in.y);
  PumpMessages();
  EXPECT_TRUE(Messages(parent, {WM_COMMAND}).empty());
}

TEST_F(Controls, StatusBarKeepsPartsAndTexts) {
  HWND parent = Top(0, 0, 300, 200);
  // No position is given: the bar places itself along the parent's bottom edge and takes its full
  // width.
  HWND bar = CreateStatusWindow(WS_CHILD | WS_VISIBLE, "", parent, 0);
  ASSERT_NE(bar, nullptr);
  RECT r;
  GetWindowRect(bar, &r);
  EXPECT_EQ(r.bottom, 200);
  EXPECT_EQ(r.right - r.left, 300);
  // These are the right edges of the parts; -1 stretches the last one to the end of the bar.
  int edges[3] = {100, 150, -1};
  SendMessage(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges));
  SendMessage(bar, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("就绪"));
  char text[16];
  // The low word of the answer is the text's length in bytes: two characters of two bytes make 4.
  EXPECT_EQ(LOWORD(SendMessage(bar, SB_GETTEXT, 1, reinterpret_cast<LPARAM>(text))), 4);
  EXPECT_EQ(std::string(text), "就绪");
  EXPECT_EQ(SendMessage(bar, SB_GETPARTS, 0, 0), 3);
  RECT part;
  SendMessage(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&part));
  // The third part starts 2 pixels after the second one's edge at 150.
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
  // The label's click gives the one command and the plain static's click the one press; a second
  // press here would mean that the label let its click through as well.
  EXPECT_EQ(Messages(parent, {WM_COMMAND}).size(), 1u);
  EXPECT_EQ(Messages(parent, {WM_LBUTTONDOWN}).size(), 1u);
}

std::string EditText(HWND edit) {
  char buffer[256];
  // Text beyond 255 bytes would be cut, as the buffer also holds the closing null.
  GetWindowText(edit, buffer, sizeof buffer);
  return buffer;
}

TEST_F(Controls, TheEditControlTakesTypingWithDoubleByteCharacters) {
  HWND parent = Top(0, 0, 300, 200);
  HWND edit = CreateWindowEx(WS_EX_CLIENTEDGE, "Edit", "", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 200, 24,
                             parent, reinterpret_cast<HMENU>(9), nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  // Injected keys go to the window with the focus, so it is set before any typing.
  SetFocus(edit);
  RecorderLog().clear();
  InjectText("ab单位");
  PumpMessages();
  EXPECT_EQ(EditText(edit), "ab单位");
  int changes = 0;
  // Other edit notifications arrive as WM_COMMAND too, so the high word picks out the changes.
  for (auto& r : RecorderLog())
    if (r.message == WM_COMMAND && HIWORD(r.wParam) == EN_CHANGE) ++changes;
  EXPECT_EQ(changes, 4);  // one per character, not per byte
  InjectKey(VK_BACK);     // a double-byte character goes whole
  PumpMessages();
  EXPECT_EQ(EditText(edit), "ab单");
  // The caret stands at byte 4, after the Chinese character. Two steps left take it to 2 and then
  // 1, so Delete removes the b and the caret stays at 1.
  InjectKey(VK_LEFT);
  InjectKey(VK_LEFT);
  InjectKey(VK_DELETE);
  PumpMessages();
  EXPECT_EQ(EditText(edit), "a单");
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 1u);
  EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  // Undo takes back the last edit, the Delete, and not the typing before it.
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
  // Byte 1 lies inside the first character and byte 3 inside the second, so the range 1 to 3
  // becomes 0 to 2, exactly the first character.
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 2u);
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(EditText(edit), "表数据");
  // Three characters are left, 6 bytes, so this puts the caret at the end with nothing selected.
  SendMessage(edit, EM_SETSEL, 6, 6);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(EditText(edit), "表数据报");
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  SetClipboardData(CF_TEXT, std::string("x\r\ny") + '\0');
  CloseClipboard();
  SendMessage(edit, WM_PASTE, 0, 0);  // one line only
  EXPECT_EQ(EditText(edit), "表数据报x");
  // The text already fills the limit: four characters of two bytes and the x make 9, so the next
  // insertion finds no room.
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
  // The second line starts after two letters and the two bytes of the line break.
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 1, 0), 4);
  // The position names a character, not a line: 5 lies in the second line, whose length is 3.
  EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 5, 0), 3);
  EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 1, 0), 0);
  // The caret is at column 3 of the second line; the first has only two characters, so it stops at
  // their end, position 2.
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

// The pixels of a window as its top-level window shows them, one string.
std::string PixelsOf(HWND hwnd) {
  HBITMAP shot = CaptureWindow(hwnd);
  const BitmapPixels p = GetBitmapPixels(shot);
  std::string out;
  // Rows are copied one by one because the stride may be larger than the width; the bitmap must
  // live until the copy is done.
  for (int y = 0; y < p.height; ++y)
    out.append(reinterpret_cast<const char*>(p.data + y * p.stride), static_cast<size_t>(p.width) * 4);
  DeleteObject(shot);
  return out;
}

// A transparent static draws on what lies under it: a new text replaces the old one there, as
// a static that only ever held the new text shows it.
TEST_F(Controls, ATransparentStaticShowsOnlyItsLatestText) {
  auto make = [&](int x) {
    HWND parent = Top(x, 0, 200, 60, WS_POPUP | WS_VISIBLE);
    CreateWindowEx(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_WHITERECT, 0, 0, 200, 40, parent, nullptr, nullptr, nullptr);
    HWND text = CreateWindowEx(WS_EX_TRANSPARENT, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 4, 8, 180, 20, parent,
                               nullptr, nullptr, nullptr);
    SendMessage(text, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return std::pair{parent, text};
  };
  auto [parent, text] = make(0);
  // The second parent starts at x 300, clear of the first one's 200 pixels, so neither covers the
  // other.
  auto [fresh, freshText] = make(300);
  SetWindowText(freshText, "完成");
  for (const char* earlier : {"正在导入数据表", "正在提交数据到服务器"}) {
    SetWindowText(text, earlier);
    // The earlier text must really be painted before it is replaced, or there would be nothing
    // left over to find.
    PumpMessages();
    SetWindowText(text, "完成");
    PumpMessages();
    // Comparing inside EXPECT_TRUE keeps the raw pixels out of the failure message.
    EXPECT_TRUE(PixelsOf(parent) == PixelsOf(fresh)) << earlier;
  }
}

// A multi-line edit shows the caret's line whole: a line added at the end of a log one line
// high is read, and the caret back at the start shows the first line again.
TEST_F(Controls, MultiLineEditsScrollToTheCaretsLine) {
  HWND parent = Top(0, 0, 700, 100);
  auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
  HDC dc = GetDC(parent);
  // The metrics are those of the font selected into the context, so the edits' font goes in first
  // and the old one returns before the release.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(font));
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(parent, dc);
  auto make = [&](int x, const char* text) {  // one line high
    HWND edit = CreateWindowEx(0, "EDIT", text, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY, x, 10, 200,
                               tm.tmHeight, parent, nullptr, nullptr, nullptr);
    SendMessage(edit, WM_SETFONT, font, 0);
    return edit;
  };
  HWND log = make(0, "");
  HWND lastAlone = make(210, "第三行");
  HWND firstAlone = make(420, "第一行");
  // The line break comes before each later line, so the log ends in text and the caret's line is
  // not an empty one.
  for (const char* line : {"第一行", "\r\n第二行", "\r\n第三行"}) {
    const auto end = static_cast<WPARAM>(GetWindowTextLength(log));
    // Equal start and end put the caret behind the last byte, so the replacement appends.
    // ES_READONLY stops the user's typing, not this message.
    SendMessage(log, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessage(log, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line));
  }
  PumpMessages();
  // The log is one line high, so it can match the reference only if it has scrolled to its third
  // line.
  EXPECT_TRUE(PixelsOf(log) == PixelsOf(lastAlone)) << "the line added last";
  SendMessage(log, EM_SETSEL, 0, 0);
  PumpMessages();
  EXPECT_TRUE(PixelsOf(log) == PixelsOf(firstAlone)) << "the first line with the caret at the start";
}

}  // namespace
}  // namespace tw::testing
