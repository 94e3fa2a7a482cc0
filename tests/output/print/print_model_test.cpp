// The print model over the road fixture's reports: sizes, header cells measured against the
// grid and laid out against other widths, planar prints, and the drawing put back after a page
// whatever the page changed, also when painting raises.
#include "output/print/print_model.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/string_map.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/report/report.h"
#include "model/border_mgr.h"
#include "model/report/report_draw.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "model/task/task_scripts_seam.h"
#include "output/print/drawing_snapshot.h"
#include "output/print/report_print.h"
#include "output/print/road_print_fixture.h"
#include "platform/win/win.h"
#include "ui/canvas.h"

namespace tw::output {
namespace {

// Binds a print model to a report of the fixture and checks the numbers and pixels it gives back.
// The model works on the report's own drawing: laying out headers moves the report's cells too, so
// results are read from both sides. Zoomed measures derive from stored sizes at scale 1, which
// zooming leaves alone. Changes made for a page are undone by a drawing guard around them, not by
// the model itself.
class PrintModelTest : public testing::RoadPrintTest {};

TEST_F(PrintModelTest, MeasuresTheGrid) {
  TReport model;
  model.SetReport(report);
  EXPECT_EQ(model.GetColCount(), 4);
  EXPECT_EQ(model.GetRowCount(), 1);
  EXPECT_EQ(model.GetTitle(), report->getCaption().empty() ? "JB" : report->getCaption());
  EXPECT_EQ(model.GetTotalSizeAt1(), (view::TSize{320, 30}));
  model.SetZoom(1.5f, 0.5f);
  // Each axis has its own factor: 320 * 1.5 = 480 and 30 * 0.5 = 15.
  EXPECT_EQ(model.GetTotalSize(), (view::TSize{480, 15}));
  EXPECT_EQ(model.GetTotalSizeAt1(), (view::TSize{320, 30}));
  EXPECT_EQ(model.GetColWidthAt1(2), 80);
  // Two columns of 80 * 1.5 = 120 lie before column 2, so it starts 240 right of the origin.
  EXPECT_EQ(model.GetColLeft(2), model.GetOrigin().X + 240);
  EXPECT_EQ(model.GetAreaSize(TPageArea{1, 0, 1, 2}), (view::TSize{240, 15}));
  EXPECT_EQ(model.GetZoom(), (std::pair<float, float>{1.5f, 0.5f}));
  model.SetZoom(1, 1);
  EXPECT_EQ(model.GetOriginAt1(), (view::TPoint{20, 50}));
  EXPECT_EQ(model.CountPrintedRows(), 1);
  EXPECT_FALSE(model.IsPlanarPrint());
  // Without a planar print there is no data row, shown as -1, and the height given is 20 rather
  // than the 30 of the report's only row.
  EXPECT_EQ(model.GetDataRow(), -1);
  EXPECT_EQ(model.GetDataRowHeight(), 20);
  EXPECT_FALSE(model.HasTotalRow());
}

TEST_F(PrintModelTest, HeaderCellsAreMeasuredAgainstTheGrid) {
  TReport model;
  model.SetReport(report);
  THeadCells& heads = model.GetHeadCells();
  ASSERT_EQ(heads.Count(), 3);
  struct Expect {
    view::TRect rect;
    bool below;
    // Distance to the nearer grid edge, the grid running from 50 to 80: the title ends at 40, so
    // 50 - 40 = 10; the last note starts at 120, so 120 - 80 = 40.
    int gap;
    // The cell's centre, counted from the grid's left edge at 20, as a share of the grid width:
    // (170 - 20) / 320 for the title.
    double relX;
  } expect[] = {
      {{120, 10, 220, 40}, false, 10, 150 / 320.0},
      {{20, 82, 120, 100}, true, 5, 50 / 320.0},   // closer than 5 counts as 5
      {{300, 120, 340, 140}, true, 40, 300 / 320.0},
  };
  for (int i = 0; i < 3; ++i) {
    THeadCellInfo& item = heads.GetItem(i);
    EXPECT_EQ(item.Index, i);
    EXPECT_EQ(item.Rect, expect[i].rect) << i;
    EXPECT_EQ(item.Below, expect[i].below) << i;
    EXPECT_EQ(item.Gap, expect[i].gap) << i;
    EXPECT_DOUBLE_EQ(item.RelX, expect[i].relX) << i;
  }
  // Against a grid twice as wide: centred, proportional and right-aligned places.
  model.LayoutHeaders(640);
  EXPECT_EQ(model.LayoutWidth, 640);
  // Centring uses the grid's middle and not RelX: 20 + 640 / 2 = 340, so a width of 100 runs from
  // 290 to 390.
  EXPECT_EQ(heads.GetItem(0).Rect, (view::TRect{290, 10, 390, 40}));
  // The centre keeps its share of the width: 20 + 50 / 320 * 640 = 120, with 50 on either side.
  EXPECT_EQ(heads.GetItem(1).Rect, (view::TRect{70, 82, 170, 100}));
  // The right edge follows the grid's right edge, 20 + 640 = 660; the width stays 40.
  EXPECT_EQ(heads.GetItem(2).Rect, (view::TRect{620, 120, 660, 140}));
  EXPECT_EQ(heads.GetItem(0).GetCell()->GetRect(), (view::TRect{290, 10, 390, 40}));
  // The left edge is an argument here: starting at 0 instead of 20 shifts the result left by 20.
  EXPECT_EQ(heads.GetItem(1).PlaceInWidth(heads.GetItem(1).Rect, 0, 640), (view::TRect{50, 82, 150, 100}));
  model.MoveHeader(heads.GetItem(0), 5, -3);
  EXPECT_EQ(heads.GetItem(0).Rect, (view::TRect{295, 7, 395, 37}));
  model.LayoutHeadersToGrid();
  EXPECT_EQ(heads.GetItem(2).Rect, (view::TRect{300, 120, 340, 140}));
}

TEST_F(PrintModelTest, APageChangesNothingOfTheReport) {
  // Taken before the model is bound, so the comparison at the end also covers what binding might
  // change.
  const std::string before = SavedText();
  TReport model;
  model.SetReport(report);
  auto page = [&] {
    // Declared before the first change, so that unwinding from the throw below destroys it and
    // puts the drawing back.
    TDrawingGuard guard(report.get());
    model.SetZoom(2.5f, 0.75f);
    model.SetOrigin({0, 0});
    model.SetFixPoint({1, 0});
    model.SetColWidthAt1(1, 33);
    model.SetRowHeightAt1(0, 77);
    model.LayoutHeaders(900);
    model.MoveHeader(model.GetHeadCells().GetItem(1), 10, 10);
    throw std::runtime_error("painting failed");
  };
  EXPECT_THROW(page(), std::runtime_error);
  EXPECT_EQ(model.GetZoom(), (std::pair<float, float>{1, 1}));
  EXPECT_EQ(model.GetOrigin(), (view::TPoint{20, 50}));
  EXPECT_EQ(model.GetFixPoint(), (view::TPoint{-1, -1}));
  EXPECT_EQ(model.GetColWidthAt1(1), 80);
  // Read from the report rather than the model, to show that the moved header cell itself is back
  // in place.
  EXPECT_EQ(report->getDraw()->getHeadRect(1), (view::TRect{20, 82, 120, 100}));
  EXPECT_EQ(SavedText(), before);
}

TEST_F(PrintModelTest, HiddenEdgeColumnsKeepTheFrame) {
  model::TReportDraw& draw = task.FindReportProxy("JB")->GetReport()->GetDraw();
  // A width of 0 hides the last column; its cell still has a place, at 20 + 3 * 80 = 260.
  draw.SetStoredColWidth(3, 0);
  view::TBorderLine red;
  red.Color = 0x0000FF;
  red.Width = 1;
  draw.Borders().SetBorderLine(0, 3, 2, red);
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  win::HBITMAP bitmap = win::CreateImageBitmap(400, 200, false);
  win::SelectObject(dc, bitmap);
  win::RECT all{0, 0, 400, 200};
  // On a white ground, any pixel the model leaves alone reads 0xFFFFFF.
  win::FillRect(dc, &all, static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH)));
  ui::TCanvas canvas;
  canvas.SetHandle(dc);
  TReport model;
  model.SetReport(report);
  // The bitmap is not cleared between the passes: the red line has to cover the black one drawn
  // first at the same place.
  for (bool color : {false, true}) {
    model.Option.colorPrint = color;
    core::Ref<model::IContextCell> d1 = model.GetContextCell(0, 3);
    const view::TRect rect = d1->GetRect();
    ASSERT_EQ(rect.Width(), 0);
    EXPECT_EQ(rect.Left, 260);
    model.DrawCollapsedCellLine(*d1, canvas, rect);
    EXPECT_EQ(win::GetPixel(dc, 260, 60), color ? 0x0000FFu : 0u);
    EXPECT_EQ(win::GetPixel(dc, 261, 60), 0xFFFFFFu);
  }
  // A visible cell draws nothing here.
  core::Ref<model::IContextCell> b1 = model.GetContextCell(0, 1);
  // This cell ends at 20 + 2 * 80 = 180, where a line of its right edge would show.
  model.DrawCollapsedCellLine(*b1, canvas, b1->GetRect());
  EXPECT_EQ(win::GetPixel(dc, 180, 60), 0xFFFFFFu);
  // The canvas lets go of the device context before that is deleted; the bitmap goes last because
  // GDI does not delete one still selected into a context.
  canvas.SetHandle(nullptr);
  win::DeleteDC(dc);
  win::DeleteObject(bitmap);
}

TEST_F(PrintModelTest, PlanarPrintsReadTheirDataRowHeight) {
  TReport model;
  model.SetReport(task.GetITask(false)->getReportByName("BB"));
  ASSERT_TRUE(model.IsPlanarPrint());
  EXPECT_EQ(model.GetDataRow(), 1);
  // Without "Planar_DataRowHeight", or with one too small for a line, rows are as tall as the
  // sheet shows them.
  EXPECT_EQ(model.GetDataRowHeight(), 25);
  for (const auto& [stored, height] : {std::pair{"24", 24}, std::pair{"3", 25}, std::pair{"0", 25}}) {
    // The model stays bound while the property changes, so the height must be read anew at each
    // call.
    task.FindReportProxy("BB")->GetReport()->Properties().setValue("Planar_DataRowHeight", stored);
    EXPECT_EQ(model.GetDataRowHeight(), height) << stored;
  }
}

TEST_F(PrintModelTest, AReportPrintBindsTheReportAndEndsItsJob) {
  testing::ScriptDouble scripts;
  // An empty handler is enough: the double reports an event as present only when a handler is
  // registered for it.
  scripts.On("onAfterPrint", [](model::TScriptEventArgs&) {});
  task.SetScripts(&scripts);
  TReportPrint print;
  EXPECT_TRUE(print.Info.PrintPageNumber);
  EXPECT_EQ(print.Info.FirstPageNumber, 1);
  print.SetReport(report);
  EXPECT_EQ(print.GetReport().get(), report.get());
  EXPECT_FALSE(print.Model.UsesBasicReport);
  EXPECT_EQ(print.ScriptMgr, &scripts);
  EXPECT_EQ(print.Model.GetHeadCells().Count(), 3);
  print.SetFirstPageNumber(4);
  print.SetPrintPageNumber(false);
  EXPECT_EQ(print.Info.FirstPageNumber, 4);
  EXPECT_FALSE(print.Info.PrintPageNumber);
  print.EndPrintJob();
  // Ending the job runs the script once, with the preview flag set, and then releases the report
  // and its header cells.
  EXPECT_EQ(scripts.runs, std::vector<std::string>{"onPaintReport.onAfterPrint ispreview"});
  EXPECT_FALSE(print.GetReport());
  EXPECT_EQ(print.Model.GetHeadCells().Count(), 0);
}

}  // namespace
}  // namespace tw::output
