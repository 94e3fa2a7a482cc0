/*
 * Makes a chart description ready to draw by working on a copy, series by series. Dynamic points
 * are first expanded into single points, and only then are values read from the cells, because the
 * new points carry nothing but a reference and a text until that second pass. GetRunTimeChartText
 * runs the same path on a temporary chart and writes it out as text.
 */
#include "model/report/run_time_chart.h"

#include <vector>

#include "core/key_value.h"
#include "model/cells/context_cell.h"
#include "model/chart/tarnwell.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "model/report/report_fields.h"

namespace tw::model {

namespace {

std::vector<std::string> AreaReferences(TReport& report, const std::string& area) {
  std::vector<std::string> references;
  const std::string expanded = ExpandChartArea(report, area, false);
  if (!expanded.empty()) core::CutStrToList(expanded, ",", &references);
  return references;
}

// Each dynamic point is replaced, where it stood, by the points of its areas.
void ExpandDynamicPoints(TReport& report, TDataSource& points) {
  int k = 0;
  while (k < points.Count()) {
    const TDynamicPointInfo* dynamic = points.Items(k).dynamic.get();
    if (!dynamic) {
      ++k;
      continue;
    }
    // Both areas are read before the delete, since the dynamic info belongs to the point and is
    // gone with it.
    const std::vector<std::string> values = AreaReferences(report, dynamic->zbs);
    const std::vector<std::string> texts = AreaReferences(report, dynamic->texts);
    points.Delete(k);
    int inserted = 0;
    for (size_t i = 0; i < values.size(); ++i) {
      // An empty reference gives no point, yet i still advances, so values and texts stay paired
      // by place. For values A1, '', A3 the points are A1 with texts[0] and A3 with texts[2].
      if (values[i].empty()) continue;
      TPointInfo& point = points.InsertPoint(k + inserted++);
      point.zb = values[i];
      point.text = i < texts.size() ? texts[i] : std::string();
    }
    // Steps over the new points. With k = 2 and two inserted, k becomes 4, the point after the old
    // one; with none inserted k stays, as the next point has moved into its place.
    k += inserted;
  }
}

void FillPointValues(TReport& report, TDataSource& points) {
  for (int i = 0; i < points.Count(); ++i) {
    TPointInfo* point = points.Items(i).point.get();
    if (!point || point->zb.empty()) continue;
    const TContextCell* cell = report.GetDraw().getContextCellByName(point->zb);
    if (!cell || !cell->IsDataCell()) continue;
    // An empty cell value leaves the value copied from the description in place, as do an unknown
    // name and a cell that is not a data cell.
    if (std::string value = cell->GetValue(); !value.empty()) point->value = value;
  }
}

}  // namespace

void MakeRunTimeChart(TReport& report, TTarnwellInfo& description, TTarnwellInfo& target) {
  target.Assign(description);
  for (int s = 0; s < target.series.Count(); ++s) {
    TDataSource& points = target.series.Items(s).dataSource;
    ExpandDynamicPoints(report, points);
    FillPointValues(report, points);
  }
}

std::string GetRunTimeChartText(TReport& report, TTarnwellInfo& description) {
  TTarnwellInfo chart;
  // Assign keeps the target's own name, so the temporary chart is named beforehand.
  chart.SetName(description.Name());
  MakeRunTimeChart(report, description, chart);
  return chart.WriteText();
}

}  // namespace tw::model
