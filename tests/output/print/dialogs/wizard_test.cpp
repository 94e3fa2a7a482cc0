// The sheet base: pages by name and template, every hook in its order, the sheet's caption, and
// exceptions of hooks shown in an error box while the sheet stays open on the page.
#include "output/print/dialogs/wizard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/exception.h"
#include "platform/win/dialogs/property_sheet.h"
#include "platform/win/win.h"
#include "ui/ui_fixture.h"
#include "ui/window_utils.h"

namespace tw::output {
namespace {

using namespace win;

// Logs every hook as "name hook"; Apply and Next raise the set text on the page of that name.
class LoggingWizard : public TWizard {
 public:
  std::vector<std::string> log;
  std::vector<std::string> commands;  // the edits tell of focus changes too
  std::string raiseOn, raiseText;

 protected:
  int InitPage(TWzdPage& page) override { return Log(page, "init"); }
  int SetActive(TWzdPage& page) override { return Log(page, "active"); }
  int WizardNext(TWzdPage& page, bool&) override {
    Log(page, "next");
    Raise(page);
    return 0;
  }
  int WizardFinish(TWzdPage& page) override { return Log(page, "finish"); }
  int Apply(TWzdPage& page, bool&) override {
    Log(page, "apply");
    Raise(page);
    return 0;
  }
  int QueryCancel(TWzdPage& page, bool&) override { return Log(page, "cancel"); }
  int Command(TWzdPage& page, int id) override {
    commands.push_back(page.Name + " " + std::to_string(id));
    return 0;
  }

 private:
  int Log(TWzdPage& page, const std::string& what) {
    log.push_back(page.Name + " " + what);
    return 0;
  }
  void Raise(TWzdPage& page) {
    if (page.Name == raiseOn) {
      raiseOn.clear();  // once
      throw core::Exception(raiseText);
    }
  }
};

class WizardTest : public ui::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    DialogTemplate page;
    page.cx = 160;
    page.cy = 60;
    page.caption = "甲";
    page.items = {DialogItem{WC_EDIT, "", 100, WS_VISIBLE | WS_TABSTOP, WS_EX_CLIENTEDGE, 10, 10, 100, 14}};
    RegisterDialogTemplate(9512, page);
    page.caption = "乙";
    RegisterDialogTemplate(9513, page);
    EXPECT_EQ(sheet.AddPage("one", 9512), 0);
    EXPECT_EQ(sheet.AddPage("two", 9513), 1);
    sheet.SetCaption("打印设置");
  }
  LoggingWizard sheet;
};

TEST_F(WizardTest, APropertySheetRunsItsHooksAndKeepsThePageOnAnError) {
  sheet.raiseOn = "two";
  sheet.raiseText = "坏设置";
  std::vector<std::string> questions;
  int round = 0;
  SetAnswerProvider([&](Question& q) {
    questions.push_back(q.kind + " " + q.text);
    if (q.kind != "PropertySheet") return 0;
    if (round++ == 0) {
      EXPECT_EQ(ui::GetWindowTextString(q.dialog), "打印设置");
      EXPECT_EQ(sheet.SheetWindow, q.dialog);
      SendMessage(q.dialog, PSM_SETCURSEL, 1, 0);
      HWND page = reinterpret_cast<HWND>(SendMessage(q.dialog, PSM_GETCURRENTPAGEHWND, 0, 0));
      SendMessage(page, WM_COMMAND, MAKEWPARAM(100, EN_CHANGE), 0);
      return IDOK;
    }
    // The error kept the sheet open on the page; the second OK goes through.
    EXPECT_EQ(sheet.CurrentPage.Name, "two");
    return IDOK;
  });
  sheet.ExecuteSheet();
  EXPECT_FALSE(sheet.WizardMode);
  EXPECT_EQ(questions, (std::vector<std::string>{"PropertySheet 打印设置", "MessageBox 坏设置", "PropertySheet 打印设置"}));
  const std::vector<std::string> want = {"one init",  "one active", "two init",  "two active", "one apply",
                                         "two apply", "two active", "one apply", "two apply"};
  EXPECT_EQ(sheet.log, want);
  EXPECT_NE(std::find(sheet.commands.begin(), sheet.commands.end(), "two 100"), sheet.commands.end());
  EXPECT_EQ(sheet.SheetWindow, nullptr);
}

TEST_F(WizardTest, AWizardStepsToFinishAndACancelledNextStaysSilent) {
  sheet.raiseOn = "one";
  sheet.raiseText = "cancel";
  std::vector<std::string> kinds;
  SetAnswerProvider([&](Question& q) {
    kinds.push_back(q.kind);
    return 0;  // the defaults: Next while there is no Finish, then Finish
  });
  sheet.Execute();
  EXPECT_TRUE(sheet.WizardMode);
  EXPECT_TRUE(sheet.Forward);
  for (const std::string& kind : kinds) EXPECT_EQ(kind, "PropertySheet");
  const std::vector<std::string> want = {"one init", "one active", "one next", "one next",
                                         "two init", "two active", "two next"};
  EXPECT_EQ(std::vector<std::string>(sheet.log.begin(), sheet.log.begin() + 7), want);
}

}  // namespace
}  // namespace tw::output
