// The workspace's open defines each record set while its report is read: the record sets, the
// progress events, the first error and the task left behind are those of defining every record
// set after the unit is set (as with an open-step hook, which may change a report); a hook that
// changes a report before the definitions sees its change defined.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/fake_progress.h"
#include "core/file_funcs.h"
#include "model/task/data/task_open_datasets.h"
#include "view/workspace/workspace_fixture.h"

namespace tw::view::testing {
namespace {

using namespace tw::model::testing;

// Unit 1 (yuan, 2 decimals) is the task's base unit; 2 (ten thousand yuan) shows 4 decimals.
void UseUnits(model::TTask& task) {
  AddManyKindsOfCells(task);
  task.ApplyOptionText("unitcodename=UNIT\r\nunitcodevalue=1");
  model::TReport& report = *task.FindReport("JB");
  report.Properties().setValue("NeedAdjust", "true");
  report.Properties().setValue("AdjustDatahead", "C1");
}

void WriteUnitCodes(const std::string& dir) {
  core::ForceDir(dir + "\\_Resource");
  core::str2file("1\r\n1\t元\t2\t\r\n2\t万元\t4\tWY\r\n", dir + "\\_Resource\\UNIT.COD");
}

class WorkspaceOpenDatasetsTest : public WorkspaceTest {
 protected:
  // withHook: an open-step hook that changes nothing is installed.
  TOpenedTask Open(const std::string& dir, const std::string& options, bool withHook) {
    ws->Hooks.OnOpenStep = nullptr;
    if (withHook) ws->Hooks.OnOpenStep = [](model::TTask*, int, bool&) {};
    TOpenedTask out;
    core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
    try {
      if (!ws->OpenTask(dir, options, progress.get())) out.error = "refused";
    } catch (const std::exception& e) {
      out.error = e.what();
    }
    DescribeOpenedTask(dir, ws->Task(), *progress, &out);
    if (ws->Task()) out.events.push_back("unit " + ws->Task()->UnitCodeInUse);
    ws->CloseTask();
    return out;
  }
};

TEST_F(WorkspaceOpenDatasetsTest, RecordSetsDefinedWhileReadingAreThoseDefinedAfterTheUnitIsSet) {
  std::vector<std::pair<TOpenCase, std::string>> cases;
  for (const TOpenCase& c : OpenCases()) cases.push_back({c, "bbq=202405--"});
  // The unit in use changes between reading and defining; without a group it decides nothing.
  cases.push_back({{"unit in the options", AddManyKindsOfCells, nullptr, ""},
                   "bbq=202405--;unitcodevalue=2"});
  cases.push_back({{"units with their codes", UseUnits, WriteUnitCodes, ""}, "unitcodevalue=2"});
  cases.push_back({{"units without their codes", UseUnits, nullptr, ""}, "unitcodevalue=2"});
  int n = 0;
  for (const auto& [c, options] : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = "C:\\tasks\\w" + std::to_string(++n);
    WriteChangedTask(dir, c.change);
    if (c.damage) c.damage(dir);
    const TOpenedTask late = Open(dir, options, true);
    core::DeleteFolderTree(dir + "\\data");
    const TOpenedTask early = Open(dir, options, false);
    EXPECT_EQ(early.error, late.error);
    if (*c.error) {
      EXPECT_NE(late.error.find(c.error), std::string::npos) << late.error;
    } else {
      EXPECT_EQ(late.error, "");
    }
    EXPECT_EQ(early.events, late.events);
    EXPECT_EQ(early.datasets, late.datasets);
    EXPECT_EQ(early.dataFolder, late.dataFolder);
    if (std::string(c.name) == "units with their codes") {
      // The unit's decimals reach the record set of the adjusted report.
      ASSERT_GE(late.datasets.size(), 2u);
      EXPECT_NE(std::find(late.datasets[1].begin(), late.datasets[1].end(), "A2 N 12 4 1"),
                late.datasets[1].end());
    }
  }
}

TEST_F(WorkspaceOpenDatasetsTest, AHookThatChangesAReportBeforeTheDefinitionsSeesItDefined) {
  WriteChangedTask("C:\\tasks\\h", [](model::TTask&) {});
  std::vector<std::string> sizes;
  ws->Hooks.OnOpenStep = [&](model::TTask* task, int step, bool&) {
    if (step == 2) task->FindReport("JB")->FindDataCell("A1")->SetDataLen(17);
    if (step == 3) {
      core::Ref<model::IMetaData> meta = task->ReportDataset("JB")->GetMetaData();
      model::TFieldInfo info;
      ASSERT_TRUE(meta->getFieldInfoByName("A1", &info));
      sizes.push_back(std::to_string(info.size));
    }
  };
  ASSERT_TRUE(ws->OpenTask("C:\\tasks\\h", "bbq=202405--", nullptr));
  EXPECT_EQ(sizes, (std::vector<std::string>{"17"}));
}

}  // namespace
}  // namespace tw::view::testing
