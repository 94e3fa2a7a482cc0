/*
 * Checks an edit control that asks a validator before it lets typed or pasted text in. The
 * validator receives the whole text as it would become, not just the new piece, and its answer
 * decides whether the control changes. EditForm records each proposal and answers with its accept
 * flag, so a test can compare what was proposed with what was kept. Further tests cover the change
 * event, the background colour and style changes that rebuild the window.
 */
#include "ui/controls/my_edit.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/win/win.h"
#include "ui/clipboard.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::ui {
namespace {

using namespace win;

struct EditForm {
  std::unique_ptr<TWindow> form = TWindow::MakeTopLevel();
  std::unique_ptr<TMyEdit> edit;
  std::vector<std::string> proposed;
  bool accept = true;
  EditForm() {
    form->SetBounds(0, 0, 300, 200);
    form->SetVisible(true);
    edit = TWindow::Make<TMyEdit>(form->Handle());
    edit->SetBounds(10, 10, 200, 24);
    edit->SetVisible(true);
    // The handler captures this, so an EditForm must stay where it was built while its edit
    // control lives.
    edit->SetOnValidate([this](TWindow*, const std::string& text, bool& ok) {
      proposed.push_back(text);
      ok = accept;
    });
    // Type injects into the focused window and relies on this.
    edit->SetFocus();
  }
  void Type(const std::string& text) {
    InjectText(text);
    PumpMessages();
  }
};

using MyEdit = UiTest;

TEST_F(MyEdit, TypingOverASelectionValidatesTheReplacedText) {
  EditForm f;
  f.edit->SetText("12345");
  SendMessage(f.edit->Handle(), EM_SETSEL, 1, 3);
  EXPECT_EQ(f.edit->GetSelStart(), 1);
  EXPECT_EQ(f.edit->GetSelLength(), 2);
  f.Type("x");
  // Exactly one proposal also shows that SetText is not validated. Replacing positions 1 up to 3,
  // the "23", with "x" gives "1x45".
  ASSERT_EQ(f.proposed.size(), 1u);
  EXPECT_EQ(f.proposed[0], "1x45");
  EXPECT_EQ(f.edit->GetText(), "1x45");
}

TEST_F(MyEdit, ARefusedCharacterIsDropped) {
  EditForm f;
  f.edit->SetText("12");
  f.edit->SetCaret(2);
  f.accept = false;
  f.Type("a");
  EXPECT_EQ(f.edit->GetText(), "12");
  EXPECT_EQ(f.proposed, std::vector<std::string>{"12a"});
}

TEST_F(MyEdit, ADoubleByteCharacterIsValidatedWhole) {
  EditForm f;
  f.Type("中");
  // The character is two bytes in GBK, yet the validator must see one proposal with both and never
  // half a character.
  EXPECT_EQ(f.proposed, std::vector<std::string>{"中"});
  EXPECT_EQ(f.edit->GetText(), "中");
  f.accept = false;
  f.Type("文");
  EXPECT_EQ(f.edit->GetText(), "中");
}

TEST_F(MyEdit, ControlCharactersAreNotValidatedAndEnterTabFollowTheFlags) {
  struct Case {
    bool allowEnter, allowTab;
    int key;
    std::string text;
  };
  const Case cases[] = {
      {true, false, VK_RETURN, "a\r\nb"},
      {false, false, VK_RETURN, "ab"},
      {true, false, VK_TAB, "ab"},
  };
  for (const Case& c : cases) {
    EditForm f;
    f.edit->AllowEnter = c.allowEnter;
    f.edit->AllowTab = c.allowTab;
    f.Type("a");
    // The character code is sent directly, so the flags alone decide its fate: an allowed 13
    // inserts "\r\n", a refused one nothing. The two proposals counted below come from "a" and
    // "b".
    SendMessage(f.edit->Handle(), WM_CHAR, static_cast<WPARAM>(c.key == VK_RETURN ? 13 : 9), 0);
    f.Type("b");
    EXPECT_EQ(f.edit->GetText(), c.text) << c.key;
    EXPECT_EQ(f.proposed.size(), 2u);
  }
}

TEST_F(MyEdit, PasteIsValidatedOnlyWithTextOnTheClipboard) {
  EditForm f;
  f.edit->SetText("ab");
  f.edit->SetCaret(1);
  // Emptied first, so that text left from elsewhere cannot be pasted and reach the validator.
  GetClipboard().Open();
  GetClipboard().Clear();
  GetClipboard().Close();
  SendMessage(f.edit->Handle(), WM_PASTE, 0, 0);
  EXPECT_TRUE(f.proposed.empty());
  GetClipboard().PutText("XY");
  f.accept = false;
  SendMessage(f.edit->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(f.proposed, std::vector<std::string>{"aXYb"});
  EXPECT_EQ(f.edit->GetText(), "ab");
  f.accept = true;
  // The refused paste left text and caret as they were, so the same paste now gives "aXYb" with
  // the caret still after "a".
  SendMessage(f.edit->Handle(), WM_PASTE, 0, 0);
  EXPECT_EQ(f.edit->GetText(), "aXYb");
}

TEST_F(MyEdit, ChangesFireTheEventAndTheColourPaintsTheBackground) {
  EditForm f;
  int changes = 0;
  f.edit->OnChange = [&](TWindow*) { ++changes; };
  f.Type("7");
  EXPECT_EQ(changes, 1);
  f.edit->SetColor(RGB(255, 0, 0));
  UpdateWindow(f.edit->Handle());
  HDC dc = GetDC(f.edit->Handle());
  // x = 150 lies far right of the single "7", so the pixel is bare background.
  EXPECT_EQ(GetPixel(dc, 150, 12), RGB(255, 0, 0));
  ReleaseDC(f.edit->Handle(), dc);
}

TEST_F(MyEdit, StyleChangesRecreateTheWindowKeepingTextAndBounds) {
  EditForm f;
  f.edit->SetText("abc");
  HWND before = f.edit->Handle();
  f.edit->SetMultiLine(true);  // already multi-line: nothing happens
  EXPECT_EQ(f.edit->Handle(), before);
  f.edit->SetAlignment(1);
  // A style change makes a new window, so a handle saved earlier is stale and has to be read
  // again.
  EXPECT_NE(f.edit->Handle(), before);
  // The control's own numbering differs from the Win32 values: 1 means right and 2 centre, while
  // ES_CENTER is 1 and ES_RIGHT is 2.
  EXPECT_TRUE(HasWindowStyle(f.edit->Handle(), ES_RIGHT));
  EXPECT_EQ(f.edit->GetText(), "abc");
  EXPECT_EQ(f.edit->Width(), 200);
  EXPECT_TRUE(f.edit->GetVisible());
  f.edit->SetWordWrap(true);
  // A multi-line edit control wraps only without ES_AUTOHSCROLL, so word wrap has to remove that
  // style.
  EXPECT_FALSE(HasWindowStyle(f.edit->Handle(), ES_AUTOHSCROLL));
  f.edit->SetMultiLine(false);
  EXPECT_FALSE(f.edit->IsMultiLine());
  f.edit->SetAlignment(2);
  // The mask 3 covers both alignment bits, so equality also proves that the earlier ES_RIGHT is
  // gone.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtr(f.edit->Handle(), GWL_STYLE) & 3), ES_CENTER);
}

}  // namespace
}  // namespace tw::ui
