#pragma once
// The road's BB report (variable-length: code A2, amount B2, C2 = B2*2) in the planar editor
// of a headless host form, for one unit of one period, with the calculation engine and the
// cell editors registered. Message boxes are answered and recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/number_text.h"
#include "engine/calc/task_calc_engine.h"
#include "model/defs/dataset.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "model/task/report_proxy.h"
#include "platform/win/answers.h"
#include "platform/win/win.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/report_editors.h"
#include "view/report/road_report.h"
#include "view/report/view_fixture.h"

namespace tw::view::testing {

inline constexpr const char* kRoadBbq = "202405--";

class PlanarTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    engine::RegisterCalcEngine();
    RegisterReportEditors();
    model::TTask::SetAllRights(true);
    win::SetAnswerProvider([this](win::Question& q) {
      shown.push_back(q.text);
      return answer;
    });
    road = std::make_unique<TRoadTask>();
    ASSERT_TRUE(road->Load());
    // A two-level code group for the code cell, in the task's resource folder (read on first use).
    core::ForceDir("C:\\tasks\\road\\_Resource");
    core::str2file("2\t2\r\n01\t一\r\n0101\t一一\r\n0102\t一二\r\n02\t二\r\n",
                   "C:\\tasks\\road\\_Resource\\KM.COD");
    road->task.PrepareCalcSequence();
    road->task.AddBbhFields(kRoadBbq, "U1", "0", "一号单位", "");
    road->task.SelectBbh(kRoadBbq, "U1", "0");
    report = dynamic_cast<model::TReport2*>(road->task.FindReportProxy("BB")->GetReport());
    ASSERT_NE(report, nullptr);
    rows = road->task.FindReportProxy("BB")->GetPlanarData();
    ASSERT_NE(rows, nullptr);
    model::TReportDraw& draw = report->GetDraw();
    draw.SetOrigin(20, 20);
    for (int r = 0; r < report->RowCount(); ++r) draw.SetStoredRowHeight(r, 24);
    for (int c = 0; c < report->ColCount(); ++c) draw.SetStoredColWidth(c, 80);
    taskOwner = std::make_unique<TTaskOwner>(road->task);
  }
  void TearDown() override {
    editor = nullptr;
    ViewTest::TearDown();
    taskOwner.reset();
    road.reset();
    win::SetAnswerProvider(nullptr);
    model::TTask::SetAllRights(false);
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
  }
  // BB with a total row below the data row ("合计" and two empty total cells).
  void AddTotalRow() {
    report->SetRowCount(3);
    static_cast<model::TFixCell&>(report->PlaceNewCell("", 2, 0)).SetPropText("Text=合计");
    report->PlaceNewCell("", 2, 1);
    report->PlaceNewCell("", 2, 2);
    report->RebuildIndexes();
    report->GetDraw().SetRowCount(3);
    report->GetDraw().SetStoredRowHeight(2, 24);
  }
  // The code cell takes its codes from the group KM; with sums, summary rows follow the codes.
  void UseCodeGroup(bool sums) {
    report->FindDataCell("A2")->SetPropText("id=5\r\ninput.type=code\r\ninput.CodeName=KM");
    report->FindDataCell("A2")->SetDataLen(4);
    report->SubTotals = sums;
  }
  // The editor at (30, 20) in the form, 400 x 300.
  TReportEditor2& ShowEditor() {
    auto made = ui::TWindow::Make<TReportEditor2>(form->Handle());
    editor = made.get();
    view = std::move(made);
    view->SetBounds(30, 20, 400, 300);
    view->SetVisible(true);
    view->SetOwner(taskOwner.get());
    log.Attach(*view);
    view->SetReport(report, false);
    view->UpdateLayout();
    Paint();
    return *editor;
  }
  TRpDBGrid& Grid() { return editor->Grid(); }
  void Paint() {
    win::PumpMessages();
    win::PaintNow(form->Handle());
    win::PumpMessages();
  }
  void Key(int vk) {
    win::InjectKey(vk);
    Paint();
  }
  void Type(const std::string& text) {
    win::InjectText(text);
    Paint();
  }
  // A row typed into the grid and stored by moving down from it.
  void TypeRow(const std::string& code, const std::string& amount) {
    Grid().SetFocus();
    if (!Grid().IsRowEmpty(Grid().GetCurRow())) Key(win::VK_INSERT);
    Type(code);
    Key(win::VK_TAB);
    Type(amount);
    Key(win::VK_TAB);
    Key(win::VK_DOWN);
  }
  // The grid row that shows a code; -1.
  int RowOfCode(const std::string& code) {
    for (int r = 0; r < Grid().Dataview().Filled(); ++r) {
      std::string shown = Grid().GetCellText(r, 0);
      while (!shown.empty() && shown.back() == ' ') shown.pop_back();
      if (shown == code) return r;
    }
    return -1;
  }
  // The text of a fixed cell of the total row.
  std::string TotalText(int col) {
    auto* fix = dynamic_cast<model::TFixCell*>(report->GetOriginCell(2, col));
    return fix ? fix->GetText() : "?";
  }
  static std::string Number(const std::string& text) {
    if (text.empty()) return {};
    char out[64];
    std::snprintf(out, sizeof out, "%g", static_cast<double>(core::ParseFloatDef(text, 0)));
    return out;
  }
  // A stored row appended to the unit, its C2 as calculated.
  void AddRow(const std::string& code, const std::string& amount) {
    rows->AppendRow();
    rows->SetStringByName("A2", code);
    rows->SetStringByName("B2", amount);
    rows->SetStringByName("C2", Number(std::to_string(2 * core::ParseFloatDef(amount, 0))));
    rows->Post();
  }
  // The unit's rows: "code|amount|double", blanks trimmed off the code, numbers in their
  // shortest form; sorted, as the report shows them once sorted again.
  std::vector<std::string> Rows() {
    std::vector<std::string> out;
    const int stood = rows->GetRecNo();
    for (rows->First(); !rows->Eof(); rows->Next()) {
      std::string code = rows->GetStringByName("A2");
      while (!code.empty() && code.back() == ' ') code.pop_back();
      out.push_back(code + "|" + Number(rows->GetStringByName("B2")) + "|" + Number(rows->GetStringByName("C2")));
    }
    rows->SetRecNo(stood);
    std::sort(out.begin(), out.end());
    return out;
  }

  std::unique_ptr<TRoadTask> road;
  std::unique_ptr<TTaskOwner> taskOwner;
  model::TReport2* report = nullptr;
  model::IRpData2* rows = nullptr;
  TReportEditor2* editor = nullptr;
  std::vector<std::string> shown;
  int answer = win::IDYES;
};

}  // namespace tw::view::testing
