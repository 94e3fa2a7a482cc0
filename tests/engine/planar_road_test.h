#pragma once
// The road's task opened on its audit unit, with rows of its planar report BB appended (code A2,
// numbers B2 and C2 as texts): the walks over planar rows are tested on it.
#include <array>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/calc/task_calc_engine.h"
#include "model/defs/dataset.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "road/road_task.h"
#include "support/temp_root.h"

namespace tw::engine::testing {

class PlanarRoadTest : public tw::testing::TempRootTest {
 protected:
  void OpenWithRows(const std::string& dir,
                    std::initializer_list<std::array<const char*, 3>> values) {
    RegisterCalcEngine();
    road::WriteRoadTaskFolderTo(dir);
    task_ = std::make_unique<model::TTask>();
    road::OpenRoadAuditUnit(*task_, dir, "202405--");
    model::IRpData2& rows = Rows();
    for (const auto& row : values) {
      rows.AppendRow();
      rows.SetStringByName("A2", row[0]);
      rows.SetStringByName("B2", row[1]);
      rows.SetStringByName("C2", row[2]);
      rows.Post();
    }
  }
  void TearDown() override {
    task_.reset();
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
    TempRootTest::TearDown();
  }
  model::IRpData2& Rows() { return *task_->FindReportProxy("BB")->GetPlanarData(); }
  model::TReport& Report() { return *task_->FindReport("BB"); }

  std::unique_ptr<model::TTask> task_;
};

}  // namespace tw::engine::testing
