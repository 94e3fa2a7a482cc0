/*
 * Positions a report's data for a printed page and paints planar pages, where one data row of the
 * grid is repeated for many records. PositionPageData moves the data by the kind of report and
 * returns a bookmark; PaintPlanarPage starts there, prints RowsPerPage rows, then the other grid
 * rows and the headers. All of them move the same data cursor, so the painter returns to a kept
 * bookmark before it reads a value. PlanarResume hands one page's first row to the next, which
 * saves counting from the start.
 */
#include "output/print/planar_page.h"

#include <cmath>
#include <set>
#include <vector>

#include "core/key_value.h"
#include "core/number_text.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "output/print/page_paint.h"
#include "output/print/print_data_keeper.h"
#include "output/print/print_model.h"
#include "output/print/report_print.h"
#include "ui/canvas.h"

namespace tw::output {
namespace {

bool IsNumberType(char type) { return type == 'I' || type == 'N'; }

// True when the unit has a first row.
bool FirstRowOfUnit(model::IReport& report, model::IReportData2& data) {
  SeekCurrentUnit(report, data);
  return data.First();
}

// Moves on by count rows; true when exactly that many were passed.
bool SkipRows(model::IReportData2& data, int count) {
  // A count of 0 succeeds without moving, which is the case for the first page.
  for (int i = 0; i < count; ++i)
    if (!data.next()) return false;
  return true;
}

// The page's first row: from the unit's first row, or from the first row of the page before
// when the print kept it.
int PositionPlanarRows(TReportPrint::TPlanarResume& resume, TReport& model, const TPrintInfo& info, int page) {
  core::Ref<model::IReportData2> data = core::RefQuery<model::IReportData2>(model.GetData());
  if (!data) return kNoBookmark;
  int bookmark = kNoBookmark;
  bool resumed = false;
  // The kept row helps only when this page directly follows it in the same model. With 20 rows per
  // page, page 3 then skips 20 rows from page 2 instead of 60 from the start.
  if (resume.Active && resume.Model == &model && resume.Page + 1 == page && resume.Bookmark >= 0 &&
      info.RowsPerPage > 0) {
    SeekCurrentUnit(*model.Report(), *data);
    resumed = data->gotoBookmark(resume.Bookmark);
    // If too few rows follow, resumed stays true and the bookmark stays empty: the page has no
    // first row, and counting again from the start is left out.
    if (resumed && SkipRows(*data, info.RowsPerPage)) bookmark = data->GetBookMark();
  }
  if (!resumed && FirstRowOfUnit(*model.Report(), *data) && SkipRows(*data, page * info.RowsPerPage))
    bookmark = data->GetBookMark();
  // Stored after a failure too; the negative bookmark then makes the next page count from the
  // unit's first row.
  resume.Model = &model;
  resume.Page = page;
  resume.Bookmark = bookmark;
  return bookmark;
}

// Each page belongs to one row of the master report: page 0 to the unit's first row, page 1 to the
// second. The master's state is kept before its cursor moves, and the row is copied to the detail
// report before painting.
int PositionMasterRow(TReportPrint& print, TReport& model, int page) {
  core::Ref<model::ITask> task = model.Report()->getTask();
  core::Ref<model::IReport> master = task->getReportByName(model.LinkedMasterName);
  core::Ref<model::IReportData2> data = master ? master->getData2() : nullptr;
  if (!data) return kNoBookmark;
  print.DataKeeper().KeepMasterDetail(*task, *master);
  if (!FirstRowOfUnit(*master, *data) || !SkipRows(*data, page)) return kNoBookmark;
  const int bookmark = data->GetBookMark();
  CopyDataToDetail(model, model.LinkedMasterName, bookmark);
  return bookmark;
}

int PositionUnitRecord(TReport& model) {
  if (model.UsesBasicReport) return kNoBookmark;
  core::Ref<model::IReportData> data = model.GetData();
  if (!data) return kNoBookmark;
  core::Ref<model::ITask> task = model.Report()->getTask();
  const model::TBbh unit = task->getBbh();
  return data->seekBbh(task->getCurrentBbq(), unit.id, unit.type_) ? data->GetBookMark() : kNoBookmark;
}

// Drops plain and double-byte blanks, so a label spaced out as "合 计" compares equal to "合计".
std::string WithoutBlanks(const std::string& text) {
  static const std::string kWideBlank = "　";
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
    } else if (text.compare(i, kWideBlank.size(), kWideBlank) == 0) {
      i += kWideBlank.size();
    } else {
      // A double-byte character moves as a whole, so its trail byte is never taken for a blank.
      const size_t n = static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

// Moves the rectangle down by the shift under unscaled headers.
view::TRect Shifted(view::TRect rect, int shift) {
  rect.Top += shift;
  rect.Bottom += shift;
  return rect;
}

}  // namespace

// Does nothing for a report that is not of the second kind; its cursor stays where it was.
void SeekCurrentUnit(model::IReport& report, model::IReportData2& data) {
  if (!report.isReport2()) return;
  core::Ref<model::ITask> task = report.getTask();
  const model::TBbh unit = task->getBbh();
  data.seekBbh(task->getCurrentBbq(), unit.id, unit.type_, false);
}

int PositionPageData(TReportPrint& print, TReport& model, const TPrintInfo& info, int page) {
  // Planar is tested first, so a planar report pages by its own rows even when it names a linked
  // master.
  if (model.IsPlanarPrint()) {
    print.DataKeeper().UseView(*model.Report()->getTask());
    return PositionPlanarRows(print.PlanarResume, model, info, page);
  }
  if (!model.GetLinkedMasterName().empty()) return PositionMasterRow(print, model, page);
  return PositionUnitRecord(model);
}

void CopyDataToDetail(TReport& model, const std::string& masterName, int bookmark) {
  std::string param;
  core::SetParam(&param, "planarrpf", masterName);
  core::SetIntParam(&param, "recno", bookmark);
  model.Report()->exeCommand("copyDataToDetailReport", param);
}

// The label may stand anywhere in the text, so "合 计:" counts as well.
bool IsTotalLabel(const std::string& text) {
  const std::string bare = WithoutBlanks(text);
  for (const char* label : {"合计", "总计"}) {
    const std::string l = label;
    // Matches only where a character starts.
    for (size_t i = 0; i + l.size() <= bare.size();) {
      if (bare.compare(i, l.size(), l) == 0) return true;
      i += static_cast<unsigned char>(bare[i]) >= 0x81 && i + 1 < bare.size() ? 2 : 1;
    }
  }
  return false;
}

void PaintPlanarPage(TReportPrint& print, TReport& model, TPrintInfo& info, bool toPrinter, int bookmark, int page,
                     ui::TCanvas& canvas) {
  if (!model.Report()) return;
  core::Ref<model::ITask> task = model.Report()->getTask();
  print.DataKeeper().UseView(*task);
  core::Ref<model::IReportData> data = model.GetData();
  core::Ref<model::IReportData2> data2 = core::RefQuery<model::IReportData2>(data);
  const int d = model.GetDataRow();
  const int colCount = model.GetColCount();
  const int rowCount = model.GetRowCount();
  if (d < 0 || colCount == 0) return;
  // Every data row is placed from this top, taken at the page's zoom.
  const int top0 = model.GetContextCell(d, 0)->GetRect().Top;
  const bool lastPage = info.PageCount == page + 1;
  // The last page prints no subtotal; its total row can show the full total.
  const bool subtotal = info.SumOnPerPage == 1 && model.HasTotalRow() && !lastPage;
  std::vector<double> sums(static_cast<size_t>(colCount), 0.0);
  const int shift = GridShift(model, info);
  const double zv = model.GetZoom().second;
  const double rowHeight = model.GetDataRowHeight();
  std::set<std::string> painted;

  // The data rows; rows past the unit's last print empty and ruled.
  bool hasRow = data && data->gotoBookmark(bookmark);
  int rowMark = bookmark;
  int y = top0;
  for (int i = 0; i < info.RowsPerPage; ++i) {
    // Computed from the top each time so that rounding does not add up. At zv 0.75 and height 21
    // the rows end 15, 31 and 47 below top0; adding a rounded 15 three times would reach only 45.
    const int bottom = top0 + static_cast<int>(std::floor(zv * rowHeight * (i + 1)));
    bool marked = false;
    if (hasRow) {
      data->gotoBookmark(rowMark);
      // A row whose option text starts with "1" prints like the others but is left out of the
      // page's subtotal.
      marked = data->getOption().rfind('1', 0) == 0;
    }
    std::set<std::string> inRow;
    for (int j = 0; j < colCount; ++j) {
      core::Ref<model::IContextCell> cell = model.GetContextCell(d, j);
      // A cell that spans several columns is fetched for each of them and painted once per row.
      if (!cell || !inRow.insert(cell->getname()).second) continue;
      view::TRect rect = cell->GetRect();
      rect.Top = y;
      rect.Bottom = bottom;
      rect = Shifted(rect, shift);
      model.DrawCollapsedCellLine(*cell, canvas, rect);
      std::string text;
      if (hasRow) {
        // Set again for each cell, because painting the cell before may have moved the shared
        // cursor.
        data->gotoBookmark(rowMark);
        const std::string value = data->getStringByName(cell->getFieldName());
        text = cell->FormatValueText(value);
        // The field value is added, never its formatted text ("1,000.00" would count 0).
        if (subtotal && !marked && IsNumberType(cell->getDataType()))
          sums[static_cast<size_t>(cell->getCol())] += core::ParseFloatDefDouble(value, 0);
      }
      FilterDisplayText(info, *cell, text);
      view::TBorderBlock borders = cell->GetBorders();
      // Inner rows are closed with the cell's top line, so the rows look alike; only the last one
      // keeps its own bottom line, and a nested report drops that too.
      if (i != info.RowsPerPage - 1) borders.Bottom = borders.Top;
      else if (info.Nested) borders.Bottom = EmptyBorder();
      PaintCell(print, model, info, *cell, hasRow, toPrinter, canvas, text, rect, borders);
    }
    if (hasRow) {
      // Once next fails, hasRow stays false and the remaining rows print without text. Without
      // data2 only one record is printed.
      hasRow = data2 && data2->next();
      if (hasRow) rowMark = data->GetBookMark();
    }
    y = bottom;
  }
  // Cells of the data row that also reach into other rows must not be painted again below.
  for (int j = 0; j < colCount; ++j)
    if (core::Ref<model::IContextCell> cell = model.GetContextCell(d, j)) painted.insert(cell->getname());

  // The other rows; those below the data row follow the last printed row.
  const int hjRow = model.Report()->GetHjRow();
  bool onTotalRecord = false;
  for (int i = 0; i < rowCount; ++i) {
    if (i == d) continue;
    // Moves the cursor to the total record, which is safe for the data rows only because they are
    // already painted.
    if (i == hjRow && data2) {
      const model::TBbh unit = task->getBbh();
      onTotalRecord = data2->SeekHjRow(task->getCurrentBbq(), unit.id, unit.type_, false);
    }
    int rowBottom = y;
    for (int j = 0; j < colCount; ++j) {
      core::Ref<model::IContextCell> cell = model.GetContextCell(i, j);
      if (!cell) continue;
      const std::string name = cell->getname();
      if (painted.count(name)) continue;
      view::TRect rect = cell->GetRect();
      if (i > d) {
        // Bottom is set first because Height still needs the old Top.
        rect.Bottom = y + rect.Height();
        rect.Top = y;
        rowBottom = rect.Bottom;
      }
      rect = Shifted(rect, shift);
      std::string text = cell->getDisplayText();
      FilterDisplayText(info, *cell, text);
      if (i == hjRow) {
        if (info.SumOnPerPage >= 3 || (info.SumOnPerPage == 0 && !lastPage && hjRow > d)) {
          // No total here: the cell's bottom line closes the printed rows.
          DrawBorderLine(canvas, cell->GetBorderLine(3), info.ColorPrint, rect.Left, rect.Top, rect.Right, rect.Top);
          painted.insert(name);
          continue;
        }
        const bool isHj = cell->isHjCell();
        const int col = cell->getCol();
        // This fetch may rebind the wrapper in cell, so its column and kind are read before it and
        // the cell is fetched again before painting.
        core::Ref<model::IContextCell> dataCell = model.GetContextCell(d, col);
        const bool numeric = isHj && dataCell && IsNumberType(dataCell->getDataType());
        if (subtotal) {
          // The page's sum prints in the column's format, and a total label beside it is renamed
          // to say it is this page's subtotal.
          if (numeric) text = dataCell->FormatValueText(core::FloatToPlainText(18, sums[static_cast<size_t>(col)]));
          else if (IsTotalLabel(text)) text = "本页小计";
        } else if (info.SumOnPerPage == 0 && !lastPage) {
          // Reached when the total row stands above the data row: it stays blank until the last
          // page.
          text.clear();
        } else if (numeric && onTotalRecord) {
          // A total shows in its column's format, as the rows above it and the screen do.
          text = dataCell->FormatValueText(data->getStringByName(dataCell->getFieldName()));
        }
        // The data cell is passed because FilterDisplayText clears zeros only for data cells of a
        // number type, judged here by the column.
        if (numeric && !info.PrintZero) FilterDisplayText(info, *dataCell, text);
        cell = model.GetContextCell(i, j);
      }
      PaintCell(print, model, info, *cell, true, toPrinter, canvas, text, rect, cell->GetBorders());
      model.DrawCollapsedCellLine(*cell, canvas, rect);
      painted.insert(name);
    }
    // The next row below starts where this one ended; rows above the data row keep their own
    // places.
    if (i > d) y = rowBottom;
  }

  if (info.IncludeHeaders) {
    THeaderPass pass;
    pass.Top = info.AlwaysHead == 1 || info.AlwaysHead == 2 || page == 0;
    pass.Bottom = info.AlwaysHead == 1 || lastPage;
    pass.AdjustBorders = false;
    // y is the unshifted bottom of the last row, so the shift is added here. With y 600, zv 0.5,
    // gap 10 and shift 20 the header starts at 625.
    pass.BelowTop = [&](const THeadCellInfo& item) { return y + core::RoundEven(zv * item.Gap) + shift; };
    PaintHeaderCells(print, model, canvas, toPrinter, info, pass);
  }
  model.LayoutHeadersToGrid();
}

}  // namespace tw::output
