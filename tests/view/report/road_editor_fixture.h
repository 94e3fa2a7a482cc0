/*
 * Builds a live editor over a loaded task for each test: registration comes first, then the report
 * is opened and calculated, then shown and given its owner. Teardown runs the other way, ending
 * the base fixture's part before the task goes and the global hooks are cleared.
 */
#pragma once
// The road's JB report in the fixed report editor, with the task's calculation engine and the
// report editors registered and every right granted.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/calc/task_calc_engine.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "ui/ui_fixture.h"
#include "view/report/report_editor_fixture.h"
#include "view/report/report_editors.h"
#include "view/report/road_report.h"

namespace tw::view::testing {

class RoadEditor : public ReportEditorTest {
 protected:
  void SetUp() override {
    ReportEditorTest::SetUp();
    engine::RegisterCalcEngine();
    RegisterReportEditors();
    model::TTask::SetAllRights(true);
    road_ = std::make_unique<TRoadTask>();
    report_ = road_->OpenJB();
    ASSERT_NE(report_, nullptr);
    road_->task.PrepareCalcSequence();
    // OpenJB only stores the inputs 10 and 30; this pass gives C1 its starting 40.
    report_->GetExpMgr()->CalcAll(nullptr);
    taskOwner_ = std::make_unique<TTaskOwner>(road_->task);
    ShowEditor(*report_);
    editor->SetOwner(taskOwner_.get());
  }
  void TearDown() override {
    ReportEditorTest::TearDown();
    // The owner holds a bare pointer to road_'s task, so it goes first.
    taskOwner_.reset();
    road_.reset();
    model::TTask::SetAllRights(false);
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
  }
  // The pixels of a cell's inside as the view shows it now.
  std::vector<uint32_t> CellPixels(const std::string& name) {
    win::UpdateWindow(view->Handle());
    const TRect r = Cell(name).GetRect();
    // The inset of 2 keeps border lines out: an 80 by 24 cell leaves 76 by 20 logical units.
    const win::RECT d = view->RectLogicalToDevice(win::RECT{r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2});
    win::HBITMAP shot = win::CaptureWindow(view->Handle());
    const win::BitmapPixels p = win::GetBitmapPixels(shot);
    std::vector<uint32_t> out;
    // Right and bottom are exclusive, and the mask drops the top byte so that only colour is
    // compared.
    for (int y = d.top; y < d.bottom; ++y)
      for (int x = d.left; x < d.right; ++x) out.push_back(p.data[y * p.stride + x] & 0xFFFFFF);
    win::DeleteObject(shot);
    return out;
  }

  std::unique_ptr<TRoadTask> road_;
  std::unique_ptr<TTaskOwner> taskOwner_;
  // Not owned: reached through road_'s task, and valid only while road_ lives.
  model::TReport* report_ = nullptr;
};

}  // namespace tw::view::testing
