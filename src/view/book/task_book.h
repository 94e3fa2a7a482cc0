#pragma once
// TRpTaskBook: the window that holds the report views of the open task. It makes one view per
// report the first time the report is shown (through the view makers, view_creators.h), shows
// one at a time between its row and column headers, hands every view the same event handlers
// and display flags, answers which view has the focus, places the in-place editors of linked
// reports inside their host views, sums the selected number cells and runs the master/detail
// protocol between a fixed form report and a variable-length list report.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/window.h"
#include "view/book/book_events.h"
#include "view/report/report_view_owner.h"

namespace tw::core {
class ICommander;
}
namespace tw::model {
class TContextCell;
class TReport;
class TReportProxy;
class TTask;
}  // namespace tw::model

namespace tw::view {

class TAbstractReportEditor;
class TReportEditor2;
class TRpRowColHeader;

// One view of the map: the report it shows, the view (owned) and whether it must refresh the
// next time it is shown.
struct TEditorInfo {
  std::string ReportName;
  std::unique_ptr<TAbstractReportEditor> View;
  bool NeedsRefresh = true;
  bool Planar = false;
};

using TViewCreatedEvent =
    std::function<void(class TRpTaskBook* book, TAbstractReportEditor* view, model::TReport* report)>;

class TRpTaskBook : public ui::TWindow, public IReportViewOwner {
 public:
  // A child window clipping its children (window edge), not yet visible; both headers shown.
  explicit TRpTaskBook(win::HWND parent);
  ~TRpTaskBook() override;

  // ---- task and views
  // Drops every view, then keeps the task (none closes).
  void SetTask(model::TTask* task);
  model::TTask* GetTask() const { return task_; }
  // Frees the in-place editors, forgets the current view and frees every view.
  void ClearViews();
  // The report's view, made on first use; none for an empty name, without a task or for a name
  // the task does not know.
  TAbstractReportEditor* GetReportView(const std::string& reportName);
  // The same view as a variable-length editor; raises "Invalid class typecast" for another kind.
  TReportEditor2* GetReportEditor2(const std::string& reportName);
  // True when the report has a view and it is now the shown one.
  bool ShowReport(const std::string& reportName);
  TAbstractReportEditor* GetCurrentView() const { return current_; }
  // The current view, or the in-place editor inside it that holds the focus.
  TAbstractReportEditor* GetFocusedView();
  // The views in the order they were made.
  int GetViewCount() const { return static_cast<int>(views_.size()); }
  TAbstractReportEditor* GetView(int index) const;
  std::string GetViewName(int index) const;
  const TEditorInfo* FindInfo(const std::string& reportName) const;
  bool IsPlanarView(const TAbstractReportEditor* view) const;
  void RemoveView(const std::string& reportName);

  // ---- cells
  // "REPORT->CELL" shows that report (stopping when it cannot) and makes the cell current; a
  // bare cell name is a cell of the current view.
  void GotoCell(const std::string& text);
  void InvalidateCell(const std::string& text);

  // ---- refresh and layout
  // Undo dropped everywhere; the current view refreshes, the others on their next showing.
  void RefreshViews();
  void ClearUndo();
  void RelayoutCurrentView();
  void ShowHeaders(bool show);
  bool HeadersShown() const { return headerWidth_ >= 1 && headerHeight_ >= 1; }
  int HeaderWidth() const { return headerWidth_; }
  int HeaderHeight() const { return headerHeight_; }
  TRpRowColHeader* RowHeader() const { return rowHeader_.get(); }
  TRpRowColHeader* ColHeader() const { return colHeader_.get(); }
  void SetBackColor(ui::TColor color);
  ui::TColor GetBackColor() const { return backColor_; }
  void SetHeaderBackColor(ui::TColor color);
  ui::TColor GetHeaderBackColor() const;

  // ---- display flags handed to every view
  void SetCellMove(bool on);
  bool CellMove() const { return cellMove_; }
  void SetDraw3D(bool on);
  bool Draw3D() const { return draw3D_; }
  void SetHideZero(bool on);
  bool HideZero() const { return hideZero_; }
  // Only with a task and a value other than the task's option, which it then sets.
  void SetExpClosed(bool closed);
  // The task option "TaskOption.CloseExp"; false without a task.
  bool IsExpClosed() const;

  // ---- events handed to every view (book_events.h)
  const TBookViewEvents& Events() const { return events_; }
  // Sets one slot and re-wires every view and in-place editor.
  template <class F>
  void SetEvent(F TBookViewEvents::*slot, F handler) {
    events_.*slot = std::move(handler);
    RewireViews();
  }
  // Sets a slot that only views made later receive.
  template <class F>
  void SetEventQuiet(F TBookViewEvents::*slot, F handler) {
    events_.*slot = std::move(handler);
  }
  void WireView(TAbstractReportEditor& view);
  void RewireViews();
  TViewNotifyEvent OnNotify;
  TViewCreatedEvent OnViewCreated;
  // Views or in-place editors were freed (not when the book itself goes): whoever keeps
  // pointers to them lets go.
  std::function<void()> OnViewsFreed;
  // The commander the views and the master/detail protocol run commands through.
  void SetCommander(core::ICommander* commander) { commander_ = commander; }

  // ---- in-place editors of linked reports (task_book_inplace.cpp)
  // The editor of the linked report inside the host's cell, made (hidden) on first use; none
  // for a report the task does not know.
  TAbstractReportEditor* GetInplaceEditor(TAbstractReportEditor& host, const std::string& cellName,
                                          const std::string& reportName);
  // Hides the host cell's other editors and shows this one; none for an unknown report.
  TAbstractReportEditor* ShowInplaceEditor(TAbstractReportEditor& host, model::TContextCell& cell,
                                           const std::string& reportName);
  // The first listed editor inside the window that shows the report (any case).
  TAbstractReportEditor* FindInplaceEditor(win::HWND window, const std::string& reportName) const;
  int CountInplaceEditors(win::HWND window) const;
  TAbstractReportEditor* GetInplaceEditorAt(int index) const;
  int GetInplaceEditorCount() const { return static_cast<int>(inplace_.size()); }
  void FreeInplaceEditors();
  // The selected cell names of every in-place editor, joined by the separator.
  std::string GetInplaceSelectedCells(bool dataOnly, const std::string& separator, bool fieldNames,
                                      const std::string& kinds, bool withReport,
                                      const std::string& joiner) const;

  // ---- selection sum
  // "合计值:" and the sum of the selected N and I cells of the fixed views; '' when none.
  std::string GetSelectionSum();

  // ---- master/detail (task_book_master_detail.cpp): a fixed form report "src" edits one row of
  // a variable-length list report "dest", both shown inside the current view; the link text is
  // the list's "masterdetail" setting.
  // Before the list moves to a clicked row: offers to store the form's edits into the row it
  // shows (or as a new row); false when a command answered "EXCEPTION" (the user is told).
  bool SaveMasterDetailRow(core::ICommander* commander, const std::string& linkText);
  // Shows the list's current row in the form; a new row without a record empties the form.
  void ShowPlanarRowInForm(const std::string& linkText);
  // The record number of the list row the form shows: -1 none yet, 0 a new row.
  int FormRow(const std::string& formReport) const;
  void SetFormRow(const std::string& formReport, int recNo);
  // Rows of a list were deleted: its form shows no row any more.
  void ListRowsDeleted(model::TReport& list);

  // ---- close button
  void SetCloseButton(bool onColumnHeader, bool show);
  void SetCloseButtonWanted(bool wanted);
  bool ViewDrawsCloseButton() const { return closeWanted_ && !HeadersShown(); }
  win::HBITMAP CloseBitmap() const { return closeBitmap_; }
  win::HBITMAP HotCloseBitmap() const { return hotCloseBitmap_; }

  // ---- IReportViewOwner
  model::TTask* Task() override { return task_; }
  core::ICommander* Commander() override { return commander_; }
  bool ShowsCloseButtons() override { return ViewDrawsCloseButton(); }
  bool HasCloseButtonTarget() override { return static_cast<bool>(OnNotify); }
  TReportView* CurrentView() override;
  std::string GetSelectionSumText(TReportView& view) override;
  std::vector<TAbstractReportEditor*> InplaceEditorsIn(win::HWND window) override;
  void ReportValueStored(model::TReport& report) override;

 protected:
  void AfterCreate() override;
  void Dispatch(ui::TMessage& message) override;
  void DoResize() override;

 private:
  struct TInplaceEntry {
    std::string Key;
    std::unique_ptr<TAbstractReportEditor> Editor;  // none for a report the task does not know
    bool Planar = false;
  };
  std::unique_ptr<TAbstractReportEditor> NewView(win::HWND parent, model::TReportProxy& proxy, bool inplace);
  void PrepareView(TAbstractReportEditor& view, model::TReport& report, bool ownDrawing);
  void Layout();
  void ViewFocusLeave(win::HWND taking);
  void InplaceDataChanged(TAbstractReportEditor* sender);
  void PaintBackground(win::HDC dc);
  bool LiesInside(win::HWND window, win::HWND container) const;
  TInplaceEntry* FindInplaceEntry(const std::string& key);
  struct TMasterDetail;
  bool ResolveMasterDetail(const std::string& linkText, TMasterDetail& link);
  bool FormDiffersFromRow(TMasterDetail& link, int recNo);
  static bool IsFormEmpty(model::TReport& form);
  TAbstractReportEditor* MakeInplaceEditor(TAbstractReportEditor& host, const std::string& key,
                                           model::TReportProxy& proxy);

  model::TTask* task_ = nullptr;
  core::ICommander* commander_ = nullptr;
  TBookViewEvents events_;
  bool cellMove_ = false, draw3D_ = true, hideZero_ = false;
  ui::TColor backColor_;
  std::vector<TEditorInfo> views_;
  std::vector<TInplaceEntry> inplace_;
  std::vector<std::pair<std::string, int>> formRows_;  // upper-case form report, record number
  TAbstractReportEditor* current_ = nullptr;
  int headerWidth_ = 21, headerHeight_ = 21;
  std::unique_ptr<TRpRowColHeader> rowHeader_, colHeader_;
  win::HBITMAP closeBitmap_ = nullptr, hotCloseBitmap_ = nullptr;
  bool closeWanted_ = true;
};

}  // namespace tw::view
