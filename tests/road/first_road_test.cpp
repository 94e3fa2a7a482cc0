// The first road: a user's day with one task, through the model and the engine together. The
// fixture task folder opens, a unit is chosen, values go into a fixed and a variable-length
// report, everything is calculated and audited (a failing row, a failure the user notes and
// accepts, a required cell left empty), the unit's data is saved as a data package, the task
// is closed and opened again, and the same values and audit results come back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/folder_funcs.h"
#include "core/iterator.h"
#include "engine/audit/task_audit.h"
#include "engine/calc/task_calc_engine.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/report/report_managers.h"
#include "model/task/audit/audit_detail.h"
#include "model/task/audit/audit_setup.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/calc/task_engine.h"
#include "platform/vcl/string_list.h"
#include "road/road_task.h"
#include "server/packages/data_package_loader.h"
#include "server/packages/data_package_maker.h"
#include "support/audit_lines.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::road {
namespace {

const std::string kFixture = std::string(TW_FIXTURES_DIR) + "/road";
constexpr const char* kDir = "C:\\tasks\\road";
constexpr const char* kBbq = "202405--";
const std::string kPackage = std::string(kDir) + "\\U1.NDT";

// Run by hand to write the fixture folder again after a change of the writers.
TEST(RoadFixture, DISABLED_WriteFixtureFolder) { WriteRoadTaskFolderTo(kFixture); }

// The audit of every report for the unit; its result lines, the pass flags appended.
std::vector<std::string> AuditAll(model::TTask& task) {
  tw::testing::AuditLines results;
  const engine::TTaskAuditOutcome outcome =
      engine::AuditAllReports(task, &results, nullptr, true, true, false);
  results.lines.push_back(std::string("err ") + (outcome.errPassed ? "passed" : "failed"));
  results.lines.push_back(std::string("inf ") + (outcome.infPassed ? "passed" : "failed"));
  // The workspace posts the fixed reports whose "SHTAG" the audit changed.
  for (const std::string& name : outcome.changedReports) {
    model::TReportProxy& entry = *task.FindReportProxy(name);
    if (!entry.IsPlanar()) entry.SaveCurrentData();
  }
  return results.lines;
}

std::string Value(model::TTask& task, const std::string& report, const std::string& cell) {
  return task.FindReportProxy(report)->GetReport()->FindDataCell(cell)->GetValue();
}

// The unit's rows of the variable-length report: code, amount, double, audit mark.
std::vector<std::string> PlanarRows(model::TTask& task) {
  std::vector<std::string> rows;
  model::IRpData2& data = *task.FindReportProxy("BB")->GetPlanarData();
  for (data.First(); !data.Eof(); data.Next()) {
    rows.push_back(data.GetStringByName("A2") + "|" + data.GetStringByName("B2") + "|" +
                   data.GetStringByName("C2") + "|" + (data.GetShTag() ? "1" : "0"));
  }
  return rows;
}

class FirstRoadTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    engine::RegisterCalcEngine();
    ASSERT_TRUE(core::ShellCopyOrMove(kFixture, kDir, false));
  }
  void TearDown() override {
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
    TempRootTest::TearDown();
  }
  static void Open(model::TTask& task) {
    task.LoadFromFolder(kDir, nullptr, true, true);
    task.PrepareCalcSequence();
  }
};

// Left and right values keep the decimals of their cells; the cells the condition read follow.
const std::vector<std::string> kFirstAudit = {
    "notnull JB D1", "exp JB HL01 30 10 20.00 B1为30.00,大于A1 B1 A1", "rows BB 1 02",
    "err failed", "inf failed"};
const std::vector<std::string> kNotedAudit = {"notnull JB D1", "rows BB 1 02", "err failed",
                                              "inf passed"};

TEST_F(FirstRoadTest, AUsersDayKeepsItsValuesAndAuditResults) {
  {
    model::TTask task;
    Open(task);
    task.AddBbhFields(kBbq, "U1", "0", "一号单位", "");
    task.SelectBbh(kBbq, "U1", "0");

    model::TReportProxy& jb = *task.FindReportProxy("JB");
    jb.GetReport()->FindDataCell("A1")->SetValue("10");
    jb.GetReport()->FindDataCell("B1")->SetValue("30");
    jb.SaveCurrentData();
    model::IRpData2& bb = *task.FindReportProxy("BB")->GetPlanarData();
    for (const auto& [code, amount] : {std::pair{"01", "5"}, std::pair{"02", "-3"}}) {
      bb.AppendRow();
      bb.SetStringByName("A2", code);
      bb.SetStringByName("B2", amount);
      bb.Post();
    }

    task.CalcAll(nullptr, true);
    jb.SaveCurrentData();
    EXPECT_EQ(Value(task, "JB", "C1"), "40");
    EXPECT_EQ(PlanarRows(task), (std::vector<std::string>{"01|5|10|1", "02|-3|-6|1"}));

    EXPECT_EQ(AuditAll(task), kFirstAudit);
    EXPECT_EQ(PlanarRows(task), (std::vector<std::string>{"01|5|10|1", "02|-3|-6|0"}));

    // The user explains the reasonableness failure in the audit-detail table.
    const model::TAuditLineInfo line{"JB", 1, "B1<=A1", "B1为30.00,大于A1", "", "HL01"};
    vcl::TStringList notes;
    task.SaveAuditNote(false, notes, line, "JB");
    ASSERT_EQ(notes.Count(), 1);
    EXPECT_EQ(notes[0], "AUDITNOTE=" + model::AuditNoteEmptyMarker);
    notes.Clear();
    notes.Add("AUDITNOTE=一次性收入");
    task.SaveAuditNote(true, notes, line, "JB");
    task.SaveAuditNote(false, notes, line, "JB");
    EXPECT_EQ(notes[0], "AUDITNOTE=一次性收入");

    EXPECT_EQ(AuditAll(task), kNotedAudit);
    model::TAuditDetail& detail = *task.GetAuditDetail();
    ASSERT_TRUE(detail.Locate(kBbq, "U1", "0", "JB", "HL01", "", ""));
    EXPECT_EQ(detail.GetAuditOk(), "0");  // the item still fails; its note accepts it
    EXPECT_EQ(task.GetBbhOptionFlag2(kBbq, "U1", "0"), "1");

    server::TRpMakeDataPackage maker;
    maker.Task = task.GetITask(false);
    maker.Units = task.GetCurrentBbhIterator();
    maker.SaveToFile(kPackage);
  }

  model::TTask task;
  Open(task);
  server::TRpLoadDataPackage loader;
  loader.Task = task.GetITask(false);
  loader.LoadFromFile(kPackage);
  task.SelectBbh(kBbq, "U1", "0");
  EXPECT_EQ(Value(task, "JB", "A1"), "10");
  EXPECT_EQ(Value(task, "JB", "B1"), "30");
  EXPECT_EQ(Value(task, "JB", "C1"), "40");
  EXPECT_EQ(PlanarRows(task), (std::vector<std::string>{"01|5|10|1", "02|-3|-6|0"}));
  EXPECT_FALSE(dynamic_cast<model::TDataReport&>(*task.FindReport("JB")).GetShTag());
  EXPECT_EQ(AuditAll(task), kNotedAudit);
  EXPECT_EQ(task.GetBbhOptionFlag2(kBbq, "U1", "0"), "1");
  EXPECT_EQ(PlanarRows(task), (std::vector<std::string>{"01|5|10|1", "02|-3|-6|0"}));
}

}  // namespace
}  // namespace tw::road
