/*
 * Works out how a report falls on paper: scale, rows per page, page count, the areas of fixed
 * pagination, centring margins and the canvas mapping for painting. InitPrintInfo copies the print
 * option into a TPrintInfo; CalcPageCount then lays the report out at zoom 1 and settles the page
 * count, which a script may still change. The steps share that TPrintInfo and the model's zoom,
 * and later ones read what earlier ones wrote, so their order matters. Sizes taken from the model
 * follow its current zoom, which is why measuring is wrapped in zoom scopes.
 */
#include "output/print/print_layout.h"

#include <algorithm>
#include <cmath>

#include "core/exception.h"
#include "core/number_text.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/task/task_scripts_seam.h"
#include "output/print/in_cell_print.h"
#include "output/print/planar_page.h"
#include "output/print/printer_access.h"
#include "output/print/report_print.h"
#include "platform/print/printer.h"
#include "platform/win/constants.h"
#include "platform/win/dc.h"
#include "ui/canvas.h"
#include "ui/draw_helpers.h"

namespace tw::output {
namespace {

// Zoom and frozen pane set for a lifetime, put back also when an exception passes.
class TZoomAndPane {
 public:
  // The members take the old zoom and pane before the body changes either. The destructor sets the
  // pane back first; Zoom_ is destroyed after that.
  TZoomAndPane(TReport& model, float h, float v, bool unfreeze)
      : Model_(model), Zoom_(model), Fix_(model.GetFixPoint()) {
    if (unfreeze) model.SetFixPoint({-1, -1});
    model.SetZoom(h, v);
  }
  ~TZoomAndPane() { Model_.SetFixPoint(Fix_); }

 private:
  TReport& Model_;
  TZoomScope Zoom_;
  view::TPoint Fix_;
};

// True for each mode but filling the page. Callers then use the smaller of the two scales, at most
// 1, on both axes, so the form keeps its proportions and is not enlarged.
bool IsAutoFit(const TReport& model) { return model.Option.printMode != model::kPrintModeFillScreen; }

// The data rows of the current unit, the record position put back.
int CountDataRows(model::IReportData2& data) {
  // Steps through each record, so the time grows with the data; a unit without records gives 0.
  const int bookmark = data.GetBookMark();
  int n = 0;
  if (data.First()) {
    do ++n;
    while (data.next());
  }
  data.gotoBookmark(bookmark);
  return n;
}

// A planar report's data on the task's current period and unit.
core::Ref<model::IReportData2> CurrentUnitData(TReport& model) {
  core::Ref<model::IReportData2> data = model.Report()->getData2();
  if (data) SeekCurrentUnit(*model.Report(), *data);
  return data;
}

view::TSize Plus(view::TSize a, view::TSize b) { return {a.Width + b.Width, a.Height + b.Height}; }

// The fixed rows and columns plus the page's area, or the first float group for a page past
// the areas.
view::TSize GetPageAreaSize(TReport& model, const TPrintInfo& info, int page) {
  const view::TSize fixed = model.GetAreaSize(TPageArea{0, 0, info.FixRowCount, info.FixColCount});
  if (page >= 0 && page < static_cast<int>(info.PageAreas.size()))
    return Plus(fixed, model.GetAreaSize(info.PageAreas[static_cast<size_t>(page)]));
  // Also serves the first layout, when BuildPageAreas has not run and the list is still empty.
  // With 2 fixed and 10 float rows it measures the first 12 rows, or the whole report if that is
  // shorter.
  return model.GetAreaSize(TPageArea{0, 0, std::min(info.FixRowCount + info.FloatRowCount, model.GetRowCount()),
                                     std::min(info.FixColCount + info.FloatColCount, model.GetColCount())});
}

// The groups of fixed pagination along one axis: first and last visible index of each group.
std::vector<std::pair<int, int>> Groups(int from, int count, int perGroup, const std::vector<int>& lengths) {
  // A length of 0 means hidden: such a row or column does not count towards a group, though it may
  // lie inside one. From 1 with 2 per group, the lengths 20, 20, 0, 20, 20 give {1, 3} and {4, 4}.
  // perGroup has to be at least 1, which the callers see to.
  std::vector<std::pair<int, int>> groups;
  std::pair<int, int> current{-1, -1};
  int held = 0;
  for (int i = from; i < count; ++i) {
    if (lengths[static_cast<size_t>(i)] == 0) continue;
    if (held == 0) current.first = i;
    current.second = i;
    if (++held == perGroup) {
      groups.push_back(current);
      current = {-1, -1};
      held = 0;
    }
  }
  if (held > 0) groups.push_back(current);
  // One group always comes back, so combining rows with columns gives at least one page; -1 marks
  // it as empty.
  if (groups.empty()) groups.push_back({-1, -1});
  return groups;
}

void RunPageCountScript(TReportPrint& print, TReport& model, TPrintInfo& info) {
  // The handler gets the count as the number "pagecount" and may replace it. Without a script
  // manager or such an event the count stays.
  if (!print.ScriptMgr || !print.ScriptMgr->HasEvent("onPaintReport", "onCalcPrintPageCount")) return;
  model::TScriptEventArgs args;
  args.Report = ReportObjectOf(*model.Report());
  args.Numbers.push_back({"pagecount", info.PageCount});
  print.ScriptMgr->Run("onPaintReport", "onCalcPrintPageCount", args);
  // A handler that cancels (or fails without a word) leaves the page count the layout gave.
  if (args.Cancelled) return;
  for (const auto& [name, value] : args.Numbers)
    if (name == "pagecount") info.PageCount = value;
}

}  // namespace

void InitPrintInfo(TReportPrint& print, TReport& model, TPrintInfo& info, bool toPrinter) {
  try {
    CheckPrinterInstalled(true);
    info.Nested = false;
    info.ColorPrint = false;
    info.IncludeHeaders = true;
    info.InCell = false;
    const model::TrpfPrintOption& o = model.Option;
    // Comes before GetPageSizeAt96 below, so the page is measured on the printer as just set up.
    if (toPrinter) ApplyPrinterSettings(printing::Printer(), o);
    info.ColorPrint = o.colorPrint;
    // The option holds millimetres. CenterOnPage may widen these margins later, so
    // MapPageCanvasFromOption converts the option's values again to get the plain ones.
    const win::RECT m = ui::RectMillimetresToPixels(win::RECT{o.marginLeft, o.marginTop, o.marginRight, o.marginBottom});
    info.Margins = TMargins{m.left, m.top, m.right, m.bottom};
    info.ViewRate = static_cast<double>(o.previewRate);
    info.ScaleX = info.ScaleY = static_cast<float>(o.printRate);
    info.RowsPerPage = o.rowsPerPage;
    info.VCenter = o.vCenter;
    info.HCenter = o.hCenter;
    info.AlwaysHead = o.alwaysHead;
    // Drops the higher bits: 0x0103 gives 3.
    info.SumOnPerPage = o.sumOnPerPage & 0xFF;
    info.PrintZero = o.printZero;
    info.NoPrintRow = o.noPrintRow;
    info.NoPrintCol = o.noPrintCol;
    info.PageHeader = o.pageHeader;
    info.PageTail = o.pageTail;
    info.InplacePlanarRowCount = o.inplacePlanarRowCount;
    info.PageAlignOption = o.pageAlignOption;
    const view::TSize page = GetPageSizeAt96();
    info.PageRect = view::TRect{0, 0, page.Width, page.Height};
    // Needs the margins, scale, rows per page and page rectangle set above.
    CalcPageCount(print, model, info);
  } catch (const core::Exception& e) {
    throw core::Exception("访问打印机失败！\r\n" + e.message());
  }
}

void CalcPageCount(TReportPrint& print, TReport& model, TPrintInfo& info) {
  {
    // Fitting divides the paper by the content's size, so the content is measured at zoom 1 and
    // without a frozen pane, whatever the view shows.
    TZoomAndPane zoom(model, 1, 1, true);
    LayoutPrintInfo(print, model, info);
  }
  if (!model.GetLinkedMasterName().empty()) {
    core::Ref<model::IReport> master = model.Report()->getTask()->getReportByName(model.LinkedMasterName);
    core::Ref<model::IReportData2> data = master ? master->getData2() : core::Ref<model::IReportData2>();
    // A report linked to a master counts one page for each record of the master's current unit,
    // replacing the layout's count: 12 records give 12 pages, no records or no data give 1.
    info.PageCount = 1;
    if (data) {
      // Counting leaves the master where it stood.
      const int mark = data->GetBookMark();
      SeekCurrentUnit(*master, *data);
      info.PageCount = std::max(1, CountDataRows(*data));
      data->gotoBookmark(mark);
    }
  } else if (info.MultiPage == 1) {
    BuildPageAreas(model, info);
  }
  // Runs after all the branches, so the handler sees the final count and nothing here overwrites
  // its answer.
  RunPageCountScript(print, model, info);
}

// Sets the scale, rows per page and page count. In fit mode the scale follows from the content and
// the rows from the scale; otherwise the print rate stands and only the rows of a planar print are
// fitted. CalcPageCount calls it with the model at zoom 1, which the FitScale calls rely on.
void LayoutPrintInfo(TReportPrint& print, TReport& model, TPrintInfo& info) {
  const model::TrpfPrintOption& o = model.Option;
  info.MultiPage = o.multiPage;
  info.PageAreas.clear();
  // Counts below 1 would give blank or endless pages: they count as 1.
  info.FloatRowCount = std::max(1, o.floatRowCount);
  info.FloatColCount = std::max(1, o.floatColCount);
  info.FixRowCount = std::max(0, o.fixRowCount);
  info.FixColCount = std::max(0, o.fixColCount);
  const bool planar = model.IsPlanarPrint();
  // 0 rows per page asks for as many as fit. It is noted now because the steps below overwrite
  // RowsPerPage.
  const bool rowsFree = info.RowsPerPage == 0;
  if (print.IsFitMode()) {
    std::tie(info.ScaleX, info.ScaleY) = FitScale(print, model, info, 0);
    if (rowsFree && planar) FitPlanarScale(print, model, info);
    // Scales of 0.8 across and 1.3 down become 0.8 for both; 1.5 and 2 become 1.
    if (IsAutoFit(model)) info.ScaleX = info.ScaleY = std::min(1.0f, std::min(info.ScaleX, info.ScaleY));
    if (rowsFree && IsAutoFit(model)) {
      TZoomAndPane zoom(model, info.ScaleX, info.ScaleY, false);
      // Evening out the scale changes the height of a row, so the rows are counted again at the
      // final scale. A print that is not planar gets 0.
      info.RowsPerPage = FitRowsPerPage(print, model, info);
    }
  } else {
    // A nested report is fitted to its cell even when the print as a whole keeps its rate.
    if (print.InCellPass && &model != &print.Model) std::tie(info.ScaleX, info.ScaleY) = FitScale(print, model, info, 0);
    // The print rate stays; a planar print takes as many rows as fit at that rate.
    if (rowsFree && planar) {
      TZoomAndPane zoom(model, info.ScaleX, info.ScaleY, false);
      info.RowsPerPage = std::max(0, FitRowsPerPage(print, model, info));
    }
  }
  if (planar) {
    core::Ref<model::IReportData2> data = model.Report()->isReport2() ? CurrentUnitData(model) : nullptr;
    const int rows = data ? CountDataRows(*data) : 0;
    // Rounds up: 25 rows at 10 per page make (25 + 9) / 10 = 3 pages. The test keeps a row count
    // of 0 or less out of the division, and the next line makes that one page.
    info.PageCount = info.RowsPerPage <= 0 ? 0 : (rows + info.RowsPerPage - 1) / info.RowsPerPage;
    info.PageCount = std::max(1, info.PageCount);
  } else {
    // For a MultiPage of 1 this count is provisional; BuildPageAreas replaces it in CalcPageCount
    // unless the report is linked to a master.
    info.PageCount = info.MultiPage == 0 ? LayoutInCellReports(print, model, info) : 1;
  }
  if (info.VCenter || info.HCenter) {
    {
      // Comes last because it measures at the final scale and widens the margins that the fitting
      // above reads.
      TZoomAndPane zoom(model, info.ScaleX, info.ScaleY, false);
      CenterOnPage(print, model, info);
    }
    if (info.NoPrintData) info.PageCount = 1;
  }
}

// Measures the content at the model's current zoom. For a planar print the data row is left out,
// and callers add it once per row on the page. grid, when given, receives the grid's size alone,
// without the headers or the page area's reduction.
view::TSize GetContentSize(TReportPrint& print, TReport& model, const TPrintInfo& info, view::TSize* grid, int page) {
  view::TSize size = model.GetTotalSize();
  view::TSize gridSize = size;
  size = AdjustInCellPlanarRows(print, model, info, size);
  // Taken before the headers are added, so the page area below replaces the grid's share only.
  const view::TSize full = size;
  if (info.IncludeHeaders) {
    const view::TPoint origin = model.GetOrigin();
    size.Width += origin.X;
    size.Height += origin.Y;
    THeadCells& heads = model.GetHeadCells();
    // A header cell may reach beyond the grid; the size grows to its right and bottom edges.
    // Virtual cells do not count.
    for (int i = 0; i < heads.Count(); ++i) {
      core::Ref<model::IContextCell> cell = heads.GetItem(i).GetCell();
      if (!cell || cell->isVirtual()) continue;
      const view::TRect r = cell->GetRect();
      size.Width = std::max(size.Width, r.Right);
      size.Height = std::max(size.Height, r.Bottom);
    }
  }
  if (info.MultiPage == 1) {
    const view::TSize area = GetPageAreaSize(model, info, page);
    // Swaps the whole grid for the page's part and keeps what the headers added: 1050 with a grid
    // of 1000 and an area of 400 gives 1050 - 600 = 450.
    size.Width -= full.Width - area.Width;
    size.Height -= full.Height - area.Height;
  }
  if (model.IsPlanarPrint()) {
    const int dataRow = model.GetDataRow();
    if (dataRow > 0) {
      size.Height -= model.GetRowHeight(dataRow);
      gridSize.Height -= model.GetRowHeight(dataRow);
    }
  }
  if (grid) *grid = gridSize;
  return size;
}

view::TSize GetPageContentSize(TReportPrint& print, TReport& model, const TPrintInfo& info, int page) {
  view::TSize size = GetContentSize(print, model, info, nullptr, page);
  if (model.IsPlanarPrint())
    size.Height += static_cast<int>(std::floor(model.GetDataRowHeight() * model.GetZoom().second * info.RowsPerPage));
  return size;
}

// Divides the printable area by the content, so a width of 600 for content of 750 gives 0.8. The
// two axes are independent here; callers even them out where the mode asks for it.
std::pair<float, float> FitScale(TReportPrint& print, TReport& model, const TPrintInfo& info, int page) {
  view::TSize grid;
  view::TSize content = GetContentSize(print, model, info, &grid, page);
  if (model.IsPlanarPrint()) {
    content.Height += model.GetDataRowHeight() * info.RowsPerPage;
    grid.Height += model.GetDataRowHeight() * info.RowsPerPage;
    if (content.Height == 0) content.Height = 22;
  }
  const int w = info.PageRect.Width() - info.Margins.Left - info.Margins.Right;
  int h = info.PageRect.Height() - info.Margins.Top - info.Margins.Bottom;
  // Headers that do not zoom take their height off the paper, and the grid alone is scaled into
  // the rest. With 1000 free, content 850 and grid 800, the scale is 950 / 800 = 1.1875. Nested
  // reports scale as a whole.
  if (!model.Option.zoomHeaderFontSizeByViewRate && &model == &print.Model) {
    h -= content.Height - grid.Height;
    content.Height = grid.Height;
  }
  // An empty grid scales as one pixel: no division by zero.
  return {static_cast<float>(w) / static_cast<float>(std::max(1, content.Width)),
          static_cast<float>(h) / static_cast<float>(std::max(1, content.Height))};
}

int FitRowsPerPage(TReportPrint& print, TReport& model, const TPrintInfo& info) {
  if (!model.IsPlanarPrint()) return 0;
  const view::TSize content = GetContentSize(print, model, info, nullptr, 0);
  // A page of 1100 with margins of 50 and 50 and content of 200 leaves 800, which holds 36 rows of
  // 22. The result is negative when the content alone is taller than the page.
  const int free = info.PageRect.Height() - content.Height - info.Margins.Top - info.Margins.Bottom;
  const double r = model.GetDataRowHeight() * static_cast<double>(model.GetZoom().second);
  // A data row without height would divide by zero.
  if (r == 0) return 1;
  return static_cast<int>(std::floor(free / r));
}

// Scale and row count depend on each other, so this goes in two passes: the scale found so far
// gives the number of rows, and the content with those rows gives the final scale.
void FitPlanarScale(TReportPrint& print, TReport& model, TPrintInfo& info) {
  // Limits the height scale to the width scale, so the rows are counted at the height they can
  // have once the width fits.
  info.ScaleY = std::min(info.ScaleX, info.ScaleY);
  if (model.KeepSelfRowHeight) {
    info.RowsPerPage = model.Option.rowsPerPage;
  } else {
    TZoomAndPane zoom(model, info.ScaleX, info.ScaleY, false);
    info.RowsPerPage = FitRowsPerPage(print, model, info);
  }
  info.RowsPerPage = std::max(0, info.RowsPerPage);
  std::tie(info.ScaleX, info.ScaleY) = FitScale(print, model, info, 0);
}

void CenterOnPage(TReportPrint& print, TReport& model, TPrintInfo& info) {
  // The plain printable area: the headers' share enters once, through the origin below.
  const int w = info.PageRect.Width() - info.Margins.Left - info.Margins.Right;
  const int h = info.PageRect.Height() - info.Margins.Top - info.Margins.Bottom;
  const view::TSize content = GetPageContentSize(print, model, info, 0);
  // Half of the spare width goes to each side: 700 free with content of 500 adds 100 left and
  // right. Content wider than the page adds 0, so the margins never shrink.
  const int m = info.HCenter ? std::max((w - content.Width) / 2, 0) : 0;
  int o = 0;
  if (info.VCenter) {
    int d = h - content.Height;
    if (!model.Option.zoomHeaderFontSizeByViewRate) d -= model.GetOriginAt1().Y;
    o = std::max(d / 2, 0);
  }
  info.Margins.Left += m;
  info.Margins.Right += m;
  info.Margins.Top += o;
  info.Margins.Bottom += o;
}

// The areas of fixed pagination can differ in size, so a page may get its own scale. Planar
// prints, prints without fixed pagination and prints outside fit mode keep the scale they have.
void FitPageAreaScale(TReportPrint& print, TReport& model, TPrintInfo& info, int page) {
  if (model.IsPlanarPrint() || info.MultiPage == 0 || !print.IsFitMode()) return;
  TZoomAndPane zoom(model, 1, 1, false);
  std::tie(info.ScaleX, info.ScaleY) = FitScale(print, model, info, page);
  if (IsAutoFit(print.Model)) info.ScaleX = info.ScaleY = std::min(1.0f, std::min(info.ScaleX, info.ScaleY));
}

// Each row group is combined with each column group, rows in the outer loop, so pages run across
// the columns first: 2 row groups and 3 column groups make 6 pages, the first three with the same
// rows.
void BuildPageAreas(TReport& model, TPrintInfo& info) {
  info.PageAreas.clear();
  if (info.MultiPage != 1) return;
  std::vector<int> heights, widths;
  {
    // The lengths only tell hidden rows and columns from visible ones. At a small zoom a thin row
    // could round to 0 and be taken for hidden.
    TZoomOne zoom(model.Draw());
    for (int i = 0; i < model.GetRowCount(); ++i) heights.push_back(model.GetRowHeight(i));
    for (int i = 0; i < model.GetColCount(); ++i) widths.push_back(model.GetColWidth(i));
  }
  const auto rows = Groups(info.FixRowCount, model.GetRowCount(), std::max(1, info.FloatRowCount), heights);
  const auto cols = Groups(info.FixColCount, model.GetColCount(), std::max(1, info.FloatColCount), widths);
  // A group without rows (every row fixed) prints the fixed rows alone: an empty area after
  // them rather than a blank page.
  auto area = [](std::pair<int, int> g, int after) {
    // The count spans hidden rows inside the group as well: {1, 3} becomes first 1, count 3.
    return g.first < 0 ? std::pair<int, int>{after, 0} : std::pair<int, int>{g.first, g.second - g.first + 1};
  };
  for (const auto& r : rows)
    for (const auto& c : cols) {
      const auto [firstRow, rowCount] = area(r, std::min(info.FixRowCount, model.GetRowCount()));
      const auto [firstCol, colCount] = area(c, std::min(info.FixColCount, model.GetColCount()));
      info.PageAreas.push_back(TPageArea{firstCol, firstRow, rowCount, colCount});
    }
  info.PageCount = static_cast<int>(info.PageAreas.size());
}

namespace {

// Puts the logical origin at the corner inside the margins. On the printer one unit is a 96-dpi
// pixel, stretched by the printer's scale. On screen the view rate moves only the origin, so a
// margin of 40 at rate 1.5 starts at 60, and the units stay screen pixels.
void MapWithMargins(const TPrintInfo& info, const TMargins& margins, bool toPrinter, ui::TCanvas& canvas) {
  win::HDC dc = canvas.Handle();
  // Has to precede the extents: Windows ignores them in the fixed mapping modes, and this mode
  // lets the axes scale separately.
  win::SetMapMode(dc, win::MM_ANISOTROPIC);
  win::SetWindowOrgEx(dc, 0, 0, nullptr);
  double sx = 1, sy = 1, v = info.ViewRate;
  if (toPrinter) {
    const TPrinterScale scale = GetPrinterScale();
    sx = scale.X;
    sy = scale.Y;
    v = 1;
    // Extents are whole numbers, so the scale is given as a ratio to 5000 to keep its fraction:
    // 6.25 becomes 31250 to 5000.
    win::SetWindowExtEx(dc, 5000, 5000, nullptr);
    win::SetViewportExtEx(dc, core::RoundEven(sx * 5000), core::RoundEven(sy * 5000), nullptr);
  } else {
    // One unit is one screen pixel, whatever mapping the canvas had before.
    win::SetWindowExtEx(dc, 1, 1, nullptr);
    win::SetViewportExtEx(dc, 1, 1, nullptr);
  }
  win::SetViewportOrgEx(dc, core::RoundEven((info.PageRect.Left + margins.Left) * v * sx),
                        core::RoundEven((info.PageRect.Top + margins.Top) * v * sy), nullptr);
}

}  // namespace

void MapPageCanvas(const TPrintInfo& info, bool toPrinter, ui::TCanvas& canvas) {
  MapWithMargins(info, info.Margins, toPrinter, canvas);
}

// Maps with the option's own margins instead of those in info, so what is painted under this
// mapping does not shift with centring.
void MapPageCanvasFromOption(TReport& model, const TPrintInfo& info, bool toPrinter, ui::TCanvas& canvas) {
  const model::TrpfPrintOption& o = model.Option;
  const win::RECT m = ui::RectMillimetresToPixels(win::RECT{o.marginLeft, o.marginTop, o.marginRight, o.marginBottom});
  MapWithMargins(info, TMargins{m.left, m.top, m.right, m.bottom}, toPrinter, canvas);
}

}  // namespace tw::output
