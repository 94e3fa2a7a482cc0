/*
 * Turns reports into an Excel workbook, one sheet per report, and writes the file once they have
 * all been added. ExportReportsToExcel first probes the target name, then AddReport fills the
 * sheets and Save writes them. A sheet's body is walked as fixed rows (WriteRows) or as rows plus
 * one sheet row per record (WriteDataRows), and header lines are added after it because they are
 * fitted to the column widths the body sets. The current sheet, the total-row state and the font
 * cache are members shared by these steps, so AddReport resets the total-row state and a linked
 * report saves and restores what it changes.
 */
#include "output/excel/rp_export_excel.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "core/exception.h"
#include "core/number_text.h"
#include "core/progress.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/wrappers/cell_wraper.h"
#include "output/excel/export_formats.h"
#include "output/excel/export_excel.h"
#include "platform/text/disk_errors.h"
#include "platform/vcl/errors.h"
#include "platform/vcl/file_io.h"
#include "platform/vcl/file_stream.h"
#include "platform/vcl/file_utils.h"
#include "platform/xls/xlsx_writer.h"

namespace tw::output {
namespace {

// A linked variable-length report inside a linked one, and so on, stops here.
constexpr int kMaxLinkDepth = 4;
// Column width of a column the sheet has not set (64 pixels).
constexpr int kDefaultColPixels = 64;

// Puts the layout's zoom factors back when a report is done, also after an error.
class ZoomGuard {
 public:
  // Sizes are read at zoom 1 while the guard lives. It keeps only a reference, so the layout's Ref
  // has to be declared before the guard, as in AddReport and WriteCell, to outlive it.
  explicit ZoomGuard(model::IReportDraw& draw)
      : draw_(draw), h_(draw.getZoomh()), v_(draw.getZoomv()) {
    draw_.setZoomh(1);
    draw_.setZoomv(1);
  }
  ~ZoomGuard() {
    draw_.setZoomh(h_);
    draw_.setZoomv(v_);
  }

 private:
  model::IReportDraw& draw_;
  float h_, v_;
};

// Puts the task's planar view flag back.
class UseViewGuard {
 public:
  // Guards nest when a linked report is written inside another: the inner one puts back true, the
  // outermost the flag's value before the export.
  explicit UseViewGuard(model::ITask& task) : task_(task), old_(task.getReport2UseView()) {
    task_.setReport2UseView(true);
  }
  ~UseViewGuard() { task_.setReport2UseView(old_); }

 private:
  model::ITask& task_;
  bool old_;
};

// The context cell that begins at (row, col); empty when the position is covered or empty.
core::Ref<model::IContextCell> OriginCell(model::IReportDraw& draw, int row, int col) {
  // The layout may answer a spanning cell for a position inside its area; comparing the cell's own
  // row and column keeps it from being written once per covered position.
  core::Ref<model::IContextCell> cell = draw.getContextCell(row, col);
  if (cell && cell->getRow() == row && cell->getCol() == col) return cell;
  return {};
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A file at fileName that cannot be replaced, with the disk's cause beside the message when it
// is known (a full disk, a read-only folder, a folder standing at the name).
[[noreturn]] void RaiseFileInUse(const std::string& fileName, int error) {
  throw core::Exception(text::WithDiskCause("文件" + Quoted(fileName) + "\r\n可能正在被其他程序访问！", error));
}

// The check before anything is exported: a name that cannot be replaced (a folder stands there,
// or its folder takes no new file) fails at once, as a file that cannot be deleted.
void CheckReplaceable(const std::string& fileName) {
  if (vcl::DirectoryExistsPath(fileName)) RaiseFileInUse(fileName, EISDIR);
  std::string probe;
  // The probe's stream is released at once and the file discarded below. An error without a disk
  // cause is passed over here, and the export goes on to Save.
  try {
    vcl::CreateFileBeside(fileName, &probe).reset();
  } catch (const vcl::EStreamError& e) {
    // A folder that is not there is said by the save, in its own words.
    if (text::IsDiskCause(e.Error())) RaiseFileInUse(fileName, e.Error());
    return;
  }
  vcl::DiscardFileBeside(probe);
}

xls::Border BorderOf(const model::TBorderLine& line) {
  xls::Border border;
  // The colour is set only for a drawn line, so edges without a line stay equal and do not make
  // formats differ by a colour nobody sees.
  border.style = BorderStyleCode(line);
  if (border.style != 0) border.color = PaletteRgb(line.Color);
  return border;
}

}  // namespace

void TRpExportExcel::ShowState(const std::string& state) {
  if (progress_ != nullptr) progress_->ShowState(state);
}

// On cancel this raises out of AddReport, so ExportReportsToExcel never reaches Save and the
// target file is not written.
void TRpExportExcel::CheckCancel() {
  if (progress_ != nullptr) progress_->CheckCancel();
}

std::string TRpExportExcel::SheetTitle(model::IReport& report) {
  const std::string name = report.getName();
  // Each choice falls back when its text is empty: 2 tries the caption, then the alias, then the
  // name; 1 tries the alias, then the name; other values take the name.
  switch (report.getPropertyInt("Tabfmt")) {
    case 1: {
      const std::string alias = report.getAlias();
      return alias.empty() ? name : alias;
    }
    case 2: {
      const std::string caption = report.getCaption();
      if (!caption.empty()) return caption;
      const std::string alias = report.getAlias();
      return alias.empty() ? name : alias;
    }
    default: return name;
  }
}

void TRpExportExcel::AddReport(const core::Ref<model::IReport>& reportRef) {
  model::IReport& report = *reportRef;
  const std::string title = SheetTitle(report);
  // Refused before a sheet is added, so the workbook gains no empty sheet from it.
  if (report.getType() == "RpType_View")
    throw core::Exception("不支持视图表" + Quoted(title) + "导出到Excel！");
  // One exporter takes several reports. A total row left over from the one before would make
  // WriteRows skip this sheet's column widths.
  hasTotalRow_ = false;
  totalRow_ = -1;
  const core::Ref<model::IReportDraw> draw = report.getDraw();
  ZoomGuard zoom(*draw);
  sheet_ = &book_.AddSheet(names_.Take(title));
  // The report's background colour fills the sheet's empty cells; a report without one keeps
  // the workbook's default (read as an integer, its absence would paint the sheet black).
  if (!report.getProperty("Color").empty()) {
    xls::CellFormat background;
    background.solidFill = true;
    background.fillColor = PaletteRgb(static_cast<uint32_t>(report.getPropertyInt("Color")));
    sheet_->SetDefaultFormat(book_.FindOrAddFormat(background));
  }
  const std::string type = report.getType();
  // A report file that holds a fixed report under a planar entry has no rows to walk: it is
  // written as the fixed report it is.
  if ((type == "planar" || type == "RpType_QueryList") && report.getDraw2()) {
    // The top lines are collected first because their count is the sheet row where the body
    // starts, and written after it because they need the column widths. With 2 top lines and a
    // body of 10 rows, the bottom lines start at sheet row 12, counted from 0.
    const std::vector<HeaderLine> top = CollectHeaderLines(*draw, true);
    const int n = static_cast<int>(top.size());
    const int m = WritePlanar(report, n);
    for (int k = 0; k < n; ++k) WriteHeaderLine(report, *draw, top[k], k);
    const std::vector<HeaderLine> bottom = CollectHeaderLines(*draw, false);
    for (size_t k = 0; k < bottom.size(); ++k) WriteHeaderLine(report, *draw, bottom[k], n + m + static_cast<int>(k));
  } else {
    WriteFixed(report, *draw);
  }
}

void TRpExportExcel::WriteFixed(model::IReport& report, model::IReportDraw& draw) {
  const std::vector<HeaderLine> top = CollectHeaderLines(draw, true);
  const int n = static_cast<int>(top.size());
  // WriteRows answers one more than the next unused row, so a sheet row stays blank before the
  // bottom lines: 2 top lines and 5 visible rows fill rows 0 to 6, the answer is 8, and row 7 is
  // blank.
  const int end = WriteRows(report, draw, n, draw.getRowCount(), 0, 0);
  for (int k = 0; k < n; ++k) WriteHeaderLine(report, draw, top[k], k);
  const std::vector<HeaderLine> bottom = CollectHeaderLines(draw, false);
  for (size_t k = 0; k < bottom.size(); ++k) WriteHeaderLine(report, draw, bottom[k], end + static_cast<int>(k));
}

// The report row r and the sheet row advance separately: hidden rows take no sheet row, and a row
// holding a linked report takes several. Callers that want the number of rows used subtract 1 and
// the starting row from the answer.
int TRpExportExcel::WriteRows(model::IReport& report, model::IReportDraw& draw, int sheetRow,
                              int rowCount, int startCol, int firstRow) {
  const std::string& name = sheet_->Name();
  const int colCount = draw.getColCount();
  ShowState("正在设置" + name + "表的行高...");
  // With the total-row flag set this call only continues a body whose widths an earlier call has
  // set.
  if (!hasTotalRow_) {
    ShowState("正在设置" + name + "表的列宽...");
    for (int col = startCol; col < colCount; ++col)
      sheet_->SetColWidth(col, ColWidthUnits(draw.GetColWidth(col)));
  }
  if (progress_ != nullptr) progress_->SetProgress(0, rowCount, 1, 0);
  const int dataRow = report.GetFirstDataRow();
  int row = sheetRow;
  for (int r = firstRow; r < firstRow + rowCount; ++r) {
    const int height = draw.GetRowHeight(r);
    if (height == 0) continue;  // a hidden row takes no sheet row
    ShowState("正在保存" + name);
    CheckCancel();
    sheet_->SetRowHeight(row, RowHeightTwips(height));
    // Linked reports side by side in one row start at the same sheet row, so the tallest decides
    // how far the next row moves down.
    int extra = 0;
    for (int col = startCol; col < colCount; ++col) {
      CheckCancel();
      const CellRef cell = OriginCell(draw, r, col);
      if (!cell) continue;
      CellWrite how;
      // Declared outside the condition because the CellWrite keeps a pointer to it until WriteCell
      // has returned.
      std::string totalFormat;
      if (hasTotalRow_ && r == totalRow_ && dataRow >= 0) {
        // The total row shows its numbers like the data row above or below it.
        if (const CellRef data = draw.getContextCell(dataRow, col)) {
          totalFormat = NumberFormatText(*data);
          how.numberFormat = &totalFormat;
          // Only a total cell takes over the data cell's number flag; other cells of the row
          // decide for themselves, though they too get the data cell's number format.
          if (cell->isHjCell()) how.numberFlag = IsNumberCell(*data) ? 1 : 0;
        }
      }
      extra = std::max(extra, WriteCell(report, *cell, row, col, how));
    }
    row += 1 + extra;
    if (progress_ != nullptr) progress_->StepIt(0);
  }
  return row + 1;
}

// The sheet gets the rows above the data row, then the records, then the rows below. The data's
// position is moved along the way, so the steps cannot be swapped freely.
int TRpExportExcel::WritePlanar(model::IReport& report, int a) {
  const core::Ref<model::ITask> task = report.getTask();
  UseViewGuard useView(*task);
  const core::Ref<model::IReportData2> data = report.getData2();
  const model::TBbh bbh = task->getBbh();
  const std::string bbq = task->getCurrentBbq();
  data->seekBbh(bbq, bbh.id, bbh.type_, false);
  recordCount_ = data->RecordCount();
  const core::Ref<model::IReportDraw> draw = report.getDraw();
  // A report that answers a negative data row is treated as having no rows above the data.
  const int d = std::max(0, report.GetFirstDataRow());
  const int rowCount = draw->getRowCount();

  // Turns the answer of WriteRows into a count: from a = 2, three visible rows answer 6, and 6 - 1
  // - 2 = 3.
  const int above = WriteRows(report, *draw, a, d, 0, 0) - 1 - a;
  const int w = WriteDataRows(report, *draw, a + above);
  int after = 0;
  if (report.HasHjRow()) {
    const int hj = report.getDraw2()->GetHjRow();
    // Must follow WriteDataRows, whose loop moves the report's data through the records; the total
    // cells' texts are read after this seek.
    data->SeekHjRow(bbq, bbh.id, bbh.type_, false);
    hasTotalRow_ = true;
    totalRow_ = hj;
    if (hj > d) {
      // The rows below the data row, the total row among them: with 5 layout rows and d = 2, these
      // are the 2 rows from row 3.
      after = WriteRows(report, *draw, a + above + w, rowCount - d - 1, 0, d + 1) - 1 - (a + above + w);
    } else if (hj >= 0) {
      // A total row above the data was already written with the rows above, before the seek and
      // without the flag. It is written again in its place, found by counting the visible rows
      // before it: a = 2, hj = 2 and row 1 hidden give sheet row 3.
      int sheetRow = a;
      for (int r = 0; r < hj; ++r) sheetRow += draw->GetRowHeight(r) == 0 ? 0 : 1;
      WriteRows(report, *draw, sheetRow, 1, 0, hj);
    }
  } else {
    after = WriteRows(report, *draw, a + above + w, rowCount - d - 1, 0, d + 1) - 1 - (a + above + w);
  }
  return above + w + after;
}

// Writes one sheet row per record from the single data row of the layout. What does not change
// between records is worked out once per column, so that a large report costs little more per
// record than its texts. Answers the number of sheet rows written.
int TRpExportExcel::WriteDataRows(model::IReport& report, model::IReportDraw& draw, int sheetRow) {
  const int d = report.GetFirstDataRow();
  const int colCount = draw.getColCount();
  const core::Ref<model::IReportData2> data = report.getData2();
  // A column covered by a spanning cell, or without a cell, stays null here and is skipped in the
  // loops below.
  std::vector<CellRef> cells(colCount);
  for (int col = 0; col < colCount; ++col) cells[col] = OriginCell(draw, d, col);
  // Format, font and number flag are the column's: the first record builds them. So are the
  // spans, and whether the cell hides its number, unless an expression decides that per record.
  std::vector<int> formats(colCount, -1);
  std::vector<char> numbers(colCount, 0);
  std::vector<char> hiddenPerRecord(colCount, 0), hidden(colCount, 0);
  std::vector<std::pair<int, int>> spans(colCount);
  std::vector<std::unique_ptr<model::TRecordTexts>> texts(colCount);
  for (int col = 0; col < colCount; ++col) {
    model::IContextCell* cell = cells[col].get();
    if (cell == nullptr) continue;
    texts[col] = std::make_unique<model::TRecordTexts>(*cell);
    spans[col] = {cell->getRowSpan(), cell->getColSpan()};
    // Only a data cell without a hiding expression can be asked once for the whole column; the
    // others are asked again at each record.
    hiddenPerRecord[col] = !cell->isDataCell() || !cell->getProperty("nonVisibleHzExp").empty();
    if (!hiddenPerRecord[col]) hidden[col] = cell->IsHiddenByExp();
  }
  // Sized to the columns before the loop, which stores each column's font by its index.
  fontCache_.assign(colCount, -1);
  const std::string& name = sheet_->Name();
  ShowState("正在保存" + name + "...");
  if (progress_ != nullptr) progress_->SetProgress(0, recordCount_, 1, 0);
  // Above 1000 records the bar moves 500 at a time: 1200 written records step it at 500 and at
  // 1000.
  const bool coarse = recordCount_ > 1000;
  const int height = RowHeightTwips(report.getDraw2()->getOneDataRowHeight());
  int w = 0;
  for (bool more = data->First(); more; more = data->next()) {
    CheckCancel();
    // Skipped before w is raised, so the total record leaves no gap between the data rows.
    if (data->getHjTag() == "1") continue;  // the unit's total record
    const int row = sheetRow + w;
    sheet_->SetRowHeight(row, height);
    if (d == 0 && w == 0)
      for (int col = 0; col < colCount; ++col) sheet_->SetColWidth(col, ColWidthUnits(draw.GetColWidth(col)));
    for (int col = 0; col < colCount; ++col) {
      model::IContextCell* cell = cells[col].get();
      if (cell == nullptr) continue;
      // -1 marks a format not built yet. The first written record builds it, and later ones reuse
      // the index.
      if (formats[col] < 0) {
        numbers[col] = IsNumberCell(*cell);
        fontCache_[col] = FontIndexFor(book_, cell->GetFont());
        CellWrite how;
        how.dataRow = true;
        formats[col] = BuildCellFormat(report, *cell, NumberFormatText(*cell), numbers[col] != 0,
                                       fontCache_[col], how);
      }
      // A hidden number is written as text, so the cell holds what the report displays and not the
      // value.
      const bool number = numbers[col] != 0 && !(hiddenPerRecord[col] ? cell->IsHiddenByExp() : hidden[col]);
      // The merge comes before the value because it sets every cell of the area empty, the first
      // one included.
      MergeArea(row, col, spans[col].first, spans[col].second, formats[col]);
      WriteValue(row, col, texts[col]->Text(), number, formats[col]);
    }
    ++w;
    if (progress_ != nullptr) {
      if (!coarse)
        progress_->StepIt(0);
      else if (w % 500 == 0)
        progress_->Step(500, 0);
    }
  }
  // Without a total row the last written row closes with the report's last bottom line.
  if (w > 0 && !report.HasHjRow()) {
    const int lastRow = draw.getRowCount() - 1;
    for (int col = 0; col < colCount; ++col) {
      if (!cells[col]) continue;
      const CellRef below = draw.getContextCell(lastRow, col);
      if (!below) continue;
      const xls::Cell* written = sheet_->At(sheetRow + w - 1, col);
      if (written == nullptr) continue;
      // Works on a copy, since the column's format index is shared by the other records; changing
      // the format itself would draw the line under all of them.
      xls::CellFormat f = book_.GetFormat(written->format);
      f.bottom = BorderOf(below->GetBorders().Bottom);
      sheet_->SetFormat(sheetRow + w - 1, col, book_.FindOrAddFormat(f));
    }
  }
  return w;
}

// Empty text is tested first, so a number cell without a value stays an empty cell and does not
// become a zero.
void TRpExportExcel::WriteValue(int row, int col, const std::string& text, bool number, int format) {
  double value = 0;
  if (text.empty())
    sheet_->SetEmpty(row, col, format);
  else if (number && ParseNumberText(text, &value))
    sheet_->SetNumber(row, col, value, format);
  else
    sheet_->SetText(row, col, text, format);  // also a number cell whose text is no number
}

// Writes an ordinary cell, or expands a cell linked to a variable-length report into sheet rows of
// its own. Any other link, or one nested too deep, is written as an ordinary cell.
int TRpExportExcel::WriteCell(model::IReport& report, model::IContextCell& cell, int sheetRow,
                              int col, const CellWrite& how) {
  if (const core::Ref<model::ICellLinkObj> link = cell.GetCellLinkObj()) {
    if (auto* linkReport = dynamic_cast<model::ICellLinkReport*>(link.get())) {
      const core::Ref<model::IReport> linked = linkReport->GetLinkedReport();
      // The depth starts at 0, so four levels are expanded, and a link met inside the fourth is
      // written as a plain cell. This also ends reports that link to each other in a circle.
      if (linked && linked->getType() == "planar" && linkDepth_ < kMaxLinkDepth) {
        // The linked layout keeps its own total-row and font state.
        const bool hasTotal = hasTotalRow_;
        const int total = totalRow_, records = recordCount_;
        const std::vector<int> fonts = fontCache_;
        ++linkDepth_;
        const core::Ref<model::IReportDraw> linkedDraw = linked->getDraw();
        ZoomGuard zoom(*linkedDraw);
        hasTotalRow_ = false;
        const int rows = WritePlanar(*linked, sheetRow);
        --linkDepth_;
        hasTotalRow_ = hasTotal, totalRow_ = total, recordCount_ = records, fontCache_ = fonts;
        // The caller already counts the row the link stands in: a linked report of 5 rows answers
        // 4, and WriteRows moves on by 1 + 4.
        return std::max(0, rows - 1);
      }
    }
  }
  std::string text;
  if (cell.isHjCell()) {
    // A total cell shows the text of its data-row cell when it has one, read at the position the
    // data was last moved to.
    const CellRef dataCell = cell.GetDataRowCell();
    text = dataCell ? dataCell->getDisplayText() : cell.getDisplayText();
  } else {
    text = cell.getDisplayText();
  }
  const bool number = how.numberFlag >= 0 ? how.numberFlag == 1 : IsNumberCell(cell);
  int font;
  if (how.format < 0) {
    font = FontIndexFor(book_, cell.GetFont());
    if (how.fontCache && col < static_cast<int>(fontCache_.size())) fontCache_[col] = font;
  } else if (how.fontCache && col < static_cast<int>(fontCache_.size())) {
    font = fontCache_[col];
  } else {
    font = book_.FontCount() - 1;
  }
  const int format = how.format >= 0
                         ? how.format
                         : BuildCellFormat(report, cell, how.numberFormat ? *how.numberFormat : NumberFormatText(cell),
                                           number, font, how);
  // Header lines give their own spans, because a header box is placed by pixels and not by
  // columns; 0 leaves the cell's own span.
  const int rowSpan = how.rowSpan > 0 ? how.rowSpan : cell.getRowSpan();
  const int colSpan = how.colSpan > 0 ? how.colSpan : cell.getColSpan();
  MergeArea(sheetRow, col, rowSpan, colSpan, format);
  WriteValue(sheetRow, col, text, number, format);
  return 0;
}

// Leaves single cells alone. Row 4, column 1 with spans 2 and 3 merges rows 4 to 5 and columns 1
// to 3. Values have to be written afterwards, as the whole area is emptied here.
void TRpExportExcel::MergeArea(int row, int col, int rowSpan, int colSpan, int format) {
  if (rowSpan <= 1 && colSpan <= 1) return;
  // Every cell of the area carries the format, so the outer ones carry its borders.
  sheet_->AddMerge({row, col, row + rowSpan - 1, col + colSpan - 1});
  for (int r = row; r < row + rowSpan; ++r)
    for (int c = col; c < col + colSpan; ++c) sheet_->SetEmpty(r, c, format);
}

// Gathers the cell's look into one format and answers its index in the workbook. Later settings
// override earlier ones, so the order of the alignment steps matters.
int TRpExportExcel::BuildCellFormat(model::IReport& report, model::IContextCell& cell,
                                    const std::string& numberFormat, bool number, int font,
                                    const CellWrite& how) {
  xls::CellFormat f;
  const core::Ref<model::IReportDraw> draw = cell.getReportDraw();
  const view::TBorderBlock borders = cell.GetBorders();
  f.left = BorderOf(borders.Left);
  f.top = BorderOf(borders.Top);
  // Right and bottom lines are taken only at the layout's last column and row; elsewhere the next
  // cell's left or top line stands for the shared edge.
  if (draw && cell.GetColEnd() == draw->getColCount()) f.right = BorderOf(borders.Right);
  if (draw && cell.GetRowEnd() == draw->getRowCount()) {
    f.bottom = BorderOf(borders.Bottom);
    // Gives the data row a bottom line when no total row closes the report; WriteDataRows then
    // replaces it on the last written row.
    if (how.dataRow && !report.HasHjRow()) f.bottom.style = 1;
  }
  f.solidFill = true;
  f.fillColor = PaletteRgb(static_cast<uint32_t>(core::ColorTextToInt(cell.getProperty("bkcolor"))));
  f.font = font;
  if (number) f.numberFormat = numberFormat;
  const model::TTextLayout layout = cell.GetTextLayout();
  f.vAlign = layout.vertAlign == 0 ? xls::VAlign::kTop
             : layout.vertAlign == 1 ? xls::VAlign::kBottom : xls::VAlign::kCenter;
  if (cell.IsHeaderCell()) {
    switch (cell.getHeaderHoriAlign()) {
      case model::THoriAlignOption::alignleft: f.hAlign = xls::HAlign::kLeft; break;
      case model::THoriAlignOption::alignright: f.hAlign = xls::HAlign::kRight; break;
      default: f.hAlign = xls::HAlign::kCenter; break;
    }
  } else {
    f.hAlign = layout.horzAlign == 0 ? xls::HAlign::kLeft
               : layout.horzAlign == 1 ? xls::HAlign::kRight : xls::HAlign::kCenter;
  }
  // After the layout's alignment, so that a hidden cell is centred whatever its own setting.
  if (cell.IsHiddenByExp()) {
    f.hAlign = xls::HAlign::kCenter;
    f.vAlign = xls::VAlign::kCenter;
  }
  // Last of the alignment steps, so the closing box of a header line stays at the right edge even
  // when hidden.
  if (how.alignRight) f.hAlign = xls::HAlign::kRight;
  f.wrap = layout.wrap != 0;
  // Text that does not wrap is shrunk to its cell, so exactly one of the two is on.
  f.shrink = !f.wrap;
  return book_.FindOrAddFormat(f);
}

// Groups the free-standing header boxes into lines, from top to bottom and from left to right
// within a line. A line is never empty, which WriteHeaderLine relies on when it reads the first
// box.
std::vector<TRpExportExcel::HeaderLine> TRpExportExcel::CollectHeaderLines(model::IReportDraw& draw,
                                                                           bool top) {
  std::vector<HeaderBox> boxes;
  for (int i = 0; i < draw.getHeaderCount(); ++i) {
    CellRef cell = draw.getContextHeader(i);
    if (!cell || cell->isVirtual()) continue;
    if (top ? !cell->isTopHeader() : !cell->isBottomHeader()) continue;
    const view::TRect r = cell->GetRect();
    boxes.push_back({cell, r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top});
  }
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](const HeaderBox& a, const HeaderBox& b) { return a.top < b.top; });
  std::vector<HeaderLine> lines;
  for (size_t i = 0; i < boxes.size();) {
    // A box joins while its top lies above the bottom of the line's first box. With heights of 18
    // and tops at 0, 5 and 20, the first two share a line and the third opens the next.
    HeaderLine line{boxes[i]};
    size_t j = i + 1;
    while (j < boxes.size() && boxes[j].top < boxes[i].top + boxes[i].height) line.push_back(boxes[j++]);
    std::stable_sort(line.begin(), line.end(),
                     [](const HeaderBox& a, const HeaderBox& b) { return a.left < b.left; });
    lines.push_back(std::move(line));
    i = j;
  }
  return lines;
}

// Spreads the boxes of a line over the sheet's columns by their pixel widths, so the column widths
// must be set before. The row takes the height of the leftmost box.
void TRpExportExcel::WriteHeaderLine(model::IReport& report, model::IReportDraw& draw,
                                     const HeaderLine& line, int sheetRow) {
  CheckCancel();
  sheet_->SetRowHeight(sheetRow, RowHeightTwips(line.front().height));
  const int lastCol = std::max(0, draw.getColCount() - 1);
  auto widthOf = [this](int col) {
    const int units = sheet_->ColWidth(col);
    // A negative width means the sheet has not set the column.
    return units >= 0 ? units : ColWidthUnits(kDefaultColPixels);
  };
  // A lone box spans all columns, and its own alignment then places it on the sheet.
  if (line.size() == 1) {
    CellWrite how;
    how.rowSpan = 1;
    how.colSpan = lastCol + 1;
    WriteCell(report, *line.front().cell, sheetRow, 0, how);
    return;
  }
  // More boxes than columns: the boxes that find no column before the last one go on past it,
  // one column each, so that no box is lost.
  int col = 0;
  for (size_t k = 0; k < line.size(); ++k) {
    CheckCancel();
    const HeaderBox& box = line[k];
    const int need = ColWidthUnits(box.width);
    CellWrite how;
    how.rowSpan = 1;
    how.colSpan = 1;
    if (k + 1 == line.size()) {
      how.alignRight = true;
      if (col <= lastCol) {
        int covered = 0;
        for (int c = col; c < lastCol; ++c) covered += widthOf(c);
        // covered counts only the columns before the last, which grows by what they lack: need 50,
        // covered 30 and a last width of 10 make it 30. The change holds for the whole sheet and
        // for the header lines written later.
        if (need > covered) sheet_->SetColWidth(lastCol, widthOf(lastCol) + need - covered);
        how.colSpan = lastCol - col + 1;
      }
      WriteCell(report, *box.cell, sheetRow, col, how);
      break;
    }
    // Takes at least one column and goes on until the box fits, but leaves the last column for the
    // closing box. With columns 20 wide, a need of 50 takes three.
    if (col < lastCol) {
      int span = 0, covered = 0;
      while (col + span < lastCol && (span == 0 || covered < need)) covered += widthOf(col + span++);
      how.colSpan = span;
    }
    WriteCell(report, *box.cell, sheetRow, col, how);
    col += how.colSpan;
  }
}

void TRpExportExcel::Save(const std::string& fileName) {
  // Say what failed: a folder that is not there is no file in use.
  std::string folder = vcl::ExtractFilePath(fileName);
  while (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  // A bare file name has no folder part and skips this check.
  if (!folder.empty() && !vcl::DirectoryExistsPath(folder))
    throw core::Exception("文件夹" + Quoted(folder) + "不存在，无法导出文件" + Quoted(fileName) + "！");
  // A disk cause, or a file already at the name, is reported as a file that cannot be replaced;
  // any other failure keeps the writer's own message.
  try {
    xls::WriteXlsx(book_, fileName);
  } catch (const xls::WorkbookError& e) {
    // The old file stays; one there that could not be replaced is taken to be in use.
    if (text::IsDiskCause(e.Error()) || vcl::FileExists(fileName)) RaiseFileInUse(fileName, e.Error());
    throw core::Exception(e.what());
  }
}

void ExportReportsToExcel(const std::vector<core::Ref<model::IReport>>& reports,
                          const std::string& fileName, core::IProgress* progress) {
  // Before the reports are walked, so that a name that cannot be written fails at once and not
  // after a long export.
  CheckReplaceable(fileName);
  TRpExportExcel exporter(progress);
  for (const core::Ref<model::IReport>& report : reports) exporter.AddReport(report);
  exporter.Save(fileName);
}

// Joins three texts with underscores and adds no extension of its own.
std::string ProposedWorkbookName(model::ITask& task) {
  return task.getName() + "_" + task.getBbqDisplayText(task.getCurrentBbq()) + "_" + task.getBbh().name;
}

}  // namespace tw::output
