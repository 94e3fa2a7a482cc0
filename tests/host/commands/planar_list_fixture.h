#pragma once
// The road's list report BB (code A2, amount B2, C2 = B2*2) shown as the current view with
// rows of unit U1 (three by default); A2 is made the key cell.
#include <string>
#include <vector>

#include "host/commands/open_task_fixture.h"
#include "model/defs/dataset.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/task/data/report_dataset_def.h"
#include "platform/win/messages.h"
#include "platform/win/picture.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"

namespace tw::host::testing {

// The form JB's D1 and B1 carry these fields of the list; JB's record set takes the new names,
// so that its values can still be saved.
inline void LinkFormFields(model::TTask& task, const std::string& codeField, const std::string& amountField) {
  model::TReportProxy& form = *task.FindReportProxy("JB");
  form.GetReport()->FindDataCell("D1")->FixFieldName(codeField);
  form.GetReport()->FindDataCell("B1")->FixFieldName(amountField);
  form.GetReport()->RebuildIndexes();
  form.SetDataset(form.DefineFreshDataset(model::TDefineRpDataset(task.GetUseridLen())));
}

class PlanarListTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    ws->GetTabset().SelectReport("BB");
    proxy = c->Task()->FindReportProxy("BB");
    list = dynamic_cast<model::TReport2*>(proxy->GetReport());
    rows = proxy->GetPlanarData();
    ASSERT_TRUE(list && rows);
    list->KeyCells = {"A2"};
    recNos = {AddRow("11", "5"), AddRow("12", "7"), AddRow("13", "5")};
    editor = dynamic_cast<view::TReportEditor2*>(ws->GetCurrentView());
    ASSERT_NE(editor, nullptr);
    model::TReportDraw& draw = list->GetDraw();  // a grid tall enough for every row
    for (int r = 0; r < list->RowCount(); ++r) draw.SetStoredRowHeight(r, 24);
    for (int col = 0; col < list->ColCount(); ++col) draw.SetStoredColWidth(col, 80);
    editor->SetBounds(0, 0, 500, 300);
    editor->UpdateLayout();
    editor->RefreshViews();
    editor->SetVisible(true);
    editor->Grid().RefreshRows();
    Paint();
    editor->Grid().SetCurrentRow(0);
  }
  // The grid reads its window of rows when it paints.
  void Paint() {
    win::PumpMessages();
    win::PaintNow(editor->Handle());
    win::PumpMessages();
  }
  int AddRow(const std::string& code, const std::string& amount) {
    rows->AppendRow();
    rows->SetStringByName("A2", code);
    rows->SetStringByName("B2", amount);
    rows->Post();
    return rows->GetRecNo();
  }
  // The amounts of the unit's rows in record order.
  std::vector<std::string> Amounts() {
    std::vector<std::string> out;
    for (rows->First(); !rows->Eof(); rows->Next()) out.push_back(rows->GetStringByName("B2"));
    return out;
  }
  std::string Code(int recNo) {
    rows->SetRecNo(recNo);
    return rows->GetStringByName("A2");
  }
  std::string Bk(int index) { return std::to_string(recNos[index]); }

  model::TReportProxy* proxy = nullptr;
  model::TReport2* list = nullptr;
  model::IRpData2* rows = nullptr;
  view::TReportEditor2* editor = nullptr;
  std::vector<int> recNos;
};

}  // namespace tw::host::testing
