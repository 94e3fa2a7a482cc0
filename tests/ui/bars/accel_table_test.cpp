/*
 * Tests how shortcut texts are parsed and how a table of shortcuts turns key-down messages into
 * commands. The parser is checked alone, on a row of texts. The table tests register shortcuts,
 * then either inject key presses and pull them from the queue, or hand a made-up message straight
 * to the table. Such a message carries no modifiers, so Ctrl has to be injected before it is
 * translated. A recording commander stands at the end of the path and shows which commands arrived
 * and in what order.
 */
#include "ui/bars/accel_table.h"

#include <gtest/gtest.h>

#include "platform/win/win.h"
#include "support/recording_commander.h"
#include "ui/ui_fixture.h"

namespace tw::ui {
namespace {

using namespace win;

MSG KeyDown(HWND hwnd, WPARAM key) {
  MSG m;
  m.hwnd = hwnd;
  m.message = WM_KEYDOWN;
  m.wParam = key;
  return m;
}

struct ShortcutCase {
  const char* text;
  bool valid;
  BYTE flags;  // besides FVIRTKEY
  WORD key;
};

TEST(AccelShortcuts, TextsParseIntoKeysAndModifiers) {
  // ADD and + name one key, SUB and - another, so in "CTRL++" the second plus is the key and not a
  // separator. F5 is VK_F1 + 4 = 112 + 4 = 116, while F alone is the letter.
  const ShortcutCase cases[] = {
      {"CTRL+C", true, FCONTROL, 'C'},
      {"ctrl+shift+f5", true, FCONTROL | FSHIFT, 116},
      {"ALT+F12", true, FALT, 123},
      {"CTRL+ADD", true, FCONTROL, VK_OEM_PLUS},
      {"CTRL+SUB", true, FCONTROL, 189},
      {"CTRL++", true, FCONTROL, VK_OEM_PLUS},
      {"CTRL+-", true, FCONTROL, 189},
      {"DELETE", true, 0, 46},
      {"DEL", false, 0, 0},
      {"F0", false, 0, 0},
      {"FX", false, 0, 0},
      {"F", true, 0, 'F'},
      {"SHIFT+PAGEDOWN", true, FSHIFT, 34},
      {"CTRL+SHIFT", false, FCONTROL | FSHIFT, 0},
      {"ESC", true, 0, 27},
      {"CTRL+9", true, FCONTROL, '9'},
  };
  for (const ShortcutCase& c : cases) {
    TAccel a;
    EXPECT_EQ(ParseShortcut(c.text, &a), c.valid) << c.text;
    // For a refused text only the result counts; the flags listed with CTRL+SHIFT are not
    // compared.
    if (!c.valid) continue;
    EXPECT_EQ(a.fVirt, FVIRTKEY | c.flags) << c.text;
    EXPECT_EQ(a.key, c.key) << c.text;
  }
}

class AccelTable : public UiTest {
 protected:
  // Some tests end with Ctrl still down; it is released here so that the next test does not start
  // with a held modifier.
  void TearDown() override {
    InjectKeyUp(VK_CONTROL);
    InjectKeyUp(VK_SHIFT);
    PumpMessages();
    UiTest::TearDown();
  }
  // Delivers the queue as a message loop that offers every message to the table first.
  int Loop(TAccelTable& table) {
    int handled = 0;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (table.TranslateShortcut(msg)) {
        ++handled;
        // A message the table took is neither translated nor dispatched, so the focused window
        // does not see it.
        continue;
      }
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
    return handled;
  }
};

TEST_F(AccelTable, TheSameShortcutInAnyCaseIsOneEntry) {
  TAccelTable table;
  table.AddShortcut("ctrl+s", "SaveData");
  table.AddShortcut("CTRL+S", "Other");
  EXPECT_EQ(table.Count(), 1);
  // Identifiers start at 1, and the first registration keeps its command.
  EXPECT_EQ(table.GetCommandById(1), "SaveData");
  EXPECT_EQ(table.GetCommandById(2), "");
}

TEST_F(AccelTable, ATypedShortcutRunsItsCommandThroughTheCommander) {
  testing::TRecordingCommander commander;
  TAccelTable table;
  table.SetCommander(&commander);
  table.AddShortcut("CTRL+SHIFT+F5", "calculateall");
  table.AddShortcut("CTRL+S", "SaveData");
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  SetFocus(edit);
  InjectKeyDown(VK_CONTROL);
  InjectKeyDown(VK_SHIFT);
  InjectKey(116);  // F5
  // The presses of Ctrl and Shift pass through the loop as well, but only F5 completes a shortcut.
  EXPECT_EQ(Loop(table), 1);
  InjectKeyUp(VK_SHIFT);
  InjectKey('S');
  EXPECT_EQ(Loop(table), 1);
  InjectKeyUp(VK_CONTROL);
  InjectKey('S');  // without Ctrl: an ordinary key
  EXPECT_EQ(Loop(table), 0);
  EXPECT_EQ(commander.Commands(), (std::vector<std::string>{"calculateall", "SaveData"}));
  EXPECT_EQ(commander.executed[0].first, nullptr);
  DestroyWindow(edit);
}

TEST_F(AccelTable, CopyInAnEditFieldRunsTheCommandAndReachesTheEditToo) {
  testing::TRecordingCommander commander;
  TAccelTable table;
  table.SetCommander(&commander);
  table.AddShortcut("CTRL+C", "copy");
  table.AddShortcut("CTRL+A", "selectall");
  HWND edit = CreateWindowEx(0, "Edit", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  InjectKeyDown(VK_CONTROL);
  MSG copy = KeyDown(edit, 'C');
  MSG all = KeyDown(edit, 'A');
  // Copy runs its command yet reports false, so a message loop still dispatches the key to the
  // edit; select all reports true and is kept from it.
  EXPECT_FALSE(table.TranslateShortcut(copy));
  EXPECT_TRUE(table.TranslateShortcut(all));
  EXPECT_EQ(commander.Commands(), (std::vector<std::string>{"copy", "selectall"}));
  DestroyWindow(edit);
}

TEST_F(AccelTable, FunctionKeysInAnEditFieldAreNeverTakenForLetters) {
  testing::TRecordingCommander commander;
  TAccelTable table;
  table.SetCommander(&commander);
  table.AddShortcut("F7", "audit");
  table.AddShortcut("F9", "calculate");
  HWND edit = CreateWindowEx(0, "Edit", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  // As characters these codes are the small letters v and x, as virtual keys F7 and F9.
  for (WPARAM key : {WPARAM{0x76}, WPARAM{0x78}}) {
    SCOPED_TRACE(key);
    EXPECT_TRUE(table.TranslateShortcut(KeyDown(edit, key)));
  }
  EXPECT_EQ(commander.Commands(), (std::vector<std::string>{"audit", "calculate"}));
  DestroyWindow(edit);
}

TEST_F(AccelTable, ADisabledCommandDoesNotRunButTheKeyCountsAsHandled) {
  testing::TRecordingCommander commander;
  commander.disabled.insert("print");
  TAccelTable table;
  table.SetCommander(&commander);
  table.AddShortcut("CTRL+P", "print");
  table.AddShortcut("DEL", "never");  // no key: left out of the table
  InjectKeyDown(VK_CONTROL);
  MSG press = KeyDown(nullptr, 'P');
  EXPECT_TRUE(table.TranslateShortcut(press));
  InjectKeyUp(VK_CONTROL);
  MSG del = KeyDown(nullptr, VK_DELETE);
  EXPECT_FALSE(table.TranslateShortcut(del));
  EXPECT_TRUE(commander.executed.empty());
  // The one query is for P; Delete matches no entry, so nothing is asked.
  EXPECT_EQ(commander.stateQueries, 1);
}

}  // namespace
}  // namespace tw::ui
