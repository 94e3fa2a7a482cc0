// Page layout over the road fixture: the three print modes on portrait and landscape paper,
// centring with scaled and unscaled headers, fixed pagination, planar rows per page, the
// canvas mapping for printer and preview, and a script changing the page count.
#include "output/print/print_layout.h"

#include <gtest/gtest.h>

#include "core/exception.h"
#include "model/cell.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"
#include "model/task/report_proxy.h"
#include "output/print/report_print.h"
#include "output/print/road_print_fixture.h"
#include "platform/win/win.h"
#include "ui/canvas.h"

namespace tw::output {
namespace {

class PrintLayoutTest : public testing::RoadPrintTest {
 protected:
  // A4 at 96 dpi is 794 x 1123; margins of 10 mm are 38 pixels.
  model::TrpfPrintOption Option(uint8_t mode, uint8_t orient = 0) {
    model::TrpfPrintOption o = report->getPrintOption();
    o.printMode = mode;
    o.orient = orient;
    o.printRate = 0.8L;
    o.pageType = 9;
    o.marginLeft = o.marginTop = o.marginRight = o.marginBottom = 10;
    o.vCenter = o.hCenter = false;
    return o;
  }
};

TEST_F(PrintLayoutTest, ModesScaleTheContentToThePaper) {
  // The content: grid and origin 340 wide; the footnote below the grid ends at 140.
  struct Case {
    uint8_t mode, orient;
    float scaleX, scaleY;
  } cases[] = {
      {0, 0, 0.8f, 0.8f},
      {1, 0, 718 / 340.0f, 1047 / 140.0f},
      {2, 0, 1, 1},  // autofit never enlarges
      {0, 1, 0.8f, 0.8f},
      {1, 1, 1047 / 340.0f, 718 / 140.0f},
      {2, 1, 1, 1},
  };
  for (const Case& c : cases) {
    TReportPrint print;
    print.SetReport(report);
    print.SetPrintOption(Option(c.mode, c.orient), true);
    EXPECT_EQ(print.Info.PageRect, (view::TRect{0, 0, c.orient ? 1123 : 794, c.orient ? 794 : 1123}));
    EXPECT_EQ(print.Info.Margins, (TMargins{38, 38, 38, 38}));
    EXPECT_FLOAT_EQ(print.Info.ScaleX, c.scaleX) << int(c.mode) << " " << int(c.orient);
    EXPECT_FLOAT_EQ(print.Info.ScaleY, c.scaleY) << int(c.mode) << " " << int(c.orient);
    EXPECT_EQ(print.GetPageCount(), 1);
  }
  // Content wider than the paper shrinks in autofit, both axes alike.
  task.FindReportProxy("JB")->GetReport()->GetDraw().SetStoredColWidth(3, 1000);
  TReportPrint print;
  print.SetReport(report);
  print.SetPrintOption(Option(2), true);
  EXPECT_FLOAT_EQ(print.Info.ScaleX, 718 / 1260.0f);
  EXPECT_FLOAT_EQ(print.Info.ScaleY, 718 / 1260.0f);
}

TEST_F(PrintLayoutTest, CentringUsesThePlainPrintableArea) {
  struct Case {
    bool h, v, zoomHeaders;
    TMargins margins;
  } cases[] = {
      // Proportional at 1: 340 x 140 on 718 x 1047.
      {true, false, true, {38 + 189, 38, 38 + 189, 38}},
      {false, true, true, {38, 38 + 453, 38, 38 + 453}},
      // Unscaled headers: the space above the grid (origin y 50) counts once.
      {false, true, false, {38, 38 + 428, 38, 38 + 428}},
      {true, true, true, {38 + 189, 38 + 453, 38 + 189, 38 + 453}},
  };
  for (const Case& c : cases) {
    model::TrpfPrintOption o = Option(0);
    o.printRate = 1;
    o.hCenter = c.h;
    o.vCenter = c.v;
    o.zoomHeaderFontSizeByViewRate = c.zoomHeaders;
    TReportPrint print;
    print.SetReport(report);
    print.SetPrintOption(o, true);
    EXPECT_EQ(print.Info.Margins, c.margins) << c.h << c.v << c.zoomHeaders;
  }
  // Wider than the printable area: nothing moves.
  task.FindReportProxy("JB")->GetReport()->GetDraw().SetStoredColWidth(3, 1000);
  model::TrpfPrintOption o = Option(0);
  o.printRate = 1;
  o.hCenter = true;
  TReportPrint print;
  print.SetReport(report);
  print.SetPrintOption(o, true);
  EXPECT_EQ(print.Info.Margins.Left, 38);
}

TEST_F(PrintLayoutTest, FixedPaginationCutsThePageAreas) {
  model::TReportDraw& draw = task.FindReportProxy("JB")->GetReport()->GetDraw();
  struct Case {
    int fixRows, fixCols, floatRows, floatCols;
    int hiddenCol;  // -1 none
    std::vector<TPageArea> areas;
  } cases[] = {
      {0, 1, 1, 2, -1, {{1, 0, 1, 2}, {3, 0, 1, 1}}},
      // Every row fixed: each page holds the fixed row with its column group.
      {1, 1, 1, 2, -1, {{1, 1, 0, 2}, {3, 1, 0, 1}}},
      // A hidden column does not count but lies inside the area.
      {0, 1, 1, 2, 2, {{1, 0, 1, 3}}},
      // Counts below 1 count as 1.
      {0, 1, 0, 0, -1, {{1, 0, 1, 1}, {2, 0, 1, 1}, {3, 0, 1, 1}}},
      {0, 0, 5, 5, -1, {{0, 0, 1, 4}}},
  };
  for (const Case& c : cases) {
    for (int col = 0; col < 4; ++col) draw.SetStoredColWidth(col, col == c.hiddenCol ? 0 : 80);
    model::TrpfPrintOption o = Option(0);
    o.multiPage = 1;
    o.fixRowCount = c.fixRows;
    o.fixColCount = c.fixCols;
    o.floatRowCount = c.floatRows;
    o.floatColCount = c.floatCols;
    TReportPrint print;
    print.SetReport(report);
    print.SetPrintOption(o, true);
    EXPECT_EQ(print.Info.PageAreas, c.areas) << c.fixRows << c.fixCols << c.floatRows << c.floatCols;
    EXPECT_EQ(print.GetPageCount(), static_cast<int>(c.areas.size()));
  }
}

TEST_F(PrintLayoutTest, PlanarPrintsPutTheirRowsOnPages) {
  task.AddBbhFields("202405--", "U1", "0", "一号单位", "");
  task.SelectBbh("202405--", "U1", "0");
  model::IRpData2& rows = *task.FindReportProxy("BB")->GetPlanarData();
  for (int i = 1; i <= 5; ++i) {
    rows.AppendRow();
    rows.SetStringByName("A2", "0" + std::to_string(i));
    rows.SetStringByName("B2", std::to_string(i));
    rows.Post();
  }
  model::TReport& bb = *task.FindReportProxy("BB")->GetReport();
  bb.Properties().setValue("Planar_DataRowHeight", "300");
  core::Ref<model::IReport> planar = task.GetITask(false)->getReportByName("BB");
  struct Case {
    uint8_t mode;
    int rowsPerPage;
    int expectRows;  // -1: as many as fit
    int pages;
  } cases[] = {
      {0, 2, 2, 3},
      {0, 5, 5, 1},
      {0, 0, -1, 0},
      {2, 0, -1, 0},
  };
  for (const Case& c : cases) {
    model::TrpfPrintOption o = Option(c.mode);
    o.printRate = 1;
    o.rowsPerPage = c.rowsPerPage;
    TReportPrint print;
    print.SetReport(planar);
    print.SetPrintOption(o, true);
    if (c.expectRows >= 0) {
      EXPECT_EQ(print.Info.RowsPerPage, c.expectRows);
      EXPECT_EQ(print.GetPageCount(), c.pages);
      continue;
    }
    // As many rows of 300 as fit below the content at the print's scale; proportional keeps
    // its rate.
    if (c.mode == 0) {
      EXPECT_FLOAT_EQ(print.Info.ScaleY, 1);
    }
    view::TSize content;
    {
      TZoomOne zoom(print.Model.Draw());
      print.Model.SetZoom(print.Info.ScaleX, print.Info.ScaleY);
      content = GetContentSize(print, print.Model, print.Info, nullptr, 0);
    }
    const int free = 1123 - 76 - content.Height;
    const int fit = static_cast<int>(free / (300 * static_cast<double>(print.Info.ScaleY)));
    EXPECT_EQ(print.Info.RowsPerPage, fit) << int(c.mode);
    EXPECT_GT(fit, 0);
    EXPECT_EQ(print.GetPageCount(), (5 + fit - 1) / fit);
  }
}

TEST_F(PrintLayoutTest, CanvasesAreMappedToPagePixels) {
  TReportPrint print;
  print.SetReport(report);
  model::TrpfPrintOption o = Option(0);
  o.previewRate = 1.5L;
  print.SetPrintOption(o, true);
  ui::TCanvas canvas;
  win::HDC dc = win::CreateCompatibleDC(nullptr);
  canvas.SetHandle(dc);
  struct Case {
    bool toPrinter;
    int printer;  // 0 Office (300 dpi), 1 Fine (600 dpi)
    win::POINT origin, ninetySix;
  } cases[] = {
      {true, 0, {119, 119}, {419, 119}},    // 38 x 3.125 rounded; one inch is 300 dots
      {true, 1, {238, 238}, {838, 238}},
      {false, 0, {57, 57}, {201, 57}},      // 38 x 1.5; 96 pixels at the view rate 1.5
  };
  for (const Case& c : cases) {
    SetPrinterByName(c.printer ? "Fine" : "Office");
    MapPageCanvas(print.Info, c.toPrinter, canvas);
    win::POINT p[2] = {{0, 0}, {96, 0}};
    if (!c.toPrinter) p[1].x = 96;
    win::LPtoDP(dc, p, 2);
    if (!c.toPrinter) {  // one unit is one screen pixel: the view rate is in the origin only
      EXPECT_EQ(p[0].x, c.origin.x);
      EXPECT_EQ(p[0].y, c.origin.y);
      EXPECT_EQ(p[1].x, c.origin.x + 96);
      continue;
    }
    EXPECT_EQ(p[0].x, c.origin.x) << c.printer;
    EXPECT_EQ(p[0].y, c.origin.y) << c.printer;
    EXPECT_EQ(p[1].x, c.ninetySix.x) << c.printer;
  }
  canvas.SetHandle(nullptr);
  win::DeleteDC(dc);
}

TEST_F(PrintLayoutTest, AScriptMayChangeThePageCount) {
  testing::ScriptDouble scripts;
  int asked = -1;
  scripts.On("onCalcPrintPageCount", [&](model::TScriptEventArgs& args) {
    for (auto& [name, value] : args.Numbers)
      if (name == "pagecount") {
        asked = value;
        value = 5;
      }
    EXPECT_TRUE(args.Report);
  });
  task.SetScripts(&scripts);
  TReportPrint print;
  print.SetReport(report);
  print.SetPrintOption(Option(0), true);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(print.GetPageCount(), 5);
}

// A handler that cancels (the script layer hands back what it set and says so) leaves the page
// count the layout computed, whatever it set before; a failure fails the print.
TEST_F(PrintLayoutTest, APageCountScriptThatCancelsLeavesTheComputedCount) {
  for (const char* message : {"cancel", "boom"}) {
    testing::ScriptDouble scripts;
    scripts.On("onCalcPrintPageCount", [&](model::TScriptEventArgs& args) {
      for (auto& [name, value] : args.Numbers)
        if (name == "pagecount") value = 5;
      if (std::string(message) == "cancel") args.Cancelled = true;
      else throw core::Exception(message);
    });
    task.SetScripts(&scripts);
    TReportPrint print;
    print.SetReport(report);
    try {
      print.SetPrintOption(Option(0), true);
      EXPECT_NE(std::string(message), "boom");
      EXPECT_EQ(print.GetPageCount(), 1) << message;
    } catch (const core::Exception& e) {
      EXPECT_EQ(e.message(), std::string("访问打印机失败！\r\n") + message);
    }
    task.SetScripts(nullptr);
  }
}

TEST_F(PrintLayoutTest, NoPrinterIsAFailureToReachThePrinter) {
  printing::SetBackEnd(printing::MakeFolderBackEnd(testing::kPrinters, {}));
  TReportPrint print;
  print.SetReport(report);
  try {
    print.SetPrintOption(Option(0), true);
    FAIL() << "no failure";
  } catch (const core::Exception& e) {
    EXPECT_EQ(e.message(), "访问打印机失败！\r\n");
  }
}

}  // namespace
}  // namespace tw::output
