#pragma once
// The print model of one report: the report, a copy of its print option and its header cells
// measured against the grid, with the size operations printing works with. A class of its own,
// apart from the report class of the model; it changes the drawing only where an operation says
// so. UI thread only.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ref.h"
#include "model/defs/print_options.h"
#include "output/print/print_info.h"
#include "ui/draw/draw_types.h"

namespace tw::model {
class IContextCell;
class IReport;
class IReportData;
class IReportDraw;
}  // namespace tw::model

namespace tw::ui {
class TCanvas;
}

namespace tw::output {

class THeadCells;

// One header cell (a floating cell above or below the grid).
class THeadCellInfo {
 public:
  explicit THeadCellInfo(THeadCells& owner) : Owner_(&owner) {}
  int Index = 0;            // in the drawing's header list
  view::TRect Rect;         // at zoom 1; left and right rewritten by the layout
  bool Below = false;       // its bottom is below the grid's bottom
  int Gap = 0;              // below: grid bottom to its top (at least 5); above: its bottom to the grid's top
  double RelX = 0;          // its centre from the grid origin, as a share of the grid width

  // Measures the header at zoom 1 with no frozen pane (both put back).
  void Init();
  core::Ref<model::IContextCell> GetCell() const;
  // The header placed against a grid of the given width whose left edge is x0.
  view::TRect PlaceInWidth(const view::TRect& rect, int x0, int width) const;
  // The rectangle its text takes at the drawing's zoom: the canvas gets the header's font (sized
  // by the zoom or by the option's header rate) and the rectangle narrows to the longest line
  // by the text's alignment; with unzoomed header fonts its top and bottom stay unscaled.
  view::TRect GetTextRect(ui::TCanvas& canvas, const std::string& text) const;
  // For inserted printing: the canvas gets the header's font sized by the report's inserted-
  // printing font rate; the rectangle keeps its size, multiplied by that option's preview rate
  // unless keepUnscaled.
  view::TRect GetInsertPrintTextRect(ui::TCanvas& canvas, const std::string& text, bool keepUnscaled) const;

 private:
  // The header's font on the canvas; false for picture and line cells.
  bool SetTextFont(model::IContextCell& cell, ui::TCanvas& canvas) const;
  THeadCells* Owner_;
};

class TReport;

// Each coordinate times its axis factor, rounded.
view::TRect ScaleRect(const view::TRect& r, double h, double v);

// A border line from (x1, y1) to (x2, y2) with its pen style and width, in its colour or black;
// nothing for width 0.
void DrawBorderLine(ui::TCanvas& canvas, const view::TBorderLine& line, bool color, int x1, int y1, int x2, int y2);

// The longest line of a text (the first of equal lengths); CR and LF end lines.
std::string LongestLine(const std::string& text);

class THeadCells {
 public:
  explicit THeadCells(TReport& owner) : Owner(&owner) {}
  TReport* Owner;
  void Rebuild();
  int Count() const { return static_cast<int>(Items_.size()); }
  THeadCellInfo& GetItem(int index) { return *Items_.at(static_cast<size_t>(index)); }

 private:
  std::vector<std::unique_ptr<THeadCellInfo>> Items_;
};

// Sets the drawing's zoom to (1, 1) for its lifetime, also when an exception passes.
class TZoomOne {
 public:
  explicit TZoomOne(model::IReportDraw& draw);
  ~TZoomOne();
  TZoomOne(const TZoomOne&) = delete;
  TZoomOne& operator=(const TZoomOne&) = delete;

 private:
  model::IReportDraw& Draw_;
  float H_, V_;
};

class TReport;

// Puts the print model's zoom back at the end of its lifetime, also when an exception passes.
class TZoomScope {
 public:
  explicit TZoomScope(TReport& model);
  ~TZoomScope();
  TZoomScope(const TZoomScope&) = delete;
  TZoomScope& operator=(const TZoomScope&) = delete;

 private:
  TReport& Model_;
  std::pair<float, float> Zoom_;
};

class TReport {
 public:
  TReport();
  ~TReport();
  TReport(const TReport&) = delete;
  TReport& operator=(const TReport&) = delete;

  model::TrpfPrintOption Option;
  // Option members of a report printed in a link cell (not part of the stored option).
  bool CopyParColWidth = false;
  bool KeepSelfRowHeight = false;
  bool UsesBasicReport = false;
  int LayoutWidth = -1;
  std::string LinkedMasterName;  // "\x03" until asked

  // The master planar report this report prints one page per row of ("linkedmasterplanar"),
  // asked once; '' for none.
  const std::string& GetLinkedMasterName();

  // Binds the report (or none), measures its header cells afresh.
  void SetReport(const core::Ref<model::IReport>& report);
  const core::Ref<model::IReport>& Report() const { return Report_; }
  THeadCells& GetHeadCells();
  model::IReportDraw& Draw() const;

  int GetColCount() const;
  int GetRowCount() const;
  int GetColWidth(int i) const;   // zoomed, 0 when hidden
  int GetRowHeight(int i) const;
  void SetColWidth(int i, int w);
  void SetRowHeight(int i, int h);
  int GetColWidthAt1(int i) const;
  int GetRowHeightAt1(int i) const;
  void SetColWidthAt1(int i, int w);
  void SetRowHeightAt1(int i, int h);
  std::pair<float, float> GetZoom() const;
  void SetZoom(float h, float v);
  view::TPoint GetOrigin() const;
  void SetOrigin(const view::TPoint& p);
  view::TPoint GetOriginAt1() const;
  view::TPoint GetFixPoint() const;  // (column, row); (-1, -1) for none
  void SetFixPoint(const view::TPoint& p);
  core::Ref<model::IContextCell> GetContextCell(int row, int col) const;
  core::Ref<model::IReportData> GetData() const;
  std::string GetTitle() const;  // caption, else alias, else name
  view::TSize GetTotalSize() const;
  int GetTotalWidthAt1() const;
  view::TSize GetTotalSizeAt1() const;
  int GetColLeft(int n) const;
  int GetRowTop(int n) const;
  view::TSize GetAreaSize(const TPageArea& area) const;
  int CountPrintedRows() const;  // rows taller than 2 at zoom 1
  bool IsPlanarPrint() const;
  int GetDataRow() const;
  int GetDataRowHeight() const;
  bool HasTotalRow() const;

  // Header places: against a grid width at zoom 1, against the grid itself, and moved.
  void LayoutHeaders(int width);
  void LayoutHeadersToGrid() { LayoutHeaders(GetTotalWidthAt1()); }
  void MoveHeader(THeadCellInfo& item, int dx, int dy);

  // Keeps the grid's outer frame where edge columns or rows are hidden: a cell of no width on
  // the first or last column draws its left or right line, one of no height on the first or
  // last row its top or bottom line (black unless the option prints colours).
  void DrawCollapsedCellLine(model::IContextCell& cell, ui::TCanvas& canvas, const view::TRect& rect);

 private:
  // Sum of the zoom-1 lengths of the first n columns or rows.
  int SumAt1(int n, bool columns) const;

  core::Ref<model::IReport> Report_;
  std::unique_ptr<THeadCells> HeadCells_;
};

}  // namespace tw::output
