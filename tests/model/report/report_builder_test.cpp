// The report builder: grid records, merges, row and column edits, and the report it makes.
#include "model/report/report_builder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "core/exception.h"
#include "model/api/task_interfaces.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_file_loader.h"
#include "model/report/report_file_saver.h"
#include "model/report/report_host.h"
#include "model/report/sample_report.h"
#include "model/wrappers/draw_wraper.h"
#include "model/api/cell_interfaces.h"
#include "model/report/analysis_report.h"
#include "model/task/data/xxb.h"
#include "platform/vcl/memory_stream.h"
#include "platform/vcl/string_stream.h"
#include "support/test_paths.h"

namespace tw::model {
namespace {

// Stands in for the task and the report host at once, so a builder can run without a real task. A
// finished report comes in through AddRuntimeReport, and HasReport then answers for its name.
class BuilderTask : public IBuilderTask, public IReportHost {
 public:
  bool HasReport(const std::string& name) override { return Names.count(name) > 0; }
  IReportHost* ReportHost() override { return this; }
  // Takes ownership of the report. The name is read before the move, since the pointer is empty
  // afterwards. The returned reference is empty, so the tests reach the new report through
  // LastReport or Reports instead.
  core::Ref<IReport> AddRuntimeReport(std::unique_ptr<TReport> report) override {
    Names.insert(report->Name);
    Reports.push_back(std::move(report));
    return {};
  }
  std::set<std::string> Names;
  // Owns the reports. A raw pointer from LastReport stays good while the task lives, because
  // growing the vector moves the owning pointers and not the reports themselves.
  std::vector<std::unique_ptr<TReport>> Reports;
};

// Two reports are compared by their saved text, so a difference counts only if the saver writes it
// out.
std::string SaveText(TReport& report) {
  vcl::TStringStream out;
  TReportSaver saver(report);
  saver.SaveToStream(out);
  return out.DataString();
}

const std::string kFixture = std::string(TW_FIXTURES_DIR) + "/reports/built.rpf";

// A script's way to make a small form: a title over three columns, captions, data cells, a
// diagonal corner.
TReport* BuildSample(TReportBuilder& b) {
  b.setGridPos(10, 90);
  b.setName("test");
  b.setType("basic");
  b.setCaption("样表");
  // The grid must have its rows and columns before any cell is set, because positions outside the
  // grid are ignored without an error.
  b.addRow(0, 3);
  b.addCol(0, 3);
  // The arguments are first row, last row, first column, last column: this joins columns 0 to 2 of
  // row 0.
  b.merge(0, 0, 0, 2);
  b.setFixCell(0, 0, "合并", "center");
  b.setFont(0, 0, "黑体", 15, "B");
  b.setToBiasCell(1, 0);
  b.setFixCell(1, 1, "期初", "left");
  b.setFixCell(1, 2, "期末", "right");
  b.setFixCell(2, 0, "现金", "left");
  // Row 2, column 1 is the cell named B3, because names count rows from 1. The 8 is the data
  // length that FindDataCell("B3") gives back later.
  b.setDataCell(2, 1, 'C', 8, 0);
  b.setDataCell(2, 2, 'C', 20, 0);
  b.setColWidth(0, 120);
  b.setRowHeight(0, 40);
  b.createReport();
  return b.LastReport();
}

TEST(ReportBuilder, ScriptSequenceGivesTheFixtureReport) {
  BuilderTask task;
  TReportBuilder builder(&task);
  TReport* report = BuildSample(builder);
  ASSERT_NE(report, nullptr);
  const std::string built = SaveText(*report);
  // Binary mode keeps the line ends as they are stored, since the comparison is byte for byte.
  std::ifstream in(kFixture, std::ios::binary);
  std::stringstream fixture;
  fixture << in.rdbuf();
  EXPECT_EQ(built, fixture.str());
  // The fixture reads back into the same report.
  vcl::TMemoryStream stream;
  stream.Write(built.data(), static_cast<int>(built.size()));
  // Writing leaves the position behind the last byte, so it must go back to the start before the
  // loader reads.
  stream.SetPosition(0);
  TReportLoader loader(&task);
  loader.LoadFromStream(stream);
  // Saving what was loaded must give the same text again, which ties the loader and the saver to
  // one format.
  EXPECT_EQ(SaveText(*loader.TakeReport()), built);
}

TEST(ReportBuilder, CreatedReportHoldsTheRecords) {
  BuilderTask task;
  TReportBuilder builder(&task);
  TReport* report = BuildSample(builder);
  ASSERT_EQ(task.Reports.size(), 1u);
  EXPECT_EQ(report->Name, "test");
  EXPECT_EQ(report->Alias, "样表");
  // A merge is held as one cell shared by its slots, so the two slots give the same pointer and
  // not just equal cells.
  EXPECT_EQ(report->SlotCell(0, 2), report->SlotCell(0, 0));
  EXPECT_EQ(report->SlotCell(1, 0)->GetCellType(), "bias");
  EXPECT_EQ(dynamic_cast<TFixCell*>(report->SlotCell(1, 1))->GetText(), "期初");
  auto* data = report->FindDataCell("C3");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->GetDataType(), 'C');
  EXPECT_EQ(data->GetDataLen(), 20);
  EXPECT_EQ(report->FindDataCell("B3")->GetDataLen(), 8);
  // A fixed cell has the type letter 0, while a data cell has its letter, such as 'N' or 'C'.
  EXPECT_EQ(builder.getCellType(1, 1), 0);
  EXPECT_EQ(builder.getCellType(0, 1), 'N');  // records start as number cells
  EXPECT_EQ(report->SlotCell(0, 0)->GetFontRec().name, "黑体");
  EXPECT_EQ(report->GetDraw().StoredColWidth(0), 120);
  EXPECT_EQ(report->GetDraw().StoredColWidth(1), 72);
  EXPECT_EQ(report->GetDraw().OriginY(), 90);
  // A second report of the same name gets a counter.
  TReportBuilder second(&task);
  second.setName("test");
  // The name is made unique as soon as it is set, not when the report is created: "test" is
  // already in the task, so the getter gives "test1" at once.
  EXPECT_EQ(second.getName(), "test1");
  TReportBuilder noTask;
  // Without a task there is nobody to take the report, so creation gives null and LastReport stays
  // null too.
  EXPECT_EQ(noTask.createReport(), nullptr);
  EXPECT_EQ(noTask.LastReport(), nullptr);
}

// A script reaches the builder through its interface; the analysis kinds make their classes.
TEST(ReportBuilder, TheInterfaceBuildsEveryKind) {
  BuilderTask task;
  const std::pair<const char*, const char*> kinds[] = {
      {"RpType_View", "view"}, {"RPType_FormatCal", "formatcal"}, {"planar", "planar"},
      {"xxb", "xxb"},          {"basic", "basic"}};
  // A new builder is used for each kind, and the task keeps the reports in the order of this
  // table, so Reports[i] belongs to kinds[i] in the checks below.
  for (const auto& [type, name] : kinds) {
    core::Ref<IReportBuilder> b = NewReportBuilder(&task);
    b->setType(type);
    b->setName(name);
    b->addRow(0, 1);
    b->addCol(0, 1);
    b->setFixCell(0, 0, "标题", "left");
    b->createReport();
  }
  ASSERT_EQ(task.Reports.size(), 5u);
  EXPECT_NE(dynamic_cast<TAnalysisReport_view*>(task.Reports[0].get()), nullptr);
  EXPECT_TRUE(task.Reports[0]->IsViewReport());
  EXPECT_NE(dynamic_cast<TAnalysisReport_FormatCal*>(task.Reports[1].get()), nullptr);
  EXPECT_NE(dynamic_cast<TReport2*>(task.Reports[2].get()), nullptr);
  EXPECT_NE(dynamic_cast<TXXb*>(task.Reports[3].get()), nullptr);
  // The cast goes to the common base class, so this rules out the whole analysis family for a
  // basic report and not just one of its classes.
  EXPECT_EQ(dynamic_cast<TAnalysisReport*>(task.Reports[4].get()), nullptr);
  for (const auto& report : task.Reports)
    EXPECT_EQ(dynamic_cast<TFixCell*>(report->SlotCell(0, 0))->GetText(), "标题");
}

TEST(ReportBuilder, PerfectSizesFitTheTexts) {
  TReportBuilder b;
  b.addRow(0, 4);
  b.addCol(0, 2);
  b.setFixCell(0, 0, "短", "left");
  b.setFixCell(1, 0, "一个长得多的标题文字", "left");
  b.setFixCell(2, 1, "乙", "left");
  b.merge(2, 2, 0, 1);  // the merged record does not count for either column
  // The width is measured before the long text is replaced. Comparing two measurements avoids a
  // fixed pixel number, which would depend on the installed font.
  const int wide = b.getPerfectWidth(0);
  b.setFixCell(1, 0, "短", "left");
  EXPECT_LT(b.getPerfectWidth(0), wide);
  // The only text set in column 1 lies in row 2 under the merge and does not count, so the current
  // width comes back unchanged.
  EXPECT_EQ(b.getPerfectWidth(1), b.getColWidth(1));  // no text of its own
  b.setFont(0, 0, "宋体", 30, "");
  EXPECT_GT(b.getPerfectHeight(0), b.getPerfectHeight(1));
  EXPECT_EQ(b.getPerfectHeight(2), b.getPerfectHeight(1));  // merged across columns only
  b.setRowHeight(3, 33);
  EXPECT_EQ(b.getPerfectHeight(3), 33);  // no text in the row
}

TEST(ReportBuilder, SizeAccessorsCheckTheirIndex) {
  TReportBuilder b;
  b.addRow(0, 2);
  b.addCol(0, 2);
  EXPECT_EQ(b.getRowHeight(1), 24);
  EXPECT_EQ(b.getColWidth(1), 72);
  // The valid indexes are 0 and 1. The values tried are the one just below, the one just above and
  // one far away; reading and writing must both throw for each.
  for (int index : {-1, 2, 1000}) {
    EXPECT_THROW(b.getRowHeight(index), core::Exception);
    EXPECT_THROW(b.setRowHeight(index, 5), core::Exception);
    EXPECT_THROW(b.getColWidth(index), core::Exception);
    EXPECT_THROW(b.setColWidth(index, 5), core::Exception);
  }
  // Positions outside the grid are ignored.
  b.setFixCell(5, 5, "x", "left");
  // Outside the grid the answer is 0, the same as for a fixed cell, so 0 alone does not prove that
  // a cell exists.
  EXPECT_EQ(b.getCellType(5, 5), 0);
  EXPECT_EQ(b.getCellProperty(-1, 0, "a"), "");
}

TEST(ReportBuilder, RowAndColumnEdits) {
  TReportBuilder b;
  b.addRow(0, 1);
  b.addCol(0, 3);
  const char* texts[] = {"a", "b", "c"};
  for (int c = 0; c < 3; ++c) b.setFixCell(0, c, texts[c], "left");
  // The new column goes in before column 0 and pushes the others right: "a" moves from 0 to 1 and
  // "c" from 2 to 3. A count of zero is refused and changes nothing.
  EXPECT_TRUE(b.addCol(0, 1));
  EXPECT_FALSE(b.addCol(0, 0));
  EXPECT_EQ(b.getCellType(0, 0), 'N');
  EXPECT_EQ(b.Cell(0, 1)->Text, "a");
  EXPECT_EQ(b.Cell(0, 3)->Text, "c");

  TReportBuilder rows;
  rows.addCol(0, 1);
  rows.addRow(0, 4);
  // The height of 10 marks row 0, so the check after the deletion can tell that this row is the
  // one that survived.
  rows.setRowHeight(0, 10);
  // Five rows are asked for from row 1, but only rows 1 to 3 exist. The count is cut at the end of
  // the grid and one row remains.
  rows.deleteRow(1, 5);
  EXPECT_EQ(rows.getRowCount(), 1);
  EXPECT_EQ(rows.getRowHeight(0), 10);

  TReportBuilder cols;
  cols.addRow(0, 1);
  cols.addCol(0, 5);
  cols.deleteCol(3, 10);
  EXPECT_EQ(cols.getColCount(), 3);
}

TEST(ReportBuilder, MergesFollowEdits) {
  TReportBuilder b;
  b.addRow(0, 6);
  b.addCol(0, 4);
  EXPECT_TRUE(b.merge(0, 0, 0, 2));
  // A position inside the merge is enough to undo it; (0, 2) is its last slot, not its first. The
  // second call finds no merge there and returns false.
  EXPECT_TRUE(b.unMerge(0, 2));
  EXPECT_FALSE(b.unMerge(0, 2));
  EXPECT_TRUE(b.merge(1, 2, 1, 2));
  EXPECT_FALSE(b.merge(2, 3, 2, 3));  // shares the corner (2, 2)
  EXPECT_FALSE(b.merge(0, 6, 0, 0));  // beyond the rows
  // The merge covers rows 1 and 2, and the two rows go in before row 2, so it now covers rows 1 to
  // 4.
  b.addRow(2, 2);                     // inside the merge: it grows
  EXPECT_EQ(b.Merges()[0].LastRow, 4);
  b.addRow(0, 1);                     // above: it moves
  EXPECT_EQ(b.Merges()[0].FirstRow, 2);
  // The merge lies in rows 2 to 5 by now. Without row 2, its remaining rows 3 to 5 slide up and
  // become rows 2 to 4.
  b.deleteRow(2, 1);                  // its first row goes: it begins at the cut
  EXPECT_EQ(b.Merges()[0].FirstRow, 2);
  EXPECT_EQ(b.Merges()[0].LastRow, 4);
  b.deleteRow(1, 10);                 // wholly removed
  EXPECT_TRUE(b.Merges().empty());
}

TEST(ReportBuilder, HeadersAreNamedPlacedAndMoved) {
  BuilderTask task;
  TReportBuilder b(&task);
  b.setGridPos(10, 90);
  b.addRow(0, 2);
  b.addCol(0, 3);  // 216 pixels of columns
  const std::string first = b.addHead("标题", "CENTER", "宋体", 12, "B");
  EXPECT_EQ(first, "HH1");
  // Headers are found by name without regard to case: "hh1" finds "HH1".
  const TBuilderCell* h = b.Header("hh1");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->HeaderAlign, 3);
  EXPECT_EQ(h->FontStyle, kFontBold);
  // The size comes from measuring the text, so it is kept here and the positions below are worked
  // out from it instead of from fixed numbers.
  const int width = h->Rect.Width(), height = h->Rect.Height();
  EXPECT_GT(width, 0);
  // The header is centred between 0 and the right edge of the grid at 226, not between the grid's
  // own edges. A width of 60 would give (226 - 60) / 2 = 83.
  EXPECT_EQ(h->Rect.Left, (10 + 216 - width) / 2);
  EXPECT_EQ(h->Rect.Top, 5);
  // An unknown align word centres the header but keeps manual alignment.
  EXPECT_EQ(b.addHead("x", "middle", "宋体", 9, ""), "HH2");
  EXPECT_EQ(b.Header("HH2")->HeaderAlign, 0);
  EXPECT_EQ(b.addHead("右", "right", "宋体", 9, "")[2], '3');
  const TBuilderCell* right = b.Header("HH3");
  EXPECT_EQ(right->Rect.Right, 10 + 216);
  EXPECT_EQ(right->HorzAlign, 1);
  const std::string left = b.addHead("左", "Left", "宋体", 9, "");
  EXPECT_EQ(b.Header(left)->Rect.Left, 10);

  // Placing a header sets its left and top edge and keeps its size, so the right and bottom edges
  // move along.
  b.setHeaderPos("HH1", 100, 200);
  EXPECT_EQ(b.Header("HH1")->Rect, (view::TRect{100, 200, 100 + width, 200 + height}));
  b.moveHeader("hh1", -5, 7);
  EXPECT_EQ(b.Header("HH1")->Rect.Left, 95);
  EXPECT_EQ(b.Header("HH1")->Rect.Top, 207);
  b.moveHeaderTo("HH1", -1001, 20);  // keeps the left edge
  EXPECT_EQ(b.Header("HH1")->Rect.Left, 95);
  EXPECT_EQ(b.Header("HH1")->Rect.Top, 20);
  b.moveHeader("nope", 1, 1);  // unknown names change nothing

  // The headers behind the deleted one close up: HH1, HH3 and HH4 remain at indexes 0 to 2, and
  // index 3 gives an empty name instead of an error.
  b.deleteDataHead("HH2");
  EXPECT_EQ(b.getHeaderCount(), 3);
  EXPECT_EQ(b.getHeader(1), "HH3");
  EXPECT_EQ(b.getHeader(3), "");
  // Numbering by count would give HH4 here, which is still in use. Going by the largest number
  // avoids a second header of the same name.
  EXPECT_EQ(b.addHead("n", "left", "宋体", 9, ""), "HH5");  // one above the largest number

  b.createReport();
  TReport* report = b.LastReport();
  ASSERT_NE(report, nullptr);
  ASSERT_EQ(report->GetHeaderCount(), 4);
  EXPECT_EQ(report->GetHeaderName(0), "HH1");
  EXPECT_EQ(report->GetDraw().GetHeaderRect(0), b.Header("HH1")->Rect);
  EXPECT_EQ(report->GetDraw().GetHeaderAlign(0), 3);
  EXPECT_FALSE(report->GetDraw().IsHeaderVirtual(0));
  EXPECT_EQ(static_cast<TFixCell*>(report->GetHeader(0))->GetText(), "标题");
}

TEST(ReportBuilder, CellsAndHeadersCopiedFromADrawnReport) {
  auto source = testing::MakeBalanceSheet();
  core::Ref<IReportDraw> draw = MakeDrawWraper(nullptr, source->GetDraw());
  TReportBuilder b;
  b.addRow(0, 6);
  b.addCol(0, 5);
  // A merged source merges its own area, whatever position it is copied to.
  b.copyCell(draw->getContextCell(3, 0), 0, 0);
  ASSERT_EQ(b.Merges().size(), 1u);
  // The source cell covers A4:A5, so the merge lands on rows 3 and 4 although the record itself
  // was copied to (0, 0).
  EXPECT_EQ(b.Merges()[0].FirstRow, 3);
  EXPECT_EQ(b.Merges()[0].LastRow, 4);
  const TBuilderCell* caption = b.Cell(0, 0);
  EXPECT_EQ(caption->TypeLetter, 0);
  EXPECT_EQ(caption->Text, "应收账款");
  // The record keeps the name from the source, so after a copy the name need not match the
  // position.
  EXPECT_EQ(caption->Name, "A4");
  b.copyCell(draw->getContextCell(2, 2), 1, 1);
  EXPECT_EQ(b.Cell(1, 1)->TypeLetter, 'N');
  EXPECT_EQ(b.Cell(1, 1)->DataLen, 12);
  EXPECT_EQ(b.Cell(1, 1)->DecLen, 2);
  b.copyCell(draw->getContextCell(2, 2), 9, 9);  // outside the grid: nothing
  b.copyHeader(draw->getContextHeader(0));
  ASSERT_EQ(b.getHeaderCount(), 1);
  const TBuilderCell* top = b.Header("TOP");
  // A copied header also keeps its own name and does not get the next HH number.
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(top->IsHeader);
  EXPECT_EQ(top->HeaderAlign, 1);
  EXPECT_EQ(top->Text, "编制单位：示例公司");
  EXPECT_EQ(top->Rect, (view::TRect{50, 10, 250, 40}));
}

}  // namespace
}  // namespace tw::model
