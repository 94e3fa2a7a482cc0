#pragma once
// Task folders for the tests of the task's calculation: the fixture task file with its
// information table, a fixed report and a variable-length report of the test's making, written
// by our own writers with the calculation engine registered.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "engine/calc/task_calc_engine.h"
#include "model/report/report_managers.h"
#include "model/task/calc/task_engine.h"
#include "model/task/task_folder.h"
#include "support/temp_root.h"

namespace tw::engine::testing {

class CalcTaskFolderTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    RegisterCalcEngine();
  }
  void TearDown() override {
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
    TempRootTest::TearDown();
  }
  // Writes kTaskDir: the fixture task file, the information table, basic as "JB" and planar as
  // "BB"; prepare may change the fixed report (its formulas) before the files are written.
  static void WriteFolder(std::unique_ptr<model::TReport> basic,
                          std::unique_ptr<model::TReport> planar,
                          const std::function<void(model::TReport&)>& prepare = {}) {
    using namespace model::testing;
    core::ForceDir(kTaskDir);
    core::str2file(kTaskFileText, std::string(kTaskDir) + "\\Task.TSK");
    model::TTask writer;
    writer.TaskDir = kTaskDir;
    std::pair<const char*, std::unique_ptr<model::TReport>> made[] = {
        {"xxb", MakeXxb()}, {"basic", std::move(basic)}, {"planar", std::move(planar)}};
    for (auto& [type, report] : made) {
      const std::string name = report->Name;
      model::TReportProxy& entry =
          writer.AddReportEntry(name, type, "", "", "", "_Reports\\" + name + ".rpf");
      entry.AdoptReport(std::move(report));
      if (prepare && std::string(type) == "basic") prepare(*entry.GetReport());
      entry.SaveReport(nullptr, nullptr);
    }
  }
};

}  // namespace tw::engine::testing
