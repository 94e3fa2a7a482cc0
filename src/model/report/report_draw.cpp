/*
 * Keeps the geometry of one report's drawing and converts between stored, unzoomed lengths and
 * zoomed screen units. Row heights, column widths, the grid origin and header rectangles are
 * stored unzoomed; setters taking zoomed values unscale them, store them and then lay out the
 * headers so that these follow the grid. Edges, cell rectangles and hit tests are sums over the
 * visible sizes, rounded either once per sum or once per size depending on the whole-zoom mode.
 * Visibility comes from the scrolled-out range behind the frozen panes, then a cache, then a hook.
 * Grid counts and cells are read from the report, which must outlive the drawing.
 */
#include "model/report/report_draw.h"

#include <algorithm>
#include <limits>

#include "core/number_text.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"

namespace tw::model {

namespace {

// Stored lengths are 16-bit: a larger value is kept at the largest one, never wrapped.
uint16_t ClampLength(int value) {
  return static_cast<uint16_t>(std::clamp(value, 0, 0xFFFF));
}

int Scale(int value, float factor) { return core::RoundEven(value * static_cast<double>(factor)); }

// Going to zoomed units and back can lose precision: 101 at 0.25 shows as 25, and 25 comes back as
// 100. A zero factor returns the value as it is instead of dividing by it.
int Unscale(int value, float factor) {
  if (factor == 0) return value;
  return core::RoundEven(value / static_cast<double>(factor));
}

}  // namespace

// Sizes both lists from the report's counts; the rows and columns start at length 0 until a setter
// fills them.
TReportDraw::TReportDraw(TReport& report) : Report_(&report) {
  Color_ = report.ReadColor();
  SetRowCount(report.RowCount());
  SetColCount(report.ColCount());
}

TReportDraw::~TReportDraw() = default;

int TReportDraw::ZoomX(int v) const { return Scale(v, ZoomH_); }
int TReportDraw::ZoomY(int v) const { return Scale(v, ZoomV_); }
int TReportDraw::UnzoomX(int v) const { return Unscale(v, ZoomH_); }
int TReportDraw::UnzoomY(int v) const { return Unscale(v, ZoomV_); }

// ---- sizes

int TReportDraw::GetColWidth(int index) {
  if (index < 0 || index >= static_cast<int>(ColWidths_.size())) return 0;
  if (!IsColVisible(index, false)) return 0;
  return ZoomX(ColWidths_[index]);
}

int TReportDraw::GetRowHeight(int index) {
  if (index < 0 || index >= static_cast<int>(RowHeights_.size())) return 0;
  if (!IsRowVisible(index, false)) return 0;
  return ZoomY(RowHeights_[index]);
}

// Takes a zoomed width. A hidden column is left alone: GetColWidth shows it as 0, and writing that
// back would wipe its stored width.
void TReportDraw::SetColWidth(int index, int zoomed) {
  if (index < 0) return;
  if (static_cast<int>(ColWidths_.size()) <= index) ColWidths_.resize(index + 1, 0);
  if (!IsColVisible(index, false)) return;
  const uint16_t width = ClampLength(UnzoomX(zoomed));
  if (width == ColWidths_[index]) return;
  ColWidths_[index] = width;
  // A shift of 0 leaves freely placed headers where they are and lines up again those aligned
  // left, right or centre.
  LayoutHeadersX(0, false);
  Changed = true;
}

void TReportDraw::SetRowHeight(int index, int zoomed) {
  if (index < 0) return;
  if (static_cast<int>(RowHeights_.size()) <= index) RowHeights_.resize(index + 1, 0);
  if (!IsRowVisible(index, false)) return;
  const uint16_t height = ClampLength(UnzoomY(zoomed));
  const int old = RowHeights_[index];
  if (height == old) return;
  // Must be stored before the layout, which works out the former grid bottom as the new bottom
  // minus the difference. Going from 20 to 30 moves headers at or below the old bottom down by 10.
  RowHeights_[index] = height;
  if (!Report_->InsertPrint) LayoutHeadersY(height - old, true);
  Changed = true;
}

int TReportDraw::StoredColWidth(int index) const {
  return index >= 0 && index < static_cast<int>(ColWidths_.size()) ? ColWidths_[index] : 0;
}

int TReportDraw::StoredRowHeight(int index) const {
  return index >= 0 && index < static_cast<int>(RowHeights_.size()) ? RowHeights_[index] : 0;
}

// Works in stored units and, unlike SetColWidth, also writes hidden columns, moves no header and
// leaves Changed as it is.
void TReportDraw::SetStoredColWidth(int index, int width) {
  if (index < 0) return;
  if (static_cast<int>(ColWidths_.size()) <= index) ColWidths_.resize(index + 1, 0);
  ColWidths_[index] = ClampLength(width);
}

void TReportDraw::SetStoredRowHeight(int index, int height) {
  if (index < 0) return;
  if (static_cast<int>(RowHeights_.size()) <= index) RowHeights_.resize(index + 1, 0);
  RowHeights_[index] = ClampLength(height);
}

view::TPoint TReportDraw::GetTopLeftPt() const { return {ZoomX(OriginX_), ZoomY(OriginY_)}; }

void TReportDraw::SetTopLeftPt(view::TPoint zoomed) {
  const int x = UnzoomX(zoomed.X);
  if (x != OriginX_) {
    const int dx = x - OriginX_;
    // The origin is set before the layout because aligned headers are placed from it. While
    // InsertPrint is set the shift is 0, so these still follow sideways but freely placed ones
    // stay.
    OriginX_ = x;
    LayoutHeadersX(Report_->InsertPrint ? 0 : dx, false);
    Changed = true;
  }
  const int y = UnzoomY(zoomed.Y);
  if (y != OriginY_) {
    const int dy = y - OriginY_;
    OriginY_ = y;
    if (!Report_->InsertPrint) LayoutHeadersY(dy, false);
    Changed = true;
  }
}

// Answers the near edge of index n, the origin plus the visible sizes before it; n equal to the
// count gives the far edge of the grid, and a larger n is cut to that.
int TReportDraw::EdgeAt(int n, bool columns) {
  const auto& sizes = columns ? ColWidths_ : RowHeights_;
  n = std::min(n, static_cast<int>(sizes.size()));
  const int origin = columns ? OriginX_ : OriginY_;
  const float zoom = columns ? ZoomH_ : ZoomV_;
  auto visible = [&](int i) { return columns ? IsColVisible(i, false) : IsRowVisible(i, false); };
  // Whole zoom rounds the sum once, the other way rounds each size. Three columns of 11 at 0.75
  // from origin 0 end at 25 (24.75) in the first case and at 24 (8 + 8 + 8) in the second.
  if (WholeZoom_) {
    int64_t sum = origin;
    for (int i = 0; i < n; ++i)
      if (visible(i)) sum += sizes[i];
    return core::RoundEven(sum * static_cast<double>(zoom));
  }
  int edge = Scale(origin, zoom);
  for (int i = 0; i < n; ++i)
    if (visible(i)) edge += Scale(sizes[i], zoom);
  return edge;
}

int TReportDraw::GetColLeft(int n) { return EdgeAt(n, true); }
int TReportDraw::GetRowTop(int n) { return EdgeAt(n, false); }

view::TRect TReportDraw::AreaToRect(int col, int row, int colSpan, int rowSpan) {
  const int left = GetColLeft(col), top = GetRowTop(row);
  // The far edges continue from the near ones instead of summing from the origin again.
  int right = left, bottom = top;
  // Whole zoom takes the far edge from the full sum, so it equals the near edge of the next cell
  // and no gap or overlap appears. With sizes rounded singly, adding them to the near edge gives
  // that same result.
  if (WholeZoom_) {
    right = GetColLeft(col + colSpan);
    bottom = GetRowTop(row + rowSpan);
  } else {
    for (int i = col; i < col + colSpan; ++i) right += GetColWidth(i);
    for (int i = row; i < row + rowSpan; ++i) bottom += GetRowHeight(i);
  }
  return {left, top, right, bottom};
}

// Finds a merged area by its cell pointer, which fills all its slots. For an area of rows 2 to 4
// and columns 1 to 3, slot (3,2) walks back to (2,1), starts with spans of 2 and 2, and grows both
// to 3. An empty slot is an area of its own; outside the grid all four results are -1.
void TReportDraw::GetCellArea(int row, int col, int& firstCol, int& firstRow, int& colSpan,
                              int& rowSpan) {
  if (Report_->IsOutsideGrid(row, col)) {
    firstCol = firstRow = colSpan = rowSpan = -1;
    return;
  }
  const TReport& report = *Report_;
  TCell* cell = report.SlotCell(row, col);
  int r = row, c = col;
  if (cell) {
    while (r > 0 && report.SlotCell(r - 1, col) == cell) --r;
    while (c > 0 && report.SlotCell(r, c - 1) == cell) --c;
  }
  int rows = row - r + 1, cols = col - c + 1;
  // These walks have no bound of their own; they rely on SlotCell answering something other than
  // the cell past the last row or column.
  if (cell) {
    while (report.SlotCell(r + rows, col) == cell) ++rows;
    while (report.SlotCell(row, c + cols) == cell) ++cols;
  }
  firstCol = c;
  firstRow = r;
  colSpan = cols;
  rowSpan = rows;
}

view::TRect TReportDraw::GetCellRect(int row, int col) {
  int c, r, cs, rs;
  GetCellArea(row, col, c, r, cs, rs);
  if (c < 0) return {};
  return AreaToRect(c, r, cs, rs);
}

// Answers -1 before the grid and the count after it. With sizes 10 and 20 from origin 0 at zoom 1,
// position 10 is index 1 in whole mode and index 0 otherwise.
int TReportDraw::AxisAt(int pos, bool whole, bool columns) {
  const int count = columns ? getColCount() : getRowCount();
  const float zoom = columns ? ZoomH_ : ZoomV_;
  const int origin = columns ? OriginX_ : OriginY_;
  auto visible = [&](int i) { return columns ? IsColVisible(i, false) : IsRowVisible(i, false); };
  auto stored = [&](int i) -> int {
    const auto& sizes = columns ? ColWidths_ : RowHeights_;
    // The report may count more rows or columns than the list holds; the missing ones have size 0.
    return i < static_cast<int>(sizes.size()) ? sizes[i] : 0;
  };
  if (whole) {
    // The edges as whole zoom computes them: a point on an edge belongs to the right side.
    int64_t sum = origin;
    for (int i = 0; i <= count; ++i) {
      // The first edge beyond the position closes the index before it. Hidden entries share their
      // edge with the next one, so the answer passes over them.
      if (core::RoundEven(sum * static_cast<double>(zoom)) > pos) return i - 1;
      if (i < count && visible(i)) sum += stored(i);
    }
    return count;
  }
  if (count < 0) return -1;
  int remaining = pos;
  int amount = Scale(origin, zoom);
  if (amount >= remaining) return -1;
  remaining -= amount;
  for (int i = 0; i < count; ++i) {
    amount = visible(i) ? Scale(stored(i), zoom) : 0;
    // What remains is above 0 at this point, so a hidden or zero-sized entry can never be the
    // answer.
    if (amount >= remaining) return i;
    remaining -= amount;
  }
  return count;
}

int TReportDraw::GetColAtX(int x, bool whole) { return AxisAt(x, whole, true); }
int TReportDraw::GetRowAtY(int y, bool whole) { return AxisAt(y, whole, false); }

int TReportDraw::GetWidth() {
  // Adds half a unit per column to the stored total, so 10 columns of 80 from origin 20 give 800 +
  // 20 + 5 = 825. A non-virtual header reaching further right widens this, and the zoom is applied
  // last.
  int64_t c = GetColsWidth() + OriginX_ + core::RoundEven(getColCount() / 2.0);
  for (int i = 0; i < Report_->GetHeaderCount(); ++i)
    if (!IsHeaderVirtual(i)) c = std::max<int64_t>(c, GetHeaderRect(i).Right);
  return core::RoundEven(c * static_cast<double>(ZoomH_));
}

int TReportDraw::GetHeight() {
  int64_t c = GetRowsHeight() + OriginY_ + core::RoundEven(getRowCount() / 2.0);
  for (int i = 0; i < Report_->GetHeaderCount(); ++i)
    if (!IsHeaderVirtual(i)) c = std::max<int64_t>(c, GetHeaderRect(i).Bottom);
  return core::RoundEven(c * static_cast<double>(ZoomV_));
}

int TReportDraw::GetColsWidth() {
  int sum = 0;
  for (int i = 0; i < static_cast<int>(ColWidths_.size()); ++i)
    if (IsColVisible(i, false)) sum += ColWidths_[i];
  return sum;
}

int TReportDraw::GetRowsHeight() {
  int sum = 0;
  for (int i = 0; i < static_cast<int>(RowHeights_.size()); ++i)
    if (IsRowVisible(i, false)) sum += RowHeights_[i];
  return sum;
}

// Adds widths that were rounded one by one, so the total can differ from zooming GetColsWidth
// once.
int TReportDraw::GetZoomedColsWidth() {
  int sum = 0;
  for (int i = 0; i < static_cast<int>(ColWidths_.size()); ++i) sum += GetColWidth(i);
  return sum;
}

int TReportDraw::GetZoomedRowsHeight() {
  int sum = 0;
  for (int i = 0; i < static_cast<int>(RowHeights_.size()); ++i) sum += GetRowHeight(i);
  return sum;
}

// Counts rows scrolled out behind the frozen pane but not those hidden otherwise;
// GetHeaderScreenRect needs this height, which scrolling does not change.
int TReportDraw::GetAllRowsHeight() {
  int sum = 0;
  for (int i = 0; i < static_cast<int>(RowHeights_.size()); ++i)
    if (IsRowVisible(i, true)) sum += RowHeights_[i];
  return sum;
}

int TReportDraw::getColCount() const { return Report_->ColCount(); }
int TReportDraw::getRowCount() const { return Report_->RowCount(); }

// New columns get width 0 and cut ones lose theirs. The border table takes its row count from the
// report, so that count must be up to date before this call.
void TReportDraw::SetColCount(int count) {
  if (count < 0) count = 0;
  if (static_cast<int>(ColWidths_.size()) != count) ColWidths_.resize(count, 0);
  Borders_.SetTableSize(getRowCount(), count);
}

void TReportDraw::SetRowCount(int count) {
  if (count < 0) count = 0;
  if (static_cast<int>(RowHeights_.size()) != count) RowHeights_.resize(count, 0);
  Borders_.SetTableSize(count, getColCount());
}

bool TReportDraw::ZoomIn() {
  bool grew = false;
  if (ZoomV_ < 5) {
    ZoomV_ += 0.05f;
    grew = true;
  }
  if (ZoomH_ < 5) {
    ZoomH_ += 0.05f;
    grew = true;
  }
  return grew;
}

// The limit is tested before the step, so a factor of 0.32 still drops to 0.27 and stays there.
// The axes move separately, and the answer is true when at least one changed.
bool TReportDraw::ZoomOut() {
  bool shrank = false;
  if (ZoomV_ > 0.3f) {
    ZoomV_ -= 0.05f;
    shrank = true;
  }
  if (ZoomH_ > 0.3f) {
    ZoomH_ -= 0.05f;
    shrank = true;
  }
  return shrank;
}

namespace {

// A ratio of a wanted length to a measure; none for an empty measure.
float Ratio(int wanted, int measure) {
  // Infinity lets std::min pick the other axis when one measure is empty, and tells the callers
  // when there is nothing to fit.
  return measure > 0 ? static_cast<float>(wanted) / static_cast<float>(measure)
                     : std::numeric_limits<float>::infinity();
}

}  // namespace

bool TReportDraw::ZoomToFit(int w, int h, bool withHeaders) {
  // Back to 1 first, because GetWidth and GetHeight include the current zoom. Fitting 1000 by 1200
  // into 800 by 600 then compares 0.8 with 0.5 and uses 0.5 for both axes.
  ZoomH_ = ZoomV_ = 1;
  const float f = withHeaders ? std::min(Ratio(h, GetHeight()), Ratio(w, GetWidth()))
                              : std::min(Ratio(h, GetRowsHeight()), Ratio(w, GetColsWidth()));
  // An empty drawing has nothing to fit: the factors stay 1.
  if (f != std::numeric_limits<float>::infinity()) ZoomH_ = ZoomV_ = f;
  return true;
}

// Unlike ZoomToFit, each axis gets its own factor, so the proportions may change. Both ratios are
// taken before either factor is written, as the measures depend on them.
bool TReportDraw::ZoomToFill(int w, int h, bool withHeaders) {
  ZoomH_ = ZoomV_ = 1;
  const float fx = Ratio(w, withHeaders ? GetWidth() : GetColsWidth());
  const float fy = Ratio(h, withHeaders ? GetHeight() : GetRowsHeight());
  if (fx != std::numeric_limits<float>::infinity()) ZoomH_ = fx;
  if (fy != std::numeric_limits<float>::infinity()) ZoomV_ = fy;
  return true;
}

// Text has one factor for both axes: the smaller while they are at most 0.3 apart, else the mean.
// 1.0 and 1.2 give 1.0; 1.0 and 2.0 give 1.5.
float TReportDraw::GetFontZoom() const {
  if (std::abs(ZoomH_ - ZoomV_) <= 0.3f) return std::min(ZoomH_, ZoomV_);
  return (ZoomH_ + ZoomV_) / 2;
}

// ---- frozen panes and visibility

void TReportDraw::SetFixPoint(int col, int row) {
  // Planar reports freeze no rows; -1 stands for no frozen pane in that direction.
  if (Report_->IsPlanar()) row = -1;
  if (col == FixCol_ && row == FixRow_) return;
  FixCol_ = col;
  FixRow_ = row;
  Changed = true;
}

// The scrolled-out columns lie directly after the frozen one: with FixCol_ 1 and ScrolledCols 2
// these are columns 2 and 3.
bool TReportDraw::IsColScrolledOut(int col) const {
  return FixCol_ >= 0 && FixCol_ < col && col <= FixCol_ + ScrolledCols;
}

bool TReportDraw::IsRowScrolledOut(int row) const {
  return FixRow_ >= 0 && FixRow_ < row && row <= FixRow_ + ScrolledRows;
}

view::TPoint TReportDraw::GetFixScrollPos() const {
  return {ZoomX(FixScrollX_), ZoomY(FixScrollY_)};
}

void TReportDraw::SetFixScrollPos(view::TPoint zoomed) {
  const int x = UnzoomX(zoomed.X), y = UnzoomY(zoomed.Y);
  if (x == FixScrollX_ && y == FixScrollY_) return;
  FixScrollX_ = x;
  FixScrollY_ = y;
  Changed = true;
}

void TReportDraw::FreezeBeforeFirstDataCell(int w, int h, bool setScroll) {
  if (Report_->getDataCellCount() == 0) return;
  // Nothing is frozen when the drawing is smaller than the window both ways.
  if (GetWidth() < w && GetHeight() < h) return;
  TContextCell* cell = FindContextCell(Report_->getDataICell(0));
  if (!cell || cell->IsHeader()) return;
  // Freezes up to the column left of the data cell and the row above it: a cell at row 3, column 2
  // gives column 1 and row 2. In row 0 or column 0 this gives -1, so that direction stays
  // unfrozen.
  SetFixPoint(cell->getCol() - 1, cell->getRow() - 1);
  if (setScroll) {
    FixScrollX_ = OriginX_;
    FixScrollY_ = OriginY_;
  }
}

// The -1 for other report types matches no row, so callers can compare without checking the type.
int TReportDraw::PlanarDataRow() const {
  auto* planar = dynamic_cast<TReport2*>(Report_);
  return planar ? planar->GetDataRow() : -1;
}

// Kind 0 asks about a column, 1 about a row. Without a hook the answer is visible.
bool TReportDraw::AskVisibility(int kind, int index) {
  bool visible = true;
  if (VisibilityHook) VisibilityHook(*this, kind, visible, index);
  return visible;
}

// Scrolling is tested ahead of the cache, which does not include it, so a change of ScrolledCols
// takes effect at once. A changed answer of the hook shows only after UpdateVisibility while the
// cache is valid.
bool TReportDraw::IsColVisible(int col, bool ignoreScrolling) {
  bool visible = ignoreScrolling || !IsColScrolledOut(col);
  if (!visible) return false;
  // The cache answers only for indexes it holds; others go to the hook.
  if (VisibilityValid_ && col >= 0 && col < static_cast<int>(ColVisible_.size()))
    return ColVisible_[col] != 0;
  if (VisibilityHook) return AskVisibility(0, col);
  return true;
}

bool TReportDraw::IsRowVisible(int row, bool ignoreScrolling) {
  bool visible = ignoreScrolling || !IsRowScrolledOut(row);
  if (!visible) return false;
  if (VisibilityValid_ && row >= 0 && row < static_cast<int>(RowVisible_.size()))
    return RowVisible_[row] != 0;
  if (VisibilityHook) return AskVisibility(1, row);
  return true;
}

void TReportDraw::UpdateVisibility() {
  VisibilityValid_ = false;
  // Its destructor turns the cache on again even when a hook throws, so the lists cannot stay
  // switched off after a failed update.
  struct Revalidate {
    bool& flag;
    ~Revalidate() { flag = true; }
  } revalidate{VisibilityValid_};
  const std::vector<char> oldCols = ColVisible_, oldRows = RowVisible_;
  ColVisible_.resize(getColCount(), 1);
  RowVisible_.resize(getRowCount(), 1);
  for (int i = 0; i < static_cast<int>(ColVisible_.size()); ++i) ColVisible_[i] = AskVisibility(0, i);
  for (int i = 0; i < static_cast<int>(RowVisible_.size()); ++i) RowVisible_[i] = AskVisibility(1, i);
  // Set before the header layout, so that the grid sizes measured there come from the new lists
  // instead of asking the hook once more for each index.
  VisibilityValid_ = true;
  auto changedSum = [](const std::vector<char>& old, const std::vector<char>& now,
                       const std::vector<uint16_t>& sizes) {
    int sum = 0;
    for (size_t i = 0; i < now.size() && i < sizes.size(); ++i) {
      // An index without an old answer counts as visible before, so the first update that hides a
      // row of 20 gives -20. Later, hiding 20 and showing 30 in one update gives 10.
      const bool was = i < old.size() ? old[i] != 0 : true;
      if (was != (now[i] != 0)) sum += now[i] ? sizes[i] : -static_cast<int>(sizes[i]);
    }
    return sum;
  };
  LayoutHeadersY(changedSum(oldRows, RowVisible_, RowHeights_), true);
  LayoutHeadersX(changedSum(oldCols, ColVisible_, ColWidths_), true);
}

// ---- headers

view::TRect TReportDraw::GetHeaderRect(int index) const {
  // A header without a record gets a 20 by 20 rectangle at the corner, so callers need no check of
  // their own.
  if (index < 0 || index >= static_cast<int>(HeaderRecords_.size())) return {0, 0, 20, 20};
  return HeaderRecords_[index].Rect;
}

void TReportDraw::SetHeaderRect(int index, const view::TRect& rect) {
  if (index < 0 || index >= Report_->GetHeaderCount()) return;
  // Grows past the index, so the list can hold more records than the report has headers; the
  // layout loops are therefore bounded by both counts.
  if (static_cast<int>(HeaderRecords_.size()) <= index) HeaderRecords_.resize(index + 3);
  HeaderRecords_[index].Rect = rect;
}

uint8_t TReportDraw::GetHeaderAlign(int index) const {
  if (index < 0 || index >= static_cast<int>(HeaderRecords_.size())) return 0;
  return HeaderRecords_[index].Align;
}

void TReportDraw::SetHeaderAlign(int index, uint8_t align) {
  if (index < 0 || index >= Report_->GetHeaderCount()) return;
  if (static_cast<int>(HeaderRecords_.size()) <= index) HeaderRecords_.resize(index + 3);
  HeaderRecords_[index].Align = align;
}

bool TReportDraw::IsHeaderVirtual(int index) const {
  if (index < 0 || index >= static_cast<int>(HeaderRecords_.size())) return false;
  return HeaderRecords_[index].Virtual;
}

void TReportDraw::SetHeaderVirtual(int index, bool isVirtual) {
  if (index < 0 || index >= Report_->GetHeaderCount()) return;
  if (static_cast<int>(HeaderRecords_.size()) <= index) HeaderRecords_.resize(index + 3);
  HeaderRecords_[index].Virtual = isVirtual;
}

view::TRect TReportDraw::GetHeaderScreenRect(int index) {
  const view::TRect r = GetHeaderRect(index);
  const int gridBottom = OriginY_ + GetAllRowsHeight();
  view::TRect out{ZoomX(r.Left), ZoomY(r.Top), ZoomX(r.Right), ZoomY(r.Bottom)};
  // With 5 rows of 20 from origin 0, one of them scrolled out, zoom 1 and a header from 110 to
  // 130, the top becomes 80 + 10 = 90 and the bottom 110. Without this a gap would open under the
  // scrolled grid.
  if (r.Bottom >= gridBottom) {
    // Below the grid: follows the zoomed, possibly scrolled, bottom of the grid.
    const int height = out.Bottom - out.Top;
    out.Top = ZoomY(OriginY_) + GetZoomedRowsHeight() + ZoomY(r.Top - gridBottom);
    out.Bottom = out.Top + height;
  }
  return out;
}

// Moves headers sideways and keeps their widths. Aligned ones are placed afresh from the current
// origin and columns, so dx matters only to the freely placed ones; sizes and origin must already
// hold their new values.
void TReportDraw::LayoutHeadersX(int dx, bool onlyRight) {
  if (!LayoutFollow) return;
  const int colsWidth = GetColsWidth();
  const int right = OriginX_ + colsWidth;
  for (int i = 0; i < Report_->GetHeaderCount() && i < static_cast<int>(HeaderRecords_.size()); ++i) {
    view::TRect& r = HeaderRecords_[i].Rect;
    const int w = r.Width();
    switch (HeaderRecords_[i].Align) {
      case 1:
        r.Left = OriginX_;
        r.Right = r.Left + w;
        break;
      case 2:
        r.Right = right;
        r.Left = right - w;
        break;
      case 3:
        // Centres the header over the columns, but uses the origin when centring would give a
        // negative left edge. With origin 20 and 400 of columns, a header of 500 would start at 20
        // - 50 = -30 and is put at 20.
        r.Left = OriginX_ < (w - colsWidth) / 2 ? OriginX_ : OriginX_ + (colsWidth - w) / 2;
        r.Right = r.Left + w;
        break;
      default:
        // Since the new width is already in force, right - dx is the former right edge; headers
        // ending before it stay.
        if (!(onlyRight && r.Right < right - dx)) {
          r.Left += dx;
          r.Right += dx;
        }
        break;
    }
  }
}

void TReportDraw::LayoutHeadersY(int dy, bool onlyBelow) {
  if (!LayoutFollow) return;
  const int bottom = OriginY_ + GetRowsHeight();
  for (int i = 0; i < Report_->GetHeaderCount() && i < static_cast<int>(HeaderRecords_.size()); ++i) {
    view::TRect& r = HeaderRecords_[i].Rect;
    // If the rows grew from 100 to 130 at origin 0, dy is 30 and the former bottom 100: a header
    // ending at 99 stays, one ending at 100 moves.
    if (onlyBelow && r.Bottom < bottom - dy) continue;
    r.Top += dy;
    r.Bottom += dy;
  }
}

// ---- copies

void TReportDraw::Assign(const TReportDraw& source) {
  Borders_.Assign(source.Borders_);
  Color_ = source.Color_;
  ZoomH_ = source.ZoomH_;
  ZoomV_ = source.ZoomV_;
  // The drawing now belongs to the source's report, whose counts the copied sizes match.
  Report_ = source.Report_;
  OriginX_ = source.OriginX_;
  OriginY_ = source.OriginY_;
  RowHeights_ = source.RowHeights_;
  ColWidths_ = source.ColWidths_;
  HeaderRecords_ = source.HeaderRecords_;
  FixCol_ = source.FixCol_;
  FixRow_ = source.FixRow_;
  ScrolledRows = source.ScrolledRows;
  ScrolledCols = source.ScrolledCols;
  DisplayTextHook = source.DisplayTextHook;
  PaintHook = source.PaintHook;
  BeforePaintHook = source.BeforePaintHook;
  VisibilityHook = source.VisibilityHook;
  LayoutFollow = source.LayoutFollow;
  Changed = source.Changed;
  ColorPlan = source.ColorPlan;
  // The shared cell was filled for the state before the copy, so it is dropped; pointers to it
  // from earlier lookups are no longer valid.
  ContextCell_.reset();
}

// The copy is the caller's to own but refers to the same report, so later changes to the report's
// cells show in both drawings.
std::unique_ptr<TReportDraw> TReportDraw::Clone() const {
  auto copy = std::make_unique<TReportDraw>(*Report_);
  copy->Assign(*this);
  return copy;
}

}  // namespace tw::model
