/*
 * Paints one page of a report on a printer or preview canvas. PaintPageWithScript maps the canvas,
 * offers the page to a script, then positions the data and calls PaintReportPage, which sets
 * origin and zoom and picks the planar, fixed-area or whole-grid painter. The grid painter takes a
 * cell's text and borders, filters and trims them, and hands both to PaintCell, with the header
 * cells last. Zoom, row sizes and header places live in the model and are changed while painting,
 * so rectangles depend on the zoom set at that moment, and guards put the state back.
 */
#include "output/print/page_paint.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <vector>

#include "core/number_text.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/cells/context_cell.h"
#include "model/task/task_scripts_seam.h"
#include "output/print/drawing_snapshot.h"
#include "output/print/in_cell_print.h"
#include "output/print/page_footer.h"
#include "output/print/planar_page.h"
#include "output/print/print_layout.h"
#include "output/print/report_print.h"
#include "ui/canvas.h"

namespace tw::output {

view::TBorderLine EmptyBorder() {
  view::TBorderLine line;
  line.Color = 0xFFFFFF;
  line.Width = 0;
  line.PenStyle = view::kPenNone;
  return line;
}

namespace {

// Compares positions, not wrapper pointers; a null first cell matches nothing.
bool SamePosition(model::IContextCell* a, model::IContextCell& b) {
  return a && a->getRow() == b.getRow() && a->getCol() == b.getCol();
}

// Zoom-1 heights of the rows and widths of the columns.
struct TAxes {
  std::vector<int> Rows, Cols;
  explicit TAxes(TReport& model) {
    // The zoom is 1 only while the constructor runs. The copied sizes therefore tell a hidden row
    // or column (size 0) regardless of the page's zoom.
    TZoomOne zoom(model.Draw());
    for (int i = 0; i < model.GetRowCount(); ++i) Rows.push_back(model.GetRowHeight(i));
    for (int i = 0; i < model.GetColCount(); ++i) Cols.push_back(model.GetColWidth(i));
  }
};

// Tests the half-open range from..to, cut to the vector's bounds. An empty range gives true, so
// callers must rule out the first or last row themselves before asking.
bool AllZero(const std::vector<int>& v, int from, int to) {
  for (int i = std::max(from, 0); i < std::min(to, static_cast<int>(v.size())); ++i)
    if (v[static_cast<size_t>(i)] != 0) return false;
  return true;
}

}  // namespace

// With zoom 0.5 and an origin Y of 40 the shift is (2 - 1) * 40 = 40; with zoom 2 it is (0.5 - 1)
// * 40 = -20, so the grid moves up. Zoom 0 returns early because it would divide by zero.
int GridShift(TReport& model, const TPrintInfo& info) {
  if (model.Option.zoomHeaderFontSizeByViewRate || info.Nested) return 0;
  const float zv = model.GetZoom().second;
  if (zv == 0) return 0;
  return core::RoundEven((1.0 / zv - 1) * model.GetOrigin().Y);
}

void PaintCell(TReportPrint& print, TReport& model, const TPrintInfo& info, model::IContextCell& cell, bool hasData,
               bool toPrinter, ui::TCanvas& canvas, std::string text, const view::TRect& rect,
               view::TBorderBlock borders) {
  // The row and column ends are one past the cell's last, so an end equal to the count means the
  // cell touches the outer edge. The borders came by value, so the caller's block stays as it was.
  if (info.InCell) {
    if (cell.getRow() == 0) borders.Top = EmptyBorder();
    if (cell.getCol() == 0) borders.Left = EmptyBorder();
    if (cell.GetRowEnd() >= model.GetRowCount()) borders.Bottom = EmptyBorder();
    if (cell.GetColEnd() >= model.GetColCount()) borders.Right = EmptyBorder();
  }
  // Replaces the text the caller passed: fixed cells show their own text and all others go blank,
  // total cells included, which FilterDisplayText alone would leave since it clears only data
  // cells.
  if (info.NoPrintData) text = cell.isFixCell() ? cell.getDisplayText() : "";
  TZoomScope keepZoom(model);
  model::TCell* base = cell.GetBaseCell();
  const model::TFontRec font = cell.GetFont();
  // The cell's own font comes back after the cell, also when drawing raises.
  struct TFontBack {
    model::TCell* base;
    model::TFontRec font;
    bool changed = false;
    ~TFontBack() {
      if (changed && base) base->SetFontRec(font);
    }
  } back{base, font};
  uint32_t state = model::kStatePrinting;
  // Header cells are scaled through the zoom. Other cells keep the page zoom and get a printed
  // font size written into their base cell; without a base cell the font stays as it is.
  if (cell.IsHeaderCell()) {
    const std::pair<float, float> z = print.GetHeaderZoom(toPrinter);
    model.SetZoom(z.first, z.second);
  } else {
    const int size = print.GetCellFontSize(font.size, toPrinter);
    if (size != font.size && base) {
      model::TFontRec sized = font;
      sized.size = size;
      // Set before the font is written, so the destructor restores it even if SetFontRec raises
      // half way.
      back.changed = true;
      base->SetFontRec(sized);
    }
    if (!model.Option.zoomCellFontSizeByViewRate) state |= model::kStateNoFontZoom;
  }
  // Filling the page stretches the axes apart; text grows with the smaller one, so a text that
  // fits its cell on the sheet fits it on paper (the rectangle is already placed).
  const std::pair<float, float> zoom = model.GetZoom();
  // Zoom (0.8, 1.0) becomes (0.8, 0.8) for this cell; keepZoom brings the page's own pair back on
  // return.
  if (zoom.first != zoom.second) model.SetZoom(std::min(zoom.first, zoom.second), std::min(zoom.first, zoom.second));
  if (!hasData) state |= model::kStateNoBox;
  if (info.ColorPrint) state |= model::kStateColorPrint;
  for (view::TBorderLine* line : {&borders.Left, &borders.Top, &borders.Right, &borders.Bottom})
    if (line->Double == 2) line->PenStyle = view::kPenNone;  // kind 2 does not print
  cell.DrawWithBorders(canvas, static_cast<int>(state), rect, text, borders);
}

// The displayed text is tested, not the stored value, so a small number shown as "0.00" is cleared
// as well. The parse default of -1 keeps text that is no number from counting as zero.
void FilterDisplayText(const TPrintInfo& info, model::IContextCell& cell, std::string& text) {
  if (info.NoPrintData && cell.isDataCell()) {
    text.clear();
    return;
  }
  const char type = cell.getDataType();
  if (!info.PrintZero && cell.isDataCell() && (type == 'I' || type == 'N') &&
      core::ParseFloatDefDouble(text, -1) == 0)
    text.clear();
}

void AdjustCellBorders(TReport& model, model::IContextCell& cell, view::TBorderBlock& borders,
                       const TPrintInfo& info, int area) {
  // A header cell that holds data keeps its borders; any other header cell loses all four. Neither
  // goes through the grid rules below.
  if (cell.IsHeaderCell()) {
    if (!cell.isDataCell()) borders = view::TBorderBlock{EmptyBorder(), EmptyBorder(), EmptyBorder(), EmptyBorder()};
    return;
  }
  const int row = cell.getRow(), col = cell.getCol();
  const int rowEnd = cell.GetRowEnd(), colEnd = cell.GetColEnd();
  const int lastRow = model.GetRowCount() - 1, lastCol = model.GetColCount() - 1;
  if (!info.PageAreas.empty()) {
    // A page index past the last area falls back to the last area instead of reading outside the
    // vector.
    const TPageArea& a = info.PageAreas[static_cast<size_t>(std::clamp(area, 0, static_cast<int>(info.PageAreas.size()) - 1))];
    // FirstRow 5 with 10 rows closes at row 14. An area without rows closes at the row before it,
    // here row 4, and never below 0; columns work the same way.
    const int areaLastRow = a.RowCount > 0 ? a.FirstRow + a.RowCount - 1 : std::max(0, a.FirstRow - 1);
    const int areaLastCol = a.ColCount > 0 ? a.FirstCol + a.ColCount - 1 : std::max(0, a.FirstCol - 1);
    // Read every neighbour before anything else: fetching another position may rebind the
    // wrapper this cell came as.
    const bool closesRows = SamePosition(model.GetContextCell(areaLastRow, col).get(), cell) || rowEnd - 1 == areaLastRow;
    // A cell closes the area when the area's last column in its row is the cell itself, or when
    // the cell ends there: colEnd 8 closes an area whose last column is 7.
    const bool closesCols = SamePosition(model.GetContextCell(row, areaLastCol).get(), cell) || colEnd - 1 == areaLastCol;
    // The area closes with the report's outer frame.
    const view::TBorderLine frameBottom = model.GetContextCell(lastRow, col)->GetBorderLine(3);
    const view::TBorderLine frameRight = model.GetContextCell(row, lastCol)->GetBorderLine(2);
    // Only bottom and right are decided here; with fixed pagination the top and left lines stay as
    // the cell has them.
    borders.Bottom = closesRows ? frameBottom : EmptyBorder();
    borders.Right = closesCols ? frameRight : EmptyBorder();
    return;
  }
  const TAxes axes(model);
  // Row 0 is excluded because AllZero is true for the empty range above it, which would drop the
  // top line of the grid's first row.
  if (row != 0 && AllZero(axes.Rows, 0, row)) borders.Top = EmptyBorder();
  if (col != 0 && AllZero(axes.Cols, 0, col)) borders.Left = EmptyBorder();
  if (rowEnd - 1 < lastRow) {
    // When only hidden rows follow, the cell is the last to show and takes over the frame's bottom
    // line. With 10 rows of which 8 and 9 are hidden, a cell with rowEnd 8 gets the line of row 9.
    // A cell that reaches the last row keeps its own.
    if (AllZero(axes.Rows, rowEnd, lastRow + 1)) borders.Bottom = model.GetContextCell(lastRow, col)->GetBorderLine(3);
    else borders.Bottom = EmptyBorder();
  }
  if (colEnd - 1 < lastCol) {
    if (AllZero(axes.Cols, colEnd, lastCol + 1)) borders.Right = model.GetContextCell(row, lastCol)->GetBorderLine(2);
    else borders.Right = EmptyBorder();
  }
}

void PaintHeaderCells(TReportPrint& print, TReport& model, ui::TCanvas& canvas, bool toPrinter, TPrintInfo& info,
                      const THeaderPass& pass) {
  // The page zoom must be read before the header zoom replaces it: the grid width and the header
  // tops below are measured with it. A grid 500 wide at zoom 0.8 gives g = 400.
  const std::pair<float, float> pageZoom = model.GetZoom();
  const int g = core::RoundEven(model.GetTotalWidthAt1() * static_cast<double>(pageZoom.first));
  const view::TPoint o = model.GetOrigin();
  TZoomScope keep(model);
  print.PrepareHeaders(model, toPrinter);
  const std::pair<float, float> headZoom = print.GetHeaderZoom(toPrinter);
  model.SetZoom(headZoom.first, headZoom.second);
  THeadCells& heads = model.GetHeadCells();
  for (int i = 0; i < heads.Count(); ++i) {
    THeadCellInfo& item = heads.GetItem(i);
    core::Ref<model::IContextCell> cell = item.GetCell();
    if (!cell || cell->isVirtual()) continue;
    // A header below the grid follows pass.Bottom, every other one pass.Top.
    if (item.Below ? !pass.Bottom : !pass.Top) continue;
    std::string text = cell->getDisplayText();
    FilterDisplayText(info, *cell, text);
    view::TRect r1 = item.GetTextRect(canvas, text);
    // The text is measured twice: r1 at the header zoom gives the size, r2 at the page zoom gives
    // the top. The header zoom must be back before the cell is drawn.
    model.SetZoom(pageZoom.first, pageZoom.second);
    const view::TRect r2 = item.GetTextRect(canvas, text);
    model.SetZoom(headZoom.first, headZoom.second);
    r1 = item.PlaceInWidth(r1, o.X, g);
    // Bottom moves first because it needs the old Top. With r1 from 10 to 30 and r2.Top 16 the
    // result is 16 to 36, still 20 high.
    r1.Bottom += r2.Top - r1.Top;
    r1.Top = r2.Top;
    if (item.Below) {
      // The height is taken before Top is overwritten, so a header below the grid moves without
      // being stretched.
      const int height = r1.Height();
      r1.Top = pass.BelowTop(item);
      r1.Bottom = r1.Top + height;
    }
    view::TBorderBlock borders = cell->GetBorders();
    if (pass.AdjustBorders) AdjustCellBorders(model, *cell, borders, info, pass.Area);
    PaintCell(print, model, info, *cell, true, toPrinter, canvas, text, r1, borders);
  }
}

void PaintGridPage(TReportPrint& print, TReport& model, ui::TCanvas& canvas, bool toPrinter, TPrintInfo& info, int a) {
  // A cell can be reached from several grid positions; its name is recorded so that it is painted
  // once.
  std::set<std::string> painted;
  const TAxes axes(model);
  const int shift = GridShift(model, info);
  int gridBottom = 0;
  bool anyCell = false;
  for (int row = 0; row < model.GetRowCount(); ++row) {
    // Rows of height 0 are left out entirely. PaintMultiPageArea relies on this to print just its
    // area.
    if (axes.Rows[static_cast<size_t>(row)] == 0) continue;
    for (int col = 0; col < model.GetColCount(); ++col) {
      core::Ref<model::IContextCell> cell = model.GetContextCell(row, col);
      if (!cell) continue;
      view::TRect rect = cell->GetRect();
      rect.Top += shift;
      rect.Bottom += shift;
      // Ends up as the shifted bottom of the last cell fetched in a visible row, which is where
      // headers below the grid attach.
      gridBottom = rect.Bottom;
      anyCell = true;
      model.DrawCollapsedCellLine(*cell, canvas, rect);
      const std::string name = cell->getname();
      // A hidden column is skipped without recording the name, so a cell also reached from a later
      // visible column is still painted there.
      if (axes.Cols[static_cast<size_t>(col)] == 0 || painted.count(name)) continue;
      std::string text = cell->getDisplayText();
      FilterDisplayText(info, *cell, text);
      view::TBorderBlock borders = cell->GetBorders();
      AdjustCellBorders(model, *cell, borders, info, a);
      // The neighbours read above may have rebound the wrapper: fetch the cell again.
      cell = model.GetContextCell(row, col);
      PaintCell(print, model, info, *cell, true, toPrinter, canvas, text, rect, borders);
      painted.insert(name);
    }
  }
  if (!info.Nested && info.IncludeHeaders) {
    // These values are captured now because BelowTop is called while PaintHeaderCells has the
    // header zoom set.
    const double zv = model.GetZoom().second;
    const int originY = model.GetOrigin().Y;
    const int gridHeightAt1 = model.GetTotalSizeAt1().Height;
    const bool scaled = model.Option.zoomHeaderFontSizeByViewRate || info.Nested;
    THeaderPass pass;
    // AlwaysHead 1 repeats both header groups on each page and 2 only the top one. Otherwise the
    // top group prints on the first page and the bottom group on the last: with PageCount 3 that
    // is a = 2.
    pass.Top = info.AlwaysHead == 1 || info.AlwaysHead == 2 || a == 0;
    pass.Bottom = info.AlwaysHead == 1 || info.PageCount == a + 1;
    pass.Area = a;
    pass.BelowTop = [&](const THeadCellInfo& item) {
      if (!scaled) return gridBottom + item.Gap;
      const int gap = core::RoundEven(item.Gap * zv);
      const int top = core::RoundEven(gridHeightAt1 * zv) + originY + gap;
      // A grid 1000 high at zv 0.5 with origin 20 and gap 10 gives 500 + 20 + 5 = 525. If the
      // painted cells reach down to 530, the header goes to 535 instead, so it does not overlap
      // them.
      return anyCell && top < gridBottom ? gridBottom + gap : top;
    };
    PaintHeaderCells(print, model, canvas, toPrinter, info, pass);
  }
  model.LayoutHeadersToGrid();
}

// Prints an area by setting the rows and columns outside it to size 0 and painting what is left as
// an ordinary grid. It must run under the guard of PaintReportPage, since it does not restore the
// sizes itself.
void PaintMultiPageArea(TReportPrint& print, TReport& model, ui::TCanvas& canvas, bool toPrinter, TPrintInfo& info,
                        int page) {
  if (info.PageAreas.empty()) return;
  const TPageArea area = info.PageAreas[static_cast<size_t>(std::clamp(page, 0, static_cast<int>(info.PageAreas.size()) - 1))];
  if (area.FirstRow < 0 || area.FirstCol < 0) return;
  // The drawing guard of the page puts every size and header place back.
  const TAxes axes(model);
  // Read before rows are hidden, while the height still covers the whole grid; the header test
  // below compares against this old bottom.
  const int gridBottomAt1 = model.GetTotalSizeAt1().Height + model.GetOriginAt1().Y;
  int hiddenHeight = 0;
  for (int row = 0; row < model.GetRowCount(); ++row) {
    // The fixed rows repeat on each area's page. With 2 fixed rows and an area of 5 rows from row
    // 10, rows 0, 1 and 10 to 14 stay.
    const bool keep = row < info.FixRowCount || (row >= area.FirstRow && row < area.FirstRow + area.RowCount);
    if (!keep && axes.Rows[static_cast<size_t>(row)] != 0) {
      hiddenHeight += axes.Rows[static_cast<size_t>(row)];
      model.SetRowHeightAt1(row, 0);
    }
  }
  for (int col = 0; col < model.GetColCount(); ++col) {
    const bool keep = col < info.FixColCount || (col >= area.FirstCol && col < area.FirstCol + area.ColCount);
    if (!keep && axes.Cols[static_cast<size_t>(col)] != 0) model.SetColWidthAt1(col, 0);
  }
  THeadCells& heads = model.GetHeadCells();
  for (int i = 0; i < heads.Count(); ++i) {
    THeadCellInfo& item = heads.GetItem(i);
    // Headers below the grid move up by the height that was hidden, which keeps their distance to
    // the shortened grid: with 300 hidden, a top of 700 becomes 400.
    if (item.Rect.Top >= gridBottomAt1) model.MoveHeader(item, 0, -hiddenHeight);
  }
  print.PrepareHeaders(model, toPrinter);
  PaintGridPage(print, model, canvas, toPrinter, info, page);
}

void PaintReportPage(TReportPrint& print, TReport& model, TPrintInfo& info, bool toPrinter, int bookmark, int page,
                     ui::TCanvas& canvas) {
  // Zoom, origin, frozen pane, sizes, header places: all put back after the page.
  TDrawingGuard guard(model.Report().get());
  const std::vector<view::TRect> headRects = [&] {
    std::vector<view::TRect> rects;
    THeadCells& heads = model.GetHeadCells();
    for (int i = 0; i < heads.Count(); ++i) rects.push_back(heads.GetItem(i).Rect);
    return rects;
  }();
  // Declared after guard and headRects, so it is destroyed first, while the saved rectangles and
  // the model are still there. The index test covers a header count that changed during painting.
  struct Heads {
    TReport& m;
    const std::vector<view::TRect>& rects;
    ~Heads() {
      THeadCells& heads = m.GetHeadCells();
      for (int i = 0; i < heads.Count() && i < static_cast<int>(rects.size()); ++i) heads.GetItem(i).Rect = rects[static_cast<size_t>(i)];
    }
  } heads{model, headRects};
  model.SetFixPoint({-1, -1});
  MapPageCanvas(info, toPrinter, canvas);
  if (!info.IncludeHeaders) model.SetOrigin({0, 0});
  // The area's scale is fitted before the zoom is built from ScaleX and ScaleY.
  if (!model.IsPlanarPrint() && info.MultiPage != 0) FitPageAreaScale(print, model, info, page);
  const double v = toPrinter ? 1.0 : info.ViewRate;
  // ScaleX 0.8 at a view rate of 1.5 gives zoom 1.2 in a preview and 0.8 on the printer.
  model.SetZoom(static_cast<float>(info.ScaleX * v), static_cast<float>(info.ScaleY * v));
  if (model.IsPlanarPrint()) PaintPlanarPage(print, model, info, toPrinter, bookmark, page, canvas);
  else if (info.MultiPage != 0) PaintMultiPageArea(print, model, canvas, toPrinter, info, page);
  else PaintGridPage(print, model, canvas, toPrinter, info, 0);
  // Pages count from 0 here and from 1 in the footer.
  PaintPageFooter(model, info, toPrinter, page + 1, canvas);
  PaintLinkedReports(print, model, info, toPrinter, page, canvas);
}

void PaintPageWithScript(TReportPrint& print, TReport& model, TPrintInfo& info, bool toPrinter, int page,
                         ui::TCanvas& canvas) {
  // Mapped before the script runs, so a script that draws finds the canvas already set for the
  // page.
  MapPageCanvasFromOption(model, info, toPrinter, canvas);
  const double v = toPrinter ? 1.0 : info.ViewRate;
  char option[96];
  // For page 0 at rate 1 on a printer this gives "pageindex=0;viewrate=1.00;painttoprinter=true".
  // An overlong text is cut, not written past the buffer.
  std::snprintf(option, sizeof option, "pageindex=%d;viewrate=%.2f;painttoprinter=%s", page, v,
                toPrinter ? "true" : "false");
  bool defaultDraw = true;
  if (print.ScriptMgr && print.ScriptMgr->HasEvent("onPaintReport", "onPaintReport")) {
    model::TScriptEventArgs args;
    args.Canvas = &canvas;
    args.Report = ReportObjectOf(*model.Report());
    // Preset to true, so a script that leaves the flag alone gets the normal page.
    args.Flag("defaultdraw") = true;
    args.Flag("isprint") = true;
    args.Text("option") = option;
    print.ScriptMgr->Run("onPaintReport", "onPaintReport", args);
    defaultDraw = args.Flag("defaultdraw");
  }
  // A page the script took over still gets its footer, but no data is positioned and no linked
  // reports are painted.
  if (!defaultDraw) {
    PaintPageFooter(model, info, toPrinter, page + 1, canvas);
    return;
  }
  // The data must stand on the page's record before any cell is asked for its text. Only the
  // planar painter uses the bookmark itself.
  const int bookmark = PositionPageData(print, model, info, page);
  PaintReportPage(print, model, info, toPrinter, bookmark, page, canvas);
}

}  // namespace tw::output
