#pragma once
// TReportDraw: the drawn layout of a report — grid origin, row heights and column widths
// (stored unzoomed), two zoom factors, header rectangles and alignments, frozen panes, the
// row and column visibility, the border table, the colour plan and the task's painting hooks.
// It turns grid positions into pixel rectangles and back, hands out context cells (one shared
// cell, refilled on every request) and paints cells. UI thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/border_mgr.h"
#include "model/report/color_plan.h"
#include "ui/draw/draw_types.h"

namespace tw::core {
class IIterator;
struct TListener;
}
namespace tw::ui {
class TCanvas;
}

namespace tw::model {

class TCell;
class TContextCell;
class TReport;

// A header's place: rectangle (unzoomed), alignment (0 manual, 1 left, 2 right, 3 centre) and
// the virtual flag (neither painted nor hit).
struct THeaderRecord {
  view::TRect Rect{0, 0, 20, 20};
  uint8_t Align = 0;
  bool Virtual = false;
};

// Hooks the task installs.
using TDisplayTextHook = std::function<void(TContextCell& cell, std::string& text)>;
// (canvas, cell, text, in/out go on, the caller's two painting arguments, stage 0 background
// / 1 borders / 2 content, rectangle).
using TPaintHook = std::function<void(ui::TCanvas& canvas, TContextCell& cell,
                                      const std::string& text, bool& goOn, int arg1, int arg2,
                                      int stage, const view::TRect& rect)>;
// (drawing, kind 0 column / 1 row, in/out visible, index).
class TReportDraw;
using TVisibilityHook =
    std::function<void(TReportDraw& draw, int kind, bool& visible, int index)>;

class TReportDraw {
 public:
  explicit TReportDraw(TReport& report);
  virtual ~TReportDraw();
  TReportDraw(const TReportDraw&) = delete;
  TReportDraw& operator=(const TReportDraw&) = delete;

  TReport& Report() const { return *Report_; }
  // The report's own operations, offered again on the drawing.
  TCell* GetOriginCell(int row, int col) const;
  void AddNeedPaintListener(const core::TListener& listener);
  void RemoveListener(const core::TListener& listener);

  // ---- sizes and zoom. Zoomed lengths are stored lengths times the factor, halves to even.
  int GetColWidth(int index);   // zoomed; 0 outside or not visible
  int GetRowHeight(int index);
  void SetColWidth(int index, int zoomed);
  void SetRowHeight(int index, int zoomed);
  // Stored (unzoomed) sizes, for the report reader and writer.
  int StoredColWidth(int index) const;
  int StoredRowHeight(int index) const;
  void SetStoredColWidth(int index, int width);
  void SetStoredRowHeight(int index, int height);
  view::TPoint GetTopLeftPt() const;
  void SetTopLeftPt(view::TPoint zoomed);
  int OriginX() const { return OriginX_; }
  int OriginY() const { return OriginY_; }
  // The stored origin, moving nothing.
  void SetOrigin(int x, int y) {
    OriginX_ = x;
    OriginY_ = y;
  }
  int GetColLeft(int n);
  int GetRowTop(int n);
  view::TRect AreaToRect(int col, int row, int colSpan, int rowSpan);
  // First column, first row, column span, row span of the merged area; all -1 outside.
  void GetCellArea(int row, int col, int& firstCol, int& firstRow, int& colSpan, int& rowSpan);
  view::TRect GetCellRect(int row, int col);
  int GetColAtX(int x, bool whole);
  int GetRowAtY(int y, bool whole);
  int GetWidth();
  int GetHeight();
  int GetColsWidth();   // unzoomed, visible columns
  int GetRowsHeight();  // unzoomed, visible rows
  int GetZoomedColsWidth();
  int GetZoomedRowsHeight();
  int GetAllRowsHeight();  // unzoomed, rows visible when scrolling is ignored
  int getColCount() const;
  int getRowCount() const;
  void SetColCount(int count);
  void SetRowCount(int count);
  float ZoomH() const { return ZoomH_; }
  float ZoomV() const { return ZoomV_; }
  void setZoomh(float factor) { ZoomH_ = factor; }
  void setZoomv(float factor) { ZoomV_ = factor; }
  void SetZoom(float h, float v) {
    ZoomH_ = h;
    ZoomV_ = v;
  }
  bool ZoomIn();
  bool ZoomOut();
  bool ZoomToFit(int w, int h, bool withHeaders);
  bool ZoomToFill(int w, int h, bool withHeaders);
  float GetFontZoom() const;
  void SetWholeZoom(bool on) { WholeZoom_ = on; }
  bool WholeZoom() const { return WholeZoom_; }

  // ---- frozen panes and visibility
  view::TPoint GetFixPoint() const { return {FixCol_, FixRow_}; }
  void SetFixPoint(int col, int row);
  bool HasFixCol() const { return FixCol_ >= 0; }
  bool HasFixRow() const { return FixRow_ >= 0; }
  int ScrolledRows = 0;
  int ScrolledCols = 0;
  bool IsColScrolledOut(int col) const;
  bool IsRowScrolledOut(int row) const;
  view::TPoint GetFixScrollPos() const;
  void SetFixScrollPos(view::TPoint zoomed);
  // The stored scroll offset, as the reader sets it.
  int FixScrollX() const { return FixScrollX_; }
  int FixScrollY() const { return FixScrollY_; }
  void SetStoredFixScroll(int x, int y) {
    FixScrollX_ = x;
    FixScrollY_ = y;
  }
  void FreezeBeforeFirstDataCell(int w, int h, bool setScroll);
  bool IsColVisible(int col, bool ignoreScrolling);
  bool IsRowVisible(int row, bool ignoreScrolling);
  void UpdateVisibility();

  // ---- headers
  view::TRect GetHeaderRect(int index) const;
  void SetHeaderRect(int index, const view::TRect& rect);
  uint8_t GetHeaderAlign(int index) const;
  void SetHeaderAlign(int index, uint8_t align);
  bool IsHeaderVirtual(int index) const;
  void SetHeaderVirtual(int index, bool isVirtual);
  view::TRect GetHeaderScreenRect(int index);
  void LayoutHeadersX(int dx, bool onlyRight);
  void LayoutHeadersY(int dy, bool onlyBelow);

  // ---- context cells (the shared cell, refilled by every call)
  TContextCell* getContextCell(int row, int col);
  TContextCell* getContextHeader(int index);
  TContextCell* getContextCellByName(const std::string& reference);
  TContextCell* getContextCellByPos(int x, int y);
  TContextCell* getContextHeaderByPos(int x, int y);
  TContextCell* FindContextCell(const TCell* cell);
  // Drops the shared cell (the grid changed under it).
  void ForgetContextCell();
  view::TBorderBlock GetCellBorders(int row, int col);
  TContextCell* FindNextCell(int row, int col, bool wrap);
  TContextCell* FindPriorCell(int row, int col, bool wrap);
  TContextCell* FindNextCellDown(int row, int col, bool wrap);
  TContextCell* FindPriorCellUp(int row, int col, bool wrap);
  TContextCell* GetFirstShownCell();
  TContextCell* GetLastShownCell();

  // ---- iterators of context cells (items are TContextCell*, the shared cell)
  core::Ref<core::IIterator> GetCellIteratorInRect(const view::TRect& zoomed);
  core::Ref<core::IIterator> GetAllCellsIterator();
  core::Ref<core::IIterator> GetHeaderIteratorInRect(const view::TRect& zoomed);

  // ---- painting
  virtual void PaintCell(ui::TCanvas& canvas, TContextCell& cell, uint32_t flags);
  virtual void PaintCells(ui::TCanvas& canvas, core::IIterator& cells, uint32_t flags);
  virtual void PaintHeaders(ui::TCanvas& canvas, core::IIterator& headers, uint32_t flags);
  uint32_t GetCellState(const TContextCell& cell, uint32_t flags) const;
  bool RunPaintHooks(ui::TCanvas& canvas, TContextCell& cell, const std::string& text, int arg1,
                     int arg2, int stage, const view::TRect& rect);

  // ---- copies
  virtual void Assign(const TReportDraw& source);
  virtual std::unique_ptr<TReportDraw> Clone() const;

  TBorderMgr& Borders() { return Borders_; }
  uint32_t Color() const { return Color_; }
  TColorPlan ColorPlan;
  std::string ViewRate = "100%";
  bool LayoutFollow = true;
  bool Changed = false;
  TDisplayTextHook DisplayTextHook;
  TPaintHook PaintHook, BeforePaintHook;
  TVisibilityHook VisibilityHook;

 protected:
  // The shared context cell, made on first use.
  TContextCell& SharedCell();

 private:
  int ZoomX(int v) const;
  int ZoomY(int v) const;
  int UnzoomX(int v) const;
  int UnzoomY(int v) const;
  int AxisAt(int pos, bool whole, bool columns);
  // The zoomed left edge of column n or top edge of row n.
  int EdgeAt(int n, bool columns);
  bool AskVisibility(int kind, int index);
  // The data row of a planar report; -1 for other reports.
  int PlanarDataRow() const;
  // Scans slots from a start for the first one beginning another cell; see report_scan.cpp.
  TContextCell* ScanForCell(int row, int col, bool wrap, bool rowsFirst, bool forward);

  TReport* Report_;
  int OriginX_ = 0, OriginY_ = 0;
  std::vector<uint16_t> RowHeights_, ColWidths_;
  bool VisibilityValid_ = false;
  std::vector<char> ColVisible_, RowVisible_;
  TBorderMgr Borders_;
  std::vector<THeaderRecord> HeaderRecords_;
  uint32_t Color_ = 0xFFFFFF;
  float ZoomV_ = 1.0f, ZoomH_ = 1.0f;
  int FixScrollX_ = 0, FixScrollY_ = 0;
  int FixCol_ = -1, FixRow_ = -1;
  std::unique_ptr<TContextCell> ContextCell_;
  bool WholeZoom_ = false;
};

}  // namespace tw::model
