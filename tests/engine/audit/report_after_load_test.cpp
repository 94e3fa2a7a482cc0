// A report prepared after its task loaded it: batch audit items spread over their sub-items
// by the engine's audit manager, and the background picture read from the task folder.
#include "model/report/report_after_load.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

#include "core/file_funcs.h"
#include "core/folder_funcs.h"
#include "core/string_map.h"
#include "engine/calc/report_exp_mgr.h"
#include "model/cell.h"
#include "model/report/audit_item.h"
#include "model/report/data_report.h"
#include "model/report/report_host.h"
#include "model/report/report_managers.h"
#include "platform/win/picture.h"
#include "support/temp_root.h"
#include "support/tiny_bitmap.h"

namespace tw::engine {
namespace {

// Answers the task folder from a plain field, which is empty until a test sets it.
class FolderHost : public model::IReportHost {
 public:
  std::string Folder;
  std::string TaskFolder() override { return Folder; }
};

// A four-row report in memory; each test adds the audit items or the picture name it needs and
// then prepares the report.
class ReportAfterLoadTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    RegisterReportManagers();
    // A1, A2 and A3:A4 merged; B1 to B4.
    report_ = std::make_unique<model::TDataReport>();
    report_->Name = "JB";
    report_->SetHost(&host_);
    report_->SetRowCount(4);
    report_->SetColCount(2);
    // Each tuple is row, column and rows spanned, counted from 0: {2, 0, 2} covers A3 and A4, so
    // A4 gets no cell of its own.
    for (const auto& [row, col, rows] : {std::tuple{0, 0, 1}, {1, 0, 1}, {2, 0, 2}, {0, 1, 1},
                                         {1, 1, 1}, {2, 1, 1}, {3, 1, 1}})
      report_->PlaceNewCell("N", row, col, rows, 1);
  }
  // The creators are set outside the report, so they are cleared here to keep them from reaching
  // later tests.
  void TearDown() override {
    model::SetReportManagerCreators(nullptr, nullptr);
    TempRootTest::TearDown();
  }

  // The list takes ownership, but the item stays at the same heap address, so the returned
  // reference can still be read after the report is prepared.
  model::TAuditItem& AddBatchItem(const std::string& note, const std::string& details,
                                  int subItems) {
    auto item = std::make_unique<model::TAuditItem>();
    item->note = note;
    item->InfoDetail().mergeStr(details);
    for (int i = 0; i < subItems; ++i)
      item->SubItems().Add(std::make_unique<model::TAuditItem>());
    model::TAuditItem& added = *item;
    report_->AuditItems().Add(std::move(item));
    return added;
  }

  // Declared before report_, so it is destroyed after the report that was given its address.
  FolderHost host_;
  std::unique_ptr<model::TDataReport> report_;
};

TEST_F(ReportAfterLoadTest, BatchItemsGiveEachSubItemItsRow) {
  ASSERT_NE(report_->GetAuditMgr(), nullptr);
  // The areas are walked in step: the second sub-item takes the second cell of each, so %[B1:B4]%
  // gives <#=B2#> and [A1:A4]*2 gives A2*2.
  model::TAuditItem& batch =
      AddBatchItem("第%[A1:A4]%行与<no>不符", "项目%[B1:B4]%=[A1:A4]*2", 4);
  model::TAuditItem& plain = AddBatchItem("单项%A1%", "", 0);
  model::PrepareReportAfterLoad(*report_);

  // A4 lies under the merged A3: the area gives three cells, the fourth row is empty.
  struct Row {
    const char* note;
    const char* name;
    const char* value;
  } rows[] = {
      {"第<#=A1#>行与<no>不符", "项目<#=B1#>", "A1*2"},
      {"第<#=A2#>行与<no>不符", "项目<#=B2#>", "A2*2"},
      {"第<#=A3#>行与<no>不符", "项目<#=B3#>", "A3*2"},
      {"第<#=#>行与<no>不符", "项目<#=B4#>", ""},
  };
  for (int i = 0; i < 4; ++i) {
    const model::TAuditItem& sub = *batch.SubItems().GetItem(i);
    EXPECT_EQ(sub.note, rows[i].note) << i;
    ASSERT_EQ(sub.InfoDetail().count(), 1) << i;
    // The expanded name holds a = of its own, so name and value are checked apart and not as one
    // joined text.
    EXPECT_EQ(sub.InfoDetail().getValueName(0), rows[i].name) << i;
    EXPECT_EQ(sub.InfoDetail().getValue(0), rows[i].value) << i;
  }
  EXPECT_EQ(plain.note, "单项%A1%") << "an item without sub-items stays as it is";
}

TEST_F(ReportAfterLoadTest, BackgroundPictureComesFromTheResourceFolder) {
  host_.Folder = "C:\\tasks\\t1";
  core::ForceDir("C:\\tasks\\t1\\_Resource");
  core::str2file(tw::testing::TinyBitmap(), "C:\\tasks\\t1\\_Resource\\bk.bmp");
  // A picture outside _Resource: the ..\outside.bmp case must load nothing although the file is
  // there.
  core::str2file(tw::testing::TinyBitmap(), "C:\\tasks\\t1\\outside.bmp");
  struct Case {
    const char* name;
    bool loaded;
  } cases[] = {{"bk.bmp", true}, {"none.bmp", false}, {"..\\outside.bmp", false}, {"", false}};
  for (const Case& c : cases) {
    // Drops the picture of the case before, so a non-null one can only come from this call.
    report_->BackgroundPicture = {};
    report_->BackgroundPicture.fileName = c.name;
    model::PrepareReportAfterLoad(*report_);
    EXPECT_EQ(report_->BackgroundPicture.picture != nullptr, c.loaded) << c.name;
  }
  EXPECT_EQ(report_->BackgroundPicture.fileName, "");
  report_->BackgroundPicture.fileName = "bk.bmp";
  model::PrepareReportAfterLoad(*report_);
  ASSERT_NE(report_->BackgroundPicture.picture, nullptr);
  EXPECT_EQ(report_->BackgroundPicture.picture->width, 1);
}

}  // namespace
}  // namespace tw::engine
