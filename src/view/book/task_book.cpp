/*
 * Hosts one editor view per report of the task and shows one of them at a time between a row
 * header and a column header. Views are built on first request, kept in views_ and wired to the
 * book's events; ShowReport makes one current, hands it the shared headers and hides the others.
 * Editors placed inside other views are kept in inplace_ and take part in wiring, refreshing and
 * focus handling. current_ only points into views_, so it must be cleared before its view is
 * freed, and settings copied into views reach existing ones only through RewireViews.
 */
#include "view/book/task_book.h"

#include <algorithm>

#include "core/exception.h"
#include "model/report/report.h"
#include "model/task/file/task_option_reader.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/text/gbk.h"
#include "platform/win/win.h"
#include "ui/draw_helpers.h"
#include "view/book/view_creators.h"
#include "view/planar/report_editor2.h"
#include "view/planar/rp_db_grid.h"
#include "view/report/abstract_report_editor.h"
#include "view/report/row_col_header.h"

namespace tw::view {

using namespace win;

// WS_VISIBLE is not set, so the window starts hidden. WS_CLIPCHILDREN keeps the background
// painting off the views and headers.
TRpTaskBook::TRpTaskBook(HWND parent)
    : ui::TWindow(parent, WS_EX_CLIENTEDGE, WS_CHILD | WS_CLIPCHILDREN),
      backColor_(GetSysColor(COLOR_BTNFACE)) {}

TRpTaskBook::~TRpTaskBook() {
  // The views point at the headers and at this owner: they go first.
  inplace_.clear();
  current_ = nullptr;
  views_.clear();
}

// The headers are child windows, so they can be made only once this window has its handle. Layout
// does nothing until then.
void TRpTaskBook::AfterCreate() {
  rowHeader_ = ui::TWindow::Make<TRpRowColHeader>(Handle(), false);
  colHeader_ = ui::TWindow::Make<TRpRowColHeader>(Handle(), true);
  rowHeader_->SetVisible(true);
  colHeader_->SetVisible(true);
  Layout();
}

// ---- task and views

void TRpTaskBook::SetTask(model::TTask* task) {
  // The views show reports of the old task, so they go before the task is replaced.
  ClearViews();
  task_ = task;
}

void TRpTaskBook::ClearViews() {
  inplace_.clear();
  // The headers outlive the view, so the two are separated before the view is destroyed.
  if (current_) current_->SetHeaders(nullptr, nullptr);
  current_ = nullptr;
  views_.clear();
  formRows_.clear();
  if (OnViewsFreed) OnViewsFreed();
}

// Gives null for a proxy without a report or a kind without a view. The view stays hidden until
// ShowReport, so building one does not disturb what is on screen.
std::unique_ptr<TAbstractReportEditor> TRpTaskBook::NewView(HWND parent, model::TReportProxy& proxy,
                                                            bool inplace) {
  if (!proxy.GetReport()) return nullptr;
  std::unique_ptr<TAbstractReportEditor> view =
      CreateReportView(ViewKindFor(proxy.IsPlanar(), inplace), parent);
  if (!view) return nullptr;
  view->SetVisible(false);
  view->SetOwner(this);
  return view;
}

// Wiring comes last, so the handlers WireView assigns replace any that OnViewCreated put in the
// same places.
void TRpTaskBook::PrepareView(TAbstractReportEditor& view, model::TReport& report, bool ownDrawing) {
  view.SetReport(&report, ownDrawing);
  if (OnViewCreated) OnViewCreated(this, &view, &report);
  WireView(view);
}

TAbstractReportEditor* TRpTaskBook::GetReportView(const std::string& reportName) {
  if (reportName.empty() || !task_) return nullptr;
  model::TReportProxy* proxy = task_->FindReportProxy(reportName);
  if (!proxy) return nullptr;
  // The lookup uses the proxy's own name, so a request in another spelling finds the existing
  // view.
  if (const TEditorInfo* info = FindInfo(proxy->RptName)) return info->View.get();
  std::unique_ptr<TAbstractReportEditor> view = NewView(Handle(), *proxy, false);
  if (!view) return nullptr;
  TAbstractReportEditor* made = view.get();
  // The view is listed before it is prepared, so a request for the same report from within
  // OnViewCreated finds it instead of building a second one. The raw pointer stays valid when the
  // vector grows, because only the unique_ptr moves.
  views_.push_back(TEditorInfo{proxy->RptName, std::move(view), true, proxy->IsPlanar()});
  PrepareView(*made, *proxy->GetReport(), false);
  return made;
}

// The result points into views_ and is good only until a view is added or removed.
const TEditorInfo* TRpTaskBook::FindInfo(const std::string& reportName) const {
  for (const TEditorInfo& info : views_)
    if (text::AnsiSameText(info.ReportName, reportName)) return &info;
  return nullptr;
}

bool TRpTaskBook::IsPlanarView(const TAbstractReportEditor* view) const {
  if (!view) return false;
  for (const TEditorInfo& info : views_)
    if (info.View.get() == view) return info.Planar;
  for (const TInplaceEntry& entry : inplace_)
    if (entry.Editor.get() == view) return entry.Planar;
  return false;
}

TAbstractReportEditor* TRpTaskBook::GetView(int index) const {
  return index >= 0 && index < GetViewCount() ? views_[index].View.get() : nullptr;
}

std::string TRpTaskBook::GetViewName(int index) const {
  return index >= 0 && index < GetViewCount() ? views_[index].ReportName : std::string();
}

void TRpTaskBook::RemoveView(const std::string& reportName) {
  if (!task_) return;
  auto it = std::find_if(views_.begin(), views_.end(),
                         [&](const TEditorInfo& info) { return text::AnsiSameText(info.ReportName, reportName); });
  if (it == views_.end()) return;
  if (it->View.get() == current_) {
    current_->SetHeaders(nullptr, nullptr);
    current_ = nullptr;
  }
  // The in-place editors inside the view go with it.
  const HWND gone = it->View->Handle();
  // This must come before the view is erased: the test asks Windows about parent and child
  // windows, which works only while the view's window exists.
  std::erase_if(inplace_, [&](const TInplaceEntry& e) { return e.Editor && LiesInside(e.Editor->Handle(), gone); });
  views_.erase(it);
  if (OnViewsFreed) OnViewsFreed();
}

bool TRpTaskBook::ShowReport(const std::string& reportName) {
  TAbstractReportEditor* view = GetReportView(reportName);
  if (!view) return false;
  for (TEditorInfo& info : views_)
    if (info.View.get() != view) info.View->SetVisible(false);
  // The headers are shared by all views, so the old view has to let go of them before the new one
  // gets them.
  if (current_ && current_ != view) {
    current_->SetVisible(false);
    current_->SetHeaders(nullptr, nullptr);
  }
  current_ = view;
  view->SetHeaders(rowHeader_.get(), colHeader_.get());
  // Size and position are settled while the view is still hidden, so it appears in its final
  // place.
  Layout();
  view->RefreshLayout();
  view->SetVisible(true);
  // RefreshViews only marks the views that are not current; a marked planar view catches up here,
  // once, when it is shown.
  for (TEditorInfo& info : views_)
    if (info.View.get() == view && info.NeedsRefresh && info.Planar) {
      view->RefreshViews();
      info.NeedsRefresh = false;
    }
  return true;
}

TReportView* TRpTaskBook::CurrentView() { return current_; }

// An unknown report gives null, while a report whose view is not planar raises an exception.
TReportEditor2* TRpTaskBook::GetReportEditor2(const std::string& reportName) {
  TAbstractReportEditor* view = GetReportView(reportName);
  if (!view) return nullptr;
  auto* planar = dynamic_cast<TReportEditor2*>(view);
  if (!planar) throw core::Exception("Invalid class typecast");
  return planar;
}

// ---- cells

void TRpTaskBook::GotoCell(const std::string& text) {
  std::string cell = text;
  // "Sheet2->B5" has the arrow at 6, so the report is "Sheet2" and the cell, from position 8, is
  // "B5". Text without an arrow names a cell of the current view, and "Sheet2->" only shows the
  // report.
  const size_t arrow = text.find("->");
  if (arrow != std::string::npos) {
    if (!ShowReport(text.substr(0, arrow))) return;
    cell = text.substr(arrow + 2);
  }
  if (!current_ || cell.empty()) return;
  current_->SetFocusCell(cell);
  current_->ScrollToCell(cell);
}

void TRpTaskBook::InvalidateCell(const std::string& text) {
  const size_t arrow = text.find("->");
  if (arrow == std::string::npos) {
    if (current_) current_->RepaintCellByName(text);
    return;
  }
  // Only an existing view is repainted; unlike GotoCell, this builds none and does not switch
  // reports.
  if (const TEditorInfo* info = FindInfo(text.substr(0, arrow))) info->View->RepaintCellByName(text.substr(arrow + 2));
}

// ---- refresh and layout

void TRpTaskBook::ClearUndo() {
  for (TEditorInfo& info : views_) info.View->TruncateUndo(0);
}

// The undo steps of all report views are dropped first. The current view and the in-place editors
// are refreshed at once, the other views when they are next shown.
void TRpTaskBook::RefreshViews() {
  ClearUndo();
  if (current_) current_->RefreshViews();
  for (TEditorInfo& info : views_)
    if (info.View.get() != current_) info.NeedsRefresh = true;
  for (TInplaceEntry& entry : inplace_)
    if (entry.Editor) entry.Editor->RefreshViews();
}

void TRpTaskBook::RelayoutCurrentView() {
  if (current_) current_->RefreshLayout();
}

void TRpTaskBook::ShowHeaders(bool show) {
  headerWidth_ = headerHeight_ = show ? 21 : 0;
  Layout();
  RelayoutCurrentView();
}

// With headers of 21 and a client area of 800 by 600, the view lies at (21, 21) with 779 by 579,
// the row header is 21 by 579 and the column header 779 by 21. Hidden headers have size 0, so the
// view fills the whole area.
void TRpTaskBook::Layout() {
  if (!Handle() || !rowHeader_) return;
  const int w = ClientWidth(), h = ClientHeight();
  if (current_) current_->SetBounds(headerWidth_, headerHeight_, w - headerWidth_, h - headerHeight_);
  rowHeader_->SetBounds(0, headerHeight_, headerWidth_, h - headerHeight_);
  colHeader_->SetBounds(headerWidth_, 0, w - headerWidth_, headerHeight_);
  Invalidate();
}

void TRpTaskBook::DoResize() {
  ui::TWindow::DoResize();
  Layout();
  RelayoutCurrentView();
}

void TRpTaskBook::SetBackColor(ui::TColor color) {
  if (color == backColor_) return;
  backColor_ = color;
  Invalidate();
}

void TRpTaskBook::SetHeaderBackColor(ui::TColor color) {
  rowHeader_->SetBackColor(color);
  colHeader_->SetBackColor(color);
}

ui::TColor TRpTaskBook::GetHeaderBackColor() const { return rowHeader_->GetBackColor(); }

void TRpTaskBook::PaintBackground(HDC dc) {
  ui::TCanvas canvas;
  canvas.SetHandle(dc);
  canvas.Brush.Color = backColor_;
  canvas.FillRect(ClientRect());
  // The device context belongs to the caller, so the canvas gives it up before it is destroyed.
  canvas.SetHandle(nullptr);
}

void TRpTaskBook::Dispatch(ui::TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also marks the area as painted; without it Windows would keep sending WM_PAINT.
      HDC dc = BeginPaint(Handle(), &ps);
      PaintBackground(dc);
      EndPaint(Handle(), &ps);
      return;
    }
    case WM_ERASEBKGND:
      // Reporting the background as erased leaves all drawing to WM_PAINT and avoids flicker.
      m.Result = 1;
      return;
    case WM_SETFOCUS:
      ui::TWindow::Dispatch(m);
      // The book itself takes no input, so the focus goes on to the current view, or to the grid
      // inside it for a planar report.
      if (auto* planar = dynamic_cast<TReportEditor2*>(current_))
        planar->FocusGrid();
      else if (current_)
        current_->SetFocus();
      return;
    default:
      ui::TWindow::Dispatch(m);
  }
}

// ---- display flags

void TRpTaskBook::SetCellMove(bool on) {
  cellMove_ = on;
  RewireViews();
}

void TRpTaskBook::SetDraw3D(bool on) {
  draw3D_ = on;
  RewireViews();
  RelayoutCurrentView();
}

void TRpTaskBook::SetHideZero(bool on) {
  if (on == hideZero_) return;
  hideZero_ = on;
  RewireViews();
  RelayoutCurrentView();
}

bool TRpTaskBook::IsExpClosed() const { return task_ && task_->OptionReader().IsExpClosed(); }

// The setting is kept in the task's options, not in the book, so without a task there is nothing
// to change.
void TRpTaskBook::SetExpClosed(bool closed) {
  if (!task_ || closed == IsExpClosed()) return;
  task_->OptionReader().SetExpClosed(closed);
  RewireViews();
  RelayoutCurrentView();
}

// ---- wiring

void TRpTaskBook::WireView(TAbstractReportEditor& view) {
  view.OnCanChangeCell = events_.OnCheckCellEdit;
  view.OnCanEditReport = events_.OnCheckReportEdit;
  view.OnGetCellDrawState = events_.OnCellDrawState;
  view.OnCheckValue = events_.OnCellValueValid;
  view.OnBeforeCellChange = events_.OnSetCellValue;
  view.OnCellChanged = events_.OnAfterSetCellValue;
  view.OnGetEditText = events_.OnGetCellValue;
  view.OnUseBox = events_.OnEditCell;
  view.OnCellClick = events_.OnClickCell;
  view.OnCellSelected = events_.OnCellSelected;
  view.OnKeyCommand = events_.OnCommand;
  view.OnCellMenu = events_.OnCellContextMenu;
  view.OnLinkInfo = events_.OnCellLink;
  view.OnGridEvent = events_.OnPlanarRowEvent;
  view.OnShowLinkedReport = events_.OnShowLinkedReport;
  view.OnDblClick = events_.OnWindowDblClick;
  view.OnKeyDown = events_.OnWindowKeyDown;
  view.OnKillFocus = [this](ui::TWindow*, HWND taking) { ViewFocusLeave(taking); };
  view.EnterDown = cellMove_;
  view.SetExpClosed(IsExpClosed());
  view.SetHideZero(hideZero_);
  view.OnNotify = OnNotify;
  if (auto* planar = dynamic_cast<TReportEditor2*>(&view)) {
    planar->OnCanDeleteRows = events_.OnCanDeletePlanarRows;
    planar->OnRowPosted = [this](TReportEditor2* sender) { InplaceDataChanged(sender); };
    planar->OnRowsDeleted = [this](TReportEditor2* sender) {
      if (sender->Report()) ListRowsDeleted(*sender->Report());
    };
    planar->OnGridClickEdit = events_.OnPlanarRowClickEdit;
    // The grid can hold the focus itself, so it reports losing it in the same way. This line must
    // follow the assignment of the view's own handler.
    planar->Grid().OnKillFocus = view.OnKillFocus;
  }
}

void TRpTaskBook::RewireViews() {
  for (TEditorInfo& info : views_) WireView(*info.View);
  for (TInplaceEntry& entry : inplace_)
    if (entry.Editor) WireView(*entry.Editor);
}

// ---- focus

bool TRpTaskBook::LiesInside(HWND window, HWND container) const {
  return window && container && (window == container || IsChild(container, window));
}

TAbstractReportEditor* TRpTaskBook::GetFocusedView() {
  const HWND focus = GetFocus();
  if (!focus || !current_) return current_;
  for (TInplaceEntry& entry : inplace_) {
    TAbstractReportEditor* editor = entry.Editor.get();
    if (!editor || !LiesInside(editor->Handle(), current_->Handle()) || editor == current_) continue;
    if (LiesInside(focus, editor->Handle())) return editor;
    auto* planar = dynamic_cast<TReportEditor2*>(editor);
    // A planar editor with a valid current cell counts as focused even when the keyboard focus is
    // elsewhere. The first matching entry wins, and with none the current view is returned.
    if (planar && planar->Grid().IsCellValid(planar->Grid().GetCurRow(), planar->Grid().GetCurCol())) return editor;
  }
  return current_;
}

void TRpTaskBook::ViewFocusLeave(HWND taking) {
  if (!current_) return;
  auto close = [&](TAbstractReportEditor& view) {
    const HWND own = view.Handle();
    // Focus moving to the view itself or to a direct child, such as an editor box, is not leaving,
    // so the edit goes on.
    if (taking == own || (taking && GetParent(taking) == own)) return;
    if (!view.IsEditing()) return;
    try {
      view.EndEdit(false);
    } catch (const core::Exception&) {
      // A refused value keeps its editor open; the editor has said why.
    }
  };
  // In-place editors within the current view are closed before the view that contains them.
  for (TInplaceEntry& entry : inplace_)
    if (entry.Editor && entry.Editor.get() != current_ && LiesInside(entry.Editor->Handle(), current_->Handle()))
      close(*entry.Editor);
  close(*current_);
}

void TRpTaskBook::InplaceDataChanged(TAbstractReportEditor* sender) {
  // Rows posted in the current view itself need no action here; only an editor lying inside it
  // makes the surrounding view recalculate.
  if (!current_ || !sender || sender == current_) return;
  if (LiesInside(sender->Handle(), current_->Handle())) current_->Recalculate(nullptr);
}

// ---- close button

void TRpTaskBook::SetCloseButton(bool onColumnHeader, bool show) {
  closeBitmap_ = ui::GetSharedBitmap("closebtn.bmp");
  hotCloseBitmap_ = ui::GetSharedBitmap("actclosebtn.bmp");
  TRowColHeader& header = onColumnHeader ? *colHeader_ : *rowHeader_;
  header.ShowCloseButton = show;
  // Each header refers to the bitmaps only while its button is shown.
  header.CloseBitmap = show ? closeBitmap_ : nullptr;
  header.HotCloseBitmap = show ? hotCloseBitmap_ : nullptr;
  header.OnNotify = OnNotify;
  header.Invalidate();
}

void TRpTaskBook::SetCloseButtonWanted(bool wanted) {
  closeWanted_ = wanted;
  SetCloseButton(true, wanted);
}

}  // namespace tw::view
