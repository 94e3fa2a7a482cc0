/*
 * Draws a variable-length report by letting the base class paint the ordinary cells and filling
 * the data row's band with sample rows read from the report's planar data. The data row's place
 * and height come from stored sizes and the current zoom, and the height of one planar row from a
 * report option cached unzoomed. PaintCells moves the data's current record while it works, so the
 * record number is saved first and restored last.
 */
#include "model/report/report_draw2.h"

#include "core/iterator.h"
#include "core/number_text.h"
#include "core/string_map.h"
#include "model/cells/context_cell.h"
#include "model/report/data_report.h"
#include "ui/canvas.h"
#include "ui/draw/border_draw.h"
#include "ui/draw/ui_canvas.h"

namespace tw::model {

TReportDraw2::TReportDraw2(TReport2& report) : TReportDraw(report), Planar_(&report) {}

// The heights are summed unzoomed and rounded once, so rounding errors do not add up: two rows of
// 21 at zoom 1.5 from origin 0 give 63, not 32 + 32 = 64.
int TReportDraw2::GetDataRowTop() {
  const int dataRow = Planar_->GetDataRow();
  int64_t sum = OriginY();
  for (int i = 0; i < dataRow; ++i) sum += StoredRowHeight(i);
  return core::RoundEven(sum * static_cast<double>(ZoomV()));
}

int TReportDraw2::GetDataRowHeight() { return GetRowHeight(Planar_->GetDataRow()); }

int UsablePlanarRowHeight(int height) { return height <= 4 ? 25 : height; }

int TReportDraw2::GetPlanarRowHeight() {
  // Zero means the option has not been read yet; afterwards the cached value is used. The limit is
  // applied after zooming: 25 at zoom 0.1 rounds to 2, so 25 comes back.
  if (PlanarRowHeight == 0)
    PlanarRowHeight = Planar_->Properties().getInt("Planar_DataRowHeight", 25);
  return UsablePlanarRowHeight(core::RoundEven(PlanarRowHeight * static_cast<double>(ZoomV())));
}

void TReportDraw2::SetDataAreaHeight(int zoomed) {
  const bool changed = Changed;
  const int one = GetPlanarRowHeight();
  // With planar rows of 25, a height of 110 is cut to 100. The divisor is at least 5, so it cannot
  // be zero.
  SetRowHeight(Planar_->GetDataRow(), zoomed - zoomed % one);
  Changed = changed;
}

void TReportDraw2::PaintCells(ui::TCanvas& canvas, core::IIterator& cells, uint32_t flags) {
  view::TUiCanvas cellCanvas(canvas);
  while (cells.HasNext()) {
    auto* cell = static_cast<TContextCell*>(cells.Next());
    if (!cell) continue;
    if (cell->IsDataCell()) {
      // Data cells get only a white ground and their top border here; their text comes from the
      // sample loop below.
      canvas.Brush.Color = 0xFFFFFF;
      canvas.Brush.Style = ui::TBrushStyle::bsSolid;
      const view::TRect r = cell->GetRect();
      canvas.FillRect({r.Left, r.Top, r.Right, r.Bottom});
      view::DrawCellBorders(cellCanvas, r, cell->Borders(), view::kBorderTop);
    } else {
      PaintCell(canvas, *cell, flags);
    }
  }
  // Keeps the division for the step from meeting zero.
  if (SampleRows <= 0) SampleRows = 14;
  IRpData2* rows = Planar_->PlanarData();
  if (!rows) return;
  const int height = GetDataRowHeight();
  const int step = core::RoundEven(static_cast<double>(height) / SampleRows);
  int y = GetDataRowTop();
  const int lastCol = getColCount() - 1, lastRow = getRowCount() - 1;
  auto maskFor = [&](const TContextCell& cell, bool totalRow) {
    // A cell in column 0 that also ends in the last column gets 252 less 8, which is 244.
    int mask = cell.getCol() == 0 ? 252 : 254;
    if (cell.getCol() + cell.ColSpan() - 1 == lastCol) mask &= ~0x8;
    if (totalRow && cell.getRow() + cell.RowSpan() - 1 == lastRow) mask &= ~0x10;
    return mask;
  };
  // The samples start at the current row; the position is put back afterwards.
  const int recNo = rows->GetRecNo();
  for (int sample = 0; sample < SampleRows && !rows->Eof(); ++sample) {
    core::Ref<core::IIterator> all = GetAllCellsIterator();
    while (all->HasNext()) {
      auto* cell = static_cast<TContextCell*>(all->Next());
      if (!cell || !cell->IsDataCell()) continue;
      view::TRect band = cell->GetRect();
      band.Top = y;
      // The last sample keeps the cell's own bottom and so takes up the rounding rest: height 100
      // over 14 samples gives steps of 7, 98 in all.
      if (sample < SampleRows - 1) band.Bottom = y + step;
      const std::string text = cell->GetCell()->FormatDisplayText(
          rows->GetStringByName(cell->GetCell()->GetName()));
      cell->advDraw(canvas, GetCellState(*cell, flags), band, text, {}, maskFor(*cell, false));
    }
    y += step;
    rows->Next();
  }
  if (!(flags & 0x8) && rows->SeekHjRow(false)) {
    core::Ref<core::IIterator> all = GetAllCellsIterator();
    while (all->HasNext()) {
      auto* cell = static_cast<TContextCell*>(all->Next());
      if (!cell || !cell->isHjCell()) continue;
      // The totals row is read under the name of the data row's cell in the same column, but
      // formatted by the totals cell itself.
      TCell* above = Planar_->SlotCell(Planar_->GetDataRow(), cell->getCol());
      const std::string value = above ? rows->GetStringByName(above->GetName()) : std::string();
      const std::string text = cell->GetCell()->FormatDisplayText(value);
      cell->advDraw(canvas, GetCellState(*cell, flags), cell->GetRect(), text, {},
                    maskFor(*cell, true));
    }
  }
  rows->SetRecNo(recNo);
}

void TReportDraw2::Assign(const TReportDraw& source) {
  TReportDraw::Assign(source);
  if (auto* other = dynamic_cast<const TReportDraw2*>(&source)) {
    CodeCellIndentStr = other->CodeCellIndentStr;
    OtherIndentCells = other->OtherIndentCells;
    PlanarRowHeight = other->PlanarRowHeight;
  }
}

std::unique_ptr<TReportDraw> TReportDraw2::Clone() const {
  // The copy draws the same report object, which it does not own.
  auto copy = std::make_unique<TReportDraw2>(*Planar_);
  copy->Assign(*this);
  return copy;
}

}  // namespace tw::model
