// Picture and attachment holders: the data-cell factory makes them, the value text from a local
// copy, stored descriptions confined to "data\temp", clearing, the file field name and the
// property text.
#include "model/cells/file_cells.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "model/cell_factory.h"
#include "model/report/sample_report.h"
#include "support/temp_root.h"

namespace tw::model {
namespace {

class FileCellTest : public tw::testing::TempRootTest {
 protected:
  void SetUp() override {
    TempRootTest::SetUp();
    report = testing::MakeBalanceSheet();
    host.Folder = "c:\\tasks\\t1";
    report->SetHost(&host);
  }
  TFileCellImpl& Holder(const std::string& name, char type) {
    TDataCell* cell = report->FindDataCell(name);
    cell->SetDataType(type);
    return *static_cast<TFileCellImpl*>(cell->Holder());
  }
  testing::FakeHost host;
  std::unique_ptr<TDataReport> report;
};

TEST_F(FileCellTest, FactoryMakesPictureAndAttachmentHolders) {
  TDataCell cell;
  EXPECT_EQ(GetDataCellFactory().CreateHolder('G', cell)->GetDataType(), 'G');
  EXPECT_EQ(GetDataCellFactory().CreateHolder('A', cell)->GetDataType(), 'A');
  EXPECT_TRUE(GetDataCellFactory().CreateHolder('A', cell)->IsFileCell());
  EXPECT_EQ(CreateSpecialDataCell('N'), nullptr);
}

TEST_F(FileCellTest, ValueFollowsTheLocalCopy) {
  TFileCellImpl& picture = Holder("D3", 'G');
  EXPECT_EQ(picture.AsString(), "");
  picture.SetFileInfoText("filename=a.png;filesize=3;zip=false");
  EXPECT_EQ(picture.PathText(), "data\\temp\\a.png");
  EXPECT_EQ(picture.AsString(), "filename=a.png;filesize=3;zip=false");  // no copy: as stored
  WriteLocal("c/tasks/t1/data/temp/a.png", "12345");
  EXPECT_EQ(picture.AsString(), "filename=a.png;filesize=5;zip=false");  // the copy's size
  EXPECT_EQ(report->FindDataCell("D3")->GetValue(), "filename=a.png;filesize=5;zip=false");
  picture.SetAsString("");
  EXPECT_EQ(picture.AsString(), "");
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/tasks/t1/data/temp/a.png"));
  EXPECT_EQ(picture.GetFileFieldName(), "G_" + report->FindDataCell("D3")->GetIdText());
}

TEST_F(FileCellTest, SettingsAndPropertyText) {
  TDataCell* cell = report->FindDataCell("E3");
  cell->SetDataType('A');
  cell->SetPropText("filefilter=*.doc\r\nmaxsize=2\r\ndetailfield=ATT\r\nzip=true");
  auto& holder = static_cast<TAttachmentCell&>(*cell->Holder());
  EXPECT_EQ(holder.Attr().fileFilter, "*.doc");
  EXPECT_DOUBLE_EQ(holder.Attr().maxSize, 2.0);
  EXPECT_EQ(holder.FormatText("x"), "");
  const std::string props = cell->GetPropText();
  EXPECT_NE(props.find("detailfield=ATT"), std::string::npos) << props;
  EXPECT_NE(props.find("zip=true"), std::string::npos) << props;
  TDataCell* picture = report->FindDataCell("D3");
  picture->SetDataType('G');
  picture->SetPropText("dispstyle=1\r\nmargin=1.2.3.4");
  EXPECT_EQ(static_cast<TGraphicCell&>(*picture->Holder()).Rec().dispStyle, 1);
}

TEST_F(FileCellTest, StoredPathsStayInsideTheTempFolder) {
  TFileCellImpl& picture = Holder("D3", 'G');
  picture.SetFileInfoText("filename=a.png");
  picture.SetStoredPath("DATA\\temp\\a_1.png");
  EXPECT_EQ(picture.PathText(), "data\\temp\\a_1.png");
  for (const char* stored : {"data\\temp\\..\\..\\Task.TSK", "data\\x.png", "..\\a.png", "data\\temp\\sub\\a.png", ""}) {
    picture.SetStoredPath(stored);
    EXPECT_EQ(picture.PathText(), "") << stored;
    EXPECT_EQ(picture.FileInfo().localCopyPath, "") << stored;
  }
  // Letting go of a file never deletes it.
  WriteLocal("c/tasks/t1/data/temp/a_1.png", "x");
  picture.SetStoredPath("data\\temp\\a_1.png");
  picture.DetachFile();
  EXPECT_EQ(picture.AsString(), "");
  EXPECT_TRUE(std::filesystem::exists(root() + "/c/tasks/t1/data/temp/a_1.png"));
}

}  // namespace
}  // namespace tw::model
