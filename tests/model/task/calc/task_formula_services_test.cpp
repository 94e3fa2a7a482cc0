// The task's services to formulas: audit mark colours, reports built at run time, and the
// data-fetch cache with its once-per-task prefetch.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/string_map.h"
#include "model/report/data_report.h"
#include "model/task/calc/qs_cache.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/loaded_task.h"
#include "model/task/task_folder.h"
#include "support/recording_commander.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

using TaskFormulaServicesTest = LoadedTaskTest;

TEST_F(TaskFormulaServicesTest, AuditColoursComeFromTheOptions) {
  struct Case {
    const char* err;
    const char* inf;
    // The expected colours: 255 and 65535 are the defaults, used when an option is unset, empty
    // or, like "red", not a number.
    uint32_t errColor, infColor;
  } cases[] = {
      {nullptr, nullptr, 255, 65535},
      {"16711680", "32768", 16711680, 32768},
      {"red", "", 255, 65535},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so that a null entry really means an unset option.
    task_.Options().clear();
    if (c.err) task_.Options().setValue("AuditErrColor", c.err);
    if (c.inf) task_.Options().setValue("AuditInfColor", c.inf);
    EXPECT_EQ(task_.GetAuditErrColor(), c.errColor);
    EXPECT_EQ(task_.GetAuditInfColor(), c.infColor);
    // Formulas reach the task through this interface, which must give the same colours.
    IReportHost& host = task_;
    EXPECT_EQ(host.AuditErrColor(), c.errColor);
    EXPECT_EQ(host.AuditInfColor(), c.infColor);
  }
}

TEST_F(TaskFormulaServicesTest, RuntimeReportsGetTheirTextsAndComeAfterTheTasksOwn) {
  auto made = std::make_unique<TDataReport>();
  // Taken before the move, to check later that the entry holds this very report.
  TReport* report = made.get();
  TReportProxy& entry =
      task_.AddRuntimeReport("Temp", "basic", "临时表", "tmp", "分组", std::move(made));
  EXPECT_EQ(entry.RptName, "TEMP");
  EXPECT_EQ(entry.RptType, "basic");
  EXPECT_EQ(entry.Caption, "临时表");
  EXPECT_EQ(entry.Alias, "tmp");
  EXPECT_EQ(entry.Grp, "分组");
  EXPECT_EQ(entry.FileName, "");
  EXPECT_EQ(entry.Report(), report);
  EXPECT_EQ(task_.FindReportProxy("TEMP"), &entry);
  // A run-time report of a task report's name does not hide the task's own.
  task_.AddRuntimeReport("jb", "basic", "", "", "", std::make_unique<TDataReport>());
  // The file name tells the two apart: a run-time entry has none, the task's own report does.
  EXPECT_NE(task_.FindReportProxy("JB")->FileName, "");
  // The "jb" entry counts too, although a search by that name finds the task's own report.
  EXPECT_EQ(task_.GetAddedReportCount(), 2);
  // The same name again replaces the entry.
  task_.AddRuntimeReport("TEMP", "basic", "新", "", "", std::make_unique<TDataReport>());
  EXPECT_EQ(task_.GetAddedReportCount(), 2);
  EXPECT_EQ(task_.FindReportProxy("temp")->Caption, "新");
}

TEST_F(TaskFormulaServicesTest, ThePrefetchRunsOncePerLoadAndAgainAfterClearing) {
  tw::testing::TRecordingCommander host;
  task_.PassHostToQsCache(&host);
  EXPECT_EQ(task_.GetQsCache().Requester(), &host);
  EXPECT_EQ(static_cast<IReportHost&>(task_).QsCache(), &task_.GetQsCache());
  EXPECT_FALSE(task_.QsPrefetched());
  task_.PrefetchQsData();
  EXPECT_TRUE(task_.QsPrefetched());
  // Switched off so that the check after ClearExpCache shows collecting being switched on again.
  task_.GetQsCache().SetCollecting(false);
  task_.ClearExpCache();
  EXPECT_FALSE(task_.QsPrefetched());
  EXPECT_TRUE(task_.GetQsCache().Collecting());
  // Sets the flag once more; without this the check after the reload would pass even if loading
  // left the flag alone.
  task_.PrefetchQsData();
  task_.LoadFromFolder(kTaskDir, nullptr, false, false);
  EXPECT_FALSE(task_.QsPrefetched());
}

}  // namespace
}  // namespace tw::model
