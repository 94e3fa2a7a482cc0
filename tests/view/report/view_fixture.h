#pragma once
// A report view in a headless host form over a report built in code, with its two headers, a
// record of the notices it sends and helpers that press, move and release the mouse at logical
// points of the view.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/cell_code.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/task/task.h"
#include "platform/win/win.h"
#include "ui/controls/control_fixture.h"
#include "view/report/report_view.h"
#include "view/report/report_view_owner.h"
#include "view/report/row_col_header.h"

namespace tw::view::testing {

// rows x cols: row 0 captions "列c", column 0 captions "行r", data cells elsewhere with the value
// r*10+c; B3:C3 merged into one data cell. Columns 60 wide, rows 20 high, grid origin (10, 10).
inline std::unique_ptr<model::TDataReport> MakeGridReport(int rows = 12, int cols = 6) {
  auto report = std::make_unique<model::TDataReport>();
  report->Name = "JB";
  report->SetRowCount(rows);
  report->SetColCount(cols);
  for (int c = 0; c < cols; ++c)
    report->PlaceNewCell("", 0, c).SetPropText("Text=列" + std::to_string(c));
  int id = 1;
  for (int r = 1; r < rows; ++r) {
    report->PlaceNewCell("", r, 0).SetPropText("Text=行" + std::to_string(r));
    for (int c = 1; c < cols; ++c) {
      const bool merged = r == 2 && c == 1;
      auto& cell = static_cast<model::TDataCell&>(report->PlaceNewCell("N", r, c, 1, merged ? 2 : 1));
      const std::string name = core::ColIndexToLetters(c) + std::to_string(r + 1);
      cell.SetDataType('N');
      cell.SetName(name);
      cell.SetFieldName(name);
      cell.SetPropText("id=" + std::to_string(id++));
      cell.SetDataLen(12);
      cell.SetValue(std::to_string(r * 10 + c));
      if (merged) ++c;
    }
  }
  report->RebuildIndexes();
  model::TReportDraw& draw = report->GetDraw();
  draw.SetOrigin(10, 10);
  for (int r = 0; r < rows; ++r) draw.SetStoredRowHeight(r, 20);
  for (int c = 0; c < cols; ++c) draw.SetStoredColWidth(c, 60);
  return report;
}

// An owner with a task.
struct TTaskOwner : IReportViewOwner {
  explicit TTaskOwner(model::TTask& task) : task_(&task) {}
  model::TTask* Task() override { return task_; }

 private:
  model::TTask* task_;
};

// Keeps every notice the view sends.
struct TNoticeLog {
  std::vector<std::pair<std::string, std::string>> notices;
  std::string statusAnswer;
  void Attach(TReportView& view) {
    view.OnNotify = [this](vcl::TObject*, const std::string& name, std::string& result, const std::string& param) {
      notices.emplace_back(name, param);
      if (name == "getstatus") result = statusAnswer;
    };
  }
  std::vector<std::string> Names(bool withStatus = false) const {
    std::vector<std::string> out;
    for (const auto& n : notices)
      if (withStatus || n.first != "getstatus") out.push_back(n.first);
    return out;
  }
  std::string Last(const std::string& name) const {
    for (auto it = notices.rbegin(); it != notices.rend(); ++it)
      if (it->first == name) return it->second;
    return {};
  }
};

class ViewTest : public ui::UiTest {
 protected:
  void SetUp() override {
    ui::UiTest::SetUp();
    win::SetFixedFontMetrics(true);
    form = ui::testing::MakeHostForm(460, 340);
  }
  void TearDown() override {
    view.reset();
    colHeader.reset();
    rowHeader.reset();
    form.reset();
    kept.clear();
    ui::UiTest::TearDown();
  }

  // The view at (30, 20) in the form, 400 x 300, with headers above and to the left.
  void Show(model::TReport& shown, bool withHeaders = true) {
    view = ui::TWindow::Make<TReportView>(form->Handle());
    view->SetBounds(30, 20, 400, 300);
    view->SetVisible(true);
    view->SetOwner(&owner);
    log.Attach(*view);
    if (withHeaders) {
      colHeader = ui::TWindow::Make<TRpRowColHeader>(form->Handle(), true);
      colHeader->SetBounds(30, 0, 400, 20);
      rowHeader = ui::TWindow::Make<TRpRowColHeader>(form->Handle(), false);
      rowHeader->SetBounds(0, 20, 30, 300);
    }
    view->SetReport(&shown, false);
    view->SetHeaders(rowHeader.get(), colHeader.get());
    view->UpdateLayout();
    win::UpdateWindow(form->Handle());
    win::PumpMessages();
  }

  // The fixture keeps the report so that it outlives the view.
  template <class R>
  R* Keep(std::unique_ptr<R> report) {
    R* raw = report.get();
    kept.push_back(std::move(report));
    return raw;
  }

  // Client point of a logical point.
  win::POINT Client(int x, int y) const {
    const win::POINT o = view->ViewOrigin();
    return {x - o.x, y - o.y};
  }
  win::POINT Screen(int x, int y) const {
    const win::POINT c = Client(x, y);
    return ui::testing::ScreenPoint(view->Handle(), c.x, c.y);
  }
  void Press(int x, int y) {
    const win::POINT p = Screen(x, y);
    win::InjectMouseDown(win::MouseButton::Left, p.x, p.y);
    win::PumpMessages();
  }
  void MoveTo(int x, int y) {
    const win::POINT p = Screen(x, y);
    win::InjectMouseMove(p.x, p.y);
    win::PumpMessages();
  }
  void Release(int x, int y) {
    const win::POINT p = Screen(x, y);
    win::InjectMouseUp(win::MouseButton::Left, p.x, p.y);
    win::PumpMessages();
  }
  void Click(int x, int y) {
    Press(x, y);
    Release(x, y);
  }
  void Key(int vk) {
    win::SetFocus(view->Handle());
    win::InjectKey(vk);
    win::PumpMessages();
  }
  // The centre of a cell's rectangle (logical).
  win::POINT Centre(const std::string& name) {
    model::TContextCell* cell = view->Draw()->getContextCellByName(name);
    EXPECT_NE(cell, nullptr) << name;
    if (!cell) return {0, 0};
    const TRect r = cell->GetRect();
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  std::string NameAt(int x, int y) {
    model::TContextCell* cell = view->CellAtPos(x, y);
    return cell ? cell->GetName() : std::string();
  }

  IReportViewOwner owner;
  std::vector<std::unique_ptr<model::TReport>> kept;
  std::unique_ptr<ui::testing::THostForm> form;
  std::unique_ptr<TReportView> view;
  std::unique_ptr<TRowColHeader> rowHeader, colHeader;
  TNoticeLog log;
};

}  // namespace tw::view::testing
