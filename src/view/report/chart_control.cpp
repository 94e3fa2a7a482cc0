// The chart window of chart cells: a flat drawing of the description's series, title and
// legend, and its mouse events as chart events.
#include "view/report/chart_control.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/number_text.h"
#include "model/chart/tarnwell.h"
#include "platform/win/win.h"
#include "ui/canvas.h"

namespace tw::view {

using namespace win;

namespace {

// The trailing blank belongs to the prefix, so what follows it is the description itself.
constexpr const char* kSetOption = "setchartoption ";

// What DrawPlot and DrawLegend need of one series, read once per painting. The place of a value in
// values is its group number along the horizontal axis.
struct TSeriesValues {
  std::string caption;
  ui::TColor color;
  bool line;
  std::vector<double> values;
};

// Line-like kinds are drawn as lines; bars, pies and the rest as bars.
bool IsLineKind(const std::string& kind) {
  // "line" counts anywhere in the name, but "area" and "point" must be the whole name: "FastLine"
  // gives lines, while "StackedArea" gives bars.
  std::string lower = kind;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.find("line") != std::string::npos || lower == "area" || lower == "point";
}

std::vector<TSeriesValues> ReadSeries(model::TTarnwellInfo& chart) {
  std::vector<TSeriesValues> out;
  for (int s = 0; s < chart.series.Count(); ++s) {
    model::TChartserieinfo& serie = chart.series.Items(s);
    TSeriesValues values;
    // Both the caption and the kind fall back: an empty title to the series' name, an empty series
    // kind to the kind of the whole chart.
    values.caption = serie.title.empty() ? serie.name : serie.title;
    values.color = serie.color;
    values.line = IsLineKind(serie.serieType.empty() ? chart.serieType : serie.serieType);
    for (int i = 0; i < serie.dataSource.Count(); ++i)
      if (model::TPointInfo* point = serie.dataSource.Items(i).point.get())
        values.values.push_back(static_cast<double>(core::ParseFloatDef(point->value, 0)));
    out.push_back(std::move(values));
  }
  return out;
}

void UseFont(ui::TCanvas& canvas, const model::TFontinfo& font) {
  canvas.Font.Name = font.name;
  // A font size of 0 or less becomes 9.
  canvas.Font.SetSize(font.size > 0 ? font.size : 9);
  canvas.Font.Color = font.color;
}

void Fill(ui::TCanvas& canvas, const RECT& r, ui::TColor color) {
  canvas.Brush.Style = ui::TBrushStyle::bsSolid;
  canvas.Brush.Color = color;
  canvas.FillRect(r);
}

// The legend at the right: a colour box and the caption of each series; answers its left edge.
int DrawLegend(ui::TCanvas& canvas, const RECT& area, model::TTarnwellInfo& chart,
               const std::vector<TSeriesValues>& series) {
  // Without a legend the right edge comes back unchanged, and the plot gets the whole width.
  if (!chart.legend.shown || series.empty()) return area.right;
  UseFont(canvas, chart.legend.font);
  int width = 0, line = 0;
  for (const TSeriesValues& s : series) {
    width = std::max(width, canvas.TextWidth(s.caption));
    // An empty caption is measured by "A", so its row keeps a height.
    line = std::max(line, canvas.TextHeight(s.caption.empty() ? "A" : s.caption));
  }
  line = std::max(line, 12) + 4;
  // The 24 pixels are 4 before the colour box, 10 for the box, 4 up to the caption and 6 behind
  // the widest caption.
  const int left = area.right - width - 24;
  // Centres the rows: three rows of 16 in an area 100 high start 26 below its top. A legend higher
  // than the area starts at the top and runs out below.
  int top = area.top + std::max(0, (static_cast<int>(area.bottom - area.top) - line * static_cast<int>(series.size())) / 2);
  for (const TSeriesValues& s : series) {
    Fill(canvas, RECT{left + 4, top + (line - 10) / 2, left + 14, top + (line - 10) / 2 + 10}, s.color);
    // Fill left a solid brush; the clear one keeps the caption from painting a background box.
    canvas.Brush.Style = ui::TBrushStyle::bsClear;
    canvas.TextOut(left + 18, top + 2, s.caption);
    top += line;
  }
  return left;
}

void DrawPlot(ui::TCanvas& canvas, RECT plot, const std::vector<TSeriesValues>& series, int barPercent) {
  size_t points = 0;
  int bars = 0;
  // Both limits start at 0, so the zero line lies within the plot even when all values have the
  // same sign.
  double high = 0, low = 0;
  for (const TSeriesValues& s : series) {
    points = std::max(points, s.values.size());
    bars += !s.line;
    for (double v : s.values) {
      high = std::max(high, v);
      low = std::min(low, v);
    }
  }
  canvas.Pen = ui::TPenState{ui::clBlack, 1, ui::TPenStyle::psSolid, ui::TPenMode::pmCopy};
  const int height = plot.bottom - plot.top;
  // With no values, or zeros alone, the span would be 0; 1 avoids the division by zero in yOf.
  const double span = high - low > 0 ? high - low : 1;
  // Pixels grow downwards, so heights are taken off the bottom. With values from -50 to 150 and a
  // plot 200 high, 0 lies 50 pixels above the bottom.
  auto yOf = [&](double v) { return plot.bottom - static_cast<int>(std::lround((v - low) / span * height)); };
  const int zero = yOf(0);
  canvas.MoveTo(plot.left, plot.top);
  canvas.LineTo(plot.left, plot.bottom);
  canvas.MoveTo(plot.left, zero);
  canvas.LineTo(plot.right, zero);
  // The axes are drawn by now, so an empty chart still shows them; going on would divide by zero
  // points.
  if (points == 0) return;
  const double group = static_cast<double>(plot.right - plot.left) / static_cast<double>(points);
  // The percentage is the share of a group that all its bars take together. A group of 40 pixels
  // at 75 percent with two bar series gives bars of 15, starting 5 and 20 pixels into the group.
  const double barWidth = bars ? group * std::clamp(barPercent, 10, 100) / 100.0 / bars : 0;
  int bar = 0;
  for (const TSeriesValues& s : series) {
    if (s.line) continue;
    for (size_t i = 0; i < s.values.size(); ++i) {
      const int left = plot.left + static_cast<int>(group * i + (group - barWidth * bars) / 2 + barWidth * bar);
      const int y = yOf(s.values[i]);
      // The bar spans from the value to the zero line, so negative values hang below it. However
      // narrow the groups get, a bar stays one pixel wide.
      Fill(canvas, RECT{left, std::min(y, zero), left + std::max(1, static_cast<int>(barWidth)), std::max(y, zero)},
           s.color);
    }
    // Counts bar series alone; a line series between two of them leaves no gap.
    ++bar;
  }
  // Lines come in a second pass so that they lie over the bars, with their points at the middle of
  // the groups.
  for (const TSeriesValues& s : series) {
    if (!s.line || s.values.empty()) continue;
    canvas.Pen = ui::TPenState{s.color, 2, ui::TPenStyle::psSolid, ui::TPenMode::pmCopy};
    for (size_t i = 0; i < s.values.size(); ++i) {
      const int x = plot.left + static_cast<int>(group * i + group / 2);
      if (i == 0) canvas.MoveTo(x, yOf(s.values[i]));
      else canvas.LineTo(x, yOf(s.values[i]));
    }
  }
}

}  // namespace

// Starts with an empty description, so chart_ is not null before the first command and PaintTo can
// rely on it. The style lacks WS_VISIBLE: the owner has to show the window.
TChartControl::TChartControl(HWND parent)
    : ui::TWindow(parent, 0, WS_CHILD | WS_CLIPSIBLINGS), chart_(std::make_unique<model::TTarnwellInfo>()) {}

TChartControl::~TChartControl() = default;

std::unique_ptr<TChartControl> TChartControl::Create(HWND parent) {
  if (!parent) return nullptr;
  std::unique_ptr<TChartControl> control = ui::TWindow::Make<TChartControl>(parent);
  if (!control->Handle()) return nullptr;
  return control;
}

std::string TChartControl::Command(const std::string& text) {
  if (text.compare(0, std::char_traits<char>::length(kSetOption), kSetOption) != 0) return {};
  // Read into a new object and moved in after success; an exception from ReadText leaves chart_
  // untouched.
  auto read = std::make_unique<model::TTarnwellInfo>();
  read->ReadText(std::string_view(text).substr(std::char_traits<char>::length(kSetOption)));
  chart_ = std::move(read);
  return "OK";
}

void TChartControl::PaintTo(ui::TCanvas& canvas, const RECT& rect) {
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  Fill(canvas, rect, chart_->color);
  // Title, legend and plot share out this area in that order, and each takes its part off before
  // the next is placed.
  RECT area = rect;
  InflateRect(&area, -6, -6);
  model::TTitleInfo& title = chart_->titles.Title(0);
  if (title.shown && !title.text.empty()) {
    UseFont(canvas, title.font);
    const SIZE size = canvas.TextExtent(title.text);
    canvas.Brush.Style = ui::TBrushStyle::bsClear;
    canvas.TextRect(area, area.left + std::max(0, static_cast<int>(area.right - area.left - size.cx) / 2), area.top,
                    title.text);
    area.top += size.cy + 4;
  }
  const std::vector<TSeriesValues> series = ReadSeries(*chart_);
  area.right = DrawLegend(canvas, area, *chart_, series) - 6;
  // The first series' bar width holds for the bars of all series.
  const int barPercent = chart_->series.Count() ? chart_->series.Items(0).barWidthPercent : 75;
  if (area.right - area.left > 4 && area.bottom - area.top > 4) DrawPlot(canvas, area, series, barPercent);
}

void TChartControl::FireMouse(const char* command, LPARAM point) {
  if (!OnChartEvent) return;
  OnChartEvent(command, "x=" + std::to_string(GET_X_LPARAM(point)) + ";y=" + std::to_string(GET_Y_LPARAM(point)) +
                            ";clname=" + cellName_);
}

void TChartControl::Dispatch(ui::TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(Handle(), &ps);
      ui::TCanvas canvas;
      canvas.SetHandle(dc);
      PaintTo(canvas, ClientRect());
      // The canvas must let the DC go before EndPaint releases it.
      canvas.SetHandle(nullptr);
      EndPaint(Handle(), &ps);
      return;
    }
    case WM_ERASEBKGND:
      // Reports the background as erased: PaintTo fills the whole client area, and erasing first
      // would flicker.
      m.Result = 1;
      return;
    case WM_LBUTTONDOWN:
      FireMouse("mousedown", m.LParam);
      return;
    case WM_LBUTTONUP:
      FireMouse("mouseup", m.LParam);
      return;
    case WM_MOUSEMOVE:
      FireMouse("mousemove", m.LParam);
      return;
    default:
      ui::TWindow::Dispatch(m);
  }
}

}  // namespace tw::view
