#pragma once
// TRowColHeader: the own-drawn strip beside a report view, a column header along the top or a
// row header along the left. One item per report column or row with its caption; the user
// resizes items by dragging their edges (a guide line runs across the attached view), selects
// runs of items by clicking and dragging, and the current cell's items are marked.
// TRpRowColHeader captions columns with spreadsheet letters.
#include <functional>
#include <string>

#include "ui/canvas.h"
#include "ui/window.h"
#include "view/report/header_items.h"
#include "view/report/view_notify.h"

namespace tw::ui {
class TWinCanvas;
}

namespace tw::view {

class TRowColHeader;
using THeaderFlagEvent = std::function<void(TRowColHeader* sender, bool isColumn)>;
using THeaderRangeEvent = std::function<void(TRowColHeader* sender, int first, int last)>;
using THeaderEdgeEvent = std::function<void(TRowColHeader* sender, int edge)>;
using THeaderPointEvent = std::function<void(TRowColHeader* sender, win::POINT point)>;
using THeaderSnapEvent = std::function<void(TRowColHeader* sender, int& step)>;

class TRowColHeader : public ui::TWindow {
 public:
  TRowColHeader(win::HWND parent, bool isColumn);
  ~TRowColHeader() override;

  // The caption of an item: index + 1 in decimal.
  virtual std::string GetCaption(int index);
  bool IsColumnHeader() const { return isColumn_; }

  // ---- items (filled by the view)
  void SetItemCount(int n);  // all sizes 0; a changed count clears the selection
  int ItemCount() const { return items_.Count(); }
  void SetItemSize(int index, int size);
  int GetItemSize(int index) const { return items_.Size(index); }
  void SetStartOffset(int pos) { items_.SetStartOffset(pos); }
  int GetStartOffset() const { return items_.StartOffset(); }
  const THeaderItems& Items() const { return items_; }
  // Moves the contents to the view's scroll origin along the axis (0 or negative).
  void ScrollTo(int offset);
  int ScrollOffset() const { return scroll_; }

  // ---- marked run and selection
  void SetMarkedRange(int start, int count);
  void ClearMarkedRange() { SetMarkedRange(-1, 0); }
  int MarkedStart() const { return markedStart_; }
  int MarkedCount() const { return markedStart_ < 0 ? 0 : markedExtent_ + 1; }
  bool IsItemMarked(int i) const;
  void SetSelection(int first, int last);
  void ClearSelection() { SetSelection(-1, -1); }
  int SelectionStart() const { return selStart_; }
  int SelectionEnd() const { return selEnd_; }
  bool IsItemSelected(int i) const;

  // ---- look
  void SetDrawStyle(int style);
  int DrawStyle() const { return style_; }
  void SetBackColor(ui::TColor c) { SetColor(backColor_, c); }
  void SetLineColor(ui::TColor c) { SetColor(lineColor_, c); }
  void SetShadowLineColor(ui::TColor c) { SetColor(shadowColor_, c); }
  void SetMarkedLineColor(ui::TColor c) { SetColor(markedLineColor_, c); }
  void SetMarkedColor(ui::TColor c) { SetColor(markedColor_, c); }
  void SetSelectedColor(ui::TColor c) { SetColor(selectedColor_, c); }
  ui::TColor GetBackColor() const { return backColor_; }
  // The set line colour, else the default of styles 1, 3 and 4 (-1 for the others).
  ui::TColor GetLineColor() const;
  ui::TColor GetShadowLineColor() const;
  std::string FontName = "Arial";
  int FontSize = 10;
  ui::TColor FontColor = 0;

  // ---- close button at the far end
  bool ShowCloseButton = false;
  win::HBITMAP CloseBitmap = nullptr, HotCloseBitmap = nullptr;
  // Header coordinates; empty when the button is off.
  win::RECT GetCloseButtonRect() const;

  // The canvas of the attached view, where the guide line is drawn.
  ui::TWinCanvas* GuideCanvas = nullptr;

  THeaderFlagEvent OnResized;
  THeaderRangeEvent OnSelect;
  THeaderFlagEvent OnSelectionChange;
  THeaderEdgeEvent OnEdgeDblClick;
  THeaderPointEvent OnRightClick;
  THeaderSnapEvent OnGetSnap;
  TViewNotifyEvent OnNotify;

  // The state of a drag, for tests and the guide line.
  bool Dragging() const { return dragging_; }
  int GuidePosition() const { return guide_; }

 protected:
  void Dispatch(ui::TMessage& m) override;
  virtual void DoResized();
  virtual void DoSelect(int first, int last);

 private:
  // Along the axis in header coordinates, from a client point.
  int AxisPos(int x, int y) const { return (isColumn_ ? x : y) - scroll_; }
  std::string Notify(const std::string& name, const std::string& param);
  void MouseDown(win::WPARAM keys, int x, int y);
  void MouseMove(int x, int y);
  void MouseUp(int x, int y);
  void ResizeDragTo(int pos);
  void DoubleClick(int x, int y);
  void RightDown(int x, int y);
  void Paint();
  void PaintItem(ui::TCanvas& canvas, int index, const win::RECT& r);
  void PaintCaption(ui::TCanvas& canvas, int index, const win::RECT& r);
  void PaintCloseButton(win::HDC dc);
  // The client rectangle of item i (the whole client across the axis).
  win::RECT ItemRect(int i) const;
  void RepaintItems(int from, int to);
  void DrawGuideLine(int pos);
  void SetColor(ui::TColor& field, ui::TColor value);
  bool InCloseBox(win::POINT clientPoint) const;

  bool isColumn_;
  THeaderItems items_;
  int markedStart_ = -1, markedExtent_ = 0;
  bool dragging_ = false, selecting_ = false;
  int dragEdge_ = -1;
  int selStart_ = -1, selEnd_ = -1;
  int downPos_ = 0;
  int guide_ = -1;
  int lastDragPos_ = -1;
  int scroll_ = 0;
  int style_ = 0;
  ui::TColor backColor_, lineColor_ = 0xFFFFFFFF, shadowColor_ = 0xFFFFFFFF;
  ui::TColor markedLineColor_ = 0xFFFFFFFF, markedColor_ = 0xFFFFFFFF,
             selectedColor_ = 0xFFFFFFFF;
  win::POINT lastMouse_{0, 0};
};

class TRpRowColHeader : public TRowColHeader {
 public:
  using TRowColHeader::TRowColHeader;
  // Columns "A", "B", ... "Z", "AA"; rows from "1".
  std::string GetCaption(int index) override;
};

// "No colour" in the header's colour fields.
inline constexpr ui::TColor kNoHeaderColor = 0xFFFFFFFF;

}  // namespace tw::view
