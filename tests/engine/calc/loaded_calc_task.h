/*
 * Gives a test a whole task that was written to a temporary folder and read back, with formulas it
 * can replace in memory. Setup registers the engine before the task is loaded, and teardown takes
 * things down in the opposite order. A test sets its formulas, has the calculation order made
 * again, calculates, and reads the results as cell texts.
 */
#pragma once
// The fixture task folder loaded with the calculation engine: unit U1 (type "0") of 202401--
// is current and the task's data-fetch cache asks a recording server.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/calc/task_calc_engine.h"
#include "formula/zz2hz.h"
#include "model/report/exp_compile_helper.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "model/task/task_folder.h"
#include "support/recording_commander.h"
#include "support/temp_root.h"

namespace tw::engine::testing {

inline std::string Compiled(model::TReport& report, const std::string& infix) {
  model::TZZ2HzCheck check(report);
  TZz2Hz converter;
  converter.Checker = &check;
  return converter.Convert(infix);
}

class LoadedCalcTaskTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    RegisterCalcEngine();
    model::testing::WriteTaskFolder();
    task_ = std::make_unique<model::TTask>();
    task_->LoadFromFolder(model::testing::kTaskDir, nullptr, true, true);
    task_->AddBbhFields("202401--", "U1", "0", "一号单位", "");
    task_->SelectBbh("202401--", "U1", "0");
    task_->PassHostToQsCache(&server_);
  }
  void TearDown() override {
    // The task goes first, while the creators are still registered and its folder has not yet been
    // torn down.
    task_.reset();
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
    TempRootTest::TearDown();
  }
  void SetFormula(const char* report, const char* cell, const std::string& zz) {
    model::TReport& target = *task_->FindReport(report);
    // Infix and compiled text are replaced together so they stay in step; the report and cell must
    // exist, as neither lookup is checked.
    target.FindDataCell(cell)->EnsureCellExp().Exp = {zz, Compiled(target, zz)};
    target.HasExpressions = true;
  }
  // The calculation order made again after formulas were set.
  void RebuildOrder() {
    // The cast throws std::bad_cast if the task runs on another engine type.
    dynamic_cast<TTaskCalcEngine&>(task_->Engine()).BuildCalcSequence();
    task_->PrepareCalcSequence();
  }
  std::string Value(const char* report, const char* cell) {
    return task_->FindReport(report)->FindDataCell(cell)->GetValue();
  }

  // Declared before task_, so it outlives the task that was given its address.
  tw::testing::TRecordingCommander server_;
  std::unique_ptr<model::TTask> task_;
};

}  // namespace tw::engine::testing
