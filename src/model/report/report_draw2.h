#pragma once
// TReportDraw2: the drawing of a variable-length report — the data row's place and height,
// the height of one data row, code-cell indentation, and a painting that shows sample rows of
// the current unit's data in the data row's band.
#include <string>

#include "model/report/report_draw.h"

namespace tw::model {

class TReport2;

// The height of one planar data row for a stored or zoomed height: 25 when it is 4 or less
// (absent, zero or too small to show a line of text). Screen and paper use this one rule.
int UsablePlanarRowHeight(int height);

class TReportDraw2 : public TReportDraw {
 public:
  explicit TReportDraw2(TReport2& report);

  TReport2& Planar() const { return *Planar_; }
  int GetDataRowTop();
  int GetDataRowHeight();
  // Option "Planar_DataRowHeight" (25 when absent) zoomed; 25 when that is 4 or less.
  int GetPlanarRowHeight();
  // The data row's height, less the rest of a whole number of planar rows; Changed kept.
  void SetDataAreaHeight(int zoomed);

  void PaintCells(ui::TCanvas& canvas, core::IIterator& cells, uint32_t flags) override;
  void Assign(const TReportDraw& source) override;
  std::unique_ptr<TReportDraw> Clone() const override;

  std::string CodeCellIndentStr;
  std::string OtherIndentCells;
  int PlanarRowHeight = 0;
  int SampleRows = 14;

 private:
  TReport2* Planar_;
};

}  // namespace tw::model
