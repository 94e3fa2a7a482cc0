// The desktop back end's translations that need no display: key symbols, line ends, keys whose
// characters were sent already, and modal loops without a display.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/back_end.h"
#include "platform/win/desktop/desktop.h"
#include "platform/win/desktop/x_keys.h"
#include "platform/win/desktop/text_exchange.h"
#include "platform/win/modal_loop.h"
#include "platform/win/win.h"
#include "platform/win/recorder.h"
#include "platform/win/window_fixture.h"

// Last: Xlib's macros would break the headers above.
#include <X11/keysym.h>

namespace tw::testing {
namespace {

using namespace win;
using namespace win::detail;

TEST(DesktopKeys, KeySymbolsBecomeVirtualKeys) {
  struct Case {
    unsigned long keysym;
    int vk;
  } cases[] = {
      {XK_a, 'A'},          {XK_Z, 'Z'},           {XK_7, '7'},          {XK_F1, VK_F1},
      {XK_F12, VK_F1 + 11}, {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_BackSpace, VK_BACK},
      {XK_ISO_Left_Tab, VK_TAB}, {XK_Left, VK_LEFT}, {XK_KP_Up, VK_UP},  {XK_Delete, VK_DELETE},
      {XK_Shift_R, VK_SHIFT}, {XK_Control_L, VK_CONTROL}, {XK_KP_3, VK_NUMPAD0 + 3},
      {XK_minus, VK_OEM_MINUS}, {XK_exclam, '1'},   {XK_parenright, '0'}, {0x01004E2D, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(VirtualKeyOfKeysym(c.keysym), c.vk) << std::hex << c.keysym;
}

TEST(DesktopKeys, KeySymbolsGiveTheirCharacters) {
  struct Case {
    unsigned long keysym;
    uint32_t code;
  } cases[] = {
      {XK_a, 'a'},        {XK_A, 'A'},        {XK_space, ' '},   {XK_eacute, 0xE9},
      {0x01004E2D, 0x4E2D}, {0x0101F600, 0x1F600}, {XK_KP_5, '5'}, {XK_KP_Decimal, '.'},
      {XK_Return, 13},    {XK_BackSpace, 8},  {XK_Escape, 27},   {XK_Left, 0},
      {XK_Shift_L, 0},    {XK_F3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(UnicodeOfKeysym(c.keysym), c.code) << std::hex << c.keysym;
  EXPECT_EQ(Utf8OfCodePoint(0x4E2D), "\xE4\xB8\xAD");
  EXPECT_EQ(Utf8OfCodePoint(0x1F600), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8OfCodePoint(0), "");
  EXPECT_EQ(Utf8OfCodePoint(0xD800), "");
  EXPECT_EQ(Utf8OfCodePoint(0x110000), "");
}

TEST(DesktopClipboard, LineEndsAreCrLfInsideAndLfOutside) {
  struct Case {
    std::string inside, outside;
  } cases[] = {
      {"a\r\nb\r\n", "a\nb\n"}, {"", ""}, {"no break", "no break"}, {"lone\rcr", "lone\rcr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToOutsideLineEnds(c.inside), c.outside);
    EXPECT_EQ(ToInsideLineEnds(c.outside), c.inside);
  }
  EXPECT_EQ(ToInsideLineEnds("x\r\ny\nz"), "x\r\ny\r\nz");  // a mix stays one CR per line
}

using DesktopQueue = WindowTest;

TEST_F(DesktopQueue, KeysWhoseCharactersWereSentMakeNone) {
  HWND w = Top(0, 0, 50, 50);
  SetFocus(w);
  RecorderLog().clear();
  InjectKeyDown('A', kKeyCharsSent);
  InjectKeyDown('B');
  PumpMessages();
  int chars = 0;
  for (const Recorded& entry : RecorderLog()) chars += entry.message == WM_CHAR;
  EXPECT_EQ(chars, 1);  // only B's, made by TranslateMessage
  InjectKeyUp('A');
  InjectKeyUp('B');
  PumpMessages();
}

TEST_F(DesktopQueue, HeadlessModalLoopsNeverWait) {
  HWND w = Top(0, 0, 50, 50);
  bool done = false;
  int filtered = 0;
  PostMessage(w, WM_USER + 1, 0, 0);
  PostMessage(w, WM_USER + 2, 0, 0);
  // The loop ends once its condition holds: the second message stays queued.
  EXPECT_TRUE(RunModalLoop([&] { return done; },
                           [&](const MSG& m) {
                             ++filtered;
                             done = m.message == WM_USER + 1;
                             return true;
                           }));
  EXPECT_EQ(filtered, 1);
  // Nothing can end it headless: it returns once the queue is empty.
  EXPECT_FALSE(RunModalLoop([] { return false; }));
  MSG left;
  EXPECT_FALSE(PeekMessage(&left, nullptr, 0, 0, PM_NOREMOVE));
  // A quit ends the loop and stays for the outer one.
  PostQuitMessage(3);
  EXPECT_FALSE(RunModalLoop([] { return false; }));
  ASSERT_TRUE(PeekMessage(&left, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(left.message, WM_QUIT);
  EXPECT_EQ(left.wParam, 3u);
}

TEST(DesktopStart, WithoutADisplayNothingChanges) {
  EXPECT_FALSE(StartDesktop(":32767"));
  EXPECT_FALSE(DesktopActive());
  EXPECT_EQ(ActiveBackEnd(), nullptr);
}

}  // namespace
}  // namespace tw::testing
