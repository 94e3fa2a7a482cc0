// TReportDraw, TReportDraw2 and TContextCell over a report a script designs (RP: headers, a
// merged caption, sizes and origin) and the road task's JB and BB: sizes at two zooms, origin,
// header cells and rectangles, cells by position, name and field name, spans, display texts,
// fonts and the planar data row.
#include <gtest/gtest.h>

#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/report/report.h"
#include "script/units/report/report_script_test.h"

namespace tw::script::testing {
namespace {

// Tests report drawings by running a script and comparing its notes with expected texts and with
// the same drawing read from C++. RunDraw builds the report RP with BuildRp before each body and
// also takes d2 from BB, so most expected coordinates follow from the sizes and origin set in
// BuildRp. Zoom and size changes act on the report's own drawing and last beyond the statement
// that made them, so later notes in a body depend on earlier ones.
class ReportDrawClassTest : public ReportScriptTest {
 protected:
  // Notes of body after RP is built: r is RP, dr its drawing, cc a free context cell.
  std::vector<std::string> RunDraw(const std::string& body) {
    return RunWith("r := BuildRp(t); dr := r.getDraw; d2 := bb.getDraw2;\r\n" + body,
                   std::string("var r :TReport; dr :TReportDraw; d2 :TReportDraw2; cc :TContextCell; rc :TRect;"
                               " bmp :TBitmap; i, ink, x, y :integer;\r\n") +
                       kBuildRp +
                       "function RectText(const x :TRect):string; begin Result := IntToStr(x.Left) + ',' + IntToStr(x.Top) + ',' +"
                       " IntToStr(x.Right) + ',' + IntToStr(x.Bottom); end;\r\n");
  }
  // Call this only after RunDraw, because it is that script which creates RP.
  core::Ref<model::IReportDraw> RpDraw() { return intf->getReportByName("RP")->getDraw(); }
};

// Uses the same order and commas as the script's RectText, so that a rectangle read in C++ can be
// compared with a note.
std::string Text(const view::TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) + "," +
         std::to_string(r.Bottom);
}

TEST_F(ReportDrawClassTest, SizesOriginAndZoom) {
  // Sizes are read and set at the current zoom but kept unzoomed. At 1.5 across and 2 down, column
  // 0 reads 100 * 1.5 = 150 and the origin 10,40 reads 15,80. Setting width 150 and height 60
  // there gives 100 and 30 once the zoom is 1 again. Column 9 does not exist and has width 0.
  const std::vector<std::string> notes = RunDraw(
      "Note(IntToStr(dr.getRowCount) + ' ' + IntToStr(dr.getColCount) + ' ' + IntToStr(dr.GetColWidth(0)) + ' ' +"
      " IntToStr(dr.GetColWidth(2)) + ' ' + IntToStr(dr.GetRowHeight(0)) + ' ' + IntToStr(dr.GetRowHeight(1)) + ' ' +"
      " IntToStr(dr.GetColWidth(9)));\r\n"
      "Note(IntToStr(dr.GetTopLeftPt.x) + ',' + IntToStr(dr.GetTopLeftPt.y) + ' ' + IntToStr(dr.GetWidth) + ' ' + IntToStr(dr.GetHeight));\r\n"
      "dr.setZoomh(1.5); dr.setZoomv(2); Note(FloatToStr(dr.getZoomh) + ' ' + IntToStr(dr.GetColWidth(0)) + ' ' +"
      " IntToStr(dr.GetRowHeight(0)) + ' ' + IntToStr(dr.GetTopLeftPt.x) + ',' + IntToStr(dr.GetTopLeftPt.y));\r\n"
      "dr.SetColWidth(0, 150); dr.SetRowHeight(1, 60); dr.setZoomh(1); dr.setZoomv(1);"
      " Note(IntToStr(dr.GetColWidth(0)) + ' ' + IntToStr(dr.GetRowHeight(1)));\r\n"
      "dr.SetColWidth(1, 90); Note(IntToStr(dr.GetColWidth(1)));");
  ASSERT_EQ(notes.size(), 5u) << notes.back();
  EXPECT_EQ(notes[0], "3 3 100 60 30 24 0");
  EXPECT_EQ(notes[2], "1.5 150 60 15,80");
  EXPECT_EQ(notes[3], "100 30");
  EXPECT_EQ(notes[4], "90");
  // The script's changes stay in the report's drawing.
  EXPECT_EQ(RpDraw()->GetColWidth(1), 90);
  EXPECT_EQ(RpDraw()->GetRowHeight(1), 30);
  // Width and height include the origin and 2 more: 10 + 240 + 2 = 252 and 40 + 78 + 2 = 120. Rows
  // 1 and 2 have no height set in BuildRp and take 24.
  EXPECT_EQ(notes[1], "10,40 " + std::to_string(10 + 100 + 80 + 60 + 2) + " " + std::to_string(40 + 30 + 24 + 24 + 2));
}

TEST_F(ReportDrawClassTest, CellsByPositionNameAndFieldName) {
  // Position (0, 1) lies under the merged caption and yields the caption's cell, at row 0, column
  // 0, spanning 1 row and 2 columns, with right edge 10 + 100 + 80 = 190. B2 starts at 10 + 100 =
  // 110 and 40 + 30 = 70, so the point 115,75 falls in it, and zoom 2 doubles all four edges.
  // Lookups that match no cell give nil.
  const std::vector<std::string> notes = RunDraw(
      "cc := dr.getContextCell(0, 1); Note(cc.getname + ' ' + IntToStr(cc.getRow) + IntToStr(cc.getCol) + ' ' +"
      " IntToStr(cc.getRowSpan) + IntToStr(cc.getColSpan) + ' ' + cc.getDisplayText + ' ' + RectText(cc.GetRect));\r\n"
      "cc := dr.getContextCellByName('B2'); Note(cc.getname + B(cc.canEdit) + B(cc.isDataCell) + ' ' + RectText(cc.GetRect) + ' ' +"
      " IntToStr(cc.getRow) + IntToStr(cc.getCol));\r\n"
      "Note(dr.getContextCellByDbFieldName('c2').getname + N(dr.getContextCellByName('Z9')) + N(dr.getContextCell(5, 0)) +"
      " N(dr.getContextCellByDbFieldName('none')));\r\n"
      "cc := dr.getContextCellByPos(115, 75); Note(cc.getname + ' ' + dr.getContextCell(2, 0).getDisplayText + B(dr.getContextCell(2, 0).canEdit));\r\n"
      "dr.setZoomh(2); dr.setZoomv(2); Note(RectText(dr.getContextCellByName('B2').GetRect));\r\n"
      "cc := dr.getContextCell(1, 0); Note(B(cc.isLeftMost) + B(cc.isRightMost) + B(dr.getContextCell(1, 2).isRightMost) +"
      " B(cc.isTopHeader) + B(cc.isBottomHeader) + B(cc.isCodeInput) + B(cc.isEnumInput) + B(cc.isHjCell));");
  ASSERT_EQ(notes.size(), 6u) << notes.back();
  // The caption is a fixed cell, so its name is taken from the drawing; the note must show that
  // (0, 1) answers with the cell at (0, 0).
  const std::string a1 = RpDraw()->getContextCell(0, 0)->getname();
  EXPECT_EQ(notes[0], a1 + " 00 12 项目 10,40,190,70");
  EXPECT_EQ(notes[1], "B2TT 110,70,190,94 11");
  EXPECT_EQ(notes[2], "C2nilnilnil");
  EXPECT_EQ(notes[3], "B2 支出F");
  EXPECT_EQ(notes[4], "220,140,380,188");
  EXPECT_EQ(notes[5], "TFTFFFFF");
}

TEST_F(ReportDrawClassTest, HeadersTheirRectanglesAndAlignment) {
  // Alignment reads 3 for the centred title, 2 for the right-aligned unit header and 0 for an
  // index without a header. Such an index is also accepted by getHeadRect, which gives 0,0,20,20
  // for -1, and by setHeadRect, where writing to 2 leaves header 1 as it was set.
  const std::vector<std::string> notes = RunDraw(
      "Note(IntToStr(dr.getHeaderCount) + ' ' + dr.getContextHeader(0).getDisplayText + ' ' + dr.getContextHeader(1).getname);\r\n"
      "Note(IntToStr(dr.getHeadAlignWithInt(0)) + IntToStr(dr.getHeadAlignWithInt(1)) + IntToStr(dr.getHeadAlignWithInt(2)) +"
      " IntToStr(dr.getHeadAlignWithInt(-1)) + ' ' + IntToStr(Ord(dr.getContextHeader(0).getHeaderHoriAlign)));\r\n"
      "Note(RectText(dr.getHeadRect(-1)) + ' ' + N(dr.getContextHeader(2)) + B(dr.getContextHeader(0).isHeader) + B(dr.getContextHeader(0).isTopHeader));\r\n"
      "rc := dr.getHeadRect(1); rc.Left := rc.Left - 5; dr.setHeadRect(1, rc); dr.setHeadRect(2, rc); Note(RectText(dr.getHeadRect(1)));\r\n"
      "rc := dr.getHeadRect(0); cc := dr.getContextHeaderByPos(rc.Left + 1, rc.Top + 1); Note(cc.getDisplayText + N(dr.getContextHeaderByPos(-50, -50)));");
  ASSERT_EQ(notes.size(), 5u) << notes.back();
  EXPECT_EQ(notes[0], "2 道路统计表 " + RpDraw()->getContextHeader(1)->getname());
  EXPECT_EQ(notes[1], "3200 3");
  view::TRect second = RpDraw()->getHeadRect(1);
  EXPECT_EQ(notes[2], "0,0,20,20 nilTT");
  EXPECT_EQ(notes[3], Text(second));
  EXPECT_EQ(notes[4], "道路统计表nil");
}

TEST_F(ReportDrawClassTest, FontsDetailNamesAndTheOwningReport) {
  // Only cell (2, 0) was given a font in BuildRp, so (1, 0) shows the default one. The detail name
  // is also readable as the property DetailName, and setting an empty text clears it.
  const std::vector<std::string> notes = RunDraw(
      "cc := dr.getContextCell(2, 0); Note(cc.GetFont.Name + ' ' + IntToStr(cc.GetFont.Size) + ' ' + dr.getContextCell(1, 0).GetFont.Name);\r\n"
      "cc := dr.getContextCellByName('B2'); cc.setDetailName('收入明细'); Note(cc.getDetailName + ' ' + cc.getProperty('DetailName'));\r\n"
      "cc.setDetailName(''); Note('[' + cc.getDetailName + '] ' + cc.getReport.getName + ' ' + IntToStr(cc.getReportDraw.getColCount) + N(cc.getCode));");
  EXPECT_EQ(notes, (std::vector<std::string>{"黑体 12 宋体", "收入明细 收入明细", "[] RP 3nil"}));
}

TEST_F(ReportDrawClassTest, PlanarDataRow) {
  // The sizes are set through getDraw and read by the script through getDraw2, so both must reach
  // one drawing. The widths 50 + 60 + 70 make the right edge 180, and row 1 runs from 20 to 20 +
  // 25 = 45. A data row height need not read back as set: after 30 for one row and 60 for the
  // whole, the getters give 30 and 50.
  core::Ref<model::IReportDraw> draw = intf->getReportByName("BB")->getDraw();
  for (int col = 0; col < 3; ++col) draw->SetColWidth(col, 50 + 10 * col);
  draw->SetRowHeight(0, 20);
  draw->SetRowHeight(1, 25);
  const std::vector<std::string> notes = RunDraw(
      "Note(IntToStr(d2.getDataRow) + ' ' + IntToStr(d2.getOneDataRowHeight) + ' ' + IntToStr(d2.getDataRowHeight) + ' ' + RectText(d2.getDataRowRect));\r\n"
      "d2.setOneDataRowHeight(30); d2.setdatarowHeight(60); Note(IntToStr(d2.getOneDataRowHeight) + ' ' + IntToStr(d2.getDataRowHeight));\r\n"
      "Note(d2.getContextCell(1, 0).getname + ' ' + d2.getContextCell(0, 1).getDisplayText + ' ' + IntToStr(d2.getColCount) + ' ' + jb.getDraw.ClassName);");
  EXPECT_EQ(notes, (std::vector<std::string>{"1 25 25 0,20,180,45", "30 50", "A2 金额 3 TReportDraw"}));
}

}  // namespace
}  // namespace tw::script::testing

namespace tw::script::testing {
namespace {

// advDraw paints the cell's background, the given text and the borders the flags ask for into
// the given rectangle of a script's canvas.
TEST_F(ReportDrawClassTest, ACellDrawsItselfOnAScriptCanvas) {
  // The bitmap is painted white again on each pass so that ink from the first cannot count in the
  // second. Pixel 2,2 serves as the cell's background colour, and the count covers 3 to 96 by 3 to
  // 26, which keeps the borders of the 100 by 30 rectangle out of it. Column 0 shows the left
  // border and column 110 lies outside the rectangle.
  const std::vector<std::string> notes = RunDraw(
      "bmp := TBitmap.Create; bmp.Width := 120; bmp.Height := 40;\r\n"
      "cc := dr.getContextCellByName('B2');\r\n"
      "for i := 0 to 1 do begin\r\n"
      "  bmp.Canvas.Brush.Color := clWhite; bmp.Canvas.FillRect(rect(0, 0, 120, 40));\r\n"
      "  if i = 0 then cc.advDraw(bmp.Canvas, 0, rect(0, 0, 100, 30), '8888') else cc.advDraw(bmp.Canvas, 0, rect(0, 0, 100, 30), '', 0);\r\n"
      "  ink := 0; for y := 3 to 26 do for x := 3 to 96 do if bmp.Canvas.Pixels[x, y] <> bmp.Canvas.Pixels[2, 2] then ink := ink + 1;\r\n"
      "  Note(B(ink > 20) + B(bmp.Canvas.Pixels[0, 10] <> bmp.Canvas.Pixels[2, 2]) + B(bmp.Canvas.Pixels[110, 10] = clWhite));\r\n"
      "end;\r\n"
      "bmp.Free;");
  // With text and the default borders: ink inside, a left border, nothing outside the rectangle;
  // without text and borders: no ink and no border line.
  EXPECT_EQ(notes, (std::vector<std::string>{"TTT", "FFT"}));
}

}  // namespace
}  // namespace tw::script::testing
