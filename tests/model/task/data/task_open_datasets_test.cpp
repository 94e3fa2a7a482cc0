// The record sets of an opened task: defined while each report is read (LoadFromFolder), they
// are the record sets defined after every report is read, with the same progress events; a
// damaged task fails with the same first error and leaves the same record sets and folders.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/file_funcs.h"
#include "model/task/data/task_open_datasets.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

using namespace tw::model::testing;

// Opens dir as LoadFromFolder does, or step by step with the record sets defined after every
// report has been read.
TOpenedTask OpenTaskFolder(const std::string& dir, bool whileReading) {
  TOpenedTask out;
  TTask task;
  core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
  try {
    if (whileReading) {
      task.LoadFromFolder(dir, progress.get(), true, true);
    } else {
      task.LoadFromFolder(dir, nullptr, false, false);
      task.LoadReports(progress.get());
      task.PrepareCalcSequence();
      task.DefineDatasets(progress.get());
      if (TXXb* xxb = task.Xxb()) xxb->ResetBbqList(true, "");
    }
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  DescribeOpenedTask(dir, &task, *progress, &out);
  return out;
}

class TaskOpenDatasetsTest : public tw::testing::TempRootTest {};

TEST_F(TaskOpenDatasetsTest, RecordSetsDefinedWhileReadingAreThoseDefinedAfterReading) {
  int n = 0;
  for (const TOpenCase& c : OpenCases()) {
    SCOPED_TRACE(c.name);
    const std::string dir = "C:\\tasks\\v" + std::to_string(++n);
    WriteChangedTask(dir, c.change);
    if (c.damage) c.damage(dir);
    const TOpenedTask late = OpenTaskFolder(dir, false);
    core::DeleteFolderTree(dir + "\\data");
    const TOpenedTask early = OpenTaskFolder(dir, true);
    EXPECT_EQ(early.error, late.error);
    if (*c.error) {
      EXPECT_NE(late.error.find(c.error), std::string::npos) << late.error;
    } else {
      EXPECT_EQ(late.error, "");
    }
    if (std::string(c.name) == "keys") {
      EXPECT_EQ(late.datasets[2].rbegin()[1], "tag MAININDEX BBQ+USERID+BTYPE+ISHJ+A2+B2+A3 10");
    }
    EXPECT_EQ(early.events, late.events);
    EXPECT_EQ(early.datasets, late.datasets);
    EXPECT_EQ(early.dataFolder, late.dataFolder);
  }
}

}  // namespace
}  // namespace tw::model
