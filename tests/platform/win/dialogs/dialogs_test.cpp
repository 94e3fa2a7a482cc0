/*
 * Exercises the dialog manager: modal rounds, message box captions, template layout, keyboard
 * movement and the message result word. Modal tests let the answer provider, or the default
 * answers, press buttons until the dialog procedure ends the dialog. Keyboard tests create a
 * modeless dialog and pass key messages to IsDialogMessage themselves, then compare focus,
 * selection and check marks. Most dialogs use InputProc, which writes the commands it receives
 * into a Script handed over as the creation parameter. That Script is a local of the test, so it
 * must stay alive while the dialog can still send commands.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../window_fixture.h"

namespace tw::testing {
namespace {

using namespace win;

// What the test's dialog procedure saw and should do.
struct Script {
  std::string entered;
  int refuseOk = 0;  // OK presses to refuse before taking one
  std::vector<UINT> commands;
};
// Set by WM_INITDIALOG to the Script of the dialog created last, so only one dialog using
// InputProc can record at a time.
Script* g_script = nullptr;

// Fills the fields on WM_INITDIALOG, notes the id of each click, and ends the dialog on OK or
// Cancel. A click is any WM_COMMAND whose high word is BN_CLICKED, which is 0, so commands made by
// Return and Escape are noted as well.
INT_PTR InputProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      g_script = reinterpret_cast<Script*>(lParam);
      SetWindowText(dialog, "输入");
      SetDlgItemText(dialog, 1000, "单位代码：");
      SetDlgItemText(dialog, 100, "0001");
      // TRUE leaves it to the dialog manager to set the focus; the keyboard test below relies on
      // this to start in field 100.
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;  // the edits' change notices
      g_script->commands.push_back(LOWORD(wParam));
      if (LOWORD(wParam) == IDOK) {
        // A refused OK is still recorded, but the dialog stays open, and a modal one goes on to
        // another round.
        if (g_script->refuseOk > 0) {
          --g_script->refuseOk;
          return TRUE;
        }
        char text[64];
        GetDlgItemText(dialog, 100, text, sizeof text);
        // Read before EndDialog, while the field surely still holds its text.
        g_script->entered = text;
        EndDialog(dialog, IDOK);
      } else if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    default:
      return FALSE;
  }
}

using Dialogs = WindowTest;

TEST_F(Dialogs, ModalDialogReturnsWhatTheProviderPressesAfterItTyped) {
  SetFixedFontMetrics(true);
  std::vector<std::string> asked;
  SetAnswerProvider([&](Question& q) {
    // The caption 输入 is set in WM_INITDIALOG, so finding it here shows that the provider is asked
    // only after the procedure has set up the dialog.
    asked.push_back(q.kind + " " + q.text + " " + q.caption);
    EXPECT_TRUE(IsWindowVisible(q.dialog));
    // Replaces the 0001 from WM_INITDIALOG before OK is pressed, so the procedure must read 3301.
    SetDlgItemText(q.dialog, 100, "3301");
    return IDOK;
  });
  Script script;
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(8810), nullptr, InputProc, reinterpret_cast<LPARAM>(&script)), IDOK);
  EXPECT_EQ(script.entered, "3301");
  EXPECT_EQ(asked, std::vector<std::string>{"Dialog 8810 输入"});
}

// A box keeps the caption it is given; without one it is named for its kind.
TEST_F(Dialogs, MessageBoxesWithoutACaptionAreNamedForTheirKind) {
  std::string caption;
  SetAnswerProvider([&](Question& q) {
    caption = q.caption;
    return IDOK;
  });
  // Null and an empty caption count alike. The icon names the box, and without an icon the buttons
  // do: MB_OK gives 信息, MB_YESNOCANCEL gives 请确定. In the last case the caption given wins over the
  // error icon.
  const struct {
    const char* given;
    UINT flags;
    const char* shown;
  } cases[] = {{nullptr, MB_ICONERROR, "错误"},           {"", MB_ICONWARNING, "警告"},
               {nullptr, MB_ICONINFORMATION, "信息"},     {nullptr, MB_YESNO | MB_ICONQUESTION, "请确定"},
               {nullptr, MB_OK, "信息"},                  {"", MB_YESNOCANCEL, "请确定"},
               {"提示", MB_ICONERROR, "提示"}};
  for (const auto& c : cases) {
    MessageBox(nullptr, "text", c.given, c.flags);
    EXPECT_EQ(caption, c.shown) << c.flags;
  }
}

TEST_F(Dialogs, WithoutProviderTheDefaultButtonIsPressedThenTheCloseBox) {
  struct Case {
    int refuseOk;
    INT_PTR result;
    std::vector<UINT> commands;
  } cases[] = {
      {0, IDOK, {IDOK}},
      {1, IDCANCEL, {IDOK, IDCANCEL}},  // OK refused: the close box is the next answer
  };
  for (const Case& c : cases) {
    Script script;
    // With 1, the first OK is recorded and uses up the refusal. The next answer is IDCANCEL, which
    // InputProc accepts, so the commands are IDOK, IDCANCEL.
    script.refuseOk = c.refuseOk;
    EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(8810), nullptr, InputProc, reinterpret_cast<LPARAM>(&script)),
              c.result);
    EXPECT_EQ(script.commands, c.commands);
    if (c.result == IDOK) {
      // Nobody typed, so the text is still the one WM_INITDIALOG put there.
      EXPECT_EQ(script.entered, "0001");
    }
  }
}

TEST_F(Dialogs, ADialogThatNeverClosesEndsAfterTheLastRound) {
  int asked = 0;
  SetAnswerProvider([&](Question&) {
    ++asked;
    return 4711;  // no such control: a command the dialog ignores
  });
  // Claims WM_INITDIALOG and nothing else and never calls EndDialog, so only the limit on rounds
  // can end this dialog. The call then returns IDCANCEL instead of hanging.
  auto ignore = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; };
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(8809), nullptr, ignore, 0), IDCANCEL);
  EXPECT_EQ(asked, kMaxDialogRounds);
}

TEST_F(Dialogs, UnknownTemplatesMakeNoDialog) {
  // The modal call reports a missing template as -1, which cannot be confused with a button id,
  // while the modeless one returns null. No Script is passed, so InputProc must not come to handle
  // a command here.
  EXPECT_EQ(DialogBoxParam(nullptr, MAKEINTRESOURCE(4242), nullptr, InputProc, 0), -1);
  EXPECT_EQ(CreateDialogParam(nullptr, "NOSUCHDIALOG", nullptr, InputProc, 0), nullptr);
}

TEST_F(Dialogs, TemplatesPlaceTheirControlsInDialogUnitsOfTheDialogFont) {
  SetFixedFontMetrics(true);
  HWND dialog = Keep(CreateDialogParam(nullptr, MAKEINTRESOURCE(8800), nullptr, nullptr, 0));
  ASSERT_NE(dialog, nullptr);
  EXPECT_FALSE(IsWindowVisible(dialog));  // the progress window shows itself when it wants
  // The place and size of bar 102 in dialog units, written as edges. MapDialogRect turns them into
  // pixels in place.
  RECT units{9, 40, 9 + 224, 40 + 13};
  MapDialogRect(dialog, &units);
  // 9 points are 12 pixels; with fixed metrics a character is 6 wide: 1.5 pixels per unit.
  EXPECT_EQ(units.left, 13);
  // The lower edge is 53 units, or 79.5 pixels, and the left edge 9 units, or 13.5; the fractions
  // are dropped, giving 79 and 13.
  EXPECT_EQ(units.bottom, 79);
  HWND bar = GetDlgItem(dialog, 102);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(GetClassNameString(bar), PROGRESS_CLASS);
  RECT r;
  GetWindowRect(bar, &r);
  // GetWindowRect answers in screen coordinates, so the screen position of the client origin is
  // subtracted to compare with the mapped rectangle.
  POINT origin{0, 0};
  ClientToScreen(dialog, &origin);
  EXPECT_EQ(r.left - origin.x, units.left);
  EXPECT_EQ(r.bottom - r.top, units.bottom - units.top);
  RECT client;
  GetClientRect(dialog, &client);
  // The template's width is that of the client area, without the frame: 239 units give 1434 / 4,
  // cut to 358 pixels.
  EXPECT_EQ(client.right, 239 * 6 / 4);
  EXPECT_EQ(GetWindowLongPtr(GetDlgItem(dialog, 101), GWL_STYLE) & ES_MULTILINE, static_cast<LPARAM>(ES_MULTILINE));
}

TEST_F(Dialogs, KeysMoveBetweenControlsAndPressTheDefaultAndCancelButtons) {
  Script script;
  HWND dialog = Keep(CreateDialogParam(nullptr, MAKEINTRESOURCE(8810), nullptr, InputProc, reinterpret_cast<LPARAM>(&script)));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 100));  // WM_INITDIALOG answered TRUE
  // Aims the key at whichever control has the focus, as a message loop would, and requires
  // IsDialogMessage to report it as handled.
  auto key = [&](int vk) {
    MSG m;
    m.hwnd = GetFocus();
    m.message = WM_KEYDOWN;
    m.wParam = static_cast<WPARAM>(vk);
    EXPECT_TRUE(IsDialogMessage(dialog, &m));
  };
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 101));
  // The key message does not carry the state of Shift, so it is injected around the Tab and
  // released again, or later Tabs would go backwards too.
  InjectKeyDown(VK_SHIFT);
  key(VK_TAB);
  InjectKeyUp(VK_SHIFT);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 100));
  ShowWindow(GetDlgItem(dialog, 101), SW_HIDE);  // a hidden field is passed over
  key(VK_TAB);
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 102));
  key(VK_RETURN);
  // OK has already called EndDialog, but this dialog is modeless and still answers, so Escape adds
  // IDCANCEL after the IDOK.
  key(VK_ESCAPE);
  EXPECT_EQ(script.commands, (std::vector<UINT>{IDOK, IDCANCEL}));
  EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
  MSG other;
  // A window outside the dialog: its messages must be declined so that the caller's loop can
  // dispatch them as usual.
  other.hwnd = Top(0, 0, 10, 10);
  other.message = WM_KEYDOWN;
  EXPECT_FALSE(IsDialogMessage(dialog, &other));
}

// The keys a person moves through a dialog with: Alt and a label's letter goes to the field after
// the label (its text selected), Alt and a button's letter presses it, a letter alone does so
// while a button has the focus; Tab and Shift+Tab select the text of the field they enter.
TEST_F(Dialogs, AccessLettersAndTabReachTheFieldsWithTheirTextSelected) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  t.cx = 200;
  t.cy = 100;
  t.caption = "查找";
  const DWORD edit = WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;
  // The order of the items is the Tab order and also ties labels to fields: Alt+P finds the label
  // 替换为 and goes on to the item after it, field 111. An item put between the two would take the
  // focus instead.
  t.items = {DialogItem{WC_STATIC, "查找内容(&N)：", -1, WS_VISIBLE, 0, 4, 4, 40, 9},
             DialogItem{WC_EDIT, "60,000", 110, edit, 0, 50, 4, 100, 12},
             DialogItem{WC_STATIC, "替换为(&P)：", -1, WS_VISIBLE, 0, 4, 20, 40, 9},
             DialogItem{WC_EDIT, "65,000", 111, edit, 0, 50, 20, 100, 12},
             DialogItem{WC_BUTTON, "替换(&R)", 102, WS_VISIBLE | WS_TABSTOP, 0, 4, 40, 50, 14},
             DialogItem{WC_BUTTON, "全字匹配(&W)", 103, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 60, 40, 60, 10}};
  RegisterDialogTemplate("TwLettersDialog", t);
  Script script;
  HWND dialog = Keep(CreateDialogParam(nullptr, "TwLettersDialog", nullptr, InputProc, reinterpret_cast<LPARAM>(&script)));
  ASSERT_NE(dialog, nullptr);
  auto key = [&](UINT message, int vk) {
    MSG m;
    m.hwnd = GetFocus();
    m.message = message;
    m.wParam = static_cast<WPARAM>(vk);
    m.lParam = 1;
    EXPECT_TRUE(IsDialogMessage(dialog, &m));
  };
  auto selection = [](HWND field) {
    DWORD from = 0, to = 0;
    SendMessage(field, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    return std::to_string(from) + "-" + std::to_string(to);
  };
  HWND find = GetDlgItem(dialog, 110), replace = GetDlgItem(dialog, 111), check = GetDlgItem(dialog, 103);
  SetFocus(find);
  // Puts the caret after the six characters of 60,000 with nothing selected, so a later 0-6 in
  // this field can only come from the keys.
  SendMessage(find, EM_SETSEL, 6, 6);
  // The steps build on one another, each starting from the focus the last one left. The final one
  // sends P without Alt while an edit has the focus, so it must move nothing.
  struct Step {
    const char* what;
    UINT message;
    int vk;
    HWND focus;
    const char* selected;  // in the field with the focus
  } steps[] = {
      {"Alt+P: the replace field", WM_SYSKEYDOWN, 'P', replace, "0-6"},
      {"Alt+N: the find field", WM_SYSKEYDOWN, 'N', find, "0-6"},
      {"Tab: the replace field", WM_KEYDOWN, VK_TAB, replace, "0-6"},
      {"P alone types in a field", WM_KEYDOWN, 'P', replace, "0-6"},
  };
  for (const Step& step : steps) {
    key(step.message, step.vk);
    EXPECT_EQ(GetFocus(), step.focus) << step.what;
    EXPECT_EQ(selection(GetFocus()), step.selected) << step.what;
  }
  // Clears the selection left by Alt+N, so that Shift+Tab has to make it anew.
  SendMessage(find, EM_SETSEL, 0, 0);
  InjectKeyDown(VK_SHIFT);
  key(WM_KEYDOWN, VK_TAB);
  InjectKeyUp(VK_SHIFT);
  EXPECT_EQ(GetFocus(), find) << "Shift+Tab";
  EXPECT_EQ(selection(find), "0-6") << "Shift+Tab";
  key(WM_SYSKEYDOWN, 'R');
  // Compared before W is pressed, because clicking the check box sends a command that InputProc
  // would record too.
  EXPECT_EQ(script.commands, (std::vector<UINT>{102})) << "Alt+R presses 替换";
  // Alt+R has to leave the focus on the button it pressed, since the bare W below works as an
  // access letter only while a button has the focus.
  EXPECT_EQ(GetFocus(), GetDlgItem(dialog, 102));
  key(WM_KEYDOWN, 'W');
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED) << "W alone, a button having the focus";
}

// Radio buttons by the keys: a label's letter enters the group at the button chosen, the arrows
// move and choose within the group (never into the field after it), Tab leaves it and
// Shift+Tab comes back to the button chosen; a radio button and a check box with the focus
// show a frame.
TEST_F(Dialogs, ArrowsChooseWithinARadioGroupAndTheFocusShowsOnItsButtons) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  t.cx = 200;
  t.cy = 100;
  t.caption = "打印";
  const DWORD radio = WS_VISIBLE | BS_AUTORADIOBUTTON;
  // WS_GROUP on 120 opens the group and on field 123 closes it, so the arrows go round among 120,
  // 121 and 122. Without the flag on 123 the field would belong to the group.
  t.items = {DialogItem{WC_BUTTON, "页码范围(&R)", -1, WS_VISIBLE | BS_GROUPBOX, 0, 4, 4, 120, 60},
             DialogItem{WC_BUTTON, "全部(&A)", 120, radio | WS_GROUP | WS_TABSTOP, 0, 10, 14, 60, 10},
             DialogItem{WC_BUTTON, "当前页(&E)", 121, radio, 0, 10, 26, 60, 10},
             DialogItem{WC_BUTTON, "页码范围(&G)", 122, radio, 0, 10, 38, 60, 10},
             DialogItem{WC_EDIT, "", 123, WS_VISIBLE | WS_GROUP | WS_TABSTOP, 0, 72, 38, 40, 12},
             DialogItem{WC_BUTTON, "逐份打印(&O)", 124, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 10, 70, 80, 10}};
  RegisterDialogTemplate("TwRadioDialog", t);
  Script script;
  HWND dialog = Keep(CreateDialogParam(nullptr, "TwRadioDialog", nullptr, InputProc, reinterpret_cast<LPARAM>(&script)));
  ASSERT_NE(dialog, nullptr);
  // The middle button is chosen so that entering the group at the chosen button can be told from
  // entering it at the first.
  CheckRadioButton(dialog, 120, 122, 121);
  auto key = [&](UINT message, int vk, bool shift = false) {
    if (shift) InjectKeyDown(VK_SHIFT);
    MSG m;
    m.hwnd = GetFocus();
    m.message = message;
    m.wParam = static_cast<WPARAM>(vk);
    m.lParam = 1;
    EXPECT_TRUE(IsDialogMessage(dialog, &m));
    if (shift) InjectKeyUp(VK_SHIFT);
  };
  // Returns the id of the first checked radio button, or 0 when none is checked.
  auto chosen = [&] {
    for (int id = 120; id <= 122; ++id)
      if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) return id;
    return 0;
  };
  // The steps run in order from 121. In the last one Shift+Tab leaves 122 backwards, finds nothing
  // before the group that takes the focus, and goes round to the last control, 124. The choice
  // stays at 122 while Tab moves the focus.
  const struct {
    const char* what;
    UINT message;
    int vk;
    bool shift;
    int focus, chosen;
  } steps[] = {
      {"Alt+R: the group at its button chosen", WM_SYSKEYDOWN, 'R', false, 121, 121},
      {"Down chooses the next", WM_KEYDOWN, VK_DOWN, false, 122, 122},
      {"Down goes round, not into the field", WM_KEYDOWN, VK_DOWN, false, 120, 120},
      {"Up goes round back", WM_KEYDOWN, VK_UP, false, 122, 122},
      {"Tab leaves the group", WM_KEYDOWN, VK_TAB, false, 123, 122},
      {"Shift+Tab comes back to the button chosen", WM_KEYDOWN, VK_TAB, true, 122, 122},
      {"Shift+Tab leaves the group", WM_KEYDOWN, VK_TAB, true, 124, 122},
  };
  for (const auto& step : steps) {
    key(step.message, step.vk, step.shift);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), step.focus) << step.what;
    EXPECT_EQ(chosen(), step.chosen) << step.what;
  }
  // Radio button 122 is already chosen when the loop starts, so taking the focus cannot change its
  // mark, and a difference between its pictures comes from the focus.
  for (int id : {122, 124}) {
    HWND button = GetDlgItem(dialog, id);
    // Field 123 is neither of the two buttons, so the first picture shows the button without the
    // focus.
    SetFocus(GetDlgItem(dialog, 123));
    HBITMAP without = CaptureWindow(button);
    SetFocus(button);
    HBITMAP with = CaptureWindow(button);
    BitmapPixels a = GetBitmapPixels(without), b = GetBitmapPixels(with);
    bool same = true;
    // Both pictures are of the same button, so the size of one serves for both; the loops stop at
    // the first pixel that differs.
    for (int y = 0; y < a.height && same; ++y)
      for (int x = 0; x < a.width && same; ++x) same = a.data[y * a.stride + x] == b.data[y * b.stride + x];
    EXPECT_FALSE(same) << id << " shows no focus";
    DeleteObject(without);
    DeleteObject(with);
  }
}

// A multi-line edit keeps Return for itself, but Escape from it closes its dialog (a read-only
// text shown in a box is left with the key a person presses for it).
TEST_F(Dialogs, EscapeFromAMultilineEditClosesTheDialog) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_SETFONT;
  t.cx = 200;
  t.cy = 100;
  t.caption = "说明";
  // ES_WANTRETURN makes the edit keep Return although OK is the default button. There is no Cancel
  // button, so Escape has to produce IDCANCEL by itself.
  t.items = {DialogItem{WC_EDIT, "", 100, WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY | ES_WANTRETURN, 0, 4, 4, 190, 60},
             DialogItem{WC_BUTTON, "确定", IDOK, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 70, 70, 50, 14}};
  RegisterDialogTemplate("TwMemoDialog", t);
  Script script;
  HWND dialog = Keep(CreateDialogParam(nullptr, "TwMemoDialog", nullptr, InputProc, reinterpret_cast<LPARAM>(&script)));
  ASSERT_NE(dialog, nullptr);
  SetFocus(GetDlgItem(dialog, 100));
  // Return goes first: if it reached the default button, IDOK would stand before IDCANCEL in the
  // commands.
  for (int vk : {VK_RETURN, VK_ESCAPE}) {
    MSG m;
    m.hwnd = GetFocus();
    m.message = WM_KEYDOWN;
    m.wParam = static_cast<WPARAM>(vk);
    IsDialogMessage(dialog, &m);
    // Delivers whatever the key left in the queue, so that a close that was posted is recorded
    // before the comparison.
    PumpMessages();
  }
  EXPECT_EQ(script.commands, (std::vector<UINT>{IDCANCEL}));
}

TEST_F(Dialogs, NotificationAnswersGoThroughTheMessageResultWord) {
  auto proc = [](HWND dialog, UINT msg, WPARAM, LPARAM) -> INT_PTR {
    if (msg != WM_NOTIFY) return FALSE;
    // A dialog procedure's return value only says that it handled the message. The answer for the
    // sender goes into DWLP_MSGRESULT, so SendMessage returns 77 and not TRUE.
    SetWindowLongPtr(dialog, DWLP_MSGRESULT, 77);
    return TRUE;
  };
  HWND dialog = Keep(CreateDialogParam(nullptr, MAKEINTRESOURCE(8809), nullptr, proc, 0));
  NMHDR h;
  EXPECT_EQ(SendMessage(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&h)), 77);
  // The procedure can be replaced through its window word, as toolkit dialogs do.
  auto other = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_NOTIFY ? 5 : 0; };
  // The new procedure returns 5 but leaves the result word alone, so the sender gets 0: neither
  // the 5 nor the 77 from the message before.
  SetWindowLongPtr(dialog, DWLP_DLGPROC, reinterpret_cast<LPARAM>(static_cast<DLGPROC>(other)));
  EXPECT_EQ(SendMessage(dialog, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&h)), 0);  // the result word was reset
  EXPECT_EQ(SetDlgItemInt(dialog, 1008, static_cast<UINT>(-12), TRUE), TRUE);
  BOOL ok = FALSE;
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, 1008, &ok, TRUE)), -12);
  EXPECT_TRUE(ok);
  // The field holds -12, which is no unsigned number, so reading it without the sign fails. The
  // flag is what tells this failure from a field that really holds 0.
  GetDlgItemInt(dialog, 1008, &ok, FALSE);
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace tw::testing
