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
  // The factory asks it only for the letters it names: it answers every one of them and no
  // other.
  for (int byte = 0; byte < 256; ++byte) {
    const char letter = static_cast<char>(byte);
    const bool named = letter != '\0' && std::string_view(kSpecialDataCellLetters).find(letter) !=
                                              std::string_view::npos;
    EXPECT_EQ(CreateSpecialDataCell(letter) != nullptr, named) << byte;
  }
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

TEST_F(FileCellTest, OleFileCellsKeepTheirFileInTheValue) {
  TDataCell* cell = report->FindDataCell("E3");
  cell->SetDataType('X');
  cell->SetPropText("olestyle=olefile\r\nole.displayFormat=2");
  auto& ole = static_cast<TOLECell&>(*cell->Holder());
  EXPECT_TRUE(ole.IsOleFile());
  EXPECT_EQ(ole.DisplayFormat(), 2);
  EXPECT_EQ(ole.AsString(), "");
  WriteLocal("c/in/plan.doc", "the plan");
  ole.File().AssignFile("c:\\in\\plan.doc");
  const std::string value = ole.AsString();
  ASSERT_FALSE(value.empty());
  // Another cell takes the value: the file comes back in the task's "olefile" folder.
  TDataCell* other = report->FindDataCell("E4");
  other->SetDataType('X');
  other->SetPropText("olestyle=olefile");
  auto& copy = static_cast<TOLECell&>(*other->Holder());
  std::filesystem::remove(root() + "/c/tasks/t1/olefile/plan.doc");
  copy.SetAsString(value);
  EXPECT_EQ(copy.File().GetFileName(), "plan.doc");
  EXPECT_EQ(ReadLocal("c/tasks/t1/olefile/plan.doc"), "the plan");
  // Damaged data empties the cell; so does an empty value.
  copy.SetAsString("not zlib data");
  EXPECT_EQ(copy.AsString(), "");
  ole.SetAsString("");
  EXPECT_EQ(ole.AsString(), "");
  EXPECT_FALSE(std::filesystem::exists(root() + "/c/tasks/t1/olefile/plan.doc"));
  // An embedded document whose data is damaged leaves the cell empty too.
  TDataCell* object = report->FindDataCell("E5");
  object->SetDataType('X');
  object->Holder()->SetAsString("x\x9c garbage");
  EXPECT_EQ(object->GetValue(), "");
}

}  // namespace
}  // namespace tw::model
