// A task whose report holds a picture cell: the file's description and local copy are saved
// with the unit's row and come back with it; another unit's row never deletes the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/plugin_folder.h"
#include "model/cell.h"
#include "model/cells/file_cells.h"
#include "model/report/data_report.h"
#include "model/task/report_proxy.h"
#include "model/task/picture_cell_fixture.h"
#include "model/task/task.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

constexpr const char* kCopy = "C:\\tasks\\fx";

class FileCellTaskTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    // B1 of JB is a picture cell whose local copy a detail field keeps.
    testing::CopyTaskWithPictureCell(kCopy);
    if (HasFatalFailure()) return;
    task.LoadFromFolder(kCopy, nullptr, true, true);
    task.AddBbhFields("202405--", "U1", "0", "一号单位", "");
    task.AddBbhFields("202405--", "U2", "0", "二号单位", "");
  }
  TFileCellImpl& Picture() {
    return *static_cast<TFileCellImpl*>(task.FindReportProxy("JB")->GetReport()->FindDataCell("B1")->Holder());
  }
  TTask task;
};

TEST_F(FileCellTaskTest, FileTravelsWithTheUnitsRow) {
  task.SelectBbh("202405--", "U1", "0");
  ASSERT_EQ(Picture().GetDataType(), 'G');
  WriteLocal("c/tasks/fx/data/temp/p_0.png", "picture bytes");
  Picture().TakeLocalCopy("c:\\in\\p.png", "p.png", std::string(kCopy) + "\\data\\temp\\p_0.png");
  const std::string value = Picture().AsString();
  EXPECT_EQ(value, "filename=p.png;filesize=13;zip=false");
  task.FindReportProxy("JB")->SaveCurrentData();

  task.SelectBbh("202405--", "U2", "0");
  EXPECT_EQ(Picture().AsString(), "");
  EXPECT_TRUE(std::filesystem::exists(root() + "/c/tasks/fx/data/temp/p_0.png"));

  task.SelectBbh("202405--", "U1", "0");
  EXPECT_EQ(Picture().AsString(), value);
  EXPECT_EQ(Picture().PathText(), "data\\temp\\p_0.png");
  EXPECT_TRUE(Picture().LocalCopyExists());
}

TEST_F(FileCellTaskTest, DeletingTheUnitsRowRecyclesItsFile) {
  task.SelectBbh("202405--", "U1", "0");
  WriteLocal("c/tasks/fx/data/temp/p_1.png", "picture bytes");
  Picture().TakeLocalCopy("c:\\in\\p.png", "p.png", std::string(kCopy) + "\\data\\temp\\p_1.png");
  TReportProxy& jb = *task.FindReportProxy("JB");
  jb.SaveCurrentData();
  ASSERT_EQ(jb.Dataset()->GetStringByName("B1FILE"), "data\\temp\\p_1.png");

  jb.Dataset()->Delete();
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/tasks/fx/data/temp/p_1.png"));
  EXPECT_EQ(core::file2str(core::GetPluginFolder() + "trash\\p_1.png"), "picture bytes");
}

}  // namespace
}  // namespace tw::model
