#pragma once
// The page settings of one print: paper, margins and scale in 96-dpi pixels, rows per page,
// page count, the page areas of fixed pagination and the flags painting reads.
#include <string>
#include <vector>

#include "ui/draw/draw_types.h"

namespace tw::output {

// One page of fixed pagination.
struct TPageArea {
  int FirstCol = 0;
  int FirstRow = 0;
  int RowCount = 0;
  int ColCount = 0;
  bool operator==(const TPageArea&) const = default;
};

struct TMargins {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool operator==(const TMargins&) const = default;
};

struct TPrintInfo {
  bool ColorPrint = false;
  view::TRect PageRect;   // the paper (0, 0, width, height), or the cell of a nested report
  TMargins Margins;       // widened by centring
  int RowsPerPage = 0;
  int PageCount = 0;
  double ViewRate = 1;
  int AlwaysHead = 0;
  float ScaleX = 1, ScaleY = 1;
  int SumOnPerPage = 0;   // low byte of the option's value
  bool VCenter = false, HCenter = false;
  bool IncludeHeaders = true;   // header cells and the space above the grid take part
  bool InCell = false;          // outer borders are dropped
  bool PrintPageNumber = false;
  bool NoPrintData = false;
  int FloatRowCount = 0, FloatColCount = 0, FixRowCount = 0, FixColCount = 0;
  int MultiPage = 0;
  int FirstPageNumber = 1;
  bool PrintZero = true;
  std::vector<TPageArea> PageAreas;
  bool Nested = false;
  std::string NoPrintRow, NoPrintCol, PageHeader, PageTail;
  int InplacePlanarRowCount = 0;
  int PageAlignOption = 0;
};

}  // namespace tw::output
