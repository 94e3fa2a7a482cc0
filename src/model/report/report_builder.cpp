/*
 * Holds a report under construction as a grid of plain cell records with merged areas, row and
 * column sizes and headers, then turns them into a live report. The editing calls change these
 * records, not a report already created. createReport reads them, makes the cells through
 * MakeCell, sets borders and sizes, and hands the result to the task; cloneReport goes the other
 * way and refills the records from a drawn report. Grid, size lists and merges describe the same
 * table, so inserting or deleting lines has to adjust all of them together.
 */
#include "model/report/report_builder.h"

#include <algorithm>

#include <cmath>

#include "core/cell_code.h"
#include "core/exception.h"
#include "core/key_value.h"
#include "core/number_text.h"
#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/fixed_cells.h"
#include "model/report/analysis_report.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_file_loader.h"
#include "model/task/data/xxb.h"
#include "platform/text/gbk.h"
#include "ui/canvas.h"
#include "ui/draw_helpers.h"

namespace tw::model {

namespace {

constexpr int kNewRowHeight = 24;
constexpr int kNewColWidth = 72;

// Guards the row and column size accessors, which throw on a bad index; the cell accessors go
// through At instead and quietly ignore one. An empty list rejects every index.
void CheckIndex(int index, size_t count) {
  if (index < 0 || static_cast<size_t>(index) >= count)
    throw core::Exception("表元坐标超过数组范围:" + std::to_string(index));
}

view::TBorderLine Line(uint32_t color, int width, int style) {
  view::TBorderLine line;
  line.Color = color;
  line.Width = width;
  line.PenStyle = style;
  return line;
}

const view::TBorderLine kThick = Line(0, 2, view::kPenSolid);
const view::TBorderLine kThin = Line(0, 1, view::kPenSolid);
// Serves as the outward side of the border entries that createReport writes past the last row and
// column.
const view::TBorderLine kNoLine = Line(0xFFFFFF, 0, 5);

// Colour-plan slot of a cell kind: fixed and diagonal cells 10, data cells by letter.
int ColorSlot(char letter) {
  // A letter without a case takes slot 0. MakeCell wraps the slot by the size of the colour plan,
  // so slot 10 in a plan of 8 colours reads colour 2.
  switch (letter) {
    case 0: case 'B': return 10;
    case 'C': return 3;
    case 'D': return 4;
    case 'L': return 2;
    case 'M': return 5;
    case 'N': return 1;
    case 'X': return 7;
    default: return 0;
  }
}

// Inserts count copies of value at index of every vector.
template <typename T>
void InsertAt(std::vector<T>& list, int index, int count, const T& value) {
  // The index may equal the list's size, which appends, but must not exceed it; addRow and addCol
  // clamp it beforehand.
  list.insert(list.begin() + index, static_cast<size_t>(count), value);
}

}  // namespace

// Fields not set here keep the initial values of TBuilderCell, so resetting a cell also puts its
// text, formula and properties back to those values.
TBuilderCell DefaultBuilderCell() {
  TBuilderCell cell;
  cell.TypeLetter = 'N';
  cell.DataLen = 12;
  cell.DecLen = 2;
  cell.FontName = "宋体";
  cell.FontSize = 9;
  return cell;
}

TReportBuilder::~TReportBuilder() = default;

core::Ref<IReportBuilder> NewReportBuilder(IBuilderTask* task) {
  return core::Ref<IReportBuilder>(new TReportBuilder(task, true));
}

void TReportBuilder::setName(const std::string& name) {
  std::string result = name;
  // Without a task there are no other reports to compare with, and the name is taken as given.
  // Name_ is assigned only after the search succeeds, so an exception leaves the former name in
  // place.
  if (Task_) {
    for (int counter = 1; Task_->HasReport(result); ++counter) {
      if (counter > 100) throw core::Exception("错误表名或者表名重复：" + name);
      result += std::to_string(counter);
    }
  }
  Name_ = result;
}

int TReportBuilder::getColWidth(int col) const {
  CheckIndex(col, ColWidths_.size());
  return ColWidths_[static_cast<size_t>(col)];
}

void TReportBuilder::setColWidth(int col, int width) {
  CheckIndex(col, ColWidths_.size());
  ColWidths_[static_cast<size_t>(col)] = width;
}

int TReportBuilder::getRowHeight(int row) const {
  CheckIndex(row, RowHeights_.size());
  return RowHeights_[static_cast<size_t>(row)];
}

void TReportBuilder::setRowHeight(int row, int height) {
  CheckIndex(row, RowHeights_.size());
  RowHeights_[static_cast<size_t>(row)] = height;
}

bool TReportBuilder::addRow(int row, int count) {
  if (count <= 0) return false;
  // A start outside the grid is moved to the nearest end, so a row past the last one appends.
  // deleteRow, in contrast, ignores such a start.
  row = std::clamp(row, 0, getRowCount());
  InsertAt(Grid_, row, count,
           std::vector<TBuilderCell>(static_cast<size_t>(ColCount_), DefaultBuilderCell()));
  InsertAt(RowHeights_, row, count, kNewRowHeight);
  for (TBuilderMerge& m : Merges_) {
    // An area grows only when the new rows fall strictly inside it: with rows 1 to 3, two rows
    // inserted at 2 give 1 to 5, while inserted at 1 they push the area to 3 to 5.
    if (m.FirstRow < row && m.LastRow >= row) {
      m.LastRow += count;
    } else if (m.FirstRow >= row) {
      m.FirstRow += count;
      m.LastRow += count;
    }
  }
  return true;
}

bool TReportBuilder::addCol(int col, int count) {
  if (count <= 0) return false;
  col = std::clamp(col, 0, ColCount_);
  // Each row gets its cells separately. With no rows there is nothing to widen, which is why
  // ColCount_ is kept apart from the grid and later sizes the rows that addRow creates.
  for (auto& cells : Grid_) InsertAt(cells, col, count, DefaultBuilderCell());
  InsertAt(ColWidths_, col, count, kNewColWidth);
  ColCount_ += count;
  for (TBuilderMerge& m : Merges_) {
    if (m.FirstCol < col && m.LastCol >= col) {
      m.LastCol += count;
    } else if (m.FirstCol >= col) {
      m.FirstCol += count;
      m.LastCol += count;
    }
  }
  return true;
}

namespace {
// Fits a merge's first and last index to the removal of count lines from index; false when the
// merge lies wholly inside the removed lines.
bool CutSpan(int& first, int& last, int index, int count) {
  const int end = index + count;  // first line after the removed ones
  // An area that ends before the removed lines keeps its indexes.
  if (last < index) return true;
  if (first >= end) {
    first -= count;
    last -= count;
    return true;
  }
  if (first >= index && last < end) return false;
  if (first < index && last < end) {
    last = index - 1;
  } else if (first < index) {
    last -= count;
  } else {
    first = index;
    last -= count;
  }
  return true;
}
}  // namespace

void TReportBuilder::deleteRow(int row, int count) {
  if (count < 1 || row < 0 || row >= getRowCount()) return;
  // Trimmed to the rows that exist, since the erase ranges below must not run past the end: with
  // 10 rows, deleting 5 from row 8 removes 2.
  count = std::min(count, getRowCount() - row);
  Grid_.erase(Grid_.begin() + row, Grid_.begin() + row + count);
  RowHeights_.erase(RowHeights_.begin() + row, RowHeights_.begin() + row + count);
  // Runs backwards so that erasing an entry does not shift the ones still to be visited.
  for (int i = static_cast<int>(Merges_.size()) - 1; i >= 0; --i)
    if (!CutSpan(Merges_[i].FirstRow, Merges_[i].LastRow, row, count))
      Merges_.erase(Merges_.begin() + i);
}

void TReportBuilder::deleteCol(int col, int count) {
  if (count < 1 || col < 0 || col >= ColCount_) return;
  count = std::min(count, ColCount_ - col);
  for (auto& cells : Grid_) cells.erase(cells.begin() + col, cells.begin() + col + count);
  ColWidths_.erase(ColWidths_.begin() + col, ColWidths_.begin() + col + count);
  // Must follow the trimming of count, which uses the old number of columns.
  ColCount_ -= count;
  for (int i = static_cast<int>(Merges_.size()) - 1; i >= 0; --i)
    if (!CutSpan(Merges_[i].FirstCol, Merges_[i].LastCol, col, count))
      Merges_.erase(Merges_.begin() + i);
}

// All four bounds are inclusive and must lie inside the grid. An area is refused when it shares
// even one cell with an existing one, so a cell belongs to at most one area; the other methods
// rely on this.
bool TReportBuilder::merge(int firstRow, int lastRow, int firstCol, int lastCol) {
  if (firstCol < 0 || lastCol < firstCol || firstRow < 0 || lastRow < firstRow ||
      lastRow >= getRowCount() || lastCol >= ColCount_)
    return false;
  // Two areas overlap only when both their rows and their columns meet. Rows 0 to 2 and 2 to 4
  // share row 2, but do not clash if their columns are apart.
  for (const TBuilderMerge& m : Merges_)
    if (m.FirstRow <= lastRow && firstRow <= m.LastRow && m.FirstCol <= lastCol &&
        firstCol <= m.LastCol)
      return false;
  // The record lists the column before the row, the reverse of the parameters.
  Merges_.push_back({firstCol, firstRow, lastCol, lastRow});
  return true;
}

// Any cell of the area will do, not just its first one. The cell records are untouched, so they
// become separate cells again in createReport.
bool TReportBuilder::unMerge(int row, int col) {
  for (auto it = Merges_.begin(); it != Merges_.end(); ++it)
    if (it->Holds(row, col)) {
      Merges_.erase(it);
      return true;
    }
  return false;
}

// Single point of access for the cell methods: null means outside the grid. The pointer is good
// only until rows or columns are inserted, deleted or refilled, because the vectors then move
// their elements.
TBuilderCell* TReportBuilder::At(int row, int col) {
  if (row < 0 || row >= getRowCount() || col < 0 || col >= ColCount_) return nullptr;
  return &Grid_[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

const TBuilderCell* TReportBuilder::Cell(int row, int col) const {
  // The cast only reuses the bounds check; nothing is written through it.
  return const_cast<TReportBuilder*>(this)->At(row, col);
}

void TReportBuilder::setToDefault(int row, int col) {
  if (TBuilderCell* cell = At(row, col)) *cell = DefaultBuilderCell();
}

char TReportBuilder::getCellType(int row, int col) const {
  const TBuilderCell* cell = Cell(row, col);
  // Zero is also the letter of a fixed cell, so this result alone does not tell a fixed cell from
  // a position outside the grid.
  return cell ? cell->TypeLetter : 0;
}

void TReportBuilder::setCellType(int row, int col, char type) {
  if (TBuilderCell* cell = At(row, col)) cell->TypeLetter = type;
}

void TReportBuilder::setCellProperty(int row, int col, const std::string& name,
                                     const std::string& value) {
  if (TBuilderCell* cell = At(row, col)) core::SetSepValue(&cell->PropText, name, value, "");
}

std::string TReportBuilder::getCellProperty(int row, int col, const std::string& name) const {
  const TBuilderCell* cell = Cell(row, col);
  return cell ? core::GetSepValue(cell->PropText, name, "") : std::string();
}

std::string TReportBuilder::getFormula(int row, int col) const {
  const TBuilderCell* cell = Cell(row, col);
  return cell ? cell->Formula : std::string();
}

void TReportBuilder::setFormula(int row, int col, const std::string& formula) {
  if (TBuilderCell* cell = At(row, col)) cell->Formula = formula;
}

void TReportBuilder::setFixCell(int row, int col, const std::string& text,
                                const std::string& align) {
  TBuilderCell* cell = At(row, col);
  if (!cell) return;
  cell->Text = text;
  cell->TypeLetter = 0;
  // The words are compared exactly, in lower case; anything else, an empty string included, gives
  // 2.
  cell->HorzAlign = align == "left" ? 0 : align == "right" ? 1 : 2;
}

void TReportBuilder::setDataCell(int row, int col, char type, int size, int decimals) {
  TBuilderCell* cell = At(row, col);
  if (!cell) return;
  cell->TypeLetter = type;
  // Both lengths are kept in one byte, so callers have to stay within 0 to 255.
  cell->DataLen = static_cast<uint8_t>(size);
  cell->DecLen = static_cast<uint8_t>(decimals);
}

void TReportBuilder::setToBiasCell(int row, int col) {
  if (TBuilderCell* cell = At(row, col)) cell->TypeLetter = 'B';
}

void TReportBuilder::setFont(int row, int col, const std::string& name, int size,
                             const std::string& style) {
  TBuilderCell* cell = At(row, col);
  if (!cell) return;
  cell->FontName = name;
  cell->FontSize = size;
  cell->FontStyle = FontStyleOfLetters(style);
}

// Order and repetition do not matter, and unknown or lower-case letters are ignored: "UB" and
// "BUB" both give bold with underline.
uint8_t FontStyleOfLetters(const std::string& style) {
  static constexpr std::pair<char, uint8_t> kLetters[] = {
      {'B', kFontBold}, {'I', kFontItalic}, {'U', kFontUnderline}, {'S', kFontStrikeOut}};
  uint8_t bits = 0;
  for (const auto& [letter, bit] : kLetters)
    if (style.find(letter) != std::string::npos) bits |= bit;
  return bits;
}

// Turns one record into a live cell for grid cells and headers alike. The font, layout and colour
// are set on every cell; the rest depends on the class that CreateReportCell returned. The
// dataName argument is used only for data cells, and the caller places the cell in the report.
std::unique_ptr<TCell> TReportBuilder::MakeCell(TReport& report, const TBuilderCell& record,
                                                const std::string& dataName) {
  // A diagonal header cell has no value kind: it is made by its kind word.
  const std::string type = record.TypeLetter == 0     ? std::string()
                           : record.TypeLetter == 'B' ? std::string("bias")
                                                      : std::string(1, record.TypeLetter);
  std::unique_ptr<TCell> cell = CreateReportCell(report, type, {});
  TFontRec font;
  font.color = 0;
  font.size = record.FontSize;
  font.style = record.FontStyle;
  font.name = record.FontName.substr(0, 31);
  cell->SetFontRec(font);
  TTextLayout layout;
  layout.wrap = record.WordWrap;
  layout.noWrap = record.NoWrap;
  layout.vertAlign = record.VertAlign;
  layout.horzAlign = record.HorzAlign;
  layout.horizontal = 1;
  cell->SetTextFormat(layout);
  const auto& colors = report.GetDraw().ColorPlan.Colors;
  cell->SetColor(colors[static_cast<size_t>(ColorSlot(record.TypeLetter)) % colors.size()]);
  // The class of the cell decides here, not the letter, so a cell that is neither a data cell nor
  // a fixed cell keeps just the common settings.
  if (auto* data = dynamic_cast<TDataCell*>(cell.get())) {
    data->SetDataType(record.TypeLetter);
    data->SetDataLen(record.DataLen);
    data->SetDecLen(record.DecLen);
    data->SetNameAndFieldName(dataName);
  } else if (auto* fixed = dynamic_cast<TFixCell*>(cell.get())) {
    fixed->SetText(record.Text);
  }
  return cell;
}

// Builds a new report at each call and leaves the records unchanged, so the builder can be edited
// and used again. Without a task there is nobody to own the report, and an empty reference is
// returned.
core::Ref<IReport> TReportBuilder::createReport() {
  if (!Task_) return {};
  std::unique_ptr<TReport> report;
  if (Type_ == "planar") {
    report = std::make_unique<TReport2>();
  } else if (Type_ == "xxb") {
    // MakeAnalysisReport is asked only after the two fixed words, and a null answer means the type
    // is not one of its own; such a type, an empty one included, becomes a data report.
    report = std::make_unique<TXXb>();
  } else if (auto analysis = MakeAnalysisReport(Type_)) {
    report = std::move(analysis);
  } else {
    report = std::make_unique<TDataReport>();
  }
  report->Type = Type_;
  report->SetHost(Task_->ReportHost());
  report->Name = Name_;
  // Alias and caption start out equal; cloneReport reads the alias back into Caption_.
  report->Alias = report->Caption = Caption_;
  TReportDraw& draw = report->GetDraw();
  draw.SetOrigin(GridX_, GridY_);
  const int rows = getRowCount(), cols = ColCount_;
  // The report, its drawing and its borders each keep their own table size, so all three are set
  // before any cell is placed.
  report->SetRowCount(rows);
  report->SetColCount(cols);
  draw.SetRowCount(rows);
  draw.SetColCount(cols);
  TBorderMgr& borders = draw.Borders();
  borders.SetTableSize(rows, cols);
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col) {
      const TBuilderMerge* area = nullptr;
      // At most one area can match, because merge refuses overlaps.
      for (const TBuilderMerge& m : Merges_)
        if (m.Holds(row, col)) area = &m;
      const std::string name = core::GetCellNameByRowCol(row, col);
      if (!area) {
        report->PlaceCell(MakeCell(*report, Grid_[row][col], name), row, col);
      } else if (area->FirstRow == row && area->FirstCol == col) {
        // Only the first cell of an area is created, with the spans of the whole area; its other
        // positions get no cell. An area over rows 1 to 2 and columns 1 to 3 is placed at row 1,
        // column 1 with spans 2 and 3.
        report->PlaceCell(MakeCell(*report, Grid_[row][col], name), row, col,
                          area->LastRow - row + 1, area->LastCol - col + 1);
      }
      // An entry holds the left line and the top line of a cell, so the outer left and top edges
      // come out thick and the inner lines thin.
      borders.SetBorder(row, col, {col == 0 ? kThick : kThin, row == 0 ? kThick : kThin});
      // The bottom edge of the table is stored as the top line of the row after the last, and the
      // right edge likewise as the left line of the column after the last.
      if (row == rows - 1) borders.SetBorder(row + 1, col, {kNoLine, kThick});
      if (col == cols - 1) borders.SetBorder(row, col + 1, {kThick, kNoLine});
    }
  for (int i = 0; i < rows; ++i) draw.SetStoredRowHeight(i, RowHeights_[i]);
  for (int i = 0; i < cols; ++i) draw.SetStoredColWidth(i, ColWidths_[i]);
  for (const TBuilderCell& header : Headers_)
    report->AddHeader(header.Name, MakeCell(*report, header, header.Name), header.Rect,
                      header.HeaderAlign);
  draw.setZoomv(static_cast<float>(ZoomV_));
  draw.setZoomh(static_cast<float>(ZoomH_));
  // Has to come after the last cell and header is added, so that the indexes cover them.
  report->RebuildIndexes();
  // Taken before the move below, which empties the local pointer. The task owns the report from
  // then on; LastReport_ only points to it.
  LastReport_ = report.get();
  return Task_->AddRuntimeReport(std::move(report));
}

// ---- headers

namespace {

// The text's size on the screen in the face and size given (the style is not used).
view::TSize MeasureOnScreen(const std::string& text, const std::string& fontName, int fontSize) {
  ui::TCanvas canvas;
  canvas.SetHandle(ui::SharedMemoryDC());
  canvas.Font.Name = fontName;
  canvas.Font.SetSize(fontSize);
  const win::SIZE size = canvas.TextExtent(text);
  // The device context is shared, so it is detached before the canvas goes out of scope.
  canvas.SetHandle(nullptr);
  return {size.cx, size.cy};
}

// The number written from a header name's third character on, rounded, without sign; 0 when
// there is none.
int HeaderNumber(const std::string& name) {
  long double value = 0;
  // A name of two characters or fewer has no digits to read, so "HH" gives 0, as does a tail that
  // is not a number.
  if (name.size() <= 2 || !core::TryParseFloat(std::string_view(name).substr(2), &value))
    return 0;
  value = std::fabs(std::round(value));
  // The cap keeps the cast within int and leaves room for the 1 that NewHeaderRecord adds.
  return value > 1e9L ? 1000000000 : static_cast<int>(value);
}

}  // namespace

TBuilderCell* TReportBuilder::FindHeader(const std::string& name) {
  for (TBuilderCell& header : Headers_)
    if (text::AnsiSameText(header.Name, name)) return &header;
  return nullptr;
}

const TBuilderCell* TReportBuilder::Header(const std::string& name) const {
  // As in Cell, the cast only shares the lookup and changes nothing.
  return const_cast<TReportBuilder*>(this)->FindHeader(name);
}

std::string TReportBuilder::getHeader(int i) const {
  if (i < 0 || i >= getHeaderCount()) return {};
  return Headers_[static_cast<size_t>(i)].Name;
}

// Appends a fixed-text header named one above the largest number in use, not by the count, so gaps
// left by deleted headers cause no clash: HH1 and HH3 are followed by HH4. The returned reference
// is valid only until Headers_ changes again.
TBuilderCell& TReportBuilder::NewHeaderRecord() {
  int largest = 0;
  for (const TBuilderCell& header : Headers_) largest = std::max(largest, HeaderNumber(header.Name));
  TBuilderCell record;
  record.IsHeader = true;
  record.TypeLetter = 0;
  record.Name = "HH" + std::to_string(std::max(largest + 1, 1));
  Headers_.push_back(record);
  return Headers_.back();
}

namespace {
// Room around a measured text inside its cell.
constexpr int kPerfectMargin = 6;
}  // namespace

// Finds the greatest text width in a column, or height in a row. Returns 0 when there is no text
// to measure or the index lies outside the grid, which the callers take as a sign to keep the
// present size.
int TReportBuilder::LargestText(int index, bool column) const {
  int best = 0;
  const int count = column ? getRowCount() : ColCount_;
  for (int k = 0; k < count; ++k) {
    const int row = column ? k : index, col = column ? index : k;
    const TBuilderCell* cell = Cell(row, col);
    if (!cell || cell->Text.empty()) continue;
    // A record of a merged area shares the area's size with its neighbours.
    bool spans = false;
    // Only a span in the measured direction excludes a cell: for a column width, an area two
    // columns wide is skipped, while one that is merely two rows high still counts.
    for (const TBuilderMerge& m : Merges_)
      spans |= m.Holds(row, col) && (column ? m.LastCol > m.FirstCol : m.LastRow > m.FirstRow);
    if (spans) continue;
    const view::TSize size = MeasureOnScreen(cell->Text, cell->FontName, cell->FontSize);
    best = std::max(best, column ? size.Width : size.Height);
  }
  return best;
}

int TReportBuilder::getPerfectWidth(int col) const {
  const int width = LargestText(col, true);
  // A column without measurable text keeps its width. An index outside the grid also ends up here,
  // and getColWidth then throws.
  return width > 0 ? width + kPerfectMargin : getColWidth(col);
}

int TReportBuilder::getPerfectHeight(int row) const {
  const int height = LargestText(row, false);
  // Same fallback as for the width: an empty row keeps its height and a bad index throws.
  return height > 0 ? height + kPerfectMargin : getRowHeight(row);
}

// Adds a header above the grid, sized to its measured text, and returns the generated name, which
// the caller needs to move or delete it. The position is worked out from the column widths at this
// moment, so later width changes do not move it.
std::string TReportBuilder::addHead(const std::string& text, const std::string& align,
                                    const std::string& fontName, int fontSize,
                                    const std::string& fontStyle) {
  TBuilderCell& header = NewHeaderRecord();
  header.Text = text;
  const bool left = text::AnsiSameText(align, "left");
  const bool right = text::AnsiSameText(align, "right");
  // The two alignment fields use different codes: "right" is 2 for the header's place over the
  // grid and 1 for the text inside its box. An unknown word gives 0 here.
  header.HeaderAlign = left ? 1 : right ? 2 : text::AnsiSameText(align, "center") ? 3 : 0;
  header.HorzAlign = left ? 0 : right ? 1 : 2;
  header.VertAlign = 2;
  header.FontName = fontName;
  header.FontSize = fontSize;
  header.FontStyle = FontStyleOfLetters(fontStyle);
  const view::TSize size = MeasureOnScreen(text, fontName, fontSize);
  int gridWidth = 0;
  for (int w : ColWidths_) gridWidth += w;
  int leftEdge;
  if (header.HeaderAlign == 1) {
    leftEdge = GridX_;
  } else if (header.HeaderAlign == 2) {
    // Lines up the right ends of text and grid: with the grid at 20, 300 wide, and a text 80 wide,
    // the left edge is 240.
    leftEdge = GridX_ + gridWidth - size.Width;
  } else {
    leftEdge = (GridX_ + gridWidth - size.Width) / 2;
  }
  header.Rect = {leftEdge, 5, leftEdge + size.Width, 5 + size.Height};
  return header.Name;
}

void TReportBuilder::setHeaderPos(const std::string& name, int x, int y) {
  TBuilderCell* header = FindHeader(name);
  if (!header) return;
  view::TRect& r = header->Rect;
  // The new rectangle is complete before it is assigned, so width and height still come from the
  // old one.
  r = {x, y, x + r.Width(), y + r.Height()};
}

void TReportBuilder::moveHeader(const std::string& name, int offsetX, int offsetY) {
  TBuilderCell* header = FindHeader(name);
  if (!header) return;
  view::TRect& r = header->Rect;
  r = {r.Left + offsetX, r.Top + offsetY, r.Right + offsetX, r.Bottom + offsetY};
}

void TReportBuilder::moveHeaderTo(const std::string& name, int x, int y) {
  TBuilderCell* header = FindHeader(name);
  if (!header) return;
  // A coordinate below -1000 means leave this axis alone: x = -2000 with y = 40 changes only the
  // top. Exactly -1000 is still a real position.
  setHeaderPos(name, x < -1000 ? header->Rect.Left : x, y < -1000 ? header->Rect.Top : y);
}

void TReportBuilder::deleteDataHead(const std::string& name) {
  for (auto it = Headers_.begin(); it != Headers_.end(); ++it)
    if (text::AnsiSameText(it->Name, name)) {
      Headers_.erase(it);
      // Leaves at once, since the erase has made the iterator invalid; only the first header of
      // that name goes.
      return;
    }
}

// ---- copies from a drawn report

namespace {

// Everything a record takes from a drawn cell except its name and place in the lists.
void FillFromCell(TBuilderCell& record, IContextCell& src) {
  record.IsHeader = src.IsHeaderCell();
  record.Name = src.getname();
  record.Rect = src.GetRect();
  // Letter 0 marks a fixed cell throughout the builder, so the source's data type is read only for
  // the others.
  record.TypeLetter = src.isFixCell() ? 0 : src.getDataType();
  record.Text = src.getDisplayText();
  if (!src.isFixCell()) {
    record.DataLen = static_cast<uint8_t>(src.getDataLen());
    record.DecLen = static_cast<uint8_t>(src.getDecLen());
  }
  const TTextLayout layout = src.GetTextLayout();
  record.WordWrap = layout.wrap;
  record.NoWrap = layout.noWrap;
  record.HorizontalText = layout.horizontal;
  record.VertAlign = layout.vertAlign;
  record.HorzAlign = layout.horzAlign;
  // Grid cells have no place over the grid, so their HeaderAlign is left as it was.
  if (record.IsHeader) record.HeaderAlign = static_cast<uint8_t>(src.getHeaderHoriAlign());
  const TFontRec font = src.GetFont();
  record.FontName = font.name;
  record.FontSize = font.size;
  record.FontStyle = font.style;
}

}  // namespace

void TReportBuilder::copyCell(const core::Ref<IContextCell>& srcCell, int row, int col) {
  TBuilderCell* record = At(row, col);
  if (!record || !srcCell) return;
  // merge takes inclusive ends, hence the minus one. Its result can be ignored: an area met a
  // second time is refused and adds nothing.
  if (!srcCell->IsHeaderCell() && (srcCell->getRowSpan() > 1 || srcCell->getColSpan() > 1))
    merge(srcCell->getRow(), srcCell->GetRowEnd() - 1, srcCell->getCol(),
          srcCell->GetColEnd() - 1);
  FillFromCell(*record, *srcCell);
  // A header copied into the grid is listed with the headers too.
  if (record->IsHeader && !FindHeader(record->Name)) Headers_.push_back(*record);
}

void TReportBuilder::copyHeader(const core::Ref<IContextCell>& srcCell) {
  if (!srcCell) return;
  TBuilderCell& record = NewHeaderRecord();
  // The source's own name replaces the generated one.
  FillFromCell(record, *srcCell);
}

// Replaces the size, zoom, origin, cells, merges and headers with those of a drawn report. Name_
// and Type_ stay as they are, and a missing report or drawing leaves the builder untouched.
void TReportBuilder::cloneReport(const core::Ref<IReport>& src) {
  if (!src) return;
  const core::Ref<IReportDraw> draw = src->getDraw();
  if (!draw) return;
  ZoomH_ = draw->getZoomh();
  ZoomV_ = draw->getZoomv();
  const view::TPoint origin = draw->GetTopLeftPt();
  GridX_ = origin.X;
  GridY_ = origin.Y;
  const int rows = std::max(draw->getRowCount(), 0), cols = std::max(draw->getColCount(), 0);
  ColCount_ = cols;
  // The grid must have its full size before the copying starts, because copyCell and merge reject
  // positions outside it. Positions without a source cell keep these blank records.
  Grid_.assign(static_cast<size_t>(rows), std::vector<TBuilderCell>(static_cast<size_t>(cols)));
  // Old areas would make merge refuse the copied ones, so they go first.
  Merges_.clear();
  Headers_.clear();
  RowHeights_.resize(static_cast<size_t>(rows));
  ColWidths_.resize(static_cast<size_t>(cols));
  for (int i = 0; i < rows; ++i) RowHeights_[static_cast<size_t>(i)] = draw->GetRowHeight(i);
  for (int j = 0; j < cols; ++j) ColWidths_[static_cast<size_t>(j)] = draw->GetColWidth(j);
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < cols; ++col)
      if (core::Ref<IContextCell> cell = draw->getContextCell(row, col)) copyCell(cell, row, col);
  // Runs after the grid cells, so headers found in the grid come first in the list.
  for (int i = 0; i < draw->getHeaderCount(); ++i) copyHeader(draw->getContextHeader(i));
  Caption_ = src->getAlias();
}

}  // namespace tw::model
