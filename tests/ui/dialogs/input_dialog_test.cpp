/*
 * Checks how a prompt text is cut into input fields and how the dialog built from them hands the
 * entered texts back. The answer provider plays the user: it fills the edits, whose ids count up
 * from 100 in field order, and returns the button to press. The values vector is both the start
 * text and the result, so the tests compare it after the call to see whether the dialog wrote to
 * it.
 */
#include "ui/dialogs/input_dialog.h"

#include "platform/win/win.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

using namespace win;

namespace tw::ui {
namespace {

class InputDialogTest : public UiTest {};

TEST_F(InputDialogTest, PromptsCutIntoFields) {
  struct Case {
    const char* prompts;
    std::vector<std::string> labels;
    std::vector<bool> passwords;
  };
  // A trailing \p marks a password field and is dropped from its label. An empty line ends the
  // list, so the text after it gives no field. There are at most four fields: with five lines the
  // fourth label keeps the rest, line break included.
  const Case cases[] = {
      {"用户名", {"用户名"}, {false}},
      {"用户名\r\n密码\\p", {"用户名", "密码"}, {false, true}},
      {"甲\r\n\r\n乙", {"甲"}, {false}},
      {"甲\r\n乙\r\n丙\r\n丁", {"甲", "乙", "丙", "丁"}, {false, false, false, false}},
      {"甲\r\n乙\r\n丙\r\n丁\r\n戊", {"甲", "乙", "丙", "丁\r\n戊"}, {false, false, false, false}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompts);
    std::vector<InputField> fields = CutInputPrompts(c.prompts);
    // Must stop the test on a mismatch, since the loop indexes the expected lists by the number of
    // fields.
    ASSERT_EQ(fields.size(), c.labels.size());
    for (size_t i = 0; i < fields.size(); ++i) {
      EXPECT_EQ(fields[i].label, c.labels[i]);
      EXPECT_EQ(fields[i].password, c.passwords[i]);
    }
  }
}

struct RunCase {
  const char* name;
  const char* prompts;
  // May hold fewer texts than there are fields: one start text with two prompts still comes back
  // as two values after OK.
  std::vector<std::string> start;
  std::vector<std::string> typed;  // texts put into the edits before the answer
  int answer;
  bool expectedOk;
  std::vector<std::string> expected;
};

TEST_F(InputDialogTest, EnteredTextsReplaceValuesOnlyOnOk) {
  const RunCase cases[] = {
      {"ok with two fields", "用户名\r\n密码\\p", {"张三"}, {"李四", "秘密"}, IDOK, true, {"李四", "秘密"}},
      {"ok keeps start text", "名称", {"报表一"}, {}, IDOK, true, {"报表一"}},
      {"cancel keeps values", "名称", {"报表一"}, {"改了"}, IDCANCEL, false, {"报表一"}},
      {"close box keeps values", "名称", {"报表一"}, {"改了"}, kAnswerCloseBox, false, {"报表一"}},
      {"four fields", "甲\r\n乙\r\n丙\r\n丁", {}, {"1", "2", "3", "4"}, IDOK, true, {"1", "2", "3", "4"}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetAnswerProvider([&c](Question& q) {
      // An empty typed list leaves the edits alone, so OK then returns the start text.
      for (size_t i = 0; i < c.typed.size(); ++i) SetDlgItemText(q.dialog, 100 + static_cast<int>(i), c.typed[i].c_str());
      return c.answer;
    });
    std::vector<std::string> values = c.start;
    EXPECT_EQ(ShowInputDialog(nullptr, "输入", c.prompts, {}, {}, values), c.expectedOk);
    EXPECT_EQ(values, c.expected);
  }
}

// One provider serves both dialogs and tells them apart by the fourth edit, 103, which shows just
// for four prompts. With two prompts the unused edits are hidden, the OK button moves up to 8
// pixels below the last used edit, and the window gets shorter.
TEST_F(InputDialogTest, PasswordFieldAndShrinking) {
  int fullHeight = 0, shortHeight = 0;
  SetAnswerProvider([&](Question& q) {
    HWND d = q.dialog;
    int h = GetWindowBoundsRect(d).bottom - GetWindowBoundsRect(d).top;
    if (IsWindowVisible(GetDlgItem(d, 103))) {
      fullHeight = h;
    } else {
      shortHeight = h;
      EXPECT_TRUE(HasWindowStyle(GetDlgItem(d, 101), ES_PASSWORD));
      EXPECT_FALSE(HasWindowStyle(GetDlgItem(d, 100), ES_PASSWORD));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 102)));
      RECT edit = GetWindowBoundsRect(GetDlgItem(d, 101)), ok = GetWindowBoundsRect(GetDlgItem(d, IDOK));
      EXPECT_EQ(ok.top, edit.bottom + 8);
      EXPECT_EQ(GetFocus(), GetDlgItem(d, 100));
    }
    return IDCANCEL;
  });
  std::vector<std::string> values;
  ShowInputDialog(nullptr, "输入", "甲\r\n乙\r\n丙\r\n丁", {}, {}, values);
  ShowInputDialog(nullptr, "登录", "用户名\r\n密码\\p", {}, {}, values);
  EXPECT_GT(fullHeight, shortHeight);
  // Also proves that the two-field branch, which holds the other checks, was reached.
  EXPECT_GT(shortHeight, 0);
}

TEST_F(InputDialogTest, OnOkCanKeepTheDialogOpenAndChangesAreReported) {
  int okCalls = 0;
  std::vector<std::string> changes;
  TInputOkProc onOk = [&](std::vector<std::string>& values, intptr_t user, bool& mayClose) {
    EXPECT_EQ(user, 42);
    ++okCalls;
    // The callback sees the text just entered, before the dialog closes. The first round is
    // refused, so the dialog stays open and the provider is asked again.
    mayClose = values[0] == "好";
  };
  TInputChangeProc onChange = [&](std::vector<std::string>&, int index, const std::string& old, intptr_t,
                                  const std::string& now) {
    changes.push_back(std::to_string(index) + ":" + old + ">" + now);
  };
  int round = 0;
  SetAnswerProvider([&](Question& q) {
    SetDlgItemText(q.dialog, 100, round++ == 0 ? "坏" : "好");
    return IDOK;
  });
  std::vector<std::string> values = {"初"};
  EXPECT_TRUE(ShowInputDialog(nullptr, "输入", "名称", onOk, onChange, values, 42));
  EXPECT_EQ(okCalls, 2);
  EXPECT_EQ(values, std::vector<std::string>{"好"});
  // The old text is the one before that change, not the start value, and filling in the start text
  // is not itself reported.
  EXPECT_EQ(changes, (std::vector<std::string>{"0:初>坏", "0:坏>好"}));
}

TEST_F(InputDialogTest, Picture) {
  SetFixedFontMetrics(true);
  bool shown = false;
  SetAnswerProvider([&](Question& q) {
    // The password edit needs some text, or there would be no masked value to find painted.
    SetDlgItemText(q.dialog, 101, "secret");
    SaveWindowPicture(q.dialog, "tw_input_dialog.png");
    ExpectTextsPainted(q.dialog);  // the labels, both values (the password masked) and the buttons
    shown = true;
    return IDCANCEL;
  });
  std::vector<std::string> values = {"张三"};
  ShowInputDialog(nullptr, "登录服务器", "用户名\r\n密码\\p", {}, {}, values);
  EXPECT_TRUE(shown);
}

}  // namespace
}  // namespace tw::ui
