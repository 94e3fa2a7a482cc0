// The merge choice of a submission: the server's package of the unit is read beside the local
// data, and only the values the user takes in the merge form reach the local data.
#include "host/commands/merge_server_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/file_funcs.h"
#include "core/work_folders.h"
#include "host/commands/open_task_fixture.h"
#include "host/commands/unit_package.h"
#include "output/tools/combine_data_form.h"
#include "platform/win/constants.h"

namespace tw::host::testing {
namespace {

class MergeServerDataTest : public OpenTaskTest {
 protected:
  void SetUp() override {
    OpenTaskTest::SetUp();
    // The server's data: A1 10, B1 5; the local data then: A1 empty, B1 7.
    Run("SetCellValue rpt=JB;cell=A1;value=10");
    Run("SetCellValue rpt=JB;cell=B1;value=5");
    ws->PostChanges(false, false);
    package = core::getTempFileName(".NDT");
    TUnitPackageOptions options;
    options.allReports = true;
    MakeUnitPackage(*c, package, options, nullptr);
    Run("SetCellValue rpt=JB;cell=A1;value=");
    Run("SetCellValue rpt=JB;cell=B1;value=7");
    ws->PostChanges(false, false);
    ws->ClearChangedReports();
    boxes.clear();
  }

  std::string package;
};

TEST_F(MergeServerDataTest, OkTakesTheTickedServerValuesOnly) {
  // Without a base the person is told so first, and every difference counts as changed by both.
  // Ticked by default: the cell empty here and filled there (A1); B1 differs and stays. The
  // information table, whose fields are not named after its cells, is listed too.
  answers = {win::IDOK, win::IDOK};
  EXPECT_TRUE(MergeServerData(*ws, package));
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], kUnknownMergeBase);
  EXPECT_EQ(boxes[1], output::kCombineTemplate);
  EXPECT_EQ(Stored("JB", "A1"), "10");
  EXPECT_EQ(Stored("JB", "B1"), "7");
  EXPECT_EQ(Run("GetCellValue rpt=JB;cell=A1"), "10");
  const auto& changed = ws->GetChangedReports();
  EXPECT_NE(std::find(changed.begin(), changed.end(), "JB"), changed.end());
}

TEST_F(MergeServerDataTest, CancelOrABadPackageLeavesTheLocalDataAsItWas) {
  answers = {win::IDOK, win::IDCANCEL};
  EXPECT_FALSE(MergeServerData(*ws, package));
  EXPECT_EQ(Stored("JB", "A1"), "");
  EXPECT_EQ(Stored("JB", "B1"), "7");

  core::SaveTextFile("no package", package);
  EXPECT_ANY_THROW(MergeServerData(*ws, package));
  EXPECT_EQ(Stored("JB", "A1"), "");
  EXPECT_EQ(Stored("JB", "B1"), "7");
  // The own record sets are back in place: a typed value still reaches them.
  Run("SetCellValue rpt=JB;cell=A1;value=3");
  EXPECT_EQ(Stored("JB", "A1"), "3");
}

}  // namespace
}  // namespace tw::host::testing
