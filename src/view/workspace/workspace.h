#pragma once
// TRpWorkSpace: the top-level window of the report layer. It holds at most one open task,
// owns and lays out the windows that show it (the report workspace with its tab set and task
// book, the browser of reporting units, the information panel that docks the audit window, the
// status bar and a background shown without a task), and is the object through which the
// commanders and scripts open and close tasks, change the period and the unit, post,
// calculate, audit and ask whether a report may be edited. UI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "ui/window.h"
#include "view/audit/audit_host.h"

namespace tw::core {
class ICommander;
class IIterator;
class IProgress;
}  // namespace tw::core
namespace tw::model {
struct TScriptEventArgs;
class TContextCell;
class TReport;
class TReportProxy;
class TTask;
struct TBbh;
}  // namespace tw::model
namespace tw::engine {
class ITaskBalance;
}
namespace tw::model {
class IReport;
}
namespace tw::ui {
class TRpPopupMenu;
class TSplitterBar;
}  // namespace tw::ui

namespace tw::view {

class IAuditInfoForm;
class TAbstractReportEditor;
class TReportView;
class TRpBrowserMgr;
class TRpReportWorkSpace;
class TRpStatusbar;
class TRpTabset;
class TRpTaskBook;
class TWorkspaceAuditTarget;
class IWorkSpace;
class TWorkSpace;
class TRpWorkSpaceBackGround;
class TRpWorkspaceInformationPanel;
class TRpWorkSpace;

// The hooks an owner may install; each is called only when set.
struct TWorkSpaceHooks {
  // Every notice the workspace does not handle itself: (sender, name, out result, parameter).
  std::function<void(vcl::TObject* sender, const std::string& name, std::string& result,
                     const std::string& param)>
      OnNotify;
  // During opening, step 0 to 5; continue false cancels the open.
  std::function<void(model::TTask* task, int step, bool& proceed)> OnOpenStep;
  std::function<void(TRpWorkSpace* workspace, model::TTask* task)> OnTaskChanged;
  std::function<void(const std::string& folder)> OnBeforeOpen;
  std::function<void(const std::string& folder)> OnAfterClose;
  // Before a task closes; allow false keeps it open.
  std::function<void(model::TTask* task, bool& allow)> OnCloseQuery;
  // After opening and after SelectBbq.
  std::function<void(TRpWorkSpace* workspace)> OnOpened;
  // URL cells: (cell, kind text, target text).
  std::function<void(model::TContextCell* cell, const std::string& kind, const std::string& target)>
      OnUrlCell;
  // A tab change selected a report; accepted may be set false.
  std::function<void(vcl::TObject* sender, const std::string& report, bool& accepted)> OnReportSelected;
  std::function<void(model::TTask* task)> OnPeriodChanged;
  // Before a report is posted.
  std::function<void(model::TReportProxy* proxy)> OnBeforePost;
  // The owner lays out what it shows around the workspace again (the control's cool bar).
  std::function<void(TRpWorkSpace* workspace)> OnLayout;
  // A unit picked in the browser that the task holds no data of for the period (one its
  // server lists): the owner opens it (its data from the server, or a new unit).
  std::function<void(const model::TBbh& unit)> OnOpenUnit;
};

class TRpWorkSpace : public ui::TWindow, public IAuditHost {
 public:
  // A child window of the parent that clips its children; edges on the workspace and the
  // report workspace when edgeStyle is set.
  TRpWorkSpace(win::HWND parent, bool edgeStyle);
  ~TRpWorkSpace() override;

  TWorkSpaceHooks Hooks;

  // ---- tasks
  // Closes the open task, then loads the task folder. False when the close was refused or the
  // load was cancelled ("cancel" from the progress or an open step); another failure leaves no
  // task and propagates.
  bool OpenTask(const std::string& folder, const std::string& options, core::IProgress* progress);
  // Shows a task loaded elsewhere. The workspace takes it over when it is shown (the pointer
  // is then empty); on false or an exception the caller keeps it.
  bool ShowLoadedTask(std::unique_ptr<model::TTask>& task);
  // True when no task remains open.
  bool CloseTask();
  // Binds the task (none unbinds) to the views, tabs and browsers; it does not change which
  // task the workspace owns.
  void SetTask(model::TTask* task);
  model::TTask* Task() const { return task_.get(); }
  bool HasTask() const { return task_ != nullptr; }
  void ApplyTaskOptions();
  void SetUnitCode(const std::string& options);
  const std::string& MeasurementUnit() const { return measurementUnit_; }
  void CheckTaskOptionsChanged();
  bool IsTaskModified();
  void SaveTaskChanges();

  // ---- periods and units
  // The period becomes current (the last listed one when empty or not listed).
  void SelectBbq(const std::string& bbq);
  // Adds the period to the list when missing and makes it current.
  void SetBbq(const std::string& bbq);
  void ChangeBbh(const std::string& id, const std::string& type_);
  void ClearBbh();
  // Adds a unit, fills its data (initial data, default values, calculation) and selects it.
  void AddBbh(const std::string& id, const std::string& type_, const std::string& upid,
              const std::string& name);
  // The browser manager's unit change: an empty id clears the unit.
  void OnBrowserUnitChange(const std::string& oldId, const std::string& oldType,
                           const std::string& newId, const std::string& newType, bool& accepted);
  // The unit as the browser shows it (its name and parent), the id and type alone otherwise.
  model::TBbh ListedUnit(const std::string& id, const std::string& type_);
  // The browser marks the unit open in the task: one the page opened, not the browser.
  void BrowseCurrentBbh();

  // ---- panes
  void ShowBrowser(bool show);
  void ShowStatusBar(bool show);
  void ShowRowColHeader(bool show);
  void ShowTabset(bool show);
  void ShowInfoPanel(bool show);
  void ShowBackground(bool show);
  bool IsBrowserVisible() const;
  bool IsStatusBarVisible() const;
  bool IsRowColHeaderShown() const;
  bool IsTabsetVisible() const;
  bool IsInfoPanelVisible() const;
  bool IsBackgroundVisible() const;
  // Places the panes in the client area.
  void DoLayout();
  // Every fixed data report that has nothing frozen and does not fit into the task book
  // freezes the rows and columns before its first data cell; the current view follows.
  void AutoLockRowCol();
  // Nothing frozen in any data report; the current view follows.
  void ResetFixPoints();
  int PanelHeight() const { return panelHeight_; }

  // ---- parts
  TRpReportWorkSpace& ReportWorkSpace() const { return *reportWorkSpace_; }
  TRpBrowserMgr& BrowserMgr() const { return *browserMgr_; }
  TRpStatusbar& StatusBar() const { return *statusBar_; }
  TRpTabset& GetTabset() const;
  TRpTaskBook& GetTaskBook() const;
  ui::TSplitterBar& BrowserSplitter() const { return *browserSplitter_; }
  ui::TSplitterBar& PanelSplitter() const { return *panelSplitter_; }
  TRpWorkspaceInformationPanel& InformationPanel() const { return *infoPanel_; }
  TRpWorkSpaceBackGround& Background() const { return *background_; }
  TAbstractReportEditor* GetCurrentView() const;
  TAbstractReportEditor* GetFocusedView() const;
  model::TReportProxy* GetCurrentReportProxy() const;
  model::TReportProxy* GetFocusedReportProxy() const;

  // ---- menus, commander, style
  void LoadPopupMenu(const std::string& fileName);
  ui::TRpPopupMenu* PopupMenu() const { return popupMenu_.get(); }
  void SetCommander(core::ICommander* commander);
  core::ICommander* Commander() const { return commander_.get(); }
  // Runs a command through the commander; '' without one.
  std::string RunCommand(const std::string& command);

  // ---- flags
  void SetSilentMode(bool silent);
  bool SilentMode() const { return silent_; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnlySilent(bool on) { readOnlySilent_ = on; }
  bool ReadOnlySilent() const { return readOnlySilent_; }
  void SetDataChanged(bool changed) { dataChanged_ = changed; }
  bool DataChanged() const { return dataChanged_; }
  void SetAutoShowAudit(bool on) { autoShowAudit_ = on; }
  bool AutoShowAudit() const { return autoShowAudit_; }
  void SetQueryMode(bool on) { queryMode_ = on; }
  bool QueryMode() const { return queryMode_; }
  void SetReportEventsOn(bool on) { reportEventsOn_ = on; }
  bool ReportEventsOn() const { return reportEventsOn_; }
  void SetRightClickFocus(bool on) { rightClickFocus_ = on; }
  bool RightClickFocus() const { return rightClickFocus_; }
  bool AuditOnPost() const { return auditOnPost_; }
  void SetAuditOnPost(bool on) { auditOnPost_ = on; }
  bool UnitCheckOnPost() const { return unitCheckOnPost_; }
  void SetUnitCheckOnPost(bool on) { unitCheckOnPost_ = on; }
  void SetDataSetName(const std::string& name) { dataSetName_ = name; }
  const std::string& DataSetName() const { return dataSetName_; }
  void SetUnitState(const std::string& state) { unitState_ = state; }
  void SetLoadedDataState(bool on) { loadedDataState_ = on; }
  bool HasPendingUnitState() const { return loadedDataState_ && unitState_ != "1"; }

  // ---- the workspace as scripts see it, made on first use
  IWorkSpace& GetWorkSpaceIntf();
  // The live workspace that shows the task; none when no workspace shows it.
  static TRpWorkSpace* ShowingTask(const model::TTask* task);

  // ---- cached units of the cache commands
  void SetCachedBbhs(const std::string& lines);
  void AddCachedBbh(const std::string& entry);
  void ClearCachedBbhs() { cachedBbhs_.clear(); }
  bool HasCachedBbhs() const { return !cachedBbhs_.empty(); }
  const std::vector<std::string>& CachedBbhs() const { return cachedBbhs_; }
  int CacheTimeout = 100000;
  std::string CacheStamp;

  // ---- posting (the edited views' data goes to the task's record sets)
  // Ends in-place editing; with a current unit (or no task) posts the current view and the
  // in-place editors with the two post flags set for the time of the post.
  void PostChanges(bool auditAfterPost, bool unitCheck);
  // The report's view is marked changed and posted, with every in-place editor.
  void PostReport(const std::string& name);
  // A view about to be reloaded from the stored data posts what it changed first (no audit, no
  // unit check), so a reload never drops typed or script-set values.
  void PostBeforeReload(TAbstractReportEditor& view);
  // After a post: audits the current report and, when it fails and the user wants to see why,
  // shows the results and abandons the caller by an exception without message.
  void AutoAudit(const std::string& question);
  // The edited cell's report joins the changed reports.
  void NoteCellChanged(const model::TContextCell& cell);

  // ---- calculation and the changed reports
  void CalculateAll(core::IProgress* progress);
  void CalculateReport(const std::string& name, core::IProgress* progress);
  void CalculateCurrentReport(core::IProgress* progress);
  void CalcDefaultValues(const std::string& name, core::IProgress* progress);
  enum : int { kChangedList = 1, kChangedData = 2 };
  // Flag 1 lists the report (once), flag 2 marks a change that must be submitted.
  void NoteReportChanged(const std::string& name, int flags);
  void ClearChangedReports();
  const std::vector<std::string>& GetChangedReports() const { return changedReports_; }
  // Appends the unit-table row of the current unit.
  void GetCurrentUnitBookmarks(std::vector<int>& out);

  // The task book's views forget their undo, the current one refreshes, the tabs rebuild.
  void RefreshViews();

  // ---- script events and initial data
  // Runs the task script's event when the task's scripts define it; nothing otherwise.
  void RunScriptEvent(const std::string& eventClass, const std::string& event,
                      model::TScriptEventArgs& args);
  void RunScriptEvent(const std::string& eventClass, const std::string& event);
  // Occasions of the initial-data plans.
  enum : int { kOccasionNewUser = 0, kOccasionReportChange = 1 };
  // Runs the report's plans of the occasion for the unit; true when a plan changed data.
  bool RunInitDataPlans(model::TReportProxy& proxy, const std::string& bbq, core::IProgress* progress,
                        int occasion, const std::string& unitName, const std::string& unitType,
                        const std::string& unitId);
  // The plans of every data report for a new unit (the current one); always false.
  bool RunAllInitDataPlans();
  model::TReportProxy* InitDataReport() const { return initDataReport_; }

  // ---- audits into the audit window
  // Every audited report in both asked kinds; true when both passed. The unit's audit flags
  // follow; reports whose data the audit changed are posted.
  bool AuditAllReports(bool& infPassed, bool& errPassed, core::IProgress* progress, bool inf, bool err,
                       bool stopOnError);
  // The current report; the number of results listed.
  int AuditCurrentReport(bool inf, bool err, core::IProgress* progress);
  // The variable-length views repaint their row marks.
  void RefreshGridMarks();

  // ---- editability
  // Whether the report may be edited now; reason says why not (nothing when quiet).
  bool CanEditReport(const std::string& name, bool quiet, std::string& reason);
  bool CanEditCell(const model::TContextCell& cell, std::string& reason);
  // Raises "只读状态下无法进行此操作！" (an empty message when silent) while read-only.
  void CheckNotReadOnly() const;
  // The reason of the read-only type (type 0's outside 0..11).
  std::string ReadOnlyReason() const;
  void SetReadOnlyType(int type) { readOnlyType_ = type; }
  // "task|report|cell N|R|W [targets]"; the permission set's answer, false for another level.
  bool ApplyPermission(const std::string& text);

  // ---- rounding balance
  // The task's balance engine with both callbacks installed; none without a task or engine.
  engine::ITaskBalance* GetTaskBalance();
  // The engine's data requests: "get", "select", "load", "hasbbhdata", "write",
  // "gettaskstate", "settaskstate", "cleartaskstate"; other words do nothing.
  void BalanceDataCallback(const std::string& word, core::IProgress* progress, std::string& params);
  void BalanceReportCallback(model::IReport* report, int step);
  // The task drops its engine and the views their balance marks.
  void ClearBalanceState();
  // Rounds of the server balance's wait (500 ms apart) before it gives up.
  int BalanceWaitRounds = 7200;

  // ---- the audit window
  // Made on first use; docked into the information panel unless "dockAuditForm" is false.
  IAuditInfoForm& GetAuditForm();
  bool HasAuditForm() const { return auditForm_ != nullptr; }
  void DockAuditForm(bool dock);
  bool IsAuditFormDocked();
  bool IsAuditFormShown();
  void ShowAuditForm(bool show);
  // Shows the audit window when it lists results, else says "审核无误!" (unless silent).
  void ShowAuditResult();

  // ---- IAuditHost
  model::TTask* CurrentTask() override { return task_.get(); }
  IAuditJumpTarget* TaskBook() override;
  bool IsReadOnly() override { return readOnly_; }
  win::HWND InfoPanel() override;
  win::RECT ClientArea() override;
  void HideInfoPanel() override { ShowInfoPanel(false); }
  void Notify(const std::string& event, const std::string& param) override;
  // The audit window's detail check runs: commands are disabled meanwhile.
  void SetNoteEditing(bool on) override { busy_ = on; }
  bool Busy() const { return busy_; }
  void RefreshReport(const std::string& report) override;
  void FocusReport() override;
  // F6: the keys go from the report to the audit list or back, while the audit window shows;
  // false when it does not.
  bool SwitchPane();

  // The steps around posting one report: the before-post event and hook, the after-post event
  // (once, even when the event posts the report again) with the bookmark of the data row.
  void BeforePost(model::TReportProxy& proxy);
  void AfterPost(model::TReportProxy& proxy, int bookmark);
  // Before-post, the entry's current data saved, after-post.
  void SaveProxyData(model::TReportProxy& proxy);

  // The task book's URL-click notice: "report->cell", a TAB and the link text.
  void UrlCellClicked(const std::string& notice);
  // A row of a variable-length report was clicked (master/detail, then the script event).
  // Runs onClickPlanarRow (or onDbClickPlanarRow); handled goes in and comes back.
  void PlanarRowClicked(model::TReport* report, bool doubleClick, int bookmark, int col, int row, bool& handled);
  // The right click on a view: select the cell under the point, open the popup menu.
  void RightClick(TReportView* view, win::HWND refocus, bool& handled, win::POINT point);

  // The workspace's notice handler: "onBeforePost" and "onAfterPost" run the post steps, every
  // other notice goes to the notice hook.
  void HandleNotice(vcl::TObject* sender, const std::string& name, std::string& result,
                    const std::string& param);

 protected:
  void Dispatch(ui::TMessage& message) override;
  void DoResize() override;
  void AfterCreate() override;

 private:
  void RunOpenStep(model::TTask* task, int step);
  // Steps 11 to 16 of an open: bind, options, skin, column order, titles.
  void ShowOpenedTask(bool withColumnOrder);
  // Binds nothing, frees the task and shows the background: no freed task stays reachable.
  void DropTask();
  void StorePaneProperties();
  // The workspace's handlers on the task book (workspace_book.cpp).
  void InstallBookHandlers();
  void BeforeReportChange(const std::string& report);
  void AfterReportChange(const std::string& report);
  // Runs the command; an "EXCEPTION ..." answer raises its message.
  std::string RunBalanceCommand(const std::string& command);
  void ServerBalance(const std::string& fn, const std::string& adjustToUnit, core::IProgress* progress,
                     std::string& params);
  void WriteBalancePackage(const std::string& fn, const std::string& params);
  void CalculateEach(const std::string& name, core::IProgress* progress, const std::string& caption,
                     const std::function<void(model::TReportProxy&)>& work);

  bool edgeStyle_;
  std::unique_ptr<TRpWorkSpaceBackGround> background_;
  std::unique_ptr<TRpStatusbar> statusBar_;
  std::unique_ptr<TWorkspaceAuditTarget> auditTarget_;
  std::unique_ptr<TRpReportWorkSpace> reportWorkSpace_;
  std::unique_ptr<TRpBrowserMgr> browserMgr_;
  std::unique_ptr<ui::TSplitterBar> browserSplitter_;
  std::unique_ptr<ui::TSplitterBar> panelSplitter_;
  std::unique_ptr<TRpWorkspaceInformationPanel> infoPanel_;
  std::unique_ptr<ui::TRpPopupMenu> popupMenu_;
  core::Ref<IAuditInfoForm> auditForm_;
  core::Ref<core::ICommander> commander_;
  core::Ref<TWorkSpace> scriptWorkSpace_;

  // The open task, owned; views, tabs, browsers and the audit window reach it only while set.
  std::unique_ptr<model::TTask> task_;
  int panelHeight_ = 80;
  int statusHeight_ = 18;
  bool readOnly_ = false;
  bool silent_ = false;
  bool auditOnPost_ = true;
  bool unitCheckOnPost_ = true;
  bool dataChanged_ = false;
  bool autoShowAudit_ = true;
  bool queryMode_ = false;
  bool readOnlySilent_ = false;
  bool reportEventsOn_ = true;
  bool rightClickFocus_ = true;
  bool loadedDataState_ = false;
  bool busy_ = false;
  model::TReportProxy* initDataReport_ = nullptr;
  int readOnlyType_ = 0;
  std::string dataSetName_, unitState_, measurementUnit_;
  std::vector<std::string> postingReports_;  // the after-post events running, outermost first
  bool inReportChange_ = false;
  std::vector<std::string> cachedBbhs_;
  std::vector<std::string> changedReports_;
};

// A balance log line cut to its first 50 characters (a double-byte character counts once and
// is never split), "..." appended when it was longer.
std::string CutBalanceLog(const std::string& log);

// The automatic audit after posting off for a scope; the setting comes back on every path.
class TNoAuditOnPost {
 public:
  explicit TNoAuditOnPost(TRpWorkSpace& ws) : ws_(ws), saved_(ws.AuditOnPost()) { ws.SetAuditOnPost(false); }
  ~TNoAuditOnPost() { ws_.SetAuditOnPost(saved_); }
  TNoAuditOnPost(const TNoAuditOnPost&) = delete;
  TNoAuditOnPost& operator=(const TNoAuditOnPost&) = delete;

 private:
  TRpWorkSpace& ws_;
  bool saved_;
};

// The program-wide silent flag the workspace mirrors its silent mode into.
bool WorkSpaceSilent();

}  // namespace tw::view
