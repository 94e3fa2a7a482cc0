/*
 * Wraps one report's drawing for printing: it measures the headers floating around the grid, gives
 * sizes and positions of columns, rows and page areas, and answers questions about planar
 * printing. Binding a report measures its headers at zoom 1 and keeps each centre as a share of
 * the grid width; the layout later turns that share into a position for whatever width it is
 * given. The drawing is shared state: zoom and frozen pane are changed on it in place and put back
 * by scope objects. The size, zoom and position calls need a bound report, because they reach the
 * drawing through it.
 */
#include "output/print/print_model.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/report/report_draw2.h"
#include "ui/canvas.h"

namespace tw::output {

// The zooms are read in the initialisers, before the body overwrites them. Scopes may nest: an
// inner one saves 1 and puts back 1, and the outermost brings back the real zoom.
TZoomOne::TZoomOne(model::IReportDraw& draw) : Draw_(draw), H_(draw.getZoomh()), V_(draw.getZoomv()) {
  Draw_.setZoomh(1);
  Draw_.setZoomv(1);
}

TZoomOne::~TZoomOne() {
  Draw_.setZoomh(H_);
  Draw_.setZoomv(V_);
}

TZoomScope::TZoomScope(TReport& model) : Model_(model), Zoom_(model.GetZoom()) {}
TZoomScope::~TZoomScope() { Model_.SetZoom(Zoom_.first, Zoom_.second); }

namespace {

// Frozen pane off for a lifetime.
class TNoFixPoint {
 public:
  explicit TNoFixPoint(model::IReportDraw& draw) : Draw_(draw), Row_(draw.GetFixRow()), Col_(draw.GetFixCol()) {
    Draw_.SetFixRowCol(-1, -1);
  }
  ~TNoFixPoint() { Draw_.SetFixRowCol(Row_, Col_); }

 private:
  model::IReportDraw& Draw_;
  int Row_, Col_;
};

// The header rule: right and centre alignment against the width, otherwise its relative place.
int PlacedLeft(model::THoriAlignOption align, int x0, int width, int w, double relX, bool roundOnce) {
  switch (align) {
    case model::THoriAlignOption::alignright: return x0 + width - w;
    // The integer division drops half a pixel when the difference is odd. A header wider than the
    // grid gives a negative difference and sticks out on both sides.
    case model::THoriAlignOption::alignCenter: return x0 + (width - w) / 2;
    default:
      // The two roundings can differ by a pixel when the header's width is odd. With width 100,
      // relX 0.304 and w 51, rounding once gives 4.9, so 5, while rounding apart gives 30 - 26 =
      // 4.
      if (roundOnce) return x0 + core::RoundEven(width * relX - w / 2.0);
      return x0 + core::RoundEven(width * relX) - core::RoundEven(w / 2.0);
  }
}

}  // namespace

void THeadCellInfo::Init() {
  model::IReportDraw& draw = Owner_->Owner->Draw();
  TZoomOne zoom(draw);
  TNoFixPoint unfrozen(draw);
  Rect = GetCell()->GetRect();
  const view::TPoint origin = draw.GetTopLeftPt();
  const int gridBottom = draw.GetVisibleRowsHeight() + origin.Y;
  // A header that only overlaps the grid's bottom edge already counts as below. With the grid
  // ending at 500 and a header from 490 to 510, the distance is -10 and Gap becomes 5; above the
  // grid, Gap has no such minimum and turns negative on overlap.
  Below = gridBottom < Rect.Bottom;
  int t = draw.GetVisibleColsWidth();
  // A grid without visible width would make the division below fail, so 10 stands in for it.
  if (t < 1) t = 10;
  // With the origin at 40, a grid 400 wide and a header from 140 to 240, the centre 190 gives (190
  // - 40) / 400 = 0.375.
  RelX = (core::RoundEven((Rect.Left + Rect.Right) / 2.0) - origin.X) / static_cast<double>(t);
  Gap = Below ? std::max(Rect.Top - gridBottom, 5) : origin.Y - Rect.Bottom;
}

core::Ref<model::IContextCell> THeadCellInfo::GetCell() const {
  return Owner_->Owner->Draw().getContextHeader(Index);
}

// Works on a copy: the stored Rect stays as it is, and the width, top and bottom come from the
// rectangle passed in. The alignment is read from the cell at the time of the call.
view::TRect THeadCellInfo::PlaceInWidth(const view::TRect& rect, int x0, int width) const {
  view::TRect r = rect;
  const int w = r.Right - r.Left;
  r.Left = PlacedLeft(GetCell()->getHeaderHoriAlign(), x0, width, w, RelX, true);
  r.Right = r.Left + w;
  return r;
}

// Sets the unscaled font. Callers scale Font.Height afterwards, so this has to run first; on false
// the canvas keeps the font it had.
bool THeadCellInfo::SetTextFont(model::IContextCell& cell, ui::TCanvas& canvas) const {
  if (cell.IsImageCell() || cell.IsLineCell()) return false;
  const model::TFontRec font = cell.GetFont();
  canvas.Font.Name = font.name;
  canvas.Font.Style = font.style;
  canvas.Font.Color = font.color;
  canvas.Font.SetSize(font.size);
  return true;
}

view::TRect THeadCellInfo::GetTextRect(ui::TCanvas& canvas, const std::string& text) const {
  view::TRect r = Rect;
  core::Ref<model::IContextCell> cell = GetCell();
  TReport& model = *Owner_->Owner;
  const auto [zh, zv] = model.GetZoom();
  const bool zoomFonts = model.Option.zoomHeaderFontSizeByViewRate;
  // SetTextFont stands first in the condition so that the canvas gets the font even for an empty
  // text; only the scaling and the narrowing are then skipped.
  if (SetTextFont(*cell, canvas) && !text.empty()) {
    // The canvas works in 96-dpi units, the screen's: the font needs no other factor.
    const double h = canvas.Font.Height;
    canvas.Font.Height = zoomFonts ? core::RoundEven(h * zv)
                                   : core::RoundEven(static_cast<double>(model.Option.headerFontSizeRate) * h);
    const int w = canvas.TextWidth(LongestLine(text));
    switch (cell->GetTextLayout().horzAlign) {
      case 0: r.Right = r.Left + w; break;
      case 1: r.Left = r.Right - w; break;
      case 2: {
        // Text wider than the header makes d negative, and the rectangle grows evenly to both
        // sides: width 100 and text 140 give d = -20.
        const int d = (r.Right - r.Left - w) / 2;
        r.Left += d;
        r.Right -= d;
        break;
      }
      default: break;
    }
  }
  const view::TRect unscaled = r;
  r = ScaleRect(r, zh, zv);
  if (!zoomFonts) {
    r.Top = unscaled.Top;
    r.Bottom = unscaled.Bottom;
  }
  return r;
}

view::TRect THeadCellInfo::GetInsertPrintTextRect(ui::TCanvas& canvas, const std::string& text,
                                                  bool keepUnscaled) const {
  core::Ref<model::IContextCell> cell = GetCell();
  const model::TrpfInsertPrintOption option = Owner_->Owner->Report()->GetInsertPrintOption();
  if (SetTextFont(*cell, canvas) && !text.empty())
    canvas.Font.Height = core::RoundEven(canvas.Font.Height * static_cast<double>(option.fontSizeRate));
  // The font is already on the canvas here, so both results go with the same text size; the
  // preview rate changes the rectangle alone.
  if (keepUnscaled) return Rect;
  const double rate = static_cast<double>(option.previewRate);
  return ScaleRect(Rect, rate, rate);
}

view::TRect ScaleRect(const view::TRect& r, double h, double v) {
  // Edges are rounded, not widths, so rectangles that share an edge still share it after scaling.
  // At factor 1.3, 1..2 becomes 1..3 and 2..3 becomes 3..4, so equal widths may come out unequal.
  return view::TRect{core::RoundEven(r.Left * h), core::RoundEven(r.Top * v), core::RoundEven(r.Right * h),
                     core::RoundEven(r.Bottom * v)};
}

std::string LongestLine(const std::string& text) {
  std::string best, line;
  // The loop runs one step past the text so that the last line is closed too. Length is counted in
  // bytes, not in characters or drawn width. A CR LF pair yields an empty line in between, which
  // never wins.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\r' || text[i] == '\n') {
      if (line.size() > best.size()) best = line;
      line.clear();
      continue;
    }
    line += text[i];
  }
  return best;
}

void THeadCells::Rebuild() {
  // The old items go before the report is checked, so a model without a report ends with an empty
  // list. References from GetItem become invalid here.
  Items_.clear();
  if (!Owner->Report()) return;
  model::IReportDraw& draw = Owner->Draw();
  TZoomOne zoom(draw);
  for (int i = 0; i < draw.getHeaderCount(); ++i) {
    auto item = std::make_unique<THeadCellInfo>(*this);
    // Index must be set before Init, which finds its cell by it.
    item->Index = i;
    item->Init();
    Items_.push_back(std::move(item));
  }
}

TReport::TReport() : LinkedMasterName(1, '\x03') {}
TReport::~TReport() = default;

void TReport::SetReport(const core::Ref<model::IReport>& report) {
  // The report is stored first because measuring the headers reads the drawing through it. On the
  // first call GetHeadCells both creates and measures the list, so each path measures once.
  Report_ = report;
  if (HeadCells_) HeadCells_->Rebuild();
  else GetHeadCells();
  LayoutWidth = -1;
  LinkedMasterName = std::string(1, '\x03');
}

THeadCells& TReport::GetHeadCells() {
  if (!HeadCells_) {
    HeadCells_ = std::make_unique<THeadCells>(*this);
    HeadCells_->Rebuild();
  }
  return *HeadCells_;
}

model::IReportDraw& TReport::Draw() const { return *Report_->getDraw(); }

int TReport::GetColCount() const { return Draw().getColCount(); }
int TReport::GetRowCount() const { return Draw().getRowCount(); }
int TReport::GetColWidth(int i) const { return Draw().GetColWidth(i); }
int TReport::GetRowHeight(int i) const { return Draw().GetRowHeight(i); }
void TReport::SetColWidth(int i, int w) { Draw().SetColWidth(i, w); }
void TReport::SetRowHeight(int i, int h) { Draw().SetRowHeight(i, h); }

int TReport::GetColWidthAt1(int i) const {
  TZoomOne zoom(Draw());
  return GetColWidth(i);
}

int TReport::GetRowHeightAt1(int i) const {
  TZoomOne zoom(Draw());
  return GetRowHeight(i);
}

void TReport::SetColWidthAt1(int i, int w) {
  TZoomOne zoom(Draw());
  SetColWidth(i, w);
}

void TReport::SetRowHeightAt1(int i, int h) {
  TZoomOne zoom(Draw());
  SetRowHeight(i, h);
}

std::pair<float, float> TReport::GetZoom() const { return {Draw().getZoomh(), Draw().getZoomv()}; }

void TReport::SetZoom(float h, float v) {
  Draw().setZoomh(h);
  Draw().setZoomv(v);
}

view::TPoint TReport::GetOrigin() const { return Draw().GetTopLeftPt(); }
void TReport::SetOrigin(const view::TPoint& p) { Draw().SetTopLeftPt(p); }

view::TPoint TReport::GetOriginAt1() const {
  TZoomOne zoom(Draw());
  return GetOrigin();
}

view::TPoint TReport::GetFixPoint() const { return {Draw().GetFixCol(), Draw().GetFixRow()}; }
// The point holds the column in X and the row in Y, while the drawing takes the row first.
void TReport::SetFixPoint(const view::TPoint& p) { Draw().SetFixRowCol(p.Y, p.X); }

core::Ref<model::IContextCell> TReport::GetContextCell(int row, int col) const {
  return Draw().getContextCell(row, col);
}

core::Ref<model::IReportData> TReport::GetData() const { return Report_->getData(); }

std::string TReport::GetTitle() const {
  if (std::string caption = Report_->getCaption(); !caption.empty()) return caption;
  if (std::string alias = Report_->getAlias(); !alias.empty()) return alias;
  return Report_->getName();
}

view::TSize TReport::GetTotalSize() const {
  view::TSize size;
  for (int i = 0; i < GetColCount(); ++i) size.Width += GetColWidth(i);
  for (int i = 0; i < GetRowCount(); ++i) size.Height += GetRowHeight(i);
  return size;
}

int TReport::GetTotalWidthAt1() const { return GetTotalSizeAt1().Width; }

view::TSize TReport::GetTotalSizeAt1() const {
  TZoomOne zoom(Draw());
  return GetTotalSize();
}

int TReport::SumAt1(int n, bool columns) const {
  TZoomOne zoom(Draw());
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += columns ? GetColWidth(i) : GetRowHeight(i);
  return sum;
}

int TReport::GetColLeft(int n) const {
  // The unzoomed sum is scaled once, so rounding does not add up over the columns. With columns of
  // 10 at zoom 1.25 the left edges lie at 12, 25 and 37 from the origin. SumAt1 has put the zoom
  // back when it returns, so getZoomh() gives the real zoom in either order of evaluation.
  return GetOrigin().X + static_cast<int>(std::floor(Draw().getZoomh() * static_cast<double>(SumAt1(n, true))));
}

int TReport::GetRowTop(int n) const {
  return GetOrigin().Y + static_cast<int>(std::floor(Draw().getZoomv() * static_cast<double>(SumAt1(n, false))));
}

view::TSize TReport::GetAreaSize(const TPageArea& area) const {
  // Taking the difference of two edges makes neighbouring areas meet without gap or overlap. In
  // the example of GetColLeft, two columns from column 1 give 37 - 12 = 25.
  return view::TSize{GetColLeft(area.FirstCol + area.ColCount) - GetColLeft(area.FirstCol),
                     GetRowTop(area.FirstRow + area.RowCount) - GetRowTop(area.FirstRow)};
}

int TReport::CountPrintedRows() const {
  TZoomOne zoom(Draw());
  int n = 0;
  for (int i = 0; i < GetRowCount(); ++i)
    if (GetRowHeight(i) > 2) ++n;
  return n;
}

const std::string& TReport::GetLinkedMasterName() {
  // The marker is needed because an empty name is a valid answer, meaning no master. Without a
  // report the empty answer is kept as well, until SetReport puts the marker back.
  if (LinkedMasterName == std::string(1, '\x03'))
    LinkedMasterName = Report_ ? Report_->exeCommand("linkedmasterplanar", "") : std::string();
  return LinkedMasterName;
}

bool TReport::IsPlanarPrint() const {
  // The data must be present too; without it the report counts as an ordinary one, with data row
  // -1, row height 20 and no total row.
  return (Report_->getType() == "RpType_QueryList" || Report_->isReport2()) && Report_->getData();
}

int TReport::GetDataRow() const {
  if (!IsPlanarPrint()) return -1;
  core::Ref<model::IReportDraw2> draw2 = Report_->getDraw2();
  return draw2 ? draw2->getDataRow() : -1;
}

int TReport::GetDataRowHeight() const {
  // The rows print as tall as the sheet shows them, also when the report names no height.
  return IsPlanarPrint() ? model::UsablePlanarRowHeight(Report_->getPropertyInt("Planar_DataRowHeight")) : 20;
}

bool TReport::HasTotalRow() const {
  if (!IsPlanarPrint()) return false;
  core::Ref<model::IReportDraw2> draw2 = Report_->getDraw2();
  return draw2 && draw2->HasHjRow();
}

void TReport::LayoutHeaders(int width) {
  if (LayoutWidth == -1) LayoutWidth = GetTotalWidthAt1();
  THeadCells& heads = GetHeadCells();
  TZoomOne zoom(Draw());
  const int x0 = GetOrigin().X;
  for (int i = 0; i < heads.Count(); ++i) {
    THeadCellInfo& item = heads.GetItem(i);
    core::Ref<model::IContextCell> cell = item.GetCell();
    const int w = item.Rect.Right - item.Rect.Left;
    // RelX keeps its measured value, so repeated layouts start from the same share and do not
    // drift. A share of 0.375 in a width of 800 puts the centre at 300 and a header 100 wide at
    // 250 from x0. Top and bottom are left alone.
    item.Rect.Left = PlacedLeft(cell->getHeaderHoriAlign(), x0, width, w, item.RelX, false);
    item.Rect.Right = item.Rect.Left + w;
    cell->SetRect(item.Rect);
  }
  LayoutWidth = width;
}

void TReport::MoveHeader(THeadCellInfo& item, int dx, int dy) {
  TZoomOne zoom(Draw());
  // The distances are zoom-1 pixels. RelX and Gap are not updated, so a later LayoutHeaders places
  // the header afresh across the page, while the vertical shift stays.
  item.Rect.Left += dx;
  item.Rect.Right += dx;
  item.Rect.Top += dy;
  item.Rect.Bottom += dy;
  item.GetCell()->SetRect(item.Rect);
}

}  // namespace tw::output

namespace tw::output {

void DrawBorderLine(ui::TCanvas& canvas, const view::TBorderLine& line, bool color, int x1, int y1, int x2, int y2) {
  // Leaving early matters because a Windows pen of width 0 still draws a line one pixel wide.
  if (line.Width == 0) return;
  canvas.Pen.Color = color ? static_cast<ui::TColor>(line.Color) : ui::clBlack;
  canvas.Pen.Width = line.Width;
  // Style numbers beyond psInsideFrame are cut down to it, so the cast yields no value past that
  // style.
  canvas.Pen.Style = static_cast<ui::TPenStyle>(std::min<int>(line.PenStyle, static_cast<int>(ui::TPenStyle::psInsideFrame)));
  canvas.MoveTo(x1, y1);
  canvas.LineTo(x2, y2);
}

void TReport::DrawCollapsedCellLine(model::IContextCell& cell, ui::TCanvas& canvas, const view::TRect& rect) {
  const bool color = Option.colorPrint;
  if (rect.Width() == 0 && (cell.GetColEnd() >= GetColCount() || cell.getCol() == 0)) {
    // Sides are numbered 0 left, 1 top, 2 right and 3 bottom. A cell that touches both the first
    // and the last column draws its left line. A cell with neither width nor height can pass
    // through both blocks.
    const view::TBorderLine line = cell.GetBorderLine(cell.getCol() == 0 ? 0 : 2);
    DrawBorderLine(canvas, line, color, rect.Right, rect.Top, rect.Right, rect.Bottom);
  }
  if (rect.Height() == 0 && (cell.GetRowEnd() >= GetRowCount() || cell.getRow() == 0)) {
    const view::TBorderLine line = cell.GetBorderLine(cell.getRow() == 0 ? 1 : 3);
    DrawBorderLine(canvas, line, color, rect.Left, rect.Top, rect.Right, rect.Top);
  }
}

}  // namespace tw::output
