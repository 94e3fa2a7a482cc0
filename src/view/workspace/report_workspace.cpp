/*
 * Joins the book of report views with the tab strip below it and carries a tab click through to
 * the shown report. SelectReport stores pending work, asks the book to show the report and then
 * runs the initial data plans of the planar reports involved. PostView writes an edited view back
 * through its report proxy, then saves the fixed reports changed elsewhere, and has the tabs
 * rebuilt if the view was posted. The two children exist only after AfterCreate, and the task
 * comes from the owning workspace.
 */
#include "view/workspace/report_workspace.h"

#include <exception>

#include "core/exception.h"
#include "core/string_map.h"
#include "model/cell.h"
#include "model/cells/special_cells.h"
#include "model/report/report.h"
#include "model/report/report_fields.h"
#include "model/report/report_links.h"
#include "model/task/data/xxb.h"
#include "model/task/file/task_option_reader.h"
#include "model/task/report_proxy.h"
#include "model/task/task.h"
#include "platform/win/win.h"
#include "view/book/tab_set.h"
#include "view/book/task_book.h"
#include "view/report/abstract_report_editor.h"
#include "view/workspace/workspace.h"

using namespace win;

namespace tw::view {

TRpReportWorkSpace::TRpReportWorkSpace(HWND parent, bool edgeStyle, TRpWorkSpace& workspace)
    : TWindow(parent, edgeStyle ? WS_EX_CLIENTEDGE : 0, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN),
      workspace_(workspace),
      edgeStyle_(edgeStyle) {}

TRpReportWorkSpace::~TRpReportWorkSpace() {
  // The views go before the tabs that name them.
  book_.reset();
  tabset_.reset();
}

void TRpReportWorkSpace::AfterCreate() {
  tabset_ = Make<TRpTabset>(Handle());
  tabset_->OnSelectReport = [this](vcl::TObject*, const std::string& report, bool& allow) {
    SelectReport(report, allow);
  };
  tabset_->OnNotify = [this](vcl::TObject*, const std::string& name, std::string& result,
                             const std::string& param) {
    // Read when a notice arrives, not when the handler is set, so the handler can be installed
    // before the book is made below.
    const TBookViewEvents& events = book_->Events();
    if (name == "afterchange") {
      if (events.OnAfterReportChange) events.OnAfterReportChange(this, param);
    } else if (name == "beforechange") {
      if (events.OnBeforeReportChange) events.OnBeforeReportChange(this, param);
    } else if (book_->OnNotify) {
      book_->OnNotify(this, name, result, param);
    }
  };
  book_ = Make<TRpTaskBook>(Handle());
  book_->SetEvent(&TBookViewEvents::OnShowLinkedReport,
                  TShowLinkedReportEvent([this](TReportView* host, model::TContextCell& cell, const std::string& report) {
                    if (host) PlaceLinkedReport(*host, cell, report);
                  }));
  book_->SetVisible(true);
  tabset_->SetVisible(true);
  DoLayout();
}

void TRpReportWorkSpace::SetTask(model::TTask* task) {
  book_->SetTask(task);
  tabset_->SetTask(task);
  // The remembered name belongs to the previous task's reports.
  lastReport_.clear();
}

TAbstractReportEditor* TRpReportWorkSpace::GetCurrentView() const { return book_ ? book_->GetCurrentView() : nullptr; }

void TRpReportWorkSpace::SetTabsetHeight(int height) {
  if (height == tabsetHeight_) return;
  tabsetHeight_ = height;
  DoLayout();
}

void TRpReportWorkSpace::DoLayout() {
  if (!tabset_ || !book_) return;
  const RECT c = ClientRect();
  const int W = c.right - c.left, H = c.bottom - c.top, T = tabsetHeight_;
  tabset_->SetBoundsRect(RECT{0, H - T, W, H});
  tabset_->SetVisible(T > 0);
  // With an 800 by 600 client and a tab height of 24, the tabs take y 576 to 600 and the book 0 to
  // 576. Height 0 hides the tabs and gives the book the whole client.
  book_->SetBoundsRect(RECT{0, 0, W, H - T});
}

void TRpReportWorkSpace::RebuildTabs() {
  model::TTask* task = workspace_.Task();
  if (!task) return;
  tabset_->RebuildTabs();
}

// An unknown or hidden report is refused before anything is posted, so the current view keeps its
// pending edits.
void TRpReportWorkSpace::SelectReport(const std::string& report, bool& accepted) {
  accepted = false;
  model::TTask* task = workspace_.Task();
  model::TReportProxy* proxy = task ? task->FindReportProxy(report) : nullptr;
  if (!proxy || !proxy->IsVisible()) return;
  // Posting comes before ShowReport because the pending edits belong to the view that is still
  // current.
  workspace_.PostChanges(true, true);
  PostCurrentView();
  if (book_->ShowReport(report)) {
    accepted = true;
    lastReport_ = report;
    if (workspace_.Hooks.OnReportSelected) workspace_.Hooks.OnReportSelected(this, report, accepted);
  }
  if (!task->IsBbhEmpty()) {
    // A copy, so each plan run below gets the same unit even if an earlier one changes the task's
    // current unit.
    const model::TBbh unit = task->CurrentBbh;
    auto runPlans = [&](model::TReportProxy& planar) {
      workspace_.RunInitDataPlans(planar, task->CurrentBbq, nullptr, TRpWorkSpace::kOccasionReportChange,
                                  unit.name, unit.type_, unit.id);
    };
    if (proxy->IsPlanar()) {
      runPlans(*proxy);
    } else if (model::TReport* shown = proxy->GetReport()) {
      // A report that is not planar has the plans of its linked planar reports run instead. Two
      // cells linking the same report run its plans twice.
      for (int i = 0; i < model::GetLinkCellCount(*shown); ++i) {
        model::TLinkRptCell* link = model::GetLinkCell(*shown, i);
        model::TReportProxy* linked = link ? task->FindReportProxy(link->LinkedReportName()) : nullptr;
        if (linked && linked->IsPlanar()) runPlans(*linked);
      }
    }
  }
  if (accepted) book_->SetFocus();
}

// Answers true only if the view itself was modified and posted; saving the other reports does not
// count. A null view is allowed and still lets those be saved.
bool TRpReportWorkSpace::PostView(TAbstractReportEditor* view) {
  model::TTask* task = workspace_.Task();
  if (!task) return false;
  bool posted = false;
  model::TReportProxy* viewProxy = nullptr;
  if (view && view->Report()) {
    // Ended before GetModified is read, so that a change made by ending the edit is counted.
    view->EndEdit(false);
    viewProxy = task->FindReportProxy(view->Report()->Name);
    const bool queryInput = view->IsInputAllowed();
    // A failed check throws, so nothing is saved and the view stays modified.
    if (viewProxy && viewProxy->IsXxb() && !queryInput) CheckUnitName();
    if (viewProxy && view->GetModified()) {
      workspace_.BeforePost(*viewProxy);
      if (!queryInput) {
        viewProxy->SaveCurrentData();
        workspace_.AfterPost(*viewProxy, viewProxy->Dataset() && !viewProxy->IsPlanar()
                                             ? viewProxy->Dataset()->GetRecNo()
                                             : -1);
      }
      // Cleared only after the save, so an exception there leaves the view marked modified. In
      // query input nothing is saved, yet the flag is cleared and the view counts as posted.
      view->SetModified(false);
      workspace_.NoteReportChanged(viewProxy->GetRptName(), TRpWorkSpace::kChangedList | TRpWorkSpace::kChangedData);
      posted = true;
      if (!viewProxy->IsPlanar()) workspace_.AutoAudit("审核没有通过是否显示审核信息?");
    }
  }
  // The fixed data reports whose data changed outside a view (formulas, scripts, commands).
  for (int i = 0; i < task->GetDataReportCount(); ++i) {
    model::TReportProxy* proxy = task->GetDataReportProxy(i);
    if (proxy->IsLoaded() && !proxy->IsPlanar() && proxy->HasChangedData()) workspace_.SaveProxyData(*proxy);
  }
  if (posted) {
    // With report events off the rebuild waits in the message queue until the current handler has
    // returned; Dispatch then does it.
    if (workspace_.ReportEventsOn()) RebuildTabs();
    else PostMessage(Handle(), kRebuildTabsMessage, 0, 0);
  }
  return posted;
}

void TRpReportWorkSpace::Dispatch(ui::TMessage& m) {
  if (m.Msg == kRebuildTabsMessage) {
    RebuildTabs();
    return;
  }
  TWindow::Dispatch(m);
}

// Never answers false: it returns true when the check passes or does not apply, and throws the
// message otherwise.
bool TRpReportWorkSpace::CheckUnitName() {
  model::TTask* task = workspace_.Task();
  if (!task || task->IsBbhEmpty() || !workspace_.UnitCheckOnPost()) return true;
  model::TXXb* xxb = task->Xxb();
  if (!xxb) return true;
  std::string name;
  if (model::TDataCell* cell = xxb->FindDataCell(xxb->UserNameCell)) name = cell->GetValue();
  std::string message;
  // A missing name cell leaves the name empty too, and so raises the same message.
  if (name.empty()) {
    std::string title = task->Options().getValueDef("UserNameTitle", "");
    // A title that sorts before a blank is no title.
    if (title <= " ") title = "单位名称";
    message = title + "不能为空！";
  } else if (task->OptionReader().NeedCheckXxbEmpty() && task->CurrentBbh.type_ != "9") {
    std::string cellName, caption;
    if (!model::CheckRequiredCells(*xxb, cellName, caption)) {
      // Cell B3 without a caption gives "B3表元不能为空！"; with one, the caption comes first and B3
      // follows in brackets.
      message = (caption.empty() ? cellName + "表元" : caption + "(" + cellName + ")") + "不能为空！";
    }
  }
  if (!message.empty()) throw core::Exception(message);
  return true;
}

}  // namespace tw::view
