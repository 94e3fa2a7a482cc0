#pragma once
// The road task open with JB shown and its reports given real sizes (the fixture's reports are
// drawn with sizes of 0, which a paste passes over as hidden), for the editing commands.
#include <string>

#include "host/commands/open_task_fixture.h"
#include "model/cells/context_cell.h"
#include "model/report/report_draw.h"
#include "view/report/abstract_report_editor.h"

namespace tw::host::testing {

class EditTaskTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    LayOutRoad();
  }
  void LayOutRoad() {
    LayOut("JB", 1, 4);
    LayOut("XXB", 1, 2);
    View().RefreshLayout();
  }
  void LayOut(const std::string& report, int rows, int cols, int colWidth = 80) {
    model::TReportDraw& draw = c->Task()->FindReportProxy(report)->GetReport()->GetDraw();
    draw.SetOrigin(10, 10);
    for (int r = 0; r < rows; ++r) draw.SetStoredRowHeight(r, 24);
    for (int col = 0; col < cols; ++col) draw.SetStoredColWidth(col, colWidth);
  }
  view::TAbstractReportEditor& View() { return *ws->GetCurrentView(); }
  model::TContextCell& DrawnCell(const std::string& cell) { return *View().Draw()->getContextCellByName(cell); }
  // The cell becomes the focus cell and the only selected one.
  void Focus(const std::string& cell) {
    View().UnselectAll();
    View().SetFocusCell(cell);
    View().AddToSelection(cell);
  }
  std::string Shown(const std::string& cell) { return View().GetCellValue(DrawnCell(cell)); }
  void Type(const std::string& cell, const std::string& value) { View().SetCellValue(DrawnCell(cell), value); }
};

}  // namespace tw::host::testing
