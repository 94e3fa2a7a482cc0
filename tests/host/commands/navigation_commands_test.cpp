// Navigation commands through the control over the road task: going to reports by name and by
// rules, back and forward past hidden reports, the report and zoom menus, pages, files and the
// filling notes, reports made and removed at run time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/rp_property.h"
#include "core/work_folders.h"
#include "host/commands/open_task_fixture.h"
#include "platform/text/win_path.h"
#include "platform/win/win.h"
#include "ui/bars/menu_item.h"
#include "ui/dialogs/shell_open.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/report_workspace.h"

namespace tw::host::testing {
namespace {

// Drives navigation commands as text through the control, or straight through the commander when a
// menu must go along, and judges them by the current tab, the answer, the menu captions and two
// records. One record holds the paths handed to the file launcher, the other the texts of the
// boxes. Both are filled by hooks that SetUp swaps in once the road task is open and TearDown puts
// back, so no test starts a real program.
class NavigationCommandsTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    previousLauncher_ = ui::SetFileLauncher([this](const std::string& path) {
      opened.push_back(path);
      return true;
    });
    previousProvider_ = win::SetAnswerProvider([this](win::Question& q) {
      boxes.push_back(q.text);
      return q.kind == "ShellOpen" ? win::IDOK : 0;
    });
  }
  void TearDown() override {
    // The two lambdas hold this, so they have to be out before the fixture goes; the base then
    // tears down with the hooks that were in place after its own SetUp.
    win::SetAnswerProvider(previousProvider_);
    ui::SetFileLauncher(previousLauncher_);
    OpenTaskTest::TearDown();
  }
  std::string Current() { return ws->GetTabset().GetCurrentReportName(); }
  // doCommand2 takes text alone, so a command that fills its sender goes to the commander
  // directly; a null menu stands for a call without one.
  std::string RunFrom(vcl::TObject* menu, const std::string& command) {
    std::string result;
    c->Execute(menu, command, result);
    return result;
  }
  static std::vector<std::string> Captions(const ui::TMenuItem& menu) {
    std::vector<std::string> captions;
    for (int i = 0; i < menu.Count(); ++i) captions.push_back(menu.GetItem(i)->GetCaption());
    return captions;
  }

  std::vector<std::string> opened;

 private:
  ui::TFileLauncher previousLauncher_;
  win::AnswerProvider previousProvider_;
};

TEST_F(NavigationCommandsTest, GotoReportAnswersWhetherTheReportIsShown) {
  EXPECT_EQ(Run("GotoReport XXB"), "true");
  EXPECT_EQ(Current(), "XXB");
  EXPECT_EQ(Run("GetCurRpt"), "XXB");
  EXPECT_EQ(Run("GotoReport NOSUCH"), "false");
  EXPECT_EQ(Current(), "XXB");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(NavigationCommandsTest, PeriodRulesPickTheReportOfTheCurrentPeriod) {
  // The current period is 202405--.
  struct Case {
    const char* rules;
    const char* result;
    const char* shown;
  } cases[] = {
      {"202301-202312=XXB;202401-now=BB", "true", "BB"},
      {"202301-202312=XXB", "false", "BB"},
      {"now-202412=NOSUCH;202405-202405=XXB", "true", "XXB"},
      {"2024-05=JB;202406-now=JB", "false", "XXB"},
  };
  // The cases build on each other: a false answer leaves the tab of the case before. In the third,
  // now-202412 covers 202405 but NOSUCH is no report, so the next rule decides and XXB shows. In
  // the fourth, 2024-05 does not count as the current month and 202406-now begins after it ends,
  // so XXB stays.
  for (const Case& k : cases) {
    EXPECT_EQ(Run(std::string("GotobbqReport ") + k.rules), k.result) << k.rules;
    EXPECT_EQ(Current(), k.shown) << k.rules;
  }
}

TEST_F(NavigationCommandsTest, CellRulesReadTheInformationTable) {
  Cell("XXB", "B1").SetValue("9");
  struct Case {
    const char* rules;
    const char* result;
    const char* shown;
  } cases[] = {
      {"B1-8=XXB;B1-9=BB", "true", "BB"},
      {"XXB->B1-9=XXB", "true", "XXB"},
      {"JB->A1-9=BB;NOSUCH-=JB", "true", "JB"},  // a name that is no data cell is empty
      {"B1-7=BB", "false", "JB"},
  };
  // Again a failed case keeps the previous tab. With XXB's B1 at 9, B1-8 fails and B1-9 leads to
  // BB; NOSUCH- compares an empty value with an empty one and so leads to JB.
  for (const Case& k : cases) {
    EXPECT_EQ(Run(std::string("GotoxxbReport ") + k.rules), k.result) << k.rules;
    EXPECT_EQ(Current(), k.shown) << k.rules;
  }
}

TEST_F(NavigationCommandsTest, BackAndForwardPassOverHiddenReports) {
  // JB is already shown, so the visits are JB, BB, JB, XXB, BB. With XXB hidden, one step back
  // from the last BB lands on JB, and one step forward passes XXB again.
  for (const char* name : {"BB", "JB", "XXB", "BB"}) Run(std::string("GotoReport ") + name);
  c->Task()->FindReportProxy("XXB")->GetReport()->IsVisible = false;
  ws->ReportWorkSpace().RebuildTabs();
  EXPECT_TRUE(c->GetCommandState(nullptr, "GoBackReport"));
  Run("GoBackReport");
  EXPECT_EQ(Current(), "JB");
  Run("GoNextReport");
  EXPECT_EQ(Current(), "BB");
  Run("GoNextReport");  // only BB again ahead: nothing else to show
  EXPECT_EQ(Current(), "BB");
}

TEST_F(NavigationCommandsTest, ListReportFillsTheMenuWithTheVisibleDataReports) {
  ui::TPopupMenu menu;
  // The old item must be gone afterwards: the command replaces the menu's content instead of
  // adding to it.
  menu.Add("旧");
  c->Task()->FindReportProxy("SHMX")->GetReport()->IsVisible = false;
  RunFrom(&menu, "listReport");
  EXPECT_EQ(Captions(menu), (std::vector<std::string>{"基本情况 XXB(&1)", "基本表 JB(&2)", "变长表 BB(&3)"}));
  EXPECT_EQ(menu.GetItem(2)->Command, "gotoReport BB");
  ws->CloseTask();
  RunFrom(&menu, "listReport");
  // With no task there is nothing to go to, and a single disabled item keeps the menu from being
  // empty.
  ASSERT_EQ(Captions(menu), std::vector<std::string>{"空"});
  EXPECT_FALSE(menu.GetItem(0)->Enabled());
  RunFrom(nullptr, "listReport");  // no menu: nothing
}

TEST_F(NavigationCommandsTest, PagesOpenOnlyWebAddresses) {
  Run("GoToPage https://example.org/a?b=1");
  Run("GoToPage file:///etc/passwd");
  Run("GoToPage javascript:alert(1)");
  Run("GoToBrelkinPage");  // no address set
  // The address is looked up when the command runs: the same command did nothing before this line
  // and opens the page after it.
  core::GetRpProperty().setValue("brelkinPageUrl", "http://example.org/home");
  Run("GoToBrelkinPage");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a?b=1", "http://example.org/home"}));
}

TEST_F(NavigationCommandsTest, ExecuteFileOpensExistingDocumentsOnly) {
  core::ForceDir("c:\\tw\\");
  core::str2file("x", "c:\\tw\\note.txt");
  core::str2file("x", core::GetBaseWorkFolder() + "guide.txt");
  core::str2file("#!/bin/sh\n", core::GetBaseWorkFolder() + "run.sh");
  Run("ExecuteFile c:\\tw\\note.txt");
  Run("ExecuteFile guide.txt");
  Run("ExecuteFile nowhere.txt");
  // A bare name is looked up in the base work folder, but this path, which climbs out with .., is
  // not opened.
  Run("ExecuteFile ..\\brelkin\\guide.txt");
  EXPECT_EQ(opened, (std::vector<std::string>{text::LocalPath("c:\\tw\\note.txt"),
                                              text::LocalPath(core::GetBaseWorkFolder() + "guide.txt")}));
  // The script exists, unlike nowhere.txt, so what stops it is its kind; the earlier boxes are
  // dropped to count this one alone.
  boxes.clear();
  EXPECT_EQ(Run("ExecuteFile run.sh"), "");
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_EQ(boxes.size(), 1u);  // the refusal
}

TEST_F(NavigationCommandsTest, TaskNoticeOpensTheFillingNotes) {
  Run("viewtasknotice");
  EXPECT_EQ(boxes, std::vector<std::string>{"没有填报说明信息!"});
  const std::string folder = std::string(kRoadNrp) + "\\_resource\\Note\\";
  core::ForceDir(folder);
  core::str2file("x", folder + "填报说明.txt");
  // The folder is looked at again on this call, so notes added while the task is open are found.
  Run("viewtasknotice");
  EXPECT_EQ(opened, std::vector<std::string>{text::LocalPath(folder + "填报说明.txt")});
}

TEST_F(NavigationCommandsTest, ARunTimeReportComesAndGoes) {
  Run("TestcreateRpf");
  model::TReportProxy* made = c->Task()->FindReportProxy("test");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->RptType, "RpType_View");
  ASSERT_NE(made->GetReport(), nullptr);
  EXPECT_GT(made->GetReport()->RowCount(), 10);
  // Its tab follows the task's own, and showing it puts the built report on the screen.
  EXPECT_EQ(ws->GetTabset().ReportNames().back(), "TEST");
  EXPECT_EQ(Run("GotoReport test"), "true");
  ASSERT_NE(ws->GetCurrentView(), nullptr);
  EXPECT_EQ(ws->GetCurrentView()->Report(), made->GetReport());
  EXPECT_EQ(Run("GetCurRpt"), "TEST");
  EXPECT_EQ(Run("DeleteRpf test"), "");
  EXPECT_EQ(Current(), "XXB");
  EXPECT_EQ(c->Task()->FindReportProxy("test"), nullptr);
  EXPECT_FALSE(ws->GetTabset().HasReport("test"));
  // Data reports stay in the task.
  Run("DeleteRpf JB");
  EXPECT_NE(c->Task()->FindReportProxy("JB"), nullptr);
  EXPECT_EQ(Run("GotoReport JB"), "true");
}

TEST_F(NavigationCommandsTest, VersionAndAbout) {
  const std::string version = Run("getPluginVersion");
  EXPECT_EQ(version, "1,0,0,0");
  boxes.clear();
  Run("About");
  ASSERT_EQ(boxes.size(), 1u);
  // About has to show the same version text that getPluginVersion answers, here 版本:1,0,0,0.
  EXPECT_NE(boxes[0].find("版本:" + version), std::string::npos);
  EXPECT_NE(boxes[0].find("文件："), std::string::npos);
}

}  // namespace
}  // namespace tw::host::testing
