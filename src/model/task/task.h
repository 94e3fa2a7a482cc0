#pragma once
// TTask: a task loaded from its folder — the root of the model. It owns the entries of its
// reports (TReportProxy, report_proxy.h), the options, the current period and unit, the
// calculation items, permissions, locks and the cell factory; it switches the data source of
// the reports when the current unit changes, calculates formula cells in calculation order
// through the engine (task_engine.h) and expands "%NAME%" macros in texts. It serves the
// seams the lower layers declared (the report host, the information table, the permission
// sets, the report builder, the special cells). UI thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/cells/special_cell_task.h"
#include "model/defs/task_vocabulary.h"
#include "model/report/builder_task.h"
#include "model/report/report_host.h"
#include "model/task/audit/audit_task_services.h"
#include "model/task/data/report_data_task.h"
#include "model/task/task_reports.h"
#include "model/task/data/xxb_task.h"
#include "model/wrappers/wrapper_life.h"
#include "platform/vcl/object.h"

namespace tw::ui {
class TCanvas;
}

namespace vcl {
class TStringList;
}

namespace tw::view {
struct TRect;
}

namespace tw::core {
class ICommander;
class IIterator;
class IProgress;
class TIntList;
class TStringMap;
}  // namespace tw::core

namespace tw::model {

class IReport;
class ITask;
class ITaskEngine;
class TBbhLockInfo;
class TBbhPermission;
class TCalcItemMgr;
class TCellCodeMRUMgr;
class ITaskBalanceLink;
class TUserBalanceDataS;
class TCellCreator;
class TCellFactory;
class TCode;
class TCodeDictionary;
class TDataCell;
class TContextCell;
class IContextCell;
class TReportDraw;
class TReportProxy;
class ITaskScripts;
class TQsCache;
class TRpBbq;
class TRpLockProcessor;
class TRpTaskRegInfo;
class TRptParamList;
class TXXb;
struct TAuditLineInfo;
class TAuditDetail;
class TReportDataFactory;
class TTaskCodeGroup;
class TTaskOptionReader;
class TMeasurementUnits;
class TTaskReportLoader;
class TEarlyDatasets;

// One related task of the task file.
struct TRelTaskInfo {
  std::string guid, majorVersion, caption, alias, bbqtype;
};

// What the task asks of its host (the command interface): "GetStates initdone".
class ITaskCommandHost {
 public:
  virtual ~ITaskCommandHost() = default;
  virtual std::string Execute(const std::string& command) = 0;
};

// The report types the task names.
inline constexpr const char* kXxbType = "xxb";
inline constexpr const char* kBasicType = "basic";
inline constexpr const char* kPlanarType = "planar";
inline constexpr const char* kViewType = "RpType_View";

class TTask : public vcl::TObject,
              public IReportHost,
              public IXxbTask,
              public ITaskReports,
              public IBuilderTask,
              public ISpecialCellTask,
              public IReportDataTask,
              public IAuditTaskServices {
 public:
  TTask();
  ~TTask() override;
  TTask(const TTask&) = delete;
  TTask& operator=(const TTask&) = delete;

  // ---- identity (task file head)
  std::string Guid, MajorVersion, MinorVersion, Name, Caption;
  uint8_t BbqType = 0;
  std::string TaskDir;  // no trailing separator
  // Calls of the task's own scripts under way: a task is never freed under its running script.
  int RunningScripts = 0;

  // ---- options
  core::TStringMap& Options() { return *Options_; }
  core::TStringMap& AddProps() { return *AddProps_; }
  core::TStringMap& RowVisibleMap() { return *RowVisibleMap_; }
  core::TStringMap& ColVisibleMap() { return *ColVisibleMap_; }
  TIDFormat TaskOptions;
  TTaskVisibleAndEditCondition VisibilityFormulas;
  uint8_t DefaultDec = 0;
  std::string UnitCodeValue, UnitCodeName, UnitCodeInUse;
  std::string UpdateTime;
  std::array<bool, 6> InfoShowFlags{false, false, false, true, false, false};
  // Task file blocks the task does not interpret, kept verbatim and written back.
  std::string ExtraSections;
  // Takes an option block of the task file: every pair into Options, the interpreted ones
  // into their members (and the stored calculation order into the engine).
  void ApplyOptionText(const std::string& optionText);

  // ---- related tasks (by alias), calculation items, report parameters
  void AddRelationTask(const TRelTaskInfo& info);
  int GetRelationTaskCount() const { return static_cast<int>(RelationTasks_.size()); }
  // none outside the list.
  const TRelTaskInfo* GetRelationTask(int index) const;
  TCalcItemMgr& CalcItems() { return *CalcItems_; }
  TRptParamList& GetRptParams();
  bool HasRptParams() const { return RptParams_ != nullptr; }

  // ---- registration, permissions, locks
  TRpTaskRegInfo& RegInfo() { return *RegInfo_; }
  TBbhPermission& Permission() { return *Permission_; }
  TBbhPermission& UnitPermission() { return *UnitPermission_; }
  TBbhLockInfo& LockInfo() { return *LockInfo_; }
  TRpLockProcessor& LockProcessor() { return *LockProcessor_; }
  TCellFactory& GetCellFactory() { return *CellFactory_; }

  // ---- rights and modes
  std::string ReportRights = "*";
  bool OnlineReadMode = false;
  std::string AlwaysListed;
  // The program-wide switch that grants every right (set by the host).
  static void SetAllRights(bool on);
  static bool AllRights();

  // ---- folder
  // Reads folder\Task.TSK and the registration files; with loadReports the reports and the
  // calculation order follow, with defineDatasets as well the record sets and the period
  // list. A task file that cannot be read raises its reader's message.
  void LoadFromFolder(const std::string& folder, core::IProgress* progress, bool loadReports,
                      bool defineDatasets);
  // With early, each data report's record set is defined right after the report is read
  // (kept there until DefineDatasets is given the same early).
  void LoadReports(core::IProgress* progress, TEarlyDatasets* early = nullptr);
  // Every data report gets its record set (the definer may be replaced for batch work); those
  // defined early are taken from early.
  void DefineDatasets(core::IProgress* progress, TEarlyDatasets* early = nullptr);
  // The calculation order bound to the loaded cells (the engine builds it when missing).
  void PrepareCalcSequence();
  void AfterReportsLoaded();
  // Writes folder\Task.TSK (empty folder: TaskDir) beside the old file and renames it into
  // place; the old file is kept as "Task.TSK~.bak". A failure keeps the old file and raises.
  void SaveTaskFile(const std::string& folder = {});
  void SaveRegFiles();

  // ---- report entries
  TReportProxy& AddReportEntry(const std::string& name, const std::string& type,
                               const std::string& caption, const std::string& alias,
                               const std::string& grp, const std::string& fileName);
  // By name, any case: data reports and views, then added reports; analysis kinds are never
  // found. Raises "报表不存在:" + name with raiseIfMissing, else none.
  TReportProxy* FindReportProxy(const std::string& name, bool raiseIfMissing = false);
  // ITaskReports / IReportHost: the report object, loaded on demand; none.
  TReport* FindReport(const std::string& name) override;
  // IXxbTask: the entry's record set; empty when no report has that name.
  core::Ref<IDataset> GetReportDataset(const std::string& name) override;
  // Over the data reports and views.
  int GetReportProxyCount() const;
  TReportProxy* GetReportProxy(int index) const;
  TReport* GetReportAt(int index) const;
  // Over the data reports ("xxb", "basic", "planar"), counted once per folder load.
  int GetDataReportCount() override;
  TReportProxy* GetDataReportProxy(int index);
  TReport* GetDataReportAt(int index);
  std::string GetDataReportName(int index) override;
  // Every entry of the task file in file order.
  int GetEntryCount() const { return static_cast<int>(ReportList_.size()); }
  TReportProxy* GetEntry(int index) const;
  // Entries added at run time.
  int GetAddedReportCount() const { return static_cast<int>(AddedReports_.size()); }
  TReportProxy* GetAddedReport(int index) const;
  // Takes an entry made at run time, replacing one of the same name; its index.
  int AddConvertedReport(std::unique_ptr<TReportProxy> entry);
  void ClearReports();
  TReportProxy* XxbProxy() const { return XxbProxy_; }
  // The information table once loaded; none before.
  TXXb* Xxb() const;

  // Iterators over the entries (items are TReportProxy*).
  core::Ref<core::IIterator> CreateReportIterator(bool forward,
                                                  const std::vector<std::string>& types);
  core::Ref<core::IIterator> GetDataReportsIterator(bool forward);
  core::Ref<core::IIterator> GetAllReportsIterator(bool forward);
  core::Ref<core::IIterator> GetAnalysisReportsIterator(bool forward);
  core::Ref<core::IIterator> GetCurrentBbhIterator();

  // ---- current period and unit
  std::string CurrentBbq;
  TBbh CurrentBbh;
  void SetCurrentBbq(const std::string& bbq) { CurrentBbq = bbq; }
  void SetCurrentBbh(const TBbh& bbh) { CurrentBbh = bbh; }
  bool IsBbhEmpty() const { return CurrentBbh.id.empty(); }
  // The record-set key of a unit row.
  std::string MakeBbhKey(const std::string& bbq, const std::string& id,
                         const std::string& type_) override;
  // Position the information table on the unit's row; true when found.
  bool LocateBbh(const std::string& bbq, const std::string& id, const std::string& type_);
  bool FindBbh(const std::string& bbq, const std::string& id, const std::string& type_) {
    return LocateBbh(bbq, id, type_);
  }
  // Makes a unit current (only with period and id): "报表户不存在!" + id without its row.
  void SelectBbh(const std::string& bbq, const std::string& id, const std::string& type_);
  void ClearCurrentBbh();
  // Appends the unit's row to the information table ("报表户已存在!" when present); with
  // select it is filled from the previous period and calculated meanwhile.
  void AddBbh(TBbh& bbh, const std::string& bbq, bool select);
  void AddBbhFields(const std::string& bbq, const std::string& id, const std::string& type_,
                    const std::string& name, const std::string& upid);
  void DeleteBbhData(const std::string& bbq, const std::string& id, const std::string& type_);
  int GetBbhCountEstimate(const std::string& bbq);
  std::string GetCurrentBbqText(bool flag);
  // Appends a unit row to a report record set; posts it when asked.
  void AppendBbhRow(IDataset& dataset, const std::string& bbq, const std::string& id,
                    const std::string& type_, bool isTotalRow, bool post);
  // Sets the first character of the unit's "OPTION" in the information table; true when it
  // changed.
  bool SetBbhOptionFlag(const std::string& bbq, const std::string& id, bool passed,
                        const std::string& type_);
  // The second character of "OPTION": the first stays, later ones are dropped; true when it
  // changed (the information table is then marked modified).
  bool SetBbhOptionFlag2(const std::string& bbq, const std::string& id, const std::string& type_,
                         bool flag);
  // '' when the row is missing or "OPTION" is shorter.
  std::string GetBbhOptionFlag2(const std::string& bbq, const std::string& id,
                                const std::string& type_);
  std::string GetCurrentBbhOptionFlag2();
  std::string GetBbhSubmitDate(const std::string& bbq, const std::string& id,
                               const std::string& type_);
  void SetBbhSubmitDate(const std::string& bbq, const std::string& id, const std::string& type_,
                        const std::string& value);
  // Every data report's cells and record set emptied, then the current unit forgotten.
  void ClearAllData();
  // Option "autoUserid": new units get a made-up id (MakeNewUserId).
  bool IsAutoUserid();
  // The guid and the major version joined by ".".
  std::string GetTaskId() const;
  // "@taskid", "@bbq", "@userid", "@id", "@bbh", "@btype" and "@dataset" replaced (any case,
  // whole names); with quote each value stands in double quotes.
  std::string ExpandQueryParams(const std::string& query, bool quote);
  // The host answers named values ("dataset"); '' without an answerer.
  void SetHostValueGetter(std::function<std::string(const std::string&)> getter) {
    HostValueGetter_ = std::move(getter);
  }
  std::string GetHostValue(const std::string& name);
  // The host's server information by number (login fields, the user's first unit) that
  // LOGININF and L_ID read; '' without a provider.
  void SetServerInfoProvider(std::function<std::string(int index)> provider) {
    ServerInfoProvider_ = std::move(provider);
  }
  bool HasServerInfoProvider() const { return static_cast<bool>(ServerInfoProvider_); }
  std::string GetServerInfo(int index) { return ServerInfoProvider_ ? ServerInfoProvider_(index) : std::string(); }
  // IXxbTask
  std::string GetCurrentBbq() override { return CurrentBbq; }
  int GetUseridLen() override;

  // ---- data source
  // Makes the factory on first use; when it is not the active one it becomes active and binds
  // its data objects to every data report, then the current unit.
  void UseDefaultDataFactory();
  void UseDbDataFactory();
  bool DbDataFactoryActive() const;
  // none before the first Use...DataFactory.
  TReportDataFactory* ActiveDataFactory() const { return ActiveDataFactory_; }
  // The active factory binds the current unit's rows of every data report.
  void BindCurrentUnit();

  // ---- IReportDataTask
  TDataReport* GetDataReport(int index) override;
  core::Ref<IDataset> GetDataReportDataset(int index) override;
  TBbh GetCurrentBbh() override { return CurrentBbh; }
  void ReportFilter(TReport& report) override;
  void CopyRowToData(int index, const std::string& bbq, const TBbh& bbh) override;

  // ---- calculation
  ITaskEngine& Engine();
  void CalcAll(core::IProgress* progress, bool alsoPlanar);
  void CalcUnits(const core::TIntList& bookmarks, core::IProgress* progress, bool alsoPlanar);
  // A compiled formula evaluated in the information table's context ("T" is true).
  std::string EvaluateXxbExp(const std::string& postfix);
  bool GetNeedCalcHideRpt();
  std::string ExpandRptParams(const std::string& formula, const std::string& reportName);
  std::string ReplaceCalcItemNames(const std::string& formula);
  // The summary-edit switch (ignore the need to sum) that lets formulas and edits change
  // summed values of summary units.
  bool SummaryEdit = false;

  // ---- texts and macros
  std::string ExpandMacros(const std::string& text, bool blankKnown,
                           const std::string& reportName);
  // Sets *value and answers true when a rule knows the name.
  bool ResolveMacro(const std::string& name, const std::string& reportName, std::string* value);
  // Sets *value and answers true for a system name (period parts, unit, update time).
  bool GetSysVarText(const std::string& name, std::string* value);
  bool Resolving() const { return Resolving_; }

  // ---- row searches behind WEXIST and WSAME (task_row_search.cpp)
  // Both search the current unit's other ordinary rows of a planar report: summary rows, the
  // total row and the row being calculated are skipped. options is a ";" and "=" text whose
  // "bbq", "bbh" and "btype" default to the current period, unit and unit type; a search runs
  // only when each is "*" or the current one. The report's data position and formula data
  // source are put back afterwards, also when a formula raises.
  // WEXIST: the caption of the first row whose expression gives value ("TRUE" for an empty
  // caption); '' when no row does or the expression does not compile.
  std::string FindSameValueRow(TReportProxy& entry, const std::string& expression,
                               const std::string& options, const std::string& caption,
                               const std::string& value);
  // WSAME: values holds the current row's value of each name (EvaluateRowCells), kept apart
  // from the names so that no value can change the search. A row matches when every name
  // beginning with "*" gives the same value there and some other name a different one; the
  // captions of the matches ("FALSE" for an empty one), at most ten, joined by CR LF.
  std::string FindSameKeyRows(TReportProxy& entry, const std::vector<std::string>& names,
                              const std::vector<std::string>& values,
                              const std::string& caption, const std::string& options);
  // The names (a leading "*" dropped; empty and " " skipped, their value '') evaluated as
  // formulas of the report for its current row, in order; false at the first name that does
  // not compile (the values so far stay).
  bool EvaluateRowCells(TReportProxy& entry, const std::vector<std::string>& names,
                        std::vector<std::string>& values);

  // ---- row, column and cell conditions, query-by-example
  // Rebuilds the row and column maps from the row- and column-hiding texts.
  void LoadRowColExps();
  bool HasRowColExps() const;
  // The hiding formula of a row or column (index from 0) of a report; '' for none.
  std::string GetRowExp(const std::string& reportName, int row);
  std::string GetColExp(const std::string& reportName, int col);
  // The visibility handler of every report drawing.
  void IsRowColVisible(TReportDraw& draw, bool isRow, bool& visible, int index);
  // "@rpt" and the placeholder filled in and evaluated: shown when the result is empty or "F".
  bool EvalRowColExp(const std::string& reportName, const std::string& formula,
                     const std::string& placeholder, int number);
  // The cell-invisible condition holds for the cell and its content is not hidden.
  bool IsCellVisible(const TContextCell& cell);
  // The values typed into the report's data cells as conditions by field name.
  void CollectQbeConditions(const std::string& reportName, core::TStringMap& conditions);
  void ClearReportCells(const std::string& reportName);

  // ---- edit checks
  // Whether the cell may be edited; a lock that refuses it sets reason to
  // "锁定状态不能编辑！". Raises "rptproxy is null" when the task has no entry for its report.
  bool CanEditCell(const TContextCell& cell, std::string& reason);
  // The same rules for a report's data cell written by a command (an import, a value set):
  // with evenHidden a cell hidden by its visibility condition may still be written.
  bool CanWriteCell(TReport& report, const std::string& cellName, bool evenHidden);
  // The current unit is a summary unit ("9") and both the report and the cell are summed.
  bool IsSummedCellOfSummaryUnit(const TReport& report, const TDataCell& cell);
  // The formula-enabled handler: a summary unit computes a summed cell only when summary data
  // may be updated.
  void IsCellFormulaEnabled(const TReport& report, const TDataCell& cell, bool& enabled);
  // The cell-edit-forbidding condition does not give "F" for the cell.
  bool EvalCellEditCondition(const std::string& reportName, const std::string& cellName);
  // The names of the report's data cells joined by ",".
  std::string ListReportDataCellNames(const std::string& reportName);
  void SetShowLockState(bool on);

  // ---- filling notes and pictures
  // The first "填报说明.*" of the task's "_resource\Note" folder (made when missing); ''.
  std::string GetFillingNoteFile();
  // Loads the picture at the path into the cache; nothing for a missing or empty file or one
  // that does not load.
  void CachePicture(const std::string& path);
  bool IsPictureCached(const std::string& path) const;
  // none for a path or index outside the cache; the count is -1 before the first picture.
  const win::Picture* GetCachedPicture(const std::string& path) const;
  const win::Picture* GetCachedPictureAt(int index) const;
  int GetCachedPictureCount() const;
  bool RemoveCachedPicture(const std::string& path);
  void FreePictureCache();
  // "addimage.jpg" (G) or "addattach.jpg" (A) beside the program's module; '' for others.
  std::string GetEmptyCellPictureFile(char type);
  const win::Picture* GetEmptyCellPicture(char type) override;
  const win::Picture* CachedCellPicture(const std::string& path) override;
  // The host's handler of cell-file requests (the task's request values, the file key, the
  // report name); it fetches the file from the server. RequestCellFile hands a request to it
  // and does nothing while none is set.
  using TCellFileRequestHandler = std::function<void(
      const std::string& requestValues, const std::string& fileKey, const std::string& reportName)>;
  TCellFileRequestHandler OnRequestCellFile;
  void RequestCellFile(const std::string& requestValues, const std::string& fileKey,
                       const std::string& reportName);
  // For the cells: the request values are the current unit's key.
  void RequestCellFile(const std::string& fileKey, const std::string& reportName) override;

  // ---- audit set-up
  std::string GetAuditDetailRpt();
  bool GetNeedAuditNote();
  std::string GetNeedAuditNoteExp();
  bool GetIgnoreAuditNoteExp();
  void SetIgnoreAuditNoteExp(bool on);
  bool GetAutoAudit();
  // 0 formula in detail, 1 formula in list, 2 report detail, 3 related cells; true otherwise.
  bool GetShowAuditOption(int index);
  // The report named by "AuditDetailRpt"; none.
  TReport* GetAuditDetailReport();
  bool HasAuditDetail();
  bool NeedAuditNoteForUnit();
  // The "NeedAuditNoteExp" condition holds for the unit (an empty one does; one that does not
  // compile or is not logical never does). Compiled once.
  bool NeedAuditNoteExpHolds();
  // "closeAuditExp" gives "T" for the unit (its compiled form is made once and kept).
  bool IsAuditClosed() override;
  // The information text of a result line as the display switches choose.
  std::string FormatAuditInfo(const TAuditLineInfo& line);
  // The first other visible report with a link cell that shows the report; none.
  TReportProxy* FindLinkingReport(const std::string& reportName);

  // ---- audit services of the engine's audit managers, and the user's audit notes
  // The access object over the audit-detail report, made on first use and kept; none without
  // that report.
  TAuditDetail* GetAuditDetail() override;
  void CurrentUnit(std::string* bbq, std::string* id, std::string* type) override;
  std::string CalcItemCompiled(const std::string& name) override;
  // The notes of one failure of the current unit (the report's current row for a planar
  // report): save false fills the list with the stored notes (empty markers when there are
  // none); save true stores a non-empty list and marks the row failing, or deletes the row for
  // an empty list. Nothing without an audit-detail report.
  void SaveAuditNote(bool save, vcl::TStringList& notes, const TAuditLineInfo& line,
                     const std::string& reportName);

  // ---- report hooks (installed by the entries on every loaded report's drawing)
  // Texts of cells that are no data cells get their macros; then the scripts may change it.
  void OnFormatDisplayText(TContextCell& cell, std::string& text);
  // Stage 0 background, 1 borders, 2 content; defaultDraw false skips the system's drawing.
  void OnPaintCell(ui::TCanvas& canvas, TContextCell& cell, bool& defaultDraw, uint32_t state,
                   int stage);
  // Row (kind 1) or column (kind 0) index of a drawing: the task's visibility formula decides.
  void RowColVisibleCallback(TReportDraw& draw, int kind, bool& visible, int index);
  // The program-wide switch that shows every row and column (set by the host).
  static void SetAllVisible(bool on);

  // ---- task scripts, preparation after load, images
  // The task's script manager, made on first use by the registered maker over the folder
  // "_script" and freed with the task; none without a maker. One set here (not owned) takes
  // its place.
  ITaskScripts* GetScriptMgr();
  ITaskScripts* Scripts() { return GetScriptMgr(); }
  void SetScripts(ITaskScripts* scripts) { Scripts_ = scripts; }
  // Calls "event.function" of the task's scripts without arguments.
  void RunScriptProc(const std::string& eventAndFunction);
  // A drawn cell as scripts get it: the cell wrapper (TRpCellWraper) that the drawing wrapper
  // of the cell's report hands out; none when the task has no entry for the report. The object
  // form raises "无法获得表元" + report + "->" + cell + "的IContextCell接口" instead; hold the
  // reference while the object is in use (a header's wrapper lives only as long).
  core::Ref<IContextCell> GetContextCellIntf(TContextCell& cell);
  core::Ref<IContextCell> GetContextCellObject(TContextCell& cell);
  // After the reports are loaded: the show-lock-state flag from "TaskOption.ShowLockState"
  // (default true), every loaded report's preparation (batch audit items, background picture)
  // and the relations of linked reports.
  void PrepareReportsAfterLoad();
  // Every report's link cells give the linked report's entry this report's entry (once).
  void LinkReportRelations();
  // Frees every cached image of "_Resource\image" and the cache.
  void FreeImages();

  // ---- files waiting to be sent (relative to TaskDir)
  void AddPendingFile(const std::string& path);
  // False when the path is empty or not listed.
  bool RemovePendingFile(const std::string& path);
  const std::vector<std::string>& PendingFiles() const { return PendingFiles_; }

  // ---- host link and services
  void SetCommandHost(ITaskCommandHost* host) { CommandHost_ = host; }
  ITaskCommandHost* CommandHost() const { return CommandHost_; }
  bool IsInitDone();
  TCodeDictionary& GetCodeMgr();
  // Typed option reads and the measurement units (over the options and the code dictionary).
  TTaskOptionReader OptionReader();
  TMeasurementUnits Units();
  // Decimals of amounts in the unit in use (the option "DefaultDec" without units).
  int GetDefaultDecimals();
  // Every report with a unit head shows the unit in use.
  void ApplyUnitToReports();
  // The names of all report entries joined by the separator.
  std::string GetReportNames(const std::string& separator);
  // Some loaded report has a picture or attachment cell.
  bool HasFileCells();
  // Every entry's formula manager writes its default values: planar reports only with
  // planar, and with nonDataOnly only reports that are no data reports.
  void CalcReportsDefaultValues(core::IProgress* progress, bool planar, bool nonDataOnly);
  // A group of the dictionary by name (any case) as cells and sorted views use it; none.
  TTaskCodeGroup* FindTaskCodeGroup(const std::string& name);
  TRpBbq& GetRpBbq();
  std::string GetMajorVersion() const { return MajorVersion; }
  std::string GetMinorVersion() const { return MinorVersion; }
  // The task's wrapper (made on first use and kept); useView is stored as the flag that makes
  // variable-length data interfaces read the rows as the view shows them.
  core::Ref<ITask> GetITask(bool useView);
  // The interface wrappers over the task watch this; it ends when the task goes.
  TLifeWatch LifeWatch() const { return Life_.Watch(); }
  bool Report2UseView() const { return Report2UseView_; }
  // Hook called with a report before report lookups through ITask and before data writes.
  std::function<TReport*(TReport*)> ReportFilterHook;

  // ---- services made on first use, the relation list, report parameters by name
  // The rounding-balance engine's object (engine::TaskBalanceOf gives it typed); empty when
  // no engine registered a balance. ClearTaskBalance lets it go.
  core::Ref<core::IInterface> GetTaskBalance();
  void ClearTaskBalance();
  // The balance is in its balance state, or the current data set is "SWPH" (any case).
  bool IsRoundBalanceMode();
  // The decimals of the balance options (the balance made when missing); the task's option
  // "ReserveredDec" when no balance engine is there.
  int BalanceDecimals();
  // The unit code the rounding-balance command balances to while it runs.
  std::string BalanceUnitCode;
  // The balanced data packages of the task's units.
  TUserBalanceDataS& GetUserBalanceData();
  // The folder's "taskuseinf.ini" as a map, read once.
  core::TStringMap& getPropertys();
  // The recently used codes of the task's code cells, opened in the task folder.
  TCellCodeMRUMgr& GetCodeMRUMgr();
  std::string GetCellCodeMRU(TContextCell& cell) override;
  void AddCellCodeMRU(TContextCell& cell, const std::string& code) override;
  // By alias (exact); none.
  const TRelTaskInfo* FindRelationTask(const std::string& alias) const;
  void FreeRelationTasks() { RelationTasks_.clear(); }
  // The parameter's value; '' when the list has no such parameter.
  std::string GetRptParamValue(const std::string& name);
  // "field.param" reads or writes the value kept for the field, a plain name the main value;
  // reading gives '' and writing does nothing when the list has no such parameter.
  std::string GetRptParamField(const std::string& name);
  void SetRptParamField(const std::string& name, const std::string& value);
  // The decimals of "report->cell" (or a cell of fallbackReport) when that data cell exists,
  // else the default decimals.
  int GetDecimalsOfCellRef(const std::string& reference, const std::string& fallbackReport);

  // ---- code dictionary services, view entries, registered report entries, set-up state
  // A compiled formula evaluated in the named report (the information table for an empty
  // name) and formatted for its type; '' for an empty or blank formula or an unknown report.
  // The code dictionary evaluates its formulas through this.
  std::string EvaluateCodeExp(const std::string& reportName, const std::string& compiled);
  // Once the dictionary is made: the server groups are fetched anew on next use and the
  // dictionary reads "_Resource" again (the group wrappers handed out before are let go).
  void ReloadCodeDictionary();
  // The dictionary's group of that name (any case); none. A group that fails to load raises.
  TCode* FindCode(const std::string& name);
  // A view entry (type "RpType_View", any case) of that name leaves the report lists and is
  // freed; false when the task has none.
  bool RemoveViewReport(const std::string& name);
  // Entries kept by report name (any case): registering frees an older one of the same name.
  void RegisterReportDataObject(std::unique_ptr<TReportProxy> entry);
  TReportProxy* FindReportDataObject(const std::string& name) const;
  void ClearReportDataObjects();
  // The index of the first data report that is planar or has a data cell with a field name
  // empty in its record set's current row (no current row: all empty); 0 when all are filled.
  int FirstIncompleteDataReport();
  void SetCurrentBbhName(const std::string& name) { CurrentBbh.name = name; }
  // Kept in the options as "updateTime"; a different time marks the options changed.
  void SetUpdateTime(const std::string& time);
  // While lock information is edited, views show no lock state.
  bool IsEditingLockInfo() const { return EditingLockInfo_; }
  void SetEditingLockInfo(bool on) { EditingLockInfo_ = on; }
  // The options changed (to be saved), and the report list changed (a view entry removed).
  bool OptionsChanged = false;
  bool ReportListChanged = false;
  void ResetChangeFlags() { OptionsChanged = ReportListChanged = false; }
  // The active data factory is made again and binds fresh data objects to every data report.
  void RefreshDataFactory();

  // ---- IReportHost
  ICodeGroup* FindCodeGroup(const std::string& name) override;
  const TCellFactory* CellFactory() override { return CellFactory_.get(); }
  IDataset* ReportDataset(const std::string& reportName) override;
  std::string XxbName() override;
  std::string UserNameCell() override;
  std::string ReportKind(const std::string& reportName) override;
  std::string GetOption(const std::string& name) override;
  bool IsHostInitDone() override { return IsInitDone(); }
  std::string CompileExp(TReport& report, const std::string& infix) override;
  std::string EvaluateCompiled(TReport& report, const std::string& compiled) override;
  bool SetEvaluating(bool on) override;
  std::string ExpandMacros(TReport& report, const std::string& text, bool quote) override;
  // ---- what the report helpers ask: the folder and the calculation order (task_calc.cpp)
  std::string TaskFolder() override { return TaskDir; }
  int CalcOrderPosition(const std::string& name) override;
  // The decimals of a number cell in the measurement unit in use.
  int GetCellDecimals(TReport& report, const TDataCell& cell) override;
  std::function<int(const TDataCell&)> CellDecimalsOfWalk(TReport& report) override;
  // The entry's visibility, and its calculation with shown linked reports.
  bool IsReportVisible(TReport& report) override;
  bool CalcWithLinkedReports(TReport& report) override;
  bool IsCellHiddenByPermission(const std::string& reportName,
                                const std::string& cellName) override;
  bool IsCellVisible(TReport& report, const std::string& cellName) override;
  bool CanEditCell(TReport& report, const std::string& cellName) override;
  bool HasLockInfo() override;
  bool IsCellLockedByLockInfo(const std::string& reportName,
                              const std::string& cellName) override;
  bool ShowLockState() override { return ShowLockState_; }
  bool HasLockProcessor() override;
  std::string LockModeOperatorId() override;
  std::string LockMode() override;
  bool IsCellLockedByProcessor(const std::string& reportName, const std::string& idText) override;

  // ---- formula services: data fetches (QS), the previous period's unit row, audit marks
  TQsCache& GetQsCache();
  TQsCache* QsCache() override { return &GetQsCache(); }
  // The data-fetch cache sends its requests through the host's command interface (not owned;
  // none: fetches answer empty values).
  void PassHostToQsCache(core::ICommander* host);
  // Once per task (again after ClearExpCache): queues the data fetches of every formula of the
  // reports that are not variable-length and sends them in one request.
  void PrefetchQsData() override;
  bool QsPrefetched() const { return QsPrefetched_; }
  // The prefetch runs again on next use and the fetched values are forgotten.
  void ClearExpCache();
  // Fills the current unit's information row from the previous period (only empty cells with
  // onlyEmpty).
  void CopyXxbFromPrevPeriod(bool onlyEmpty);
  // Options "AuditErrColor" (255) and "AuditInfColor" (65535).
  uint32_t GetAuditErrColor();
  uint32_t GetAuditInfColor();
  uint32_t AuditErrColor() override { return GetAuditErrColor(); }
  uint32_t AuditInfColor() override { return GetAuditInfColor(); }

  // A report object built at run time gets an entry without a file, listed under the
  // upper-case name among the added reports (FindReportProxy finds it after the task's own);
  // one of the same name is replaced.
  TReportProxy& AddRuntimeReport(const std::string& name, const std::string& type,
                                 const std::string& caption, const std::string& alias,
                                 const std::string& grp, std::unique_ptr<TReport> report);

  // ---- IBuilderTask
  bool HasReport(const std::string& name) override;
  IReportHost* ReportHost() override { return this; }
  core::Ref<IReport> AddRuntimeReport(std::unique_ptr<TReport> report) override;

  // ---- ISpecialCellTask
  const win::Picture* GetImage(const std::string& name) override;

 private:
  void ResetDataReports() { DataReportCount_ = -1; }
  // A number cell's decimals under the task's unit group or rounding balance.
  int UnitCellDecimals(TReport& report, const TDataCell& cell, bool roundBalance);
  void CountDataReports();
  void RestoreUnit(const std::string& bbq, const TBbh& bbh);
  std::string ResolveCellMacro(const std::string& name, bool* found);
  // A cell condition with "@rpt" and "@cell" filled in gives "F" (true for an empty one).
  bool CellConditionGivesFalse(const std::string& condition, const std::string& reportName,
                               const std::string& cellName);
  bool CellConditionHolds(const std::string& reportName, const std::string& cellName);
  // "@taskid" (as given), "@bbq", "@userid", "@id", "@bbh" and "@btype" of the current unit.
  std::string ExpandUnitParams(const std::string& text, bool quote, const std::string& taskId);
  bool IsSummaryUnit() const;
  // Summary units may change summed data ("canUpdateHzUserData" or the summary-edit switch).
  bool CanUpdateSummaryData();
  bool CanEditCellOf(TReport& report, const TDataCell& data, const std::string& cellName,
                     const TContextCell* cell, std::string& reason, bool evenHidden = false);
  // fn gets the information table on the unit's row (none without it); the table's record
  // number is put back afterwards, also when fn raises.
  template <typename Fn>
  auto WithBbhRow(const std::string& bbq, const std::string& id, const std::string& type_, Fn fn);

  std::unique_ptr<core::TStringMap> Options_, AddProps_, RowVisibleMap_, ColVisibleMap_;
  std::vector<std::unique_ptr<TRelTaskInfo>> RelationTasks_;
  std::unique_ptr<TCalcItemMgr> CalcItems_;
  std::unique_ptr<TRptParamList> RptParams_;
  std::unique_ptr<TRpTaskRegInfo> RegInfo_, RegInfoCopy_;
  std::unique_ptr<TBbhPermission> UnitPermission_, Permission_;
  std::unique_ptr<TBbhLockInfo> LockInfo_;
  std::unique_ptr<TRpLockProcessor> LockProcessor_;
  std::unique_ptr<TCellFactory> CellFactory_;
  std::shared_ptr<TCellCreator> CellCreator_;
  std::unique_ptr<TCodeDictionary> CodeMgr_;
  std::map<std::string, std::unique_ptr<TTaskCodeGroup>> CodeGroups_;
  std::unique_ptr<TRpBbq> RpBbq_;
  std::unique_ptr<TQsCache> QsCache_;
  bool QsPrefetched_ = false;
  std::unique_ptr<ITaskEngine> Engine_;
  std::string CalcSequenceText_;

  std::vector<std::pair<std::string, std::unique_ptr<TReportProxy>>> ReportList_;
  std::vector<std::pair<std::string, TReportProxy*>> DataReportList_;
  std::vector<std::pair<std::string, std::unique_ptr<TReportProxy>>> AddedReports_;
  std::vector<TReportProxy*> DataReports_;
  std::unique_ptr<TReportDataFactory> DefaultDataFactory_, DbDataFactory_;
  TReportDataFactory* ActiveDataFactory_ = nullptr;
  int DataReportCount_ = -1;
  TReportProxy* XxbProxy_ = nullptr;

  std::map<std::string, std::unique_ptr<win::Picture>> Images_;
  using TPictureCache = std::map<std::string, std::unique_ptr<win::Picture>>;
  std::unique_ptr<TPictureCache> PictureCache_;
  std::vector<std::string> PendingFiles_;
  ITaskCommandHost* CommandHost_ = nullptr;
  ITaskScripts* Scripts_ = nullptr;
  std::unique_ptr<ITaskScripts> ScriptMgr_;
  bool ScriptMgrMade_ = false;
  std::function<std::string(const std::string&)> HostValueGetter_;
  std::function<std::string(int)> ServerInfoProvider_;
  TLifeToken Life_;
  core::Ref<ITask> ITaskRef_;
  std::string NeedAuditNoteCompiled_;
  std::unique_ptr<TAuditDetail> AuditDetail_;
  TReport* AuditDetailReport_ = nullptr;  // the report AuditDetail_ was made over
  bool Report2UseView_ = false;
  bool ShowLockState_ = true;
  bool Resolving_ = false;
  bool Evaluating_ = false;
  // Services made on first use; the balance goes first when the task ends.
  std::unique_ptr<ITaskBalanceLink> Balance_;
  std::unique_ptr<TUserBalanceDataS> UserBalanceData_;
  std::unique_ptr<core::TStringMap> Propertys_;
  std::unique_ptr<TCellCodeMRUMgr> CodeMRU_;
  std::vector<std::pair<std::string, std::unique_ptr<TReportProxy>>> ReportDataObjects_;
  bool EditingLockInfo_ = false;
  // The dictionary reads "_Resource" and evaluates its formulas through the task.
  void LoadCodeDictionary();
};

// A new unit id: the MD5 digest (32 lower-case hex digits) of a fresh GUID's 32 capital hex
// digits.
std::string MakeNewUserId();

}  // namespace tw::model
