// Report helpers over names: DB field names and cell names both ways, required cells, file
// cells and their detail fields, chart areas, data type captions, link cells and the
// master/detail setting.
#include "model/report/report_fields.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/special_cells.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_links.h"
#include "model/report/sample_report.h"
#include "support/raised_message.h"

namespace tw::model {
namespace {

using tw::testing::RaisedMessage;

// Puts a data cell into the report and fills it in. The type letter also serves as the kind of the
// new cell, and the cast to TDataCell is unchecked, so the letter must be one that makes a data
// cell.
TDataCell& Place(TReport& report, int row, int col, char type, const std::string& name,
                 const std::string& field, const std::string& props = "") {
  auto& cell = static_cast<TDataCell&>(report.PlaceNewCell(std::string(1, type), row, col));
  cell.SetDataType(type);
  cell.SetName(name);
  cell.SetFieldName(field);
  // The id is unique while there are fewer than ten columns: (0, 1) gives 2 and (1, 0) gives 11.
  // Extra properties follow on directly, so they must begin with their own line break.
  cell.SetPropText("id=" + std::to_string(row * 10 + col + 1) + props);
  return cell;
}

// R: A1 number "F_A", B1 text "F_B" (required), A2 number "F_C".
class ReportFieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    report_.Name = "R";
    report_.SetRowCount(3);
    report_.SetColCount(3);
    Place(report_, 0, 0, 'N', "A1", "F_A");
    Place(report_, 0, 1, 'C', "B1", "F_B", "\r\nAllowNull=false");
    Place(report_, 1, 0, 'N', "A2", "F_C");
    // Place sets names and fields after the cell is already in the report, so the indexes are
    // rebuilt once everything is in place.
    report_.RebuildIndexes();
  }
  TDataReport report_;
};

TEST_F(ReportFieldsTest, FieldNamesAndCellNames) {
  EXPECT_EQ(GetCellNameByDbFieldName(report_, "f_b"), "B1");
  EXPECT_EQ(GetCellNameByDbFieldName(report_, "NONE"), "");
  // Empty and unknown entries are dropped without leaving a gap, and the flag puts the report name
  // before each cell. The order is that of the input, as the next check shows.
  EXPECT_EQ(DbFieldNamesToCellNames(report_, "F_A,,F_B,NONE", true), "R->A1,R->B1");
  EXPECT_EQ(DbFieldNamesToCellNames(report_, "F_B,F_A", false), "B1,A1");
  // Both A1 and R->B1 mean this report and become fields. X->C3 belongs to another report and
  // passes through unchanged, while C3 has no cell here and is dropped.
  EXPECT_EQ(CellNamesToDbFieldNames(report_, "A1,,X->C3,R->B1,C3"), "F_A,X->C3,F_B");
}

TEST_F(ReportFieldsTest, RequiredCellsAndFileCells) {
  std::string name = "kept", detail = "kept";
  EXPECT_EQ(FindRequiredEmptyCell(report_), report_.FindDataCell("B1"));
  EXPECT_FALSE(CheckRequiredCells(report_, name, detail));
  EXPECT_EQ(name, "B1");
  report_.FindDataCell("B1")->SetValue("x");
  // The name is written only on failure. Resetting it before the passing check shows that success
  // leaves the caller's text alone.
  name = "kept";
  EXPECT_TRUE(CheckRequiredCells(report_, name, detail));
  EXPECT_EQ(name, "kept");
  EXPECT_FALSE(HasFileCells(report_));
  // The old entry shows that the list is emptied first, even if nothing is collected afterwards.
  std::vector<std::string> fields{"old"};
  CollectDetailFields(report_, fields);
  EXPECT_TRUE(fields.empty());
}

TEST_F(ReportFieldsTest, ChartAreasRunColumnByColumn) {
  // Column A comes completely before column B, and B2 is left out because no cell was placed
  // there.
  EXPECT_EQ(ExpandChartArea(report_, "[A,1]:[B,2]", false), "R->A1,R->A2,R->B1");
  // Empty parts stand for the last column and row; cells that do not exist are dropped.
  EXPECT_EQ(ExpandChartArea(report_, " [ ,1] : [,] ", false), "");
  // The column letter may be lower case, and ends given in reverse still yield rising rows.
  EXPECT_EQ(ExpandChartArea(report_, "[a,-1]:[A,1]", false), "R->A1,R->A2");
  // The flag decides what text without brackets does: false gives an empty result, true raises an
  // error that quotes the text.
  EXPECT_EQ(ExpandChartArea(report_, "A1:B2", false), "");
  EXPECT_EQ(RaisedMessage([&] { ExpandChartArea(report_, "A1:B2", true); }),
            "不合法参数:A1:B2!");
}

TEST(DataTypeCaption, LettersAndOthers) {
  const std::pair<char, const char*> cases[] = {{'A', "附件"},   {'C', "字符型"}, {'D', "日期型"},
                                                {'G', "图像"},   {'I', "整型"},   {'L', "布尔型"},
                                                {'M', "备注型"}, {'N', "浮点型"}, {'X', "OLE型"},
                                                {'Q', "kept"}};
  for (const auto& [letter, caption] : cases) {
    // The text is reset for each letter, so the last case can show that an unknown letter leaves
    // it untouched.
    std::string text = "kept";
    GetDataTypeCaption(letter, text);
    EXPECT_EQ(text, caption) << letter;
  }
}

TEST(ReportLinks, LinkCellsAndMasterDetail) {
  TDataReport report;
  report.Name = "M";
  report.SetRowCount(1);
  report.SetColCount(3);
  auto& link = static_cast<TLinkRptCell&>(
      report.PlaceCell(std::make_unique<TLinkRptCell>(nullptr), 0, 1));
  link.SetLinkedReportName("Detail");
  EXPECT_EQ(GetLinkCellCount(report), 1);
  // Link cells are counted from 0, so index 1 is already past the single one and gives null.
  EXPECT_EQ(GetLinkCell(report, 0), &link);
  EXPECT_EQ(GetLinkCell(report, 1), nullptr);
  EXPECT_TRUE(HasLinkTo(report, "DETAIL"));
  EXPECT_EQ(FindLinkCellByReport(report, "other"), nullptr);
  EXPECT_EQ(FindLinkCellTarget(report, "X->A1"), nullptr);
  EXPECT_EQ(report.GetMasterDetailSource(), "");
  // One property holds both names, and the two getters each pick out their part: "FORM" after src
  // and "LIST" after dest.
  report.Properties().setValue("masterdetail", "src=FORM;dest=LIST");
  EXPECT_EQ(GetMasterDetail(report), "src=FORM;dest=LIST");
  EXPECT_EQ(report.GetMasterDetailSource(), "FORM");
  EXPECT_EQ(report.GetMasterDetailDest(), "LIST");
  // The linked report is unknown to the default host: nothing is found.
  EXPECT_EQ(report.GetLinkedMasterPlanar(), "");
}

TEST(ReportLinks, LinkTargetsFollowTheCalculationOrder) {
  // The host is declared before the report and so is destroyed after it, since the report is given
  // only its address.
  testing::FakeHost host;
  TDataReport report;
  report.Name = "M";
  report.SetHost(&host);
  report.SetRowCount(1);
  report.SetColCount(4);
  report.BuildLinkCellOrder();
  EXPECT_EQ(report.LinkCellOrder(), nullptr) << "no targets: nothing is built";
  const char* targets[] = {"D->A1", "D->B1", "D->C1", "X->A1"};
  for (int col = 0; col < 4; ++col) {
    auto cell = std::make_unique<TFixCell>();
    cell->SetPropText(std::string("linkcell=") + targets[col]);
    report.PlaceCell(std::move(cell), 0, col);
  }
  host.CalcPositions = {{"D->A1", 7}, {"D->C1", 2}, {"X->A1", 12}};
  report.BuildLinkCellOrder();
  ASSERT_NE(report.LinkCellOrder(), nullptr);
  // The entries are cell indexes sorted by position: D->C1 at 2 is cell 2, D->A1 at 7 is cell 0
  // and X->A1 at 12 is cell 3.
  EXPECT_EQ(*report.LinkCellOrder(), (std::vector<int>{2, 0, 3})) << "D->B1 is in no order";
  // A new build from these positions would hold only cell 1, so the unchanged list proves that the
  // first result is kept. The earlier call without targets did not count as built.
  host.CalcPositions = {{"D->B1", 0}};
  report.BuildLinkCellOrder();
  EXPECT_EQ(*report.LinkCellOrder(), (std::vector<int>{2, 0, 3})) << "built once";
}

}  // namespace
}  // namespace tw::model
