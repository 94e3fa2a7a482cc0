/*
 * Shows one report page on a white paper window inside a grey scrolling area. Binding a report
 * loads the print engine, sizes the paper to the printer's page and hooks the paper's paint
 * callback, so that painting the paper ends in the engine drawing the current page. Page steps
 * only change the index and invalidate; a new rate also lays the engine out again, resizes the
 * paper and places it anew. Until a report is bound, painting and printing do nothing.
 */
#include "output/print/preview/preview_window.h"

#include <algorithm>
#include <cmath>

#include "core/number_text.h"
#include "model/api/task_interfaces.h"
#include "output/print/dialogs/print_select_page.h"
#include "output/print/no_print_rows.h"
#include "output/print/page_select.h"
#include "output/print/printer_access.h"
#include "output/print/report_print.h"
#include "platform/win/win.h"
#include "ui/canvas.h"

using namespace win;

namespace tw::output {

namespace {

// Grey space in pixels left of and above a paper too large for the area, at scroll position 0.
// LayOut adds 100 to the scroll ranges, which is this margin on both sides.
constexpr int kPaperMargin = 50;

}  // namespace

// ---- TPrintPaper

TPrintPaper::TPrintPaper(HWND parent) : TWindow(parent, 0, WS_CHILD | WS_VISIBLE) {}

HBRUSH TPrintPaper::GetClassBackground() { return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)); }

void TPrintPaper::SetPageSize(int width, int height) {
  PageWidth_ = width;
  PageHeight_ = height;
  Resize();
}

void TPrintPaper::SetZoom(double zoom) {
  Zoom_ = zoom;
  Resize();
}

// Starts from the unzoomed size each time, so repeated zooming adds up no rounding: a page of 800
// x 1000 at 0.5 gets a client area of 400 x 500.
void TPrintPaper::Resize() {
  SetClientWidth(core::RoundEven(PageWidth_ * Zoom_));
  SetClientHeight(core::RoundEven(PageHeight_ * Zoom_));
}

void TPrintPaper::Dispatch(ui::TMessage& m) {
  if (m.Msg != WM_PAINT) {
    TWindow::Dispatch(m);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  const int saved = SaveDC(dc);
  RECT all = ClientRect();
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // BeginPaint needs its EndPaint also when the callback throws, so the handler undoes both steps
  // before passing the exception on.
  try {
    if (OnPaintPage) OnPaintPage(*this, dc);
  } catch (...) {
    RestoreDC(dc, saved);
    EndPaint(Handle(), &ps);
    throw;
  }
  RestoreDC(dc, saved);
  EndPaint(Handle(), &ps);
  m.Result = 0;
}

// ---- TRpPreviewWindow

TRpPreviewWindow::TRpPreviewWindow(HWND parent) : TScrollWindow(parent, WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE) {}

// Defined here because the header only forward-declares TReportPrint, and unique_ptr needs the
// complete type to delete it.
TRpPreviewWindow::~TRpPreviewWindow() = default;

int TRpPreviewWindow::PageCount() const { return Engine_ ? Engine_->GetPageCount() : 0; }

void TRpPreviewWindow::SetReport(const core::Ref<model::IReport>& report, double rate) {
  Report_ = report;
  model::TrpfPrintOption option = report->getPrintOption();
  if (!Engine_) Engine_ = std::make_unique<TReportPrint>();
  // Changes a local copy; the display rate does not reach the report's stored option from here.
  option.previewRate = rate;
  Engine_->Load(report, option, option.needPageNum, 1, true);
  if (!Paper_) {
    Paper_ = ui::TWindow::Make<TPrintPaper>(Handle());
    Paper_->OnPaintPage = [this](ui::TWindow&, HDC dc) { PaintPaper(dc); };
  }
  const view::TSize page = GetPageSizeAt96();
  Paper_->SetPageSize(page.Width, page.Height);
  PageIndex_ = 0;
  SeveralPages_ = Engine_->GetPageCount() > 1;
  // A new paper starts at zoom 1, so the second test matters when SetRate(1.5) came before the
  // first report: Rate_ already equals 1.5, but the paper does not.
  if (rate != Rate_ || Paper_->Zoom() != rate) SetRate(rate);
  LayOut();
  Paper_->Invalidate();
  SetFocus();
}

// Does nothing before a report is bound, so an early SetRate just remembers the rate.
void TRpPreviewWindow::ApplyRate() {
  if (!Report_ || !Engine_) return;
  model::TrpfPrintOption option = Report_->getPrintOption();
  option.previewRate = Rate_;
  Engine_->SetPrintOption(option, false);
}

void TRpPreviewWindow::SetRate(double rate) {
  Rate_ = rate;
  ApplyRate();
  if (Paper_) {
    Paper_->SetZoom(rate);
    LayOut();
    Paper_->Invalidate();
  }
  SetFocus();
}

// Does not check the index: the stepping methods keep it in range, and PaintPaper falls back to
// page 0 when it is past the end.
void TRpPreviewWindow::ShowPage(int index) {
  PageIndex_ = index;
  if (Paper_) Paper_->Invalidate();
}

void TRpPreviewWindow::FirstPage() { ShowPage(0); }
void TRpPreviewWindow::LastPage() { ShowPage(std::max(PageCount() - 1, 0)); }
void TRpPreviewWindow::NextPage() {
  if (PageIndex_ + 1 < PageCount()) ShowPage(PageIndex_ + 1);
}
void TRpPreviewWindow::PriorPage() {
  if (PageIndex_ >= 1) ShowPage(PageIndex_ - 1);
}
bool TRpPreviewWindow::CanNext() const { return Engine_ && PageIndex_ + 1 < PageCount(); }
bool TRpPreviewWindow::CanPrior() const { return PageIndex_ > 0; }
bool TRpPreviewWindow::CanLast() const { return Engine_ && PageCount() != PageIndex_ + 1; }

void TRpPreviewWindow::PaintPaper(HDC dc) {
  if (Printing_ || !Engine_ || !Report_) return;
  // Options saved meanwhile (the settings sheet) take effect.
  ApplyRate();
  // The new layout may have fewer pages: with index 4 and only 3 pages left, the first page shows.
  if (PageIndex_ >= Engine_->GetPageCount()) PageIndex_ = 0;
  ui::TCanvas canvas;
  canvas.SetHandle(dc);
  // Takes the paint DC off the canvas before the canvas is destroyed, also when PaintPage throws;
  // the DC belongs to BeginPaint.
  struct TRelease {
    ui::TCanvas& c;
    ~TRelease() { c.SetHandle(nullptr); }
  } release{canvas};
  Engine_->PaintPage(canvas, PageIndex_, false);
}

void TRpPreviewWindow::Print() {
  if (!Engine_ || !Report_) return;
  // Stops PaintPaper from using the engine during the job. The guard lifts this and repaints on
  // each way out, including a cancelled dialog.
  Printing_ = true;
  struct TDone {
    TRpPreviewWindow& w;
    ~TDone() {
      w.Printing_ = false;
      if (w.Paper_) w.Paper_->Invalidate();
    }
  } done{*this};
  TPrintSelectInfo selection;
  InitPrintSelectInfo(selection);
  const model::TrpfPrintOption option = Report_->getPrintOption();
  // "当前页" prints the page shown.
  if (!ShowPrintSelectPage(option.printerName, PageIndex_ + 1, selection)) return;
  // Destroyed before done, so the hidden rows are back before painting is allowed again.
  TNoPrintRowsHidden hidden(*Report_);
  Engine_->Print(selection, true);
}

// Sets the scroll ranges first and places the paper afterwards, so the positions read below belong
// to the new ranges.
void TRpPreviewWindow::LayOut() {
  if (!Paper_) return;
  const int clientWidth = ClientWidth(), clientHeight = ClientHeight();
  const int paperWidth = Paper_->Width(), paperHeight = Paper_->Height();
  // No scrolling while the paper fits with room to spare.
  if (clientHeight >= paperHeight + 10) {
    // The page covers the whole range, for example range 599 and page 600 in an area 600 high, so
    // there is nothing to scroll.
    SetVertRange(std::max(clientHeight - 1, 0));
    SetVertPage(clientHeight);
  } else {
    // A paper 1000 high in an area of 600 gets range 1100 and page 596.
    SetVertRange(paperHeight + 100);
    SetVertPage(std::max(clientHeight - 4, 1));
  }
  if (clientWidth >= paperWidth + 10) {
    SetHorzRange(std::max(clientWidth - 1, 0));
    SetHorzPage(clientWidth);
  } else {
    SetHorzRange(paperWidth + 100);
    SetHorzPage(std::max(clientWidth - 4, 1));
  }
  // Scrolled by 200, the paper starts at 50 - 200 = -150. A side that fits is centred instead: 800
  // in an area of 1000 starts at 100.
  int left = kPaperMargin - HorzPos(), top = kPaperMargin - VertPos();
  if (paperWidth <= clientWidth) left = (clientWidth - paperWidth) / 2;
  if (paperHeight <= clientHeight) top = (clientHeight - paperHeight) / 2;
  Paper_->SetBounds(left, top, -1, -1);
  Invalidate();
}

// The area around the paper is grey; it is painted whole, so a paper that shrank leaves nothing.
void TRpPreviewWindow::Dispatch(ui::TMessage& m) {
  if (m.Msg == WM_SETFOCUS || m.Msg == WM_KILLFOCUS) Invalidate();  // the focus frame comes or goes
  if (m.Msg != WM_PAINT) {
    TScrollWindow::Dispatch(m);
    return;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(Handle(), &ps);
  RECT all = ClientRect();
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  if (GetFocus() == Handle()) {
    // The page has the keys: a frame in the highlight colour inside the area's edge says so (a
    // dotted focus frame would vanish on the grey).
    RECT frame = all;
    // Shrinking before each draw gives two nested one-pixel frames, the outer one a pixel inside
    // the edge.
    for (int i = 0; i < 2; ++i) {
      InflateRect(&frame, -1, -1);
      FrameRect(dc, &frame, GetSysColorBrush(COLOR_HIGHLIGHT));
    }
  }
  EndPaint(Handle(), &ps);
  m.Result = 0;
}

// The base class handles the position first; LayOut then moves the paper to match it.
void TRpPreviewWindow::ScrollTo(int position, int bar) {
  TScrollWindow::ScrollTo(position, bar);
  LayOut();
}

void TRpPreviewWindow::DoResize() {
  TScrollWindow::DoResize();
  LayOut();
}

}  // namespace tw::output
