#pragma once
// The road's task folder (tests/fixtures/road) opened under a temporary root, and its JB report
// laid out for drawing: the fixture keeps no layout, its tests never draw.
#include <gtest/gtest.h>

#include <string>

#include "core/folder_funcs.h"
#include "model/cell.h"
#include "model/report/color_plan.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::view::testing {

class TRoadTask {
  // Made first and gone last: the task lives under it.
  struct Root : tw::testing::TempRootTest {
    void TestBody() override {}
    void SetUpRoot() { SetUp(); }
    void TearDownRoot() { TearDown(); }
    ~Root() override { TearDownRoot(); }
  } root_;

 public:
  TRoadTask() { root_.SetUpRoot(); }
  TRoadTask(const TRoadTask&) = delete;
  TRoadTask& operator=(const TRoadTask&) = delete;

  // The task folder copied under the root and loaded; false on failure.
  bool Load() {
    const char* dir = "C:\\tasks\\road";
    if (!core::ShellCopyOrMove(std::string(TW_FIXTURES_DIR) + "/road", dir, false)) return false;
    task.LoadFromFolder(dir, nullptr, true, true);
    return true;
  }

  // The task opened and JB with values A1 10, B1 30, D1 "说明"; none on failure.
  model::TReport* OpenJB() {
    if (!Load()) return nullptr;
    model::TReport* report = task.FindReportProxy("JB")->GetReport();
    if (!report) return nullptr;
    report->FindDataCell("A1")->SetValue("10");
    report->FindDataCell("B1")->SetValue("30");
    report->FindDataCell("D1")->SetValue("说明");
    model::TReportDraw& draw = report->GetDraw();
    // Its file has no colour plan either, which the reader takes as every colour 0 (black
    // formula cells): the plan's defaults stand in.
    draw.ColorPlan = model::TColorPlan{};
    draw.SetOrigin(20, 20);
    draw.SetStoredRowHeight(0, 24);
    for (int c = 0; c < 4; ++c) draw.SetStoredColWidth(c, 80);
    model::TBorderLine line;
    line.Color = 0x808080;
    line.Width = 1;
    for (int c = 0; c < 4; ++c)
      for (int side = 0; side < 4; ++side) draw.Borders().SetBorderLine(0, c, side, line);
    return report;
  }

  model::TTask task;
};

}  // namespace tw::view::testing
