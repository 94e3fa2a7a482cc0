/*
 * Shows a report in a scrolling window and turns window messages into the view's mouse, key and
 * paint methods. SetReport swaps the content: it unhooks the old report, takes the new report's
 * drawing or a private clone, and listens for repaint and data notices. Row and column headers
 * mirror the drawing's sizes; a resize made in a header is written back to the drawing before the
 * layout is worked out. UpdateLayout refits the zoom, then the scroll ranges, then the close
 * button. Questions and events for the owner leave through callbacks that may be unset.
 */
#include "view/report/report_view.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <utility>

#include "core/listeners.h"
#include "model/cells/context_cell.h"
#include "model/chart/chart_series.h"
#include "model/chart/tarnwell.h"
#include "model/prop_text.h"
#include "model/report/report.h"
#include "model/report/report_draw.h"
#include "platform/win/win.h"
#include "ui/controls/pic_button.h"
#include "ui/draw_helpers.h"
#include "view/report/inplace_editor.h"
#include "view/report/report_view_owner.h"
#include "view/report/row_col_header.h"

namespace tw::view {

using namespace win;

// UpdateLayout compares the zoom text with these two, so they act as mode values and not just as
// captions.
const char* const kZoomFitWhole = "自适应";
const char* const kZoomFitPage = "撑满版心";

namespace {

// A message that only repaints the whole view; what sends it is the owner's business.
constexpr UINT kRepaintViewMessage = 2258;

// Gives an empty text for a null notice or one of another kind, as the cast then yields null.
std::string NoticeText(core::INotifyInfo* notice) {
  auto* text = dynamic_cast<core::IAsynNotifyInfo*>(notice);
  return text ? text->GetText() : std::string();
}

}  // namespace

// The clip-children style keeps the view's painting out of its child windows, such as the close
// button.
TReportView::TReportView(HWND parent)
    : ui::TScrollWindow(parent, WS_EX_WINDOWEDGE,
                        WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN) {
  InitView();
}

// The headers are not owned here and may live on, while their callbacks hold this view's pointer;
// those must be cleared before it goes.
TReportView::~TReportView() {
  DetachHeader(rowHeader_);
  DetachHeader(colHeader_);
  DetachReport();
}

void TReportView::InitView() {
  listeners_ = std::make_unique<core::TAsynListenerMgr>();
  ResizeHandling = EmptyBorder = SkipHiddenOnCopy = true;
}

// The close button needs the window; it is made on first placing.
void TReportView::PlaceCloseButton() {
  if (!owner_ || !Handle()) return;
  if (!closeButton_) {
    closeButton_ = ui::TWindow::Make<ui::TPicButton>(Handle());
    closeButton_->SetBitmap(0, ui::GetSharedBitmap("closebtn.bmp"));
    closeButton_->SetBitmap(1, ui::GetSharedBitmap("closebtn.bmp"));
    closeButton_->SetBitmap(2, ui::GetSharedBitmap("actclosebtn.bmp"));
    // Its pictures are drawn as they are, with their key colour left out.
    closeButton_->Stretch = false;
    closeButton_->SetTransparent(true);
    closeButton_->SetVisible(false);
    closeButton_->SetOnClick([this](ui::TWindow*) { CloseButtonClicked(); });
  }
  const bool shown = owner_->ShowsCloseButtons();
  // A 16 by 16 square, 2 pixels from the top and right edges: a client width of 300 puts it from
  // 282 to 298. It is then raised above the other child windows.
  closeButton_->SetBounds(ClientWidth() - 18, 2, 16, 16);
  closeButton_->SetVisible(shown);
  SetWindowPos(closeButton_->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  closeButton_->Invalidate();
}

// The view does not close itself; it only tells its owner.
void TReportView::CloseButtonClicked() { Notify("clickclosebtn", ""); }

// ---- content

void TReportView::DetachReport() {
  if (!report_) return;
  // The report died before the view let go of it. Neither it nor a drawing it owned may be
  // touched, so nothing is unsubscribed and only the view's own pointers are dropped.
  if (!reportLife_.Alive()) {
    ownDraw_.reset();
    draw_ = nullptr;
    report_ = nullptr;
    return;
  }
  // The listeners are not stored: equal ones are built again from the same object and method to
  // name what is to be removed.
  const core::TListener paint = core::MakeListener(this, &TReportView::OnCellNeedPaint);
  const core::TListener data = core::MakeListener(this, &TReportView::OnCellDataChange);
  draw_->RemoveListener(paint);
  report_->RemoveListener(data);
  // Only now may the private clone go: draw_ points to it when there is one, and was still needed
  // for removing the listener.
  ownDraw_.reset();
  draw_ = nullptr;
  report_ = nullptr;
}

void TReportView::SetReport(model::TReport* report, bool ownDrawing) {
  // Setting the same report again changes nothing, not even the choice between shared and private
  // drawing.
  if (report == report_) return;
  DetachReport();
  if (report) {
    report_ = report;
    reportLife_ = report->LifeWatch();
    if (ownDrawing) {
      ownDraw_ = report->GetDraw().Clone();
      draw_ = ownDraw_.get();
    } else {
      draw_ = &report->GetDraw();
    }
    draw_->UpdateVisibility();
    draw_->AddNeedPaintListener(core::MakeListener(this, &TReportView::OnCellNeedPaint));
    report_->AddDataChangeListener(core::MakeListener(this, &TReportView::OnCellDataChange));
  }
  // Selection, header drag and pressed cell name belong to the former content, so they are cleared
  // even when the new report is null.
  ResetSelection();
  headerDrag_ = false;
  downName_.clear();
  if (Handle()) Invalidate();
}

void TReportView::OnCellNeedPaint(core::INotifyInfo* notice) { RepaintCellByName(NoticeText(notice)); }

namespace {

// The name stands in the text as a whole word (letters, digits and "_" around it end a word).
bool MentionsCell(const std::string& text, const std::string& name) {
  auto word = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
  // Each position is tried without regard to case, and a hit counts only if no word character
  // touches it: "A1" is found in "SUM(a1,B2)" but not in "A12" or "BA1". An empty name matches
  // nothing.
  for (size_t at = 0; !name.empty() && at + name.size() <= text.size(); ++at) {
    if (strncasecmp(text.c_str() + at, name.c_str(), name.size()) != 0) continue;
    const bool before = at > 0 && word(text[at - 1]);
    const bool after = at + name.size() < text.size() && word(text[at + name.size()]);
    if (!before && !after) return true;
  }
  return false;
}

// A series of the chart reads the cell through one of its points.
bool ChartReadsCell(model::TTarnwellInfo& chart, const std::string& name) {
  for (int s = 0; s < chart.series.Count(); ++s) {
    model::TDataSource& source = chart.series.Items(s).dataSource;
    for (int i = 0; i < source.Count(); ++i) {
      const model::TDataSource::Item& item = source.Items(i);
      if (item.point && (MentionsCell(item.point->value, name) || MentionsCell(item.point->zb, name)))
        return true;
      if (item.dynamic && MentionsCell(item.dynamic->zbs, name)) return true;
    }
  }
  return false;
}

}  // namespace

// A changed cell repaints the chart cells whose series read it.
void TReportView::OnCellDataChange(core::INotifyInfo* notice) {
  if (!report_ || !draw_) return;
  const std::string changed = NoticeText(notice);
  // The view's own hook gets the raw notice text first, before the text is split and even if no
  // cell name comes out of it.
  CellDataChanged(changed);
  std::string reportName, name;
  model::SplitCellReference(changed, reportName, name);
  if (name.empty()) return;
  // The names are gathered before the first repaint, so the chart list is not being walked while
  // cells repaint. A chart linked to no cell has nothing to repaint.
  std::vector<std::string> charts;
  model::TTarnwellList& list = report_->Charts();
  for (int i = 0; i < list.Count(); ++i) {
    model::TTarnwellInfo* chart = list.Items(i);
    if (chart && !chart->linkToCell.empty() && ChartReadsCell(*chart, name)) charts.push_back(chart->linkToCell);
  }
  for (const std::string& chart : charts) RepaintCellByName(chart);
}

void TReportView::SetExpClosed(bool closed) {
  if (closed == expClosed_) return;
  expClosed_ = closed;
  if (Handle()) Invalidate();
}

void TReportView::SetHideZero(bool hide) {
  if (hide == hideZero_) return;
  hideZero_ = hide;
  if (Handle()) Invalidate();
}

// ---- headers

void TReportView::DetachHeader(TRowColHeader* header) {
  if (!header) return;
  header->OnResized = nullptr;
  header->OnSelect = nullptr;
  header->OnEdgeDblClick = nullptr;
  header->GuideCanvas = nullptr;
}

void TReportView::AttachHeader(TRowColHeader* header) {
  if (!header) return;
  header->OnResized = [this](TRowColHeader* h, bool) { HeaderResized(h); };
  header->OnSelect = [this](TRowColHeader* h, int a, int b) { SelectHeaderRange(h, a, b); };
  header->OnEdgeDblClick = [this](TRowColHeader* h, int edge) {
    // The edge after an item closes it: double clicking it fits that item.
    AutoSizeHeaderItem(h, edge - 1);
  };
  header->GuideCanvas = Handle() ? Canvas() : nullptr;
}

void TReportView::SetHeaders(TRowColHeader* rowHeader, TRowColHeader* colHeader) {
  // The old headers are released before the new ones are hooked up, so passing the same header
  // again leaves it attached.
  DetachHeader(rowHeader_);
  DetachHeader(colHeader_);
  rowHeader_ = rowHeader;
  colHeader_ = colHeader;
  AttachHeader(rowHeader_);
  AttachHeader(colHeader_);
  UpdateRowHeader();
  UpdateColHeader();
  SyncHeaderScroll();
}

// Item count, the grid origin and every zoomed size along the header's axis.
void TReportView::FillHeader(TRowColHeader* header, bool columns) {
  // A header being dragged keeps its sizes: they go back into the drawing when the drag ends.
  if (!header || header->Dragging()) return;
  // Without a drawing the header is emptied to zero items.
  const int n = draw_ ? (columns ? draw_->getColCount() : draw_->getRowCount()) : 0;
  header->SetItemCount(n);
  const TPoint origin = draw_ ? draw_->GetTopLeftPt() : TPoint{};
  header->SetStartOffset(columns ? origin.X : origin.Y);
  for (int i = 0; i < n; ++i) header->SetItemSize(i, columns ? draw_->GetColWidth(i) : draw_->GetRowHeight(i));
  if (header->Handle()) header->Invalidate();
}

void TReportView::UpdateColHeader() { FillHeader(colHeader_, true); }
void TReportView::UpdateRowHeader() { FillHeader(rowHeader_, false); }

void TReportView::SyncHeaderScroll() {
  const POINT origin = ViewOrigin();
  // The header scrolls by the view's origin with its sign turned: an origin of y = -120 scrolls
  // the row header to 120.
  if (rowHeader_) rowHeader_->ScrollTo(-origin.y);
  if (colHeader_) colHeader_->ScrollTo(-origin.x);
}

void TReportView::HeaderResized(TRowColHeader* header) {
  if (!draw_ || !header) return;
  // The sizes must reach the drawing before UpdateLayout, which works from the drawing.
  if (header == rowHeader_) ApplyRowHeights();
  else if (header == colHeader_) ApplyColWidths();
  UpdateLayout();
  Invalidate();
}

void TReportView::ApplyRowHeights() {
  if (!draw_ || !rowHeader_) return;
  // Only the vertical origin comes from the row header; the horizontal one is kept as the drawing
  // has it.
  draw_->SetTopLeftPt({draw_->GetTopLeftPt().X, rowHeader_->GetStartOffset()});
  for (int i = 0; i < rowHeader_->ItemCount(); ++i)
    if (rowHeader_->GetItemSize(i) != draw_->GetRowHeight(i))
      draw_->SetRowHeight(i, rowHeader_->GetItemSize(i));
}

void TReportView::ApplyColWidths() {
  if (!draw_ || !colHeader_) return;
  draw_->SetTopLeftPt({colHeader_->GetStartOffset(), draw_->GetTopLeftPt().Y});
  for (int i = 0; i < colHeader_->ItemCount(); ++i)
    if (colHeader_->GetItemSize(i) != draw_->GetColWidth(i))
      draw_->SetColWidth(i, colHeader_->GetItemSize(i));
}

namespace {

// The size of a cell's display text in its font along one axis; the cell's own size for an
// empty text.
int MeasureCellText(model::TContextCell& cell, bool width) {
  const std::string text = cell.GetDisplayText();
  const TRect r = cell.GetRect();
  if (text.empty()) return width ? r.Width() : r.Height();
  ui::TFontState font;
  font.Name = cell.Font().name;
  font.SetSize(cell.Font().size);
  HFONT made = ui::CreateFontOf(font);
  const SIZE size = ui::MeasureMultilineText(nullptr, text, made);
  // The font is made for this one measurement and has to be deleted here, or each measured cell
  // would leak a GDI object.
  DeleteObject(made);
  return width ? size.cx : size.cy;
}

}  // namespace

// The tallest (widest) display text of the row's (column's) single-span cells plus 4; 12 when
// there is none.
int TReportView::MeasureRowHeight(int row) {
  if (!draw_) return 12;
  // Below any real size, so that "no cell measured" can be told from a measured size of 0. A
  // tallest text of 17 gives 21.
  int best = -1;
  for (int col = 0; col < draw_->getColCount(); ++col) {
    if (!report_->IsCellOrigin(row, col)) continue;
    model::TContextCell* cell = draw_->getContextCell(row, col);
    // A cell spanning several rows says nothing about the height of a single one, so it is left
    // out.
    if (cell && cell->RowSpan() == 1) best = std::max(best, MeasureCellText(*cell, false));
  }
  return best < 0 ? 12 : best + 4;
}

int TReportView::MeasureColWidth(int col) {
  if (!draw_) return 12;
  int best = -1;
  for (int row = 0; row < draw_->getRowCount(); ++row) {
    if (!report_->IsCellOrigin(row, col)) continue;
    model::TContextCell* cell = draw_->getContextCell(row, col);
    if (cell && cell->ColSpan() == 1) best = std::max(best, MeasureCellText(*cell, true));
  }
  return best < 0 ? 12 : best + 4;
}

void TReportView::AutoSizeHeaderItem(TRowColHeader* header, int index) {
  if (!draw_ || !header || index < 0) return;
  // Any header other than the row header is treated as the column header.
  const bool rows = header == rowHeader_;
  const int size = rows ? MeasureRowHeight(index) : MeasureColWidth(index);
  const int old = rows ? draw_->GetRowHeight(index) : draw_->GetColWidth(index);
  if (size == old) return;
  if (rows) draw_->SetRowHeight(index, size);
  else draw_->SetColWidth(index, size);
  // The size is already in the drawing at this point, so refilling the header and the layout read
  // the new value.
  Invalidate();
  if (rows) UpdateRowHeader();
  else UpdateColHeader();
  UpdateLayout();
}

// ---- layout

void TReportView::UpdateLayout() {
  // Fitting comes first because it changes the zoom, on which the scroll ranges depend.
  if (zoomText_ == kZoomFitWhole) FitWhole();
  else if (zoomText_ == kZoomFitPage) FitPage();
  UpdateScrollRanges();
  PlaceCloseButton();
}

// Unlike UpdateLayout this does not refit the zoom: it recomputes visibility first, then brings
// headers and scroll ranges in line with it.
void TReportView::RefreshLayout() {
  if (!draw_) return;
  draw_->UpdateVisibility();
  UpdateRowHeader();
  UpdateColHeader();
  UpdateScrollRanges();
  draw_->LayoutHeadersX(0, false);
  draw_->LayoutHeadersY(0, false);
  if (OnResize) OnResize(this);
  Invalidate();
}

// ---- notices

std::string TReportView::Notify(const std::string& name, const std::string& param) {
  // The handler answers by filling this text; with no handler attached the caller gets an empty
  // one.
  std::string result;
  if (OnNotify) OnNotify(this, name, result, param);
  return result;
}

bool TReportView::IsInitDone() {
  std::string answer = Notify("getstatus", "initdone");
  for (char& c : answer) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // No answer counts as done, so a view without an owner's handler is not held back. Case does not
  // matter: "True" is accepted.
  return answer.empty() || answer == "true";
}

void TReportView::FireGridEvent(vcl::TObject* grid, int a, int b, int c, int d) {
  if (OnGridEvent) OnGridEvent(grid, report_, a, b, c, d);
}

// ---- window procedure

void TReportView::Dispatch(ui::TMessage& m) {
  // Taken with their sign, since a captured mouse can report positions left of or above the
  // window. They mean something for mouse messages only.
  const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
  switch (m.Msg) {
    case WM_PAINT:
      PaintMessage();
      return;
    case WM_ERASEBKGND:
      EraseBackground(reinterpret_cast<HDC>(m.WParam));
      // Tells Windows that the background is dealt with, so it does not erase it again.
      m.Result = 1;
      return;
    case WM_SIZE: {
      // The scroll position is noted before layout and base class run, as a larger window can push
      // it back; only then is the whole view repainted here.
      const int h = HorzPos(), v = VertPos();
      if (ResizeHandling) UpdateLayout();
      TScrollWindow::Dispatch(m);
      if (h != HorzPos() || v != VertPos()) Invalidate();
      return;
    }
    case kRepaintViewMessage:
      Invalidate();
      return;
    case WM_KEYDOWN: {
      // Tab moves on its key-up (its key-down belongs to the dialog navigation of a parent).
      // An in-place editor hands its Tab on as a key-down without a repeat count: that one
      // moves at once, and the key-up that follows it to this window is the same key.
      if (m.WParam == VK_TAB) {
        // The low 16 bits hold the repeat count, which is at least 1 for a real key press, so 0
        // marks a Tab handed on by an editor.
        const bool fromEditor = (m.LParam & 0xFFFF) == 0;
        // A handed Tab has already moved, and this flag makes the coming key-up do nothing. An
        // ordinary key-down clears it, so that its key-up moves.
        tabUpDone_ = fromEditor;
        if (fromEditor) {
          // The Shift state travels with the handed message and holds for this one call; -1
          // afterwards means that no handed state applies.
          handedShift_ = (m.LParam & kHandedKeyShift) ? 1 : 0;
          HandleKey(VK_TAB);
          handedShift_ = -1;
        }
        return;
      }
      bool allow = true;
      if (OnKeyDown) OnKeyDown(m.WParam, allow);
      if (allow) HandleKey(static_cast<int>(m.WParam));
      return;
    }
    case WM_KEYUP:
      // Reading the flag also clears it, so a handed Tab swallows one key-up and no more.
      if (m.WParam == VK_TAB && !std::exchange(tabUpDone_, false)) HandleKey(VK_TAB);
      return;
    case WM_GETDLGCODE:
      // Makes a parent dialog pass arrows, Tab and the other keys to this window instead of using
      // them for its own navigation.
      m.Result = DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS;
      return;
    case WM_LBUTTONDOWN:
      LeftDown(m.WParam, x, y);
      return;
    case WM_MOUSEMOVE:
      MouseMove(m.WParam, x, y);
      return;
    case WM_LBUTTONUP:
      LeftUp(m.WParam, x, y);
      return;
    case WM_LBUTTONDBLCLK: {
      ::win::SetFocus(Handle());
      const POINT p = DeviceToLogical(x, y);
      DoDblClick(p.x, p.y);
      if (OnDblClick) OnDblClick(this);
      return;
    }
    case WM_RBUTTONDOWN: {
      const POINT p = DeviceToLogical(x, y);
      DoMouseDown(p.x, p.y);
      // A right press starts no drag, so the mouse is let go at once. If a press is still open,
      // the loss of capture ends it through WM_CAPTURECHANGED below.
      ReleaseCapture();
      downPoint_ = p;
      return;
    }
    case WM_RBUTTONUP: {
      const POINT p = DeviceToLogical(x, y);
      // It counts as a click only if the button is released at the very point where it went down;
      // the notice to the owner is sent either way.
      if (p.x == downPoint_.x && p.y == downPoint_.y) DoRightClick(p.x, p.y);
      SendMouseDownNotice("right");
      return;
    }
    case WM_CONTEXTMENU:
      // A menu request for this window itself has had its notice from the button release; only one
      // coming from another window, such as a child, is announced here.
      if (reinterpret_cast<HWND>(m.WParam) != Handle()) SendMouseDownNotice("right");
      return;
    case WM_CAPTURECHANGED:
      // Capture taken away in mid-press would leave the press open, because the real button-up
      // goes elsewhere. One is sent at the cursor's present place, converted from screen to client
      // coordinates.
      if (mouseDown_ && reinterpret_cast<HWND>(m.LParam) != Handle()) {
        POINT p;
        ::win::GetCursorPos(&p);
        ScreenToClient(Handle(), &p);
        SendMessage(Handle(), WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
      }
      return;
    default:
      TScrollWindow::Dispatch(m);
  }
}

}  // namespace tw::view
