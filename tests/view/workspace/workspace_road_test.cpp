// The first road through the windows, headless: the road task opened in the workspace, a unit
// added, values typed into JB's cells by keys and rows entered into BB's grid, everything
// calculated and audited, the unit's data saved as its package, the task closed and opened
// again: the same values and audit marks come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/cells/context_cell.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/api/task_interfaces.h"
#include "view/audit/audit_info_form_intf.h"
#include "view/book/tab_set.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/script_workspace.h"
#include "view/workspace/workspace_fixture.h"

namespace tw::view::testing {
namespace {

class RoadTest : public WorkspaceTest {
 protected:
  // The fixture's reports keep no layout: rows and columns get sizes to draw, click and show.
  void LayOut() {
    for (const char* name : {"JB", "BB"}) {
      model::TReportDraw& draw = ws->Task()->FindReportProxy(name)->GetReport()->GetDraw();
      draw.SetOrigin(20, 20);
      for (int r = 0; r < 2; ++r) draw.SetStoredRowHeight(r, 24);
      for (int c = 0; c < 4; ++c) draw.SetStoredColWidth(c, 80);
    }
  }
  void Paint() {
    win::PumpMessages();
    win::PaintNow(form->Handle());
    win::PumpMessages();
  }
  // A click in the middle of a cell of the current view, then the keys.
  void TypeInto(const std::string& cell, const std::string& text) {
    TAbstractReportEditor* view = ws->GetCurrentView();
    const view::TRect r = view->Report()->GetDraw().getContextCellByName(cell)->GetRect();
    const win::RECT d = view->RectLogicalToDevice(win::RECT{r.Left, r.Top, r.Right, r.Bottom});
    const win::LPARAM at = win::MAKELPARAM((d.left + d.right) / 2, (d.top + d.bottom) / 2);
    win::SendMessage(view->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, at);
    win::SendMessage(view->Handle(), win::WM_LBUTTONUP, 0, at);
    Paint();
    win::InjectText(text);
    Paint();
    win::InjectKey(win::VK_RETURN);
    Paint();
  }
  std::string Value(const std::string& report, const std::string& cell) {
    return ws->Task()->FindReportProxy(report)->GetReport()->FindDataCell(cell)->GetValue();
  }
  // BB's rows: code, amount, double, audit mark.
  std::vector<std::string> PlanarRows() {
    model::IRpData2& data = *ws->Task()->FindReportProxy("BB")->GetPlanarData();
    std::vector<std::string> rows;
    for (data.First(); !data.Eof(); data.Next())
      rows.push_back(data.GetStringByName("A2") + "|" + data.GetStringByName("B2") + "|" +
                     data.GetStringByName("C2") + "|" + (data.GetShTag() ? "1" : "0"));
    return rows;
  }
};

TEST_F(RoadTest, ValuesTypedCalculatedAuditedAndSavedComeBackAfterReopening) {
  ASSERT_TRUE(ws->OpenTask(kRoadDir, std::string("bbq=") + kRoadBbq, nullptr));
  LayOut();
  ws->AddBbh("U1", "0", "U0", "一号单位");
  ASSERT_EQ(CurrentUnit(), "U1");
  ws->GetTabset().SelectReport("JB");
  Paint();
  win::SetFocus(ws->GetCurrentView()->Handle());
  TypeInto("A1", "10");
  TypeInto("B1", "30");
  EXPECT_EQ(Value("JB", "A1"), "10");
  EXPECT_EQ(Value("JB", "B1"), "30");

  // BB's rows through its sheet's grid, as a script or the user fills them.
  ws->GetTabset().SelectReport("BB");
  Paint();
  model::IRpData2& bb = *ws->Task()->FindReportProxy("BB")->GetPlanarData();
  for (const auto& [code, amount] : {std::pair{"01", "5"}, std::pair{"02", "-3"}}) {
    bb.AppendRow();
    bb.SetStringByName("A2", code);
    bb.SetStringByName("B2", amount);
    bb.Post();
  }
  ws->GetWorkSpaceIntf().getSheet("BB")->refreshGridCurPageData();

  ws->CalculateAll(nullptr);
  EXPECT_EQ(Value("JB", "C1"), "40");
  ws->SetAutoShowAudit(false);
  bool inf = true, err = true;
  ws->AuditAllReports(inf, err, nullptr, true, true, false);
  EXPECT_FALSE(err);
  const int failures = ws->GetAuditForm().GetItemCount();
  EXPECT_GT(failures, 0);
  const std::vector<std::string> rows = PlanarRows();
  EXPECT_EQ(rows, (std::vector<std::string>{"01|5|10|1", "02|-3|-6|0"}));

  ASSERT_NO_FATAL_FAILURE(SaveReopenAndLoad("U1"));
  EXPECT_EQ(Value("JB", "A1"), "10");
  EXPECT_EQ(Value("JB", "B1"), "30");
  EXPECT_EQ(Value("JB", "C1"), "40");
  EXPECT_EQ(PlanarRows(), rows);
  ws->AuditAllReports(inf, err, nullptr, true, true, false);
  EXPECT_EQ(ws->GetAuditForm().GetItemCount(), failures);
}

}  // namespace
}  // namespace tw::view::testing
