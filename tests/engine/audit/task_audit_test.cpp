// Audits over a task's reports, the task's audit services and its audit notes, on the road's
// task folder written into the sandbox.
#include "engine/audit/task_audit.h"

#include <gtest/gtest.h>

#include "core/fake_progress.h"
#include "engine/calc/task_calc_engine.h"
#include "model/report/data_report.h"
#include "model/report/report_managers.h"
#include "model/task/audit/audit_detail.h"
#include "model/task/audit/audit_setup.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/calc/task_engine.h"
#include "platform/vcl/string_list.h"
#include "road/road_task.h"
#include "support/audit_lines.h"
#include "support/raised_message.h"
#include "support/temp_root.h"

namespace tw::engine {
namespace {

constexpr const char* kDir = "C:\\tasks\\audit";
constexpr const char* kBbq = "202405--";

class TaskAuditTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    RegisterCalcEngine();
    road::WriteRoadTaskFolderTo(kDir);
    // Made after the engine is registered: a task takes its engine when it is made.
    owned_ = std::make_unique<model::TTask>();
    model::TTask& task = *owned_;
    road::OpenRoadAuditUnit(task, kDir, kBbq);
  }
  void TearDown() override {
    owned_.reset();
    model::SetReportManagerCreators(nullptr, nullptr);
    model::SetTaskEngineCreator(nullptr);
    TempRootTest::TearDown();
  }

  std::unique_ptr<model::TTask> owned_;
  model::TTask& task() { return *owned_; }
  tw::testing::AuditLines results_;
};

TEST_F(TaskAuditTest, OneReportIsAuditedInTheKindsAsked) {
  EXPECT_FALSE(AuditReport(task(), "jb", 2, &results_, nullptr));
  EXPECT_EQ(results_.lines,
            std::vector<std::string>{"exp JB HL01 30 10 20.00 B1为30.00,大于A1 B1 A1"});
  EXPECT_FALSE(dynamic_cast<model::TDataReport&>(*task().FindReport("JB")).GetShTag());
  EXPECT_EQ(tw::testing::RaisedMessage([&] { AuditReport(task(), "NONE", 3, nullptr, nullptr); }),
            "报表不存在:NONE");
}

TEST_F(TaskAuditTest, AFixedReportsResultCarriesItsRecordNumber) {
  // A second unit's row comes first in the record set, so U1's row is not the first record.
  task().AddBbhFields(kBbq, "U0", "0", "零号单位", "");
  task().SelectBbh(kBbq, "U0", "0");
  task().FindReport("JB")->FindDataCell("A1")->SetValue("1");
  task().FindReportProxy("JB")->SaveCurrentData();
  task().SelectBbh(kBbq, "U1", "0");
  EXPECT_FALSE(AuditReport(task(), "jb", 2, &results_, nullptr));
  ASSERT_EQ(results_.records.size(), 1u);
  model::IDataset& rows = *task().FindReportProxy("JB")->Dataset();
  EXPECT_EQ(rows.GetStringByName("USERID").substr(0, 2), "U1");
  EXPECT_EQ(results_.records[0], std::to_string(rows.GetRecNo()));
  EXPECT_FALSE(results_.records[0].empty());
}

TEST_F(TaskAuditTest, StopOnErrorEndsAKindAtItsFirstFailingItem) {
  const TTaskAuditOutcome outcome = AuditAllReports(task(), &results_, nullptr, true, true, true);
  EXPECT_FALSE(outcome.errPassed);
  EXPECT_FALSE(outcome.infPassed);
  // An empty required cell does not raise; HL01 raises after its result is sent, and BB's
  // first failing row raises before the failed rows are reported.
  EXPECT_EQ(results_.lines, (std::vector<std::string>{
                                "notnull JB D1",
                                "exp JB HL01 30 10 20.00 B1为30.00,大于A1 B1 A1"}));
  EXPECT_EQ(task().GetBbhOptionFlag2(kBbq, "U1", "0"), "0");
}

TEST_F(TaskAuditTest, AClosedAuditPassesEverything) {
  task().Options().setValue("closeAuditExp.zz", "1=1");
  const TTaskAuditOutcome outcome = AuditAllReports(task(), &results_, nullptr, true, true, false);
  EXPECT_TRUE(outcome.errPassed);
  EXPECT_TRUE(outcome.infPassed);
  EXPECT_TRUE(results_.lines.empty());
}

TEST_F(TaskAuditTest, ACancelledAuditDoesNotPass) {
  // Every item passes, but the cancel after the first report leaves the others unaudited.
  task().Options().setValue("closeAuditExp.zz", "1=1");
  core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
  progress->cancelAtCheck = 1;
  const TTaskAuditOutcome outcome =
      AuditAllReports(task(), &results_, progress.get(), true, true, false);
  EXPECT_FALSE(outcome.errPassed);
  EXPECT_FALSE(outcome.infPassed);
  EXPECT_EQ(task().GetBbhOptionFlag2(kBbq, "U1", "0"), "0");
}

TEST_F(TaskAuditTest, NotesAreStoredReadAndDeleted) {
  model::TAuditLineInfo line{"BB", 0, "C2>=0", "代码01为负", "", "LJ02"};
  task().InfoShowFlags = {true, false, true, true, false, false};
  vcl::TStringList notes;
  notes.Add("AUDITNOTE=冲销");
  task().SaveAuditNote(true, notes, line, "BB");
  model::TAuditDetail& detail = *task().GetAuditDetail();
  // A planar report's row is keyed by its code, as wide as the code cell.
  ASSERT_TRUE(detail.Locate(kBbq, "U1", "0", "BB", "LJ02", "", "01  "));
  model::IDataset& rows = *task().FindReportProxy("SHMX")->Dataset();
  EXPECT_EQ(rows.GetStringByName("AUDITINFO"), "BB C2>=0 代码01为负");
  EXPECT_EQ(rows.GetStringByName("AUDITOK"), "0");
  EXPECT_TRUE(dynamic_cast<model::TDataReport&>(*task().FindReport("SHMX")).Modified());

  // The failing row is accepted with its note; the audit passes the row.
  EXPECT_TRUE(AuditReport(task(), "BB", 1, &results_, nullptr));
  EXPECT_TRUE(results_.lines.empty());

  notes.Clear();
  task().SaveAuditNote(true, notes, line, "BB");
  EXPECT_FALSE(detail.Locate(kBbq, "U1", "0", "BB", "LJ02", "", "01"));
  task().SaveAuditNote(false, notes, line, "BB");
  EXPECT_EQ(notes.Count(), 1);
  EXPECT_EQ(notes[0], "AUDITNOTE=" + model::AuditNoteEmptyMarker);
  EXPECT_FALSE(AuditReport(task(), "BB", 1, &results_, nullptr));
  EXPECT_EQ(results_.lines, std::vector<std::string>{"rows BB 1 01"});
}

}  // namespace
}  // namespace tw::engine
