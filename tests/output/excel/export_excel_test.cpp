// Reports of the road fixture and a report with every kind of look exported into workbooks and
// read back through the workbook layer.
#include "output/excel/export_excel.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/exception.h"
#include "core/string_map.h"
#include "core/fake_progress.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"
#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "output/excel/export_formats.h"
#include "platform/text/win_path.h"
#include "platform/xls/number_formats.h"
#include "platform/xls/workbook_reader.h"
#include "platform/zip/zip_archive.h"
#include "output/excel/road_task_test.h"

namespace tw::output {
namespace {

// A path in the program's Windows form. text::LocalPath turns it into the place on disk, which
// lets WorkbookPart open the same file as an archive.
constexpr const char* kFile = "c:\\out\\reports.xlsx";

using xls::Cell;

class ExportExcelTest : public testing::RoadTaskTest {
 protected:
  // The road's reports as the view lays them out: the fixture stores no row heights and
  // column widths, and a row of height 0 is a hidden one.
  core::Ref<model::IReport> Report(const std::string& name) {
    core::Ref<model::IReport> report = task_.FindReportProxy(name)->GetIReport();
    model::IReportDraw& draw = *report->getDraw();
    // Heights and widths grow with the index, so a value written for the wrong row or column
    // differs from the expected one.
    for (int row = 0; row < draw.getRowCount(); ++row) draw.SetRowHeight(row, 22 + row);
    for (int col = 0; col < draw.getColCount(); ++col) draw.SetColWidth(col, 60 + 10 * col);
    return report;
  }

  void FillRoad() {
    model::TReport& jb = *task_.FindReportProxy("JB")->GetReport();
    jb.FindDataCell("A1")->SetValue("10");
    jb.FindDataCell("B1")->SetValue("30");
    jb.FindDataCell("C1")->SetValue("40");
    jb.FindDataCell("D1")->SetValue("说明");
    model::IRpData2& bb = *task_.FindReportProxy("BB")->GetPlanarData();
    for (const auto& [code, amount, twice] :
         {std::tuple{"01", "5", "10"}, std::tuple{"02", "-3", "-6"}}) {
      // A record is opened by AppendRow and closed by Post; its values are set in between, by the
      // names of the cells.
      bb.AppendRow();
      bb.SetStringByName("A2", code);
      bb.SetStringByName("B2", amount);
      bb.SetStringByName("C2", twice);
      bb.Post();
    }
  }

  // A fixed report: a title over two rows and three columns, a hidden row, number cells with
  // thousands separators, a suffix and an integer type, a styled text cell, three boxes above
  // the grid and one below.
  core::Ref<model::IReport> MakeLookReport() {
    auto report = std::make_unique<model::TDataReport>();
    report->Name = "FMT";
    report->Alias = "格式表";
    report->SetRowCount(4);
    report->SetColCount(4);
    model::TReportDraw& draw = report->GetDraw();
    // The column edges fall at 0, 70, 150, 240 and 340, which decides the column of the boxes
    // added below. The height 0 hides grid row 2.
    const int widths[] = {70, 80, 90, 100}, heights[] = {30, 25, 0, 40};
    for (int i = 0; i < 4; ++i) {
      draw.SetStoredColWidth(i, widths[i]);
      draw.SetStoredRowHeight(i, heights[i]);
    }
    // The grid begins at 40, which leaves room above it for the boxes that end at 29. Its heights
    // add up to 95, so it ends at 135 and the box at 200 lies below it.
    draw.SetOrigin(0, 40);
    // The cast to TFixCell is unchecked and relies on PlaceNewCell making a fixed cell for an
    // empty type code. Rows and columns are those of the grid, from 0.
    auto fixed = [&](int row, int col, const std::string& text, int rowSpan = 1, int colSpan = 1) -> model::TCell& {
      model::TCell& cell = report->PlaceNewCell("", row, col, rowSpan, colSpan);
      static_cast<model::TFixCell&>(cell).SetPropText("Text=" + text);
      return cell;
    };
    fixed(0, 0, "标题", 2, 3);
    fixed(0, 3, "右");
    fixed(1, 3, "x");
    fixed(2, 0, "隐藏");
    // Places a data cell in grid row 3, the last one. Further properties follow the id on lines of
    // their own, which is why a non-empty props starts with a line break.
    auto data = [&](int col, char type, const std::string& name, const std::string& props) -> model::TDataCell& {
      auto& cell = static_cast<model::TDataCell&>(report->PlaceNewCell(std::string(1, type), 3, col));
      cell.SetDataType(type);
      cell.SetName(name);
      cell.SetFieldName(name);
      cell.SetPropText("id=" + std::to_string(col + 1) + props);
      cell.SetDataLen(type == 'C' ? 20 : 14);
      return cell;
    };
    data(0, 'N', "A4", "\r\nHavesprt=true").SetDecLen(2);
    data(1, 'N', "B4", "\r\nSuffix=元").SetDecLen(2);
    data(2, 'I', "C4", "");
    model::TDataCell& styled = data(3, 'C', "D4", "");
    model::TFontRec font;
    font.name = "黑体";
    font.size = 12;
    font.style = model::kFontBold;
    // Report colours keep red in the low byte, so this is red. The workbook keeps red in the high
    // byte and is expected to hold 0xFF0000.
    font.color = 0x0000FF;
    styled.SetFontRec(font);
    styled.SetColor(0x00FFFF);  // yellow
    // Comes back as wrapped text, centred vertically and aligned to the right.
    model::TTextLayout layout;
    layout.wrap = 1;
    layout.vertAlign = 2;
    layout.horzAlign = 1;
    styled.SetTextFormat(layout);
    model::TBorderLine medium;
    medium.Width = 2;
    medium.Color = 0x0000FF;
    // The first three arguments are grid row, grid column and side. Side 0 is the left one, and
    // side 2, used for the dashed line, is the right one.
    draw.Borders().SetBorderLine(0, 0, 0, medium);
    model::TBorderLine dashed;
    dashed.Width = 1;
    dashed.PenStyle = 1;
    draw.Borders().SetBorderLine(1, 3, 2, dashed);
    // The left edges 0, 100 and 200 fall into columns 0, 1 and 2: 100 lies between the edges 70
    // and 150, and 200 between 150 and 240. The boxes are 24 high, from 5 to 29.
    for (const auto& [text, left, width] : {std::tuple{"编制单位", 0, 50}, std::tuple{"年度", 100, 80},
                                            std::tuple{"单位:元", 200, 60}})
      static_cast<model::TFixCell&>(report->AddHeaderCell({left, 5, left + width, 29})).SetPropText(std::string("Text=") + text);
    static_cast<model::TFixCell&>(report->AddHeaderCell({0, 200, 120, 222})).SetPropText("Text=负责人");
    // Properties are texts, so the colour is stored as a decimal number. Its red and blue bytes
    // are equal, so it reads the same in the workbook's byte order.
    report->Properties().setValue("Color", std::to_string(0xCCFFCC));  // a pale green
    // Comes after the cells are placed and named, and before FindDataCell looks four of them up by
    // name.
    report->RebuildIndexes();
    report->FindDataCell("A4")->SetValue("1234567.891");
    report->FindDataCell("B4")->SetValue("5");
    report->FindDataCell("C4")->SetValue("1234567");
    report->FindDataCell("D4")->SetValue("文字");
    // The task takes the report over and the local pointer is null afterwards, so whatever has to
    // be set through it must be set above this line.
    return task_.AddRuntimeReport(std::move(report));
  }
};

TEST_F(ExportExcelTest, TheRoadReportsComeBackWithTheirValues) {
  FillRoad();
  const core::Ref<model::IReport> jb = Report("JB"), bb = Report("BB");
  // A zoom other than 1 shows two things: the export puts it back afterwards, and the sizes in the
  // workbook do not follow it.
  jb->getDraw()->setZoomh(1.5f);
  const core::Ref<model::ITask> task = jb->getTask();
  const bool useView = task->getReport2UseView();
  ExportReportsToExcel({jb, bb}, kFile, nullptr);
  EXPECT_EQ(jb->getDraw()->getZoomh(), 1.5f);
  EXPECT_EQ(task->getReport2UseView(), useView);

  const xls::Workbook book = xls::ReadWorkbook(kFile);
  ASSERT_EQ(book.SheetCount(), 2);
  const xls::Sheet& j = book.GetSheet(0);
  EXPECT_EQ(j.Name(), "JB");
  struct Expect {
    int row, col;
    Cell::Kind kind;
    const char* text;
  } jbCells[] = {{0, 0, Cell::Kind::kNumber, "10"}, {0, 1, Cell::Kind::kNumber, "30"},
                 {0, 2, Cell::Kind::kNumber, "40"}, {0, 3, Cell::Kind::kText, "说明"}};
  for (const Expect& e : jbCells) {
    ASSERT_NE(j.At(e.row, e.col), nullptr) << e.row << "," << e.col;
    EXPECT_EQ(j.At(e.row, e.col)->kind, e.kind) << e.row << "," << e.col;
    EXPECT_EQ(j.TextAt(e.row, e.col), e.text);
  }
  model::IReportDraw& jbDraw = *jb->getDraw();
  // The expected sizes are read from the draw object, so its zoom has to be 1 before they are
  // compared with the sheet.
  jbDraw.setZoomh(1);
  for (int col = 0; col < 4; ++col) EXPECT_EQ(j.ColWidth(col), ColWidthUnits(jbDraw.GetColWidth(col))) << col;
  // Workbook row heights are in twentieths of a point, which makes 15 for one pixel at 96 dpi.
  EXPECT_EQ(j.RowHeight(0), jbDraw.GetRowHeight(0) * 15);
  EXPECT_EQ(j.DefaultFormat(), 0);  // no report colour: the workbook's default

  const xls::Sheet& b = book.GetSheet(1);
  EXPECT_EQ(b.Name(), "BB");
  // The caption row and the two records of FillRoad.
  EXPECT_EQ(b.RowCount(), 3);
  const char* rows[3][3] = {{"代码", "金额", "两倍"}, {"01", "5", "10"}, {"02", "-3", "-6"}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_EQ(b.TextAt(row, col), rows[row][col]) << row << "," << col;
  EXPECT_EQ(b.At(1, 0)->kind, Cell::Kind::kText);  // a code stays a text
  EXPECT_EQ(b.At(2, 1)->kind, Cell::Kind::kNumber);
  // The records of a planar report share one row height, so it is asked for once and not by row.
  EXPECT_EQ(b.RowHeight(1), bb->getDraw2()->getOneDataRowHeight() * 15);
  // Data rows close with a thin line; the last one with the report's own bottom line.
  EXPECT_EQ(book.GetFormat(b.At(1, 1)->format).bottom.style, 1);
  // The expected style is worked out from the report's cell in grid row 1, which the records
  // share, so a change of the fixture's borders does not break the check.
  EXPECT_EQ(book.GetFormat(b.At(2, 1)->format).bottom.style,
            BorderStyleCode(bb->getDraw()->getContextCell(1, 1)->GetBorders().Bottom));
  EXPECT_EQ(book.GetFormat(b.At(1, 1)->format).numberFormat, NumberFormatText(*bb->getDraw()->getContextCell(1, 1)));
}

TEST_F(ExportExcelTest, EveryRecordWritesItsOwnRoundedNumbers) {
  // The amounts have no decimals: each record's stored text is rounded as the cell shows it.
  struct Record {
    const char *code, *amount, *twice;
    // Halves are rounded away from zero: 2.5 gives 3 and -0.5 gives -1, while -0.4 gives 0. Texts
    // such as 1e2 and 12. are read as numbers too, as 100 and 12.
    double amountShown, twiceShown;
  } records[] = {{"01", "2.5", "-0.5", 3, -1},        {"02", "1234.4", "-0.4", 1234, 0},
                 {"03", "999999.5", "7", 1000000, 7}, {"04", "0", "-12345.49", 0, -12345},
                 {"05", "1e2", "12.", 100, 12}};
  model::IRpData2& data = *task_.FindReportProxy("BB")->GetPlanarData();
  for (const Record& r : records) {
    data.AppendRow();
    data.SetStringByName("A2", r.code);
    data.SetStringByName("B2", r.amount);
    data.SetStringByName("C2", r.twice);
    data.Post();
  }
  ExportReportsToExcel({Report("BB")}, kFile, nullptr);
  const xls::Workbook book = xls::ReadWorkbook(kFile);
  const xls::Sheet& sheet = book.GetSheet(0);
  // One caption row and the records. The loop below dereferences cells of these rows, so a short
  // sheet has to stop the test here.
  ASSERT_EQ(sheet.RowCount(), 1 + static_cast<int>(std::size(records)));
  for (int k = 0; k < static_cast<int>(std::size(records)); ++k) {
    EXPECT_EQ(sheet.TextAt(k + 1, 0), records[k].code);
    for (const auto& [col, shown] : {std::pair{1, records[k].amountShown}, std::pair{2, records[k].twiceShown}}) {
      ASSERT_EQ(sheet.At(k + 1, col)->kind, Cell::Kind::kNumber) << k << "," << col;
      // Compares the stored number and not its shown text: the cell has to hold 1234 itself, not
      // 1234.4 behind a rounding format.
      EXPECT_EQ(sheet.At(k + 1, col)->number, shown) << k << "," << col;
    }
  }
}

TEST_F(ExportExcelTest, ManyRecordsMoveTheBarInSteps) {
  model::IRpData2& data = *task_.FindReportProxy("BB")->GetPlanarData();
  for (int row = 0; row < 1201; ++row) {
    data.AppendRow();
    data.SetStringByName("A2", std::to_string(row));
    data.SetStringByName("B2", std::to_string(row * 3));
    data.Post();
  }
  const core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
  ExportReportsToExcel({Report("BB")}, kFile, progress.get());
  const auto count = [&progress](const char* call) {
    return std::count(progress->calls.begin(), progress->calls.end(), call);
  };
  // Two steps for 1201 records: the bar moves by blocks of records, not once for each. Another
  // block size in the exporter can change this number.
  EXPECT_EQ(count("Step"), 2);
  EXPECT_EQ(count("StepIt"), 1);  // the caption row
  EXPECT_NE(std::find(progress->states.begin(), progress->states.end(), "正在保存BB..."),
            progress->states.end());
  const xls::Workbook book = xls::ReadWorkbook(kFile);
  EXPECT_EQ(book.GetSheet(0).RowCount(), 1202);
  // Sheet row 0 is the caption, so row 1201 holds record 1200, and 1200 * 3 is 3600.
  EXPECT_EQ(book.GetSheet(0).At(1201, 1)->number, 3600);
}

TEST_F(ExportExcelTest, TheLookOfAReportComesBack) {
  const core::Ref<model::IReport> look = MakeLookReport();
  // Half zoom must not reach the row heights expected below, and must still be set when the export
  // returns.
  look->getDraw()->setZoomv(0.5f);
  ExportReportsToExcel({look}, kFile, nullptr);
  EXPECT_EQ(look->getDraw()->getZoomv(), 0.5f);

  const xls::Workbook book = xls::ReadWorkbook(kFile);
  ASSERT_EQ(book.SheetCount(), 1);
  const xls::Sheet& s = book.GetSheet(0);
  EXPECT_EQ(s.Name(), "FMT");
  // Sheet row 0: the top header line; rows 1-3: the grid without its hidden row; row 5: the
  // bottom line after an empty row.
  EXPECT_EQ(s.TextAt(0, 0), "编制单位");
  EXPECT_EQ(s.TextAt(0, 1), "年度");
  EXPECT_EQ(s.TextAt(0, 2), "单位:元");
  EXPECT_EQ(s.TextAt(1, 0), "标题");
  EXPECT_EQ(s.TextAt(1, 3), "右");
  EXPECT_EQ(s.TextAt(2, 3), "x");
  EXPECT_EQ(s.TextAt(5, 0), "负责人");
  EXPECT_EQ(s.RowCount(), 6);
  for (int col = 0; col < 4; ++col) EXPECT_EQ(s.TextAt(4, col), "") << col;
  // The numbers are top, left, bottom and right. The title covers grid rows 0 and 1, so sheet rows
  // 1 and 2. The last box of a line is stretched to the last column: 单位:元 from column 2 to 3, and
  // 负责人, alone in its line, from 0 to 3. Vectors compare in order, so the order in which areas are
  // merged counts too.
  const std::vector<xls::MergedArea> merges = {{1, 0, 2, 2}, {0, 2, 0, 3}, {5, 0, 5, 3}};
  EXPECT_EQ(s.Merges(), merges);
  // Pixels times 15: the header boxes are 24 high (360), the shown grid rows 30, 25 and 40 (450,
  // 375 and 600) and the lower box 22 (330).
  EXPECT_EQ(s.RowHeight(0), 360);
  EXPECT_EQ(s.RowHeight(1), 450);
  EXPECT_EQ(s.RowHeight(2), 375);
  EXPECT_EQ(s.RowHeight(3), 600);
  EXPECT_EQ(s.RowHeight(5), 330);
  // Widths are in 1/256 of a character, taken as 7 pixels wide, so pixels * 256 / 7, rounded: 70
  // gives 2560, and 80 gives 2925.7 and so 2926.
  const int widths[] = {2560, 2926, 3291, 3657};
  for (int col = 0; col < 4; ++col) EXPECT_EQ(s.ColWidth(col), widths[col]) << col;
  // Column 4 lies beyond the grid and gets no width of its own, which is reported as -1.
  EXPECT_EQ(s.ColWidth(4), -1);
  // The report's colour travels in the sheet's default format, not in the cells; a plain cell is
  // still white, as checked at the end.
  const xls::CellFormat& background = book.GetFormat(s.DefaultFormat());
  EXPECT_TRUE(background.solidFill);
  EXPECT_EQ(background.fillColor, 0xCCFFCCu);

  // The title's area: every cell carries the medium red left line of its first cell.
  for (int row = 1; row <= 2; ++row)
    for (int col = 0; col <= 2; ++col) {
      const xls::CellFormat& f = book.GetFormat(s.At(row, col)->format);
      EXPECT_EQ(f.left.style, 2) << row << "," << col;
      EXPECT_EQ(f.left.color, 0xFF0000u);
      EXPECT_EQ(f.hAlign, xls::HAlign::kLeft);
    }
  EXPECT_EQ(book.GetFormat(s.At(2, 3)->format).right.style, 3);  // dashed, at the last column
  EXPECT_EQ(book.GetFormat(s.At(0, 2)->format).hAlign, xls::HAlign::kRight);  // last header box
  EXPECT_EQ(book.GetFormat(s.At(0, 0)->format).hAlign, xls::HAlign::kCenter);

  // Grid row 3 is also sheet row 3: the header line adds one row above it and the hidden row takes
  // one away.
  const xls::Cell& thousands = *s.At(3, 0);
  EXPECT_EQ(thousands.kind, Cell::Kind::kNumber);
  // The value 1234567.891 is rounded to the two decimals of its cell before it is stored.
  EXPECT_DOUBLE_EQ(thousands.number, 1234567.89);
  EXPECT_EQ(book.GetFormat(thousands.format).numberFormat, "#,##0.00_ ");
  EXPECT_EQ(s.At(3, 1)->kind, Cell::Kind::kText);  // a suffix makes a text
  EXPECT_NE(s.TextAt(3, 1).find("元"), std::string::npos);
  // The suffix is part of the text, so no number format is set for the cell.
  EXPECT_EQ(book.GetFormat(s.At(3, 1)->format).numberFormat, "");
  EXPECT_EQ(s.At(3, 2)->kind, Cell::Kind::kNumber);
  EXPECT_EQ(s.At(3, 2)->number, 1234567);
  // An integer without the separator's key shows it grouped, in the report and in the book.
  EXPECT_EQ(book.GetFormat(s.At(3, 2)->format).numberFormat, "#,##0_ ");
  // A format ending in "_ " leaves a gap at the right, so outer blanks are removed before texts
  // are compared. A text of nothing but blanks becomes empty: the first erase gets npos and
  // removes everything, and in the second npos + 1 wraps to 0.
  auto trimmed = [](std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  // Prints the stored number with its stored format and compares the result with the report's own
  // text, which proves that value and format fit together and not just one by one.
  for (const auto& [col, name] : {std::pair{0, "A4"}, std::pair{2, "C4"}}) {
    const std::string printed = look->getDraw()->getContextCell(3, col)->GetBaseCell()->GetDisplayText();
    EXPECT_EQ(trimmed(xls::FormatNumber(s.At(3, col)->number, book.GetFormat(s.At(3, col)->format).numberFormat)),
              trimmed(printed))
        << name;
  }
  EXPECT_EQ(trimmed(look->getDraw()->getContextCell(3, 2)->GetBaseCell()->GetDisplayText()), "1,234,567");

  const xls::CellFormat& styled = book.GetFormat(s.At(3, 3)->format);
  EXPECT_EQ(s.TextAt(3, 3), "文字");
  EXPECT_TRUE(styled.solidFill);
  EXPECT_EQ(styled.fillColor, 0xFFFF00u);
  EXPECT_TRUE(styled.wrap);
  // The wrapped cell is not shrunk to fit, while the plain cell below is.
  EXPECT_FALSE(styled.shrink);
  EXPECT_EQ(styled.vAlign, xls::VAlign::kCenter);
  EXPECT_EQ(styled.hAlign, xls::HAlign::kRight);
  const xls::Font& font = book.GetFont(styled.font);
  EXPECT_EQ(font.name, "黑体");
  EXPECT_EQ(font.size, 12);
  EXPECT_TRUE(font.bold);
  EXPECT_FALSE(font.italic);
  EXPECT_EQ(font.color, 0xFF0000u);
  // The cell 右 was given no look of its own. It is filled white although the sheet's background is
  // green, and it gets the font 宋体.
  const xls::CellFormat& plain = book.GetFormat(s.At(1, 3)->format);
  EXPECT_EQ(plain.fillColor, 0xFFFFFFu);
  EXPECT_TRUE(plain.shrink);
  EXPECT_EQ(book.GetFont(plain.font).name, "宋体");
}

// The XML part of the written workbook by its name in the archive.
pugi::xml_document WorkbookPart(const std::string& file, const std::string& part) {
  zipfile::ZipReader zip(text::LocalPath(file));
  // Stays empty if no part has the name. Lookups in it then find nothing, and the asserts in the
  // border test stop on that.
  pugi::xml_document doc;
  for (int i = 0; i < zip.Count(); ++i)
    if (zip.Name(i) == part) {
      const std::string bytes = zip.Read(i);
      // load_buffer parses a copy of its own, so the document may outlive bytes.
      doc.load_buffer(bytes.data(), bytes.size());
    }
  return doc;
}

TEST_F(ExportExcelTest, BorderLinesArriveAsTheWorkbooksLineStyles) {
  // Pen styles: solid, dash, dot, dash-dot, dash-dot-dot, clear, inside frame.
  struct Case {
    // Width and pen are judged together. The clear pen 5 gives no line at widths 1 and 2 but is
    // ignored at width 3, which stays thick; dots stay "dotted" at width 2. The widths 0 and 4 and
    // the unknown pen 9 give no line.
    uint8_t width, pen;
    const char* style;  // as the workbook's styles part names it; "" none
  } cases[] = {{1, 0, "thin"},         {1, 1, "dashed"},        {1, 2, "dotted"},
               {1, 3, "dashDot"},      {1, 4, "dashDotDot"},    {1, 5, ""},
               {1, 6, "thin"},         {2, 0, "medium"},        {2, 1, "mediumDashed"},
               {2, 2, "dotted"},       {2, 3, "mediumDashDot"}, {2, 4, "mediumDashDotDot"},
               {2, 5, ""},             {2, 6, "medium"},        {3, 0, "thick"},
               {3, 5, "thick"},        {0, 0, ""},              {4, 0, ""},
               {1, 9, ""}};
  const int n = static_cast<int>(std::size(cases));
  auto report = std::make_unique<model::TDataReport>();
  report->Name = "LINES";
  report->SetRowCount(n);
  report->SetColCount(1);
  model::TReportDraw& draw = report->GetDraw();
  draw.SetStoredColWidth(0, 80);
  // One row for each case. No header box moves the rows, so case k stands in grid row k and in
  // cell A(k+1), where the second loop looks for it.
  for (int row = 0; row < n; ++row) {
    draw.SetStoredRowHeight(row, 20);
    static_cast<model::TFixCell&>(report->PlaceNewCell("", row, 0, 1, 1)).SetPropText("Text=" + std::to_string(row));
    model::TBorderLine line;
    line.Width = cases[row].width;
    line.PenStyle = cases[row].pen;
    line.Color = 0x0000FF;
    draw.Borders().SetBorderLine(row, 0, 0, line);
  }
  report->RebuildIndexes();
  ExportReportsToExcel({task_.AddRuntimeReport(std::move(report))}, kFile, nullptr);

  const pugi::xml_document styles = WorkbookPart(kFile, "xl/styles.xml");
  const pugi::xml_document sheet = WorkbookPart(kFile, "xl/worksheets/sheet1.xml");
  const pugi::xml_node styleSheet = styles.child("styleSheet");
  // The styles part refers by position: the s attribute of a cell is an index into cellXfs, and
  // the borderId found there is an index into borders. Both vectors keep the document order, so
  // these numbers can be used on them directly.
  std::vector<pugi::xml_node> borders, formats;
  for (pugi::xml_node b : styleSheet.child("borders").children("border")) borders.push_back(b);
  for (pugi::xml_node xf : styleSheet.child("cellXfs").children("xf")) formats.push_back(xf);
  ASSERT_FALSE(borders.empty());
  for (int row = 0; row < n; ++row) {
    const Case& c = cases[row];
    const std::string ref = "A" + std::to_string(row + 1);
    const pugi::xml_node cell = sheet.select_node(("//c[@r='" + ref + "']").c_str()).node();
    ASSERT_TRUE(cell) << ref;
    // A missing attribute reads as 0, which is also the format a cell without one has in a
    // workbook.
    const size_t format = cell.attribute("s").as_uint();
    ASSERT_LT(format, formats.size()) << ref;
    const size_t border = formats[format].attribute("borderId").as_uint();
    ASSERT_LT(border, borders.size()) << ref;
    const pugi::xml_node left = borders[border].child("left");
    EXPECT_STREQ(left.attribute("style").as_string(), c.style) << int(c.width) << "/" << int(c.pen);
    // The workbook writes alpha, red, green and blue, so the report's 0x0000FF becomes opaque red.
    // Where no line is expected there is no colour to compare.
    if (*c.style) { EXPECT_STREQ(left.child("color").attribute("rgb").as_string(), "FFFF0000") << ref; }
  }
}

TEST_F(ExportExcelTest, SheetNamesFollowTheTitleSetting) {
  const core::Ref<model::IReport> look = MakeLookReport();
  // Without this option the sheet is named by the report's Name, as FMT in the test of the look;
  // with it the alias is taken.
  task_.ApplyOptionText("Tabfmt=1");
  // The same report twice asks for the same sheet name twice, which a workbook does not allow, so
  // the second sheet gets the suffix _1.
  ExportReportsToExcel({look, look, Report("JB")}, kFile, nullptr);
  const xls::Workbook book = xls::ReadWorkbook(kFile);
  ASSERT_EQ(book.SheetCount(), 3);
  EXPECT_EQ(book.GetSheet(0).Name(), "格式表");
  EXPECT_EQ(book.GetSheet(1).Name(), "格式表_1");
  const std::string alias = Report("JB")->getAlias();
  // A report without an alias falls back to its name.
  EXPECT_EQ(book.GetSheet(2).Name(), alias.empty() ? "JB" : alias);
}

// A planar entry whose report file holds a fixed report: it is written as the fixed report it is,
// beside the others.
TEST_F(ExportExcelTest, AFixedReportUnderAPlanarEntryIsWrittenAsFixed) {
  // Replaces the file behind the entry BB on disk. A task of its own is loaded below, since task_
  // was set up before this change.
  std::filesystem::copy_file(root() + "/c/tasks/road/_Reports/JB.rpf", root() + "/c/tasks/road/_Reports/BB.rpf",
                             std::filesystem::copy_options::overwrite_existing);
  model::TTask task;
  task.LoadFromFolder(testing::kRoadDir, nullptr, true, true);
  task.AddBbhFields(testing::kRoadBbq, "U1", "0", "一号单位", "");
  task.SelectBbh(testing::kRoadBbq, "U1", "0");
  const core::Ref<model::IReport> bb = task.FindReportProxy("BB")->GetIReport();
  // The entry still calls itself planar although its content is fixed, so the kind of export
  // cannot be taken from getType alone. Without this mismatch the rest of the test would prove
  // nothing.
  ASSERT_EQ(bb->getType(), "planar");
  ExportReportsToExcel({bb, task.FindReportProxy("JB")->GetIReport()}, kFile, nullptr);
  const xls::Workbook book = xls::ReadWorkbook(kFile);
  ASSERT_EQ(book.SheetCount(), 2);
  // Both sheets show the one fixed form (its one row and its columns), not a planar table.
  const xls::Sheet& asFixed = book.GetSheet(0);
  const xls::Sheet& fixed = book.GetSheet(1);
  // The sheet of the real JB supplies the expected values, and its column count drives the loop
  // below, so a difference in columns stops the test here.
  ASSERT_EQ(asFixed.ColCount(), fixed.ColCount());
  EXPECT_EQ(asFixed.RowCount(), fixed.RowCount());
  EXPECT_EQ(asFixed.RowHeight(0), fixed.RowHeight(0));
  for (int col = 0; col < fixed.ColCount(); ++col) {
    EXPECT_EQ(asFixed.ColWidth(col), fixed.ColWidth(col)) << col;
    EXPECT_EQ(asFixed.TextAt(0, col), fixed.TextAt(0, col)) << col;
  }
}

TEST_F(ExportExcelTest, FailuresKeepTheOldFile) {
  // Plays the part of an earlier export. Both failing exports below aim at this file, and its
  // content is checked after the second.
  WriteLocal("c/out/keep.xlsx", "old");
  auto view = std::make_unique<model::TDataReport>();
  view->Name = "VW";
  view->Type = "RpType_View";
  const core::Ref<model::IReport> viewReport = task_.AddRuntimeReport(std::move(view));
  try {
    // JB alone could be written, so the refusal of the second report has to discard the whole run
    // and not leave a workbook with one sheet.
    ExportReportsToExcel({Report("JB"), viewReport}, "c:\\out\\keep.xlsx", nullptr);
    // FAIL records the failure and returns from the test; it throws nothing, so the catch below
    // cannot swallow it.
    FAIL() << "a view report was exported";
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "不支持视图表\"VW\"导出到Excel！");
  }
  const core::Ref<core::testing::FakeProgress> progress(new core::testing::FakeProgress);
  // The first check passes and the second one cancels, so the cancel comes after the export has
  // begun.
  progress->cancelAtCheck = 2;
  try {
    ExportReportsToExcel({Report("JB")}, "c:\\out\\keep.xlsx", progress.get());
    FAIL() << "the cancel was not raised";
  } catch (const core::Exception& e) {
    // A cancel arrives as the same exception class as an error, so IsCancel is needed to tell the
    // two apart.
    EXPECT_TRUE(core::IsCancel(e));
  }
  EXPECT_EQ(ReadLocal("c/out/keep.xlsx"), "old");
}

// A failure says what failed: a folder that is not there is named as such, not as a file in use.
TEST_F(ExportExcelTest, AMissingFolderIsNamed) {
  try {
    ExportReportsToExcel({Report("JB")}, "c:\\nofolder\\x.xlsx", nullptr);
    FAIL() << "a file that cannot be written was reported as written";
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "文件夹\"c:\\nofolder\"不存在，无法导出文件\"c:\\nofolder\\x.xlsx\"！");
  }
  // The failed export must not have created the folder either.
  EXPECT_FALSE(std::filesystem::exists(text::LocalPath("c:\\nofolder")));
}

}  // namespace
}  // namespace tw::output
