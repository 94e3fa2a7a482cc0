// Chart cells in the fixed report editor: the cell's chart control lies over it (8 pixels
// inside), shows the chart's series read from the cells as bars and lines with its title, takes
// a new option text when a cell it reads changes, and hands its mouse events to the view. A
// control that cannot be made is reported inside the cell. PNG files in $TW_PICTURE_DIR.
#include <gtest/gtest.h>

#include <memory>

#include "core/number_text.h"
#include "model/chart/tarnwell.h"
#include "ui/ui_fixture.h"
#include "view/report/chart_control.h"
#include "view/report/report_editor_fixture.h"

namespace tw::view::testing {
namespace {

constexpr uint32_t kRed = 0x0000FF;   // COLORREF of the bar series
constexpr uint32_t kBlue = 0xFF0000;  // and of the line series

// An editor whose chart controls cannot be made.
class TNoChartEditor : public TReportEditor {
 public:
  using TReportEditor::TReportEditor;

 protected:
  std::unique_ptr<TChartControl> CreateChartControl() override { return nullptr; }
};

class EditorCharts : public ReportEditorTest {
 protected:
  // The grid report with the caption cell B1 made 200 x 140 and showing a chart of two series
  // over B2 and B4 (bars) and C2 and C4 (a line), titled "统计".
  model::TDataReport& ChartReport() {
    model::TDataReport* report = Keep(MakeGridReport(6, 4));
    model::TReportDraw& draw = report->GetDraw();
    draw.SetStoredRowHeight(0, 140);
    draw.SetStoredColWidth(1, 200);
    auto chart = std::make_unique<model::TTarnwellInfo>();
    chart->SetName("c1");
    chart->linkToCell = "B1";
    chart->titles.Title(0).shown = true;
    chart->titles.Title(0).text = "统计";
    struct Serie {
      const char *name, *type;
      uint32_t color;
      const char *first, *second;
    };
    for (const Serie& s : {Serie{"s1", "bar", kRed, "JB->B2", "JB->B4"}, Serie{"s2", "line", kBlue, "JB->C2", "JB->C4"}}) {
      model::TChartserieinfo& serie = chart->series.Add(s.name);
      serie.serieType = s.type;
      serie.color = s.color;
      serie.hasOptions = true;
      serie.dataSource.AddPoint().zb = s.first;
      serie.dataSource.AddPoint().zb = s.second;
    }
    const int index = report->Charts().Add(std::move(chart));
    auto* fix = dynamic_cast<model::TFixCell*>(draw.getContextCell(0, 1)->GetCell());
    EXPECT_NE(fix, nullptr);
    if (fix) fix->SetChart(report->Charts().Items(index));
    return *report;
  }
  // Pixels of the colour (COLORREF) in a device rectangle of the view; kDark counts the dark
  // ones (text).
  static constexpr uint32_t kDark = 0xFFFFFFFF;
  int PixelsOf(uint32_t color, const win::RECT& device) {
    win::UpdateWindow(form->Handle());
    win::HBITMAP shot = win::CaptureWindow(view->Handle());
    const win::BitmapPixels p = win::GetBitmapPixels(shot);
    int count = 0;
    for (int y = device.top; y < device.bottom; ++y)
      for (int x = device.left; x < device.right; ++x) {
        const uint32_t c = p.data[y * p.stride + x];
        const uint32_t colorref = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        count += color == kDark ? (c & 0xFF) < 0x60 && (c >> 8 & 0xFF) < 0x60 && (c >> 16 & 0xFF) < 0x60
                                : colorref == color;
      }
    win::DeleteObject(shot);
    return count;
  }
  static double PointValue(const TChartControl& control, int serie, int point) {
    return static_cast<double>(core::ParseFloatDef(
        control.Chart().series.Items(serie).dataSource.Items(point).point->value, -1));
  }
};

TEST_F(EditorCharts, ChartControlShowsTheCellsValuesAndFollowsTheirChanges) {
  model::TDataReport& report = ChartReport();
  ShowEditor(report);
  ASSERT_EQ(editor->ChartCount(), 1);
  TChartControl* control = editor->FindChart("B1");
  ASSERT_NE(control, nullptr);
  EXPECT_TRUE(control->GetVisible());
  const TRect r = Cell("B1").GetRect();
  win::RECT expected = view->RectLogicalToDevice(win::RECT{r.Left, r.Top, r.Right, r.Bottom});
  win::InflateRect(&expected, -8, -8);
  const win::RECT bounds = control->GetBoundsRect();
  EXPECT_EQ(std::vector<int>({bounds.left, bounds.top, bounds.right, bounds.bottom}),
            std::vector<int>({expected.left, expected.top, expected.right, expected.bottom}));
  EXPECT_EQ(PointValue(*control, 0, 0), 11);
  EXPECT_EQ(PointValue(*control, 0, 1), 31);
  EXPECT_EQ(PointValue(*control, 1, 1), 32);
  EXPECT_EQ(control->Chart().series.Items(1).serieType, "line");
  EXPECT_EQ(control->Chart().series.Items(1).color, kBlue);
  ui::SaveWindowPicture(form->Handle(), "chart_cell.png");
  const int red = PixelsOf(kRed, bounds), blue = PixelsOf(kBlue, bounds);
  EXPECT_GT(red, 400) << "two bars";
  EXPECT_GT(blue, 40) << "one line";

  // A cell the chart reads changes: the control gets the new option text, the bar grows.
  Set("B2", "30");
  win::PumpMessages();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(PointValue(*control, 0, 0), 30);
  EXPECT_GT(PixelsOf(kRed, bounds), red);
  EXPECT_EQ(editor->ChartCount(), 1) << "the same control";

  // The control's mouse events reach the view as its own mouse messages.
  win::SendMessage(control->Handle(), win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(5, 5));
  win::PumpMessages();
  EXPECT_TRUE(view->MouseIsDown());
  win::SendMessage(control->Handle(), win::WM_LBUTTONUP, 0, win::MAKELPARAM(5, 5));
  win::PumpMessages();
  EXPECT_FALSE(view->MouseIsDown());

  editor->FreeCharts();
  EXPECT_EQ(editor->ChartCount(), 0);
}

TEST_F(EditorCharts, AControlThatCannotBeMadeIsReportedInTheCell) {
  model::TDataReport& report = ChartReport();
  auto made = ui::TWindow::Make<TNoChartEditor>(form->Handle());
  editor = made.get();
  view = std::move(made);
  view->SetBounds(30, 20, 400, 300);
  view->SetVisible(true);
  view->SetReport(&report, false);
  view->UpdateLayout();
  win::UpdateWindow(form->Handle());
  EXPECT_EQ(editor->ChartCount(), 0);
  const TRect r = Cell("B1").GetRect();
  const win::RECT text = view->RectLogicalToDevice(win::RECT{r.Left + 10, r.Top + 10, r.Right, r.Top + 30});
  EXPECT_GT(PixelsOf(kDark, text), 20) << "the message written into the cell";
  ui::SaveWindowPicture(form->Handle(), "chart_cell_missing.png");
}

}  // namespace
}  // namespace tw::view::testing
