#pragma once
// TReportView: the scrolling window that shows one report of the open task. It paints the report
// through its drawing, keeps zoom, frozen panes and scroll positions, drives the row and column
// headers, and draws the marks of the view (focus frame, selection, frozen-pane lines, lock
// mark, picture and attachment icons, close button). It lets the user point at cells: focus
// cell and selection, keys, mouse, rubber band, moving and resizing header cells, hints and
// cursors, notices to the owner, queued mouse notices and copying as tab-separated text.
// Cell and mouse coordinates are logical: report pixels before the viewport offset.
// Editing is added by the editors that derive from it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/wrappers/wrapper_life.h"
#include "ui/scroll_window.h"
#include "view/report/view_notify.h"

namespace tw::core {
class IIterator;
class INotifyInfo;
class TAsynListenerMgr;
struct TListener;
}  // namespace tw::core
namespace tw::model {
class TContextCell;
class TReport;
class TReportDraw;
}  // namespace tw::model
namespace tw::ui {
class TCanvas;
class TPicButton;
}  // namespace tw::ui

namespace tw::view {

class IReportViewOwner;
class TRowColHeader;
class TReportView;

// Drawing-state bits the view hands to a cell's drawing.
inline constexpr uint32_t kViewSelected = 0x1;
inline constexpr uint32_t kViewEditing = 0x2;
inline constexpr uint32_t kViewCalculated = 0x4;
inline constexpr uint32_t kViewFocus = 0x8;
inline constexpr uint32_t kViewPaintEvent = 0x400;
inline constexpr uint32_t kViewLiveBox = 0x800;
inline constexpr uint32_t kViewOverLink = 0x2000;
inline constexpr uint32_t kViewHidden = 0x8000;
inline constexpr uint32_t kViewForbidden = 0x20000;
inline constexpr uint32_t kViewPrintInto = 0x40000;

// Fit modes of the zoom text.
extern const char* const kZoomFitWhole;  // "自适应"
extern const char* const kZoomFitPage;   // "撑满版心"

// Keys of the queued mouse notices.
inline constexpr int kMouseOverKey = 1;
inline constexpr int kClickKey = 2;

using TCellDrawStateEvent = std::function<void(model::TContextCell& cell, uint32_t& state)>;
using TBeforePaintEvent = std::function<void(TReportView* view, bool& allow)>;
using TPaintCellEvent =
    std::function<void(TReportView* view, model::TContextCell& cell, bool& result,
                       const std::string& rowKey, uint32_t& state, const win::RECT& rect)>;
using TViewEvent = std::function<void(TReportView* view)>;
using TCellClickEvent = std::function<void(TReportView* view, const std::string& report,
                                           const std::string& cell)>;
using TLinkInfoEvent = std::function<void(TReportView* view, const std::string& text)>;
using TMouseMoveCellEvent = std::function<void(TReportView* view, int x, int y)>;
using TCellMenuEvent =
    std::function<void(TReportView* view, win::HWND under, bool& handled, win::POINT point)>;
using TKeyCommandEvent =
    std::function<void(TReportView* view, const std::string& name, const std::string& param)>;
using TGridEvent =
    std::function<void(vcl::TObject* grid, model::TReport* report, int a, int b, int c, int d)>;
// (view, link cell as painted, linked report name): the owner places the linked report's
// in-place editor over the cell.
using TShowLinkedReportEvent =
    std::function<void(TReportView* view, model::TContextCell& cell, const std::string& report)>;

class TReportView : public ui::TScrollWindow {
 public:
  explicit TReportView(win::HWND parent);
  ~TReportView() override;

  // ---- content
  virtual void SetReport(model::TReport* report, bool ownDrawing);
  model::TReport* Report() const { return report_; }
  model::TReportDraw* Draw() const { return draw_; }
  bool OwnsDrawing() const { return ownDraw_ != nullptr; }
  void SetOwner(IReportViewOwner* owner) { owner_ = owner; }
  IReportViewOwner* Owner() const { return owner_; }
  void SetHeaders(TRowColHeader* rowHeader, TRowColHeader* colHeader);
  TRowColHeader* RowHeader() const { return rowHeader_; }
  TRowColHeader* ColHeader() const { return colHeader_; }
  void SetExpClosed(bool closed);
  bool ExpClosed() const { return expClosed_; }
  void SetHideZero(bool hide);
  bool HideZero() const { return hideZero_; }

  bool ResizeHandling = true;
  bool EmptyBorder = true;
  bool SkipHiddenOnCopy = true;
  bool EnterDown = false;  // Enter and Tab move down instead of right
  bool SelectAny = false;
  bool IgnoreFrozen = false;

  // ---- painting
  void RepaintCellByName(const std::string& name);
  void RepaintCell(model::TContextCell& cell);
  void RepaintCells(const std::string& commaNames);
  void RepaintCellIfVisible(const std::string& name);
  void RepaintRow(int row);
  void RepaintColumnCells(int col);
  bool IsRectVisible(const win::RECT& logical);
  bool IsCellVisible(model::TContextCell& cell);
  // The text a cell shows: empty for a zero number while hide-zero is on.
  std::string FormatCellText(model::TContextCell& cell);

  // ---- zoom
  void ZoomIn();
  void ZoomOut();
  void FitWhole();
  void FitPage();
  void SetZoom(float h, float v);
  // "自适应", "撑满版心" or a percentage ("75%" or "75"); raises for a text that is no number
  // above 0, the zoom unchanged.
  void ApplyZoomText(const std::string& text);
  void SetZoomText(const std::string& text);
  const std::string& ZoomText() const { return zoomText_; }

  // ---- scrolling and frozen panes
  void ScrollTo(int position, int bar) override;
  void ScrollBarTo(int position, bool vertical);
  void ScrollCols(int count);
  void ScrollRows(int count);
  void ScrollCellIntoView(model::TContextCell& cell);
  void ScrollRectIntoView(const win::RECT& logical);
  void ScrollToCell(const std::string& name);
  void UpdateScrollRanges();
  virtual void SetFixPoint(int row, int col);
  // Freezes before the named cell (its row and column less one); '' unfreezes.
  void FreezeAtCell(const std::string& name);
  int GetFixRow() const;
  int GetFixCol() const;
  bool IsRowColLocked() const;
  // The viewport origin's negation: the logical point shown at client (0, 0).
  win::POINT ViewOrigin() const;
  win::POINT DeviceToLogical(int x, int y) const;
  win::RECT RectLogicalToDevice(const win::RECT& r) const;

  // ---- headers and layout
  void HeaderResized(TRowColHeader* header);
  void AutoSizeHeaderItem(TRowColHeader* header, int index);
  virtual void ApplyRowHeights();
  virtual void ApplyColWidths();
  void UpdateRowHeader();
  void UpdateColHeader();
  void SyncHeaderScroll();
  virtual void UpdateLayout();
  virtual void RefreshLayout();
  void PlaceCloseButton();
  win::RECT CloseRect() const { return closeRect_; }
  ui::TPicButton* CloseButton() const { return closeButton_.get(); }
  int MeasureRowHeight(int row);
  int MeasureColWidth(int col);

  // ---- focus and selection
  virtual void SetFocusCell(const std::string& name);
  void SetFocusContextCell(model::TContextCell* cell);
  // The focus cell (the drawing's shared cell; another view's when this has none and the task
  // book shows that one).
  virtual model::TContextCell* GetFocusCell();
  const std::string& FocusName() const { return focusName_; }
  virtual std::string GetCurrentCellName();
  virtual void ClearSelection();
  void UnselectAll();
  void ResetSelection();
  void AddToSelection(const std::string& name);
  void SelectCell(model::TContextCell& cell);
  bool IsSelected(const std::string& name) const;
  int GetSelectedCount() const { return static_cast<int>(selection_.size()); }
  const std::string& GetSelectedCell(int index) const { return selection_[index]; }
  const std::vector<std::string>& Selection() const { return selection_; }
  // First column, first row, column span and row span of the selection (-1 when empty).
  win::RECT GetSelectionBounds();
  virtual void SelectAll();
  void SelectRect(const win::RECT& logical);
  // Selects the block from the focus cell to the cell named end (Shift with an arrow or a
  // click); the focus stays. False when either is no grid cell.
  bool ExtendSelectionTo(const std::string& end);
  void SelectRows(int first, int last, bool anySpan, bool anyCell);
  void SelectCols(int first, int last, bool anySpan, bool anyCell);
  void SelectHeaderRange(TRowColHeader* header, int from, int to);
  // The next selectable cell name from a name in direction "v" or "h"; '' for none.
  std::string NextCell(const std::string& name, const std::string& direction, bool backward);
  virtual bool CanSelectCell(model::TContextCell* cell);
  core::Ref<core::IIterator> GetSelectedCellIterator();

  // ---- names and copy
  virtual std::string GetSelectedCellNames(bool dataOnly, const std::string& separator, bool fieldNames,
                                   const std::string& kinds, bool withReport);
  std::string GetDataCellNames(const std::string& separator, bool withReport,
                               const std::string& kinds);
  virtual std::string GetCopyText();
  virtual void CopyToClipboard();

  // ---- input (hooks editors override)
  virtual void HandleKey(int key);
  virtual void DoClick(int x, int y);
  virtual void DoClickCell(int x, int y, model::TContextCell& cell);
  virtual void DoDblClick(int x, int y);
  virtual void DoRightClick(int x, int y);
  virtual void DoMouseDown(int x, int y) {
    (void)x;
    (void)y;
  }
  virtual void DoMouseMove(int x, int y);
  virtual void DoDragMove();
  virtual void ClearCell(model::TContextCell& cell) { (void)cell; }
  void MoveFromBox(const std::string& direction);
  void CloseButtonClicked();

  // ---- queries
  model::TContextCell* CellAtPos(int x, int y);
  bool IsMouseOverLink(model::TContextCell& cell);
  bool IsMouseOverCellIcon();
  bool IsOverCellIcon(model::TContextCell& cell, win::POINT logical);
  win::RECT GetCellPictureRect(model::TContextCell& cell);
  win::POINT GetCursorPos();  // logical
  TReportView* GetOtherFocusView();

  // ---- header cells
  void MoveHeaderBy(model::TContextCell& cell, int dx, int dy, bool commit);
  void ResizeHeaderBy(model::TContextCell& cell, int handle, int dx, int dy, bool commit);
  void DrawHeaderFrame(const win::RECT& logical);
  void MoveToHeaderByKey(int key, model::TContextCell& cell);
  void TabToNextHeader(model::TContextCell& cell);

  // ---- notices
  std::string Notify(const std::string& name, const std::string& param);
  bool IsInitDone();
  void PostMouseOverCell(int x, int y, bool withSum);
  void PostClickCell(int x, int y, int bk);
  void AddMouseOverListener(const core::TListener& listener);
  void AddClickListener(const core::TListener& listener);
  void RemoveMouseListener(const core::TListener& listener);
  core::TAsynListenerMgr& Listeners() { return *listeners_; }
  void FireGridEvent(vcl::TObject* grid, int a, int b, int c, int d);

  // ---- virtual operations of the view
  virtual void PaintReport(ui::TCanvas& canvas);
  virtual uint32_t GetCellDrawState(model::TContextCell& cell);
  virtual void DrawFocusFrame(ui::TCanvas& canvas, model::TContextCell& cell,
                              const win::RECT& rect);
  virtual bool DoPaintCell(ui::TCanvas& canvas, model::TContextCell& cell, const win::RECT& rect,
                           const std::string& rowKey, uint32_t& state);
  virtual void DrawCellText(ui::TCanvas& canvas, model::TContextCell& cell);
  virtual void RefreshLinkedReport(model::TContextCell& cell) { (void)cell; }
  virtual bool IsInplace() { return false; }
  virtual bool IsCalcCell(model::TContextCell& cell);
  virtual void PostData() {}
  virtual bool IsInputAllowed() { return false; }

  // Events.
  TCellDrawStateEvent OnGetCellDrawState;
  TBeforePaintEvent OnBeforePaint;
  TPaintCellEvent OnPaintCell;
  TViewEvent OnZoomChange;
  TViewEvent OnCellSelected;
  TKeyCommandEvent OnKeyCommand;
  TCellMenuEvent OnCellMenu;
  TMouseMoveCellEvent OnMouseMoveCell;
  TLinkInfoEvent OnLinkInfo;
  TViewNotifyEvent OnNotify;
  TCellClickEvent OnCellClick;
  TGridEvent OnGridEvent;
  TShowLinkedReportEvent OnShowLinkedReport;

  // Mouse state, for the editors and tests.
  bool MouseIsDown() const { return mouseDown_; }
  bool HeaderDragging() const { return headerDrag_; }
  int HintKind() const { return hintKind_; }

 protected:
  // Makes the cell the focus cell as a key moving there does (the task's script may move it).
  void ApplyKeyTarget(std::string target);
  void Dispatch(ui::TMessage& m) override;
  virtual void BeforeZoom() {}
  virtual void AfterZoom();
  virtual void UpdateHorzScrollRange();
  virtual void UpdateVertScrollRange();
  virtual bool ScrollsChildren() { return true; }
  virtual void ScrollColsTo(int position, bool update);
  virtual void ScrollRowsTo(int position);
  void OnCellDataChange(core::INotifyInfo* notice);
  // A cell of the report changed its value (its name, or another report's "report->cell").
  virtual void CellDataChanged(const std::string& name) { (void)name; }
  void OnCellNeedPaint(core::INotifyInfo* notice);

 private:
  void InitView();
  void DetachReport();
  void DropFreedReport();
  void DetachHeader(TRowColHeader* header);
  void AttachHeader(TRowColHeader* header);
  void PaintMessage();
  void EraseBackground(win::HDC dc);
  void DrawEmptyCellBorders(ui::TCanvas& canvas, model::TContextCell& cell, const win::RECT& r);
  void DrawFrozenLines(ui::TCanvas& canvas);
  void DrawLockMark(ui::TCanvas& canvas);
  void DrawCellIcon(ui::TCanvas& canvas, model::TContextCell& cell);
  void DrawRubberBand(const win::POINT& a, const win::POINT& b);
  void PrepareCanvas(ui::TCanvas& canvas);
  int TotalZoomedSize(bool columns) const;
  bool ScrollFrozenTo(int position, bool columns);
  void ScrollFrozenBy(int count, bool columns);
  void FillHeader(TRowColHeader* header, bool columns);
  void SelectLines(int first, int last, bool anySpan, bool anyCell, bool rows);
  void StepZoom(bool in);
  void UpdateMouseHints(int x, int y);
  void ShowHint(int kind, const std::string& text);
  void HideHint(int kind);
  int HeaderHandleUnderCursor(const win::POINT& logical);
  void LeftDown(win::WPARAM keys, int x, int y);
  void MouseMove(win::WPARAM keys, int x, int y);
  void LeftUp(win::WPARAM keys, int x, int y);
  void SendMouseDownNotice(const char* button);
  bool ControlDown() const;
  bool ShiftDown() const;

  model::TReport* report_ = nullptr;
  model::TLifeWatch reportLife_;  // a report freed under the view is let go, never touched
  model::TReportDraw* draw_ = nullptr;
  std::unique_ptr<model::TReportDraw> ownDraw_;
  IReportViewOwner* owner_ = nullptr;
  TRowColHeader* rowHeader_ = nullptr;
  TRowColHeader* colHeader_ = nullptr;
  std::string focusName_;
  std::string extendEnd_;  // the far corner of a block extended from the focus cell; '' for none
  std::vector<std::string> selection_;  // sorted, no duplicates
  std::string zoomText_;
  bool expClosed_ = false, hideZero_ = false;
  std::unique_ptr<core::TAsynListenerMgr> listeners_;
  std::unique_ptr<ui::TPicButton> closeButton_;
  win::RECT closeRect_{0, 0, 0, 0};
  bool mouseDown_ = false, headerDrag_ = false, bandDrawn_ = false;
  bool tabUpDone_ = false;  // an editor's Tab already moved: its key-up does not
  int handedShift_ = -1;    // Shift as an editor read it with the key it handed on; -1: none
  int dragHandle_ = -1;
  std::string downName_;
  win::POINT downPoint_{-1, -1}, lastPoint_{0, 0};
  int hintKind_ = 0;
};

}  // namespace tw::view
