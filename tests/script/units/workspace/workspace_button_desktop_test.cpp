// The workspace as a real window under a private X server: a push button placed on JB is clicked
// with the mouse; the task's onButtonClick script fills two cells through the current sheet and
// moves the focus; the display shows the values and the focus frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/fixed_cells.h"
#include "model/task/task_scripts_seam.h"
#include "picture_ink.h"
#include "script/task_script_mgr.h"
#include "ui/ui_fixture.h"
#include "view/book/tab_set.h"
#include "view/workspace/workspace_desktop_fixture.h"

namespace tw::script::testing {
namespace {

using tw::testing::PumpUntil;
using view::testing::WorkspaceDesktopTest;

constexpr const char* kButtonScript =
    "procedure onButtonClick(buttonName, rptName :string);\n"
    "var sh :TReportSheet;\n"
    "begin\n"
    "  if buttonName <> 'A2' then exit;\n"
    "  sh := getWorkSpace.getCurrentSheet;\n"
    "  sh.setCellValue('A1', '21');\n"
    "  sh.setCellValue('B1', '34');\n"
    "  sh.post;\n"
    "  sh.setFocusedCell('B1');\n"
    "end;\n";

class WorkspaceButtonDesktopTest : public view::testing::WorkspaceDesktopTest {
 protected:
  void SetUp() override {
    WorkspaceDesktopTest::SetUp();
    if (IsSkipped()) return;
    RegisterTaskScripts();
    const std::string events = std::string(view::testing::kRoadDir) + "\\_script\\event\\";
    core::ForceDir(events);
    core::str2file(kButtonScript, events + "onButtonClick.spt");
  }
  void TearDown() override {
    model::SetTaskScriptsCreator({});
    WorkspaceDesktopTest::TearDown();
  }
  // JB: one row of values, a second row with a push button in its first cell.
  void AddButtonRow() {
    model::TReport& jb = *ws->Task()->FindReportProxy("JB")->GetReport();
    jb.SetRowCount(2);
    static_cast<model::TFixCell&>(jb.PlaceNewCell("", 1, 0)).SetPropText("Text=填入\r\ninput.type=Button");
    jb.RebuildIndexes();
    model::TReportDraw& draw = jb.GetDraw();
    draw.SetRowCount(2);
    draw.SetOrigin(20, 20);
    draw.SetStoredRowHeight(0, 24);
    draw.SetStoredRowHeight(1, 30);
    for (int c = 0; c < jb.ColCount(); ++c) draw.SetStoredColWidth(c, 80);
  }
  win::RECT DeviceRect(view::TAbstractReportEditor& view, const std::string& cell, int inset) {
    const view::TRect r = view.Report()->GetDraw().getContextCellByName(cell)->GetRect();
    return view.RectLogicalToDevice(win::RECT{r.Left + inset, r.Top + inset, r.Right - inset, r.Bottom - inset});
  }
  std::string Value(const std::string& cell) { return WorkspaceDesktopTest::Value("JB", cell); }
};

TEST_F(WorkspaceButtonDesktopTest, AReportButtonRunsAScriptThatFillsCellsAndMovesTheFocus) {
  OpenWithUnits();
  ws->ChangeBbh("U1", "0");
  AddButtonRow();
  ws->GetTabset().SelectReport("JB");
  view::TAbstractReportEditor& jb = *ws->GetCurrentView();
  jb.RefreshLayout();
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  const win::RECT button = DeviceRect(jb, "A2", 0);
  win::POINT at{button.left + 10, button.top + 10};
  win::ClientToScreen(jb.Handle(), &at);
  ClickAt(at);
  ASSERT_TRUE(PumpUntil([&] { return Value("B1") == "34"; })) << Value("A1") << "|" << Value("B1");
  EXPECT_EQ(Value("A1"), "21");
  ASSERT_NE(jb.GetFocusCell(), nullptr);
  EXPECT_EQ(jb.GetFocusCell()->GetName(), "B1");
  // The display shows exactly the layer's painting; its picture has the values and the frame.
  ASSERT_TRUE(PumpUntil([&] { return tw::testing::ScreenMatches(probe_, form->Handle()); }));
  const win::HWND shot = jb.Handle();
  EXPECT_GT(InkInPicture(shot, DeviceRect(jb, "A1", 2)), 10);
  EXPECT_GT(InkInPicture(shot, DeviceRect(jb, "B1", 2)), 10);
  const win::RECT b1 = DeviceRect(jb, "B1", 2), a1 = DeviceRect(jb, "A1", 2);
  EXPECT_GT(InkInPicture(shot, win::RECT{b1.left, b1.top - 2, b1.right, b1.top}), (b1.right - b1.left) / 2);
  EXPECT_EQ(InkInPicture(shot, win::RECT{a1.left, a1.top - 2, a1.right, a1.top}), 0);
}

}  // namespace
}  // namespace tw::script::testing
