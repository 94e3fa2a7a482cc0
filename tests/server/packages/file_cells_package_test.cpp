// The road's task (tests/fixtures/road) with a picture cell E1 and an attachment cell F1 added to
// JB, whose local copies the fields E1FILE and F1FILE keep: a unit's files chosen in one copy of
// the task are saved with its row, travel in a data package and arrive in a fresh copy with
// their values and bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "model/cell.h"
#include "model/cells/file_cells.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "server/packages/data_package_loader.h"
#include "server/packages/data_package_maker.h"
#include "server/packages/fake_task.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace tw::server {
namespace {

constexpr const char* kFilesBbq = "202405--";
const std::vector<model::TBbh> kFilesUnits = {{"U1", "一号单位", "0", "", 0}};
// Not a real PNG: the package carries bytes, whatever they are.
const std::string kPictureBytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, '\x07');
const std::string kAttachmentBytes = "PK\x03\x04 计划书 \r\n</cell>\r\n bytes";

// The road's folder copied to dir with E1 (picture) and F1 (attachment) added to JB.
void CopyRoadWithFileCells(const std::string& dir) {
  ASSERT_TRUE(core::ShellCopyOrMove(std::string(TW_FIXTURES_DIR) + "/road", dir, false));
  const std::string file = dir + "\\_Reports\\JB.rpf";
  std::string text = core::file2str(file);
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
           {"<body rowCount=1 colCount=4>", "<body rowCount=1 colCount=6>"},
           {"colwidths=0;0;0;0;", "colwidths=0;0;0;0;0;0;"},
           {"</cl>\r\n</body>",
            "</cl>\r\n<cl r=0 c=4 t=G l=20 b=0,0,0>\r\nid=9\r\ndetailfield=E1FILE\r\n</cl>\r\n"
            "<cl r=0 c=5 t=A l=20 b=0,0,0>\r\nid=10\r\ndetailfield=F1FILE\r\n</cl>\r\n</body>"}}) {
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  }
  core::str2file(text, file);
}

class FileCellsPackageTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    for (const char* dir : {"C:\\tasks\\src", "C:\\tasks\\dst"}) {
      CopyRoadWithFileCells(dir);
      if (HasFatalFailure()) return;
    }
    core::ForceDir("c:\\pk");
    source.LoadFromFolder("C:\\tasks\\src", nullptr, true, true);
    target.LoadFromFolder("C:\\tasks\\dst", nullptr, true, true);
    source.AddBbhFields(kFilesBbq, "U1", "0", "一号单位", "");
  }
  static model::TFileCellImpl& Holder(model::TTask& task, const char* cell) {
    return *static_cast<model::TFileCellImpl*>(task.FindReportProxy("JB")->GetReport()->FindDataCell(cell)->Holder());
  }

  model::TTask source, target;
};

TEST_F(FileCellsPackageTest, PictureAndAttachmentTravelWithTheirBytes) {
  source.SelectBbh(kFilesBbq, "U1", "0");
  ASSERT_EQ(Holder(source, "E1").GetDataType(), 'G');
  ASSERT_EQ(Holder(source, "F1").GetDataType(), 'A');
  WriteLocal("c/tasks/src/data/temp/p.png", kPictureBytes);
  WriteLocal("c/tasks/src/data/temp/plan.doc", kAttachmentBytes);
  Holder(source, "E1").TakeLocalCopy("c:\\in\\p.png", "p.png", "C:\\tasks\\src\\data\\temp\\p.png");
  Holder(source, "F1").TakeLocalCopy("c:\\in\\plan.doc", "plan.doc", "C:\\tasks\\src\\data\\temp\\plan.doc");
  const std::string picture = Holder(source, "E1").AsString(), attachment = Holder(source, "F1").AsString();
  EXPECT_EQ(picture, "filename=p.png;filesize=308;zip=false");
  model::TReportProxy& jb = *source.FindReportProxy("JB");
  jb.SaveCurrentData();
  ASSERT_EQ(jb.Dataset()->GetStringByName("F1FILE"), "data\\temp\\plan.doc");
  // Saved and loaded again, the row brings both files back.
  source.SelectBbh(kFilesBbq, "U1", "0");
  EXPECT_EQ(Holder(source, "E1").AsString(), picture);
  EXPECT_TRUE(Holder(source, "F1").LocalCopyExists());

  TRpMakeDataPackage maker;
  maker.Task = source.GetITask(false);
  maker.Units = core::Ref<core::IIterator>(new testing::FakeUnits(kFilesUnits));
  maker.SaveToFile("c:\\pk\\files.NDT");
  TRpLoadDataPackage loader;
  loader.Task = target.GetITask(false);
  loader.LoadFromFile("c:\\pk\\files.NDT");

  target.SelectBbh(kFilesBbq, "U1", "0");
  EXPECT_EQ(Holder(target, "E1").AsString(), picture);
  EXPECT_EQ(Holder(target, "F1").AsString(), attachment);
  EXPECT_EQ(ReadLocal("c/tasks/dst/data/temp/p.png"), kPictureBytes);
  EXPECT_EQ(ReadLocal("c/tasks/dst/data/temp/plan.doc"), kAttachmentBytes);
  EXPECT_TRUE(Holder(target, "E1").LocalCopyExists());
  EXPECT_TRUE(Holder(target, "F1").LocalCopyExists());
}

}  // namespace
}  // namespace tw::server
