// Property, selection and script commands through the control over the road task.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "host/commands/open_task_fixture.h"
#include "platform/vcl/file_utils.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host::testing {
namespace {

using CellCommandsTest = OpenTaskTest;

TEST_F(CellCommandsTest, SetPropertyDottedFormsAndConditions) {
  Run("setproperty JB.A1.value=8;JB.NOCELL.value=1;NOSUCH.A1.value=2");
  EXPECT_EQ(Stored("JB", "A1"), "8");
  EXPECT_EQ(Run("setproperty JB.datafilter=A1>0"), "EXCEPTION 对变长表才能设置数据过滤条件");
  boxes.clear();
  Run("setproperty rowvisible=JB.2=1>2");
  EXPECT_EQ(c->Task()->VisibilityFormulas.rowVisibleHz, "JB.2=1>2");
  EXPECT_TRUE(c->Task()->OptionsChanged);
  EXPECT_EQ(Run("getproperty rowvisible"), "");  // a condition, no task property
  EXPECT_TRUE(boxes.empty());
}

TEST_F(CellCommandsTest, GetSelectCellsOptions) {
  view::TAbstractReportEditor* view = ws->GetCurrentView();
  ASSERT_NE(view, nullptr);
  view->UnselectAll();
  view->AddToSelection("A1");
  view->AddToSelection("B1");
  struct Case {
    std::string params, result;
  } cases[] = {{"", "JB->A1,JB->B1"},
               {"includeRpt=false;sep=|", "A1|B1"},
               {"includeRpt=false;celltypes=C", ""}};
  for (const Case& k : cases) EXPECT_EQ(Run("GetSelectCells " + k.params), k.result) << k.params;
  // Every view's selection: the other shown reports keep their focus cell selected.
  std::string all = Run("GetSelectCells allreport=true");
  EXPECT_TRUE(all.ends_with(",JB->A1,JB->B1") || all.find(",JB->A1,JB->B1,") != std::string::npos) << all;
}

TEST_F(CellCommandsTest, RunScriptRunsATaskCommandScriptInsideItsFolder) {
  core::ForceDir(std::string(kRoadNrp) + "\\_script\\proc");
  core::ForceDir("c:\\tw\\");
  core::str2file(
      "var l: TStringList;\r\nbegin\r\n  l := TStringList.Create;\r\n  l.Add('ran');\r\n"
      "  l.SaveToFile('c:\\tw\\ran.txt');\r\n  l.Free;\r\nend.\r\n",
      std::string(kRoadNrp) + "\\_script\\proc\\mark.spt");
  EXPECT_EQ(Run("RunScript ..\\proc\\..\\..\\mark"), "");
  EXPECT_FALSE(vcl::FileExists("c:\\tw\\ran.txt"));
  EXPECT_EQ(Run("RunScript mark"), "");
  EXPECT_EQ(core::file2str("c:\\tw\\ran.txt"), "ran\r\n");
}

TEST_F(CellCommandsTest, TaskScriptsReachTheControlsServerClient) {
  core::ForceDir(std::string(kRoadNrp) + "\\_script\\proc");
  core::ForceDir("c:\\tw\\");
  core::str2file(
      "var l: TStringList;\r\nbegin\r\n  l := TStringList.Create;\r\n"
      "  if getPlugInServerCtrl = nil then l.Add('nil') else l.Add('client');\r\n"
      "  l.SaveToFile('c:\\tw\\server.txt');\r\n  l.Free;\r\nend.\r\n",
      std::string(kRoadNrp) + "\\_script\\proc\\server.spt");
  EXPECT_EQ(Run("RunScript server"), "");
  EXPECT_EQ(core::file2str("c:\\tw\\server.txt"), "client\r\n");
}

}  // namespace
}  // namespace tw::host::testing

namespace tw::host::testing {
namespace {

TEST_F(CellCommandsTest, ASelectionReachesThePageAsCellSelected) {
  std::vector<std::string> calls;
  c->SetPageScriptCall([&](const std::string&, const std::string& cmd, std::string&, const std::string& param) {
    if (cmd == "cellselected") calls.push_back(param);
  });
  view::TAbstractReportEditor* view = ws->GetCurrentView();
  ASSERT_NE(view, nullptr);
  view->SelectRect(win::RECT{0, 0, 100000, 100000});
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().rfind("JB->", 0), 0u) << calls.back();
}

}  // namespace
}  // namespace tw::host::testing
