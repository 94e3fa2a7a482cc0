// The non-modal find form: typed text enabling the buttons, the options words handed to a
// recording find event, the replace part and closing by hiding.
#include <gtest/gtest.h>

#include <memory>

#include "output/tools/find_form.h"
#include "platform/win/win.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

class FindFormTest : public ui::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    form = ui::TWindow::Make<TfmMyFindDialog>(nullptr);
    // Each entry holds the text, the whole-word state and the options word as they are at the
    // moment of the event, so a stale word would show up in the list.
    form->OnFind = [this](TfmMyFindDialog& sender) {
      finds.push_back(sender.GetFindText() + (sender.GetWholeWord() ? " whole " : " part ") +
                      std::to_string(sender.Options()));
    };
    form->Execute();
  }
  void TearDown() override {
    // The window goes first, while the UI set up by UiTest is still there.
    form.reset();
    UiTest::TearDown();
  }
  HWND Item(int id) const { return GetDlgItem(form->Handle(), id); }
  // Types the text into the focused control, one WM_CHAR per byte as the keyboard sends them.
  void Type(const std::string& text) {
    // The focus must already be on the target edit. The unsigned char keeps bytes above 0x7F from
    // being sign-extended on their way into WPARAM.
    for (unsigned char c : text) SendMessage(GetFocus(), WM_CHAR, c, 0);
    PumpMessages();
  }
  void Click(int id) {
    SendMessage(Item(id), BM_CLICK, 0, 0);
    PumpMessages();
  }
  // The three buttons must be enabled or disabled together; once that is checked, one of them
  // answers for all.
  bool ActionsEnabled() const {
    const bool a = IsWindowEnabled(Item(kFindNextButton)), b = IsWindowEnabled(Item(kReplaceButton)),
               c = IsWindowEnabled(Item(kReplaceAllButton));
    EXPECT_EQ(a, b);
    EXPECT_EQ(b, c);
    return a;
  }

  std::unique_ptr<TfmMyFindDialog> form;
  std::vector<std::string> finds;
};

TEST_F(FindFormTest, TypingEnablesTheActionsAndFindCallsTheEvent) {
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(ui::GetWindowTextString(form->Handle()), "查找替换");
  EXPECT_FALSE(ActionsEnabled());
  SetFocus(Item(kFindTextEdit));
  Type("国道");
  EXPECT_TRUE(ActionsEnabled());
  Click(kFindNextButton);
  EXPECT_EQ(form->Options(), kFrFindNext);
  Click(kWholeWordCheck);
  Click(kFindNextButton);
  Click(kFindNextButton);
  // The whole-word choice adds 2048 to the find word: 2 + 2048 = 2050. A repeated click with
  // nothing changed must still raise the event.
  EXPECT_EQ(form->Options(), 2050);
  EXPECT_EQ(finds, (std::vector<std::string>{"国道 part 2", "国道 whole 2050", "国道 whole 2050"}));
  // Clearing the text disables the actions again.
  SetDlgItemText(form->Handle(), kFindTextEdit, "");
  PumpMessages();
  EXPECT_FALSE(ActionsEnabled());
}

TEST_F(FindFormTest, ReplaceButtonsStoreTheirWordWithoutAnEvent) {
  SetFocus(Item(kFindTextEdit));
  Type("a");
  Click(kReplaceButton);
  EXPECT_EQ(form->Options(), kFrReplace);
  Click(kWholeWordCheck);
  Click(kReplaceAllButton);
  // Each button replaces the action part of the word and keeps the whole-word part: 1024 + 2048 =
  // 3072 here, then 512 + 2048 = 2560, with nothing left of the 1024.
  EXPECT_EQ(form->Options(), 3072);
  Click(kReplaceButton);
  EXPECT_EQ(form->Options(), 2560);
  EXPECT_TRUE(finds.empty());
  int replaces = 0;
  // Until now the replace clicks had no handler and only stored their word; they are not made up
  // for later, so a single new click counts 1.
  form->OnReplace = [&](TfmMyFindDialog&) { ++replaces; };
  Click(kReplaceAllButton);
  EXPECT_EQ(replaces, 1);
}

TEST_F(FindFormTest, FindCommandHidesTheReplacePartAndCloseHides) {
  SetFocus(Item(kFindTextEdit));
  Type("x");
  form->SetText("查找");
  form->SetReplaceVisible(false);
  for (int id : {kReplaceButton, kReplaceAllButton, kReplaceLabel, kReplaceTextEdit}) EXPECT_FALSE(IsWindowVisible(Item(id)));
  EXPECT_TRUE(IsWindowVisible(Item(kFindNextButton)));
  SetFixedFontMetrics(true);
  PumpMessages();
  ui::SaveWindowPicture(form->Handle(), "tw_find_form.png");
  ui::ExpectTextsPainted(form->Handle());
  // Enter presses "查找下一个".
  SetFocus(Item(kFindTextEdit));
  // Enter reaches the default button through IsDialogMessage, as in a message loop. Sent straight
  // to the edit, the key would bypass that dialog handling.
  MSG enter{Item(kFindTextEdit), WM_KEYDOWN, VK_RETURN, 0};
  IsDialogMessage(form->Handle(), &enter);
  PumpMessages();
  EXPECT_EQ(finds, (std::vector<std::string>{"x part 2"}));
  Click(IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  // Closing only hides the form: the window survives and Execute shows it again with the typed
  // text kept.
  EXPECT_TRUE(IsWindow(form->Handle()));
  form->Execute();
  EXPECT_TRUE(IsWindowVisible(form->Handle()));
  EXPECT_EQ(form->GetFindText(), "x");
  // The default handling of WM_CLOSE would destroy the window; the form has to hide here too,
  // since Execute is called on it once more.
  SendMessage(form->Handle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(form->Handle()));
  form->Execute();
  form->SetReplaceVisible(true);
  EXPECT_TRUE(IsWindowVisible(Item(kReplaceTextEdit)));
}

}  // namespace
}  // namespace tw::output
