/*
 * Builds a task's services, loads its folder, keeps its report lists and frees all of this in a
 * fixed order. An entry made by AddReportEntry is owned by ReportList_; data reports and views are
 * also listed as plain pointers in DataReportList_, from which CountDataReports derives
 * DataReports_ on demand. Entries made at run time live apart in AddedReports_, and searches by
 * report name compare upper-case keys. LoadFromFolder reads the task file first, then the
 * registration files, the reports, the calculation order and the record sets. The code dictionary,
 * period object, task wrapper and images are made on first request and kept.
 */
#include "model/task/task.h"
#include "model/task/data/xxb.h"

#include <algorithm>
#include <optional>

#include "core/exception.h"
#include "core/key_value.h"
#include "core/progress.h"
#include "core/string_map.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/cell_factory.h"
#include "model/cell_pool.h"
#include "model/cells/special_cells.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/defs/dataset.h"
#include "model/defs/lock_info.h"
#include "model/defs/report_period.h"
#include "model/defs/rpt_params.h"
#include "model/defs/task_reg_info.h"
#include "model/report/data_report.h"
#include "model/task/audit/audit_detail.h"
#include "model/task/data/balance_package.h"
#include "model/task/bbh_browser.h"
#include "model/task/rights/bbh_permission.h"
#include "model/task/calc/calc_items.h"
#include "model/task/calc/calc_sequence_order_memory.h"
#include "model/task/cell_code_mru.h"
#include "model/task/data/define_task_dataset.h"
#include "model/task/rights/lock_processor.h"
#include "model/task/calc/qs_cache.h"
#include "model/task/data/report_data_factory.h"
#include "model/task/report_info_iterator.h"
#include "model/task/report_proxy.h"
#include "model/task/task_balance_seam.h"
#include "model/task/task_code_group.h"
#include "model/task/calc/task_engine.h"
#include "model/task/file/task_file_options.h"
#include "model/task/file/task_file_reader.h"
#include "model/task/file/task_file_saver.h"
#include "model/task/task_period_adapter.h"
#include "model/task/task_scripts_seam.h"
#include "model/wrappers/task_wraper.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/win/picture.h"

namespace tw::model {
namespace {

// One switch for the whole process, shared by every task; while it is on, IsCellHiddenByPermission
// answers false without asking the permission set.
bool g_allRights = false;

// Compares exactly, so the caller must pass the name already upper-cased as the keys are. It
// serves both owning and borrowing lists, gives the first match among duplicates and end() when
// there is none.
template <typename List>
auto FindInList(List& list, const std::string& upperName) -> decltype(list.begin()) {
  return std::find_if(list.begin(), list.end(),
                      [&](const auto& entry) { return entry.first == upperName; });
}

}  // namespace

// Options_ parts its pairs by CR LF, the other three maps by ";". The two permission sets receive
// the task while its later members are not yet built.
TTask::TTask()
    : Options_(std::make_unique<core::TStringMap>("\r\n", "=")),
      AddProps_(std::make_unique<core::TStringMap>(";", "=")),
      RowVisibleMap_(std::make_unique<core::TStringMap>(";", "=")),
      ColVisibleMap_(std::make_unique<core::TStringMap>(";", "=")),
      CalcItems_(std::make_unique<TCalcItemMgr>()),
      RegInfo_(std::make_unique<TRpTaskRegInfo>()),
      RegInfoCopy_(std::make_unique<TRpTaskRegInfo>()),
      UnitPermission_(std::make_unique<TBbhPermission>(this)),
      Permission_(std::make_unique<TBbhPermission>(this)),
      LockInfo_(std::make_unique<TBbhLockInfo>()),
      LockProcessor_(std::make_unique<TRpLockProcessor>()),
      CellFactory_(std::make_unique<TCellFactory>()) {
  // The limit is a plain pointer to the task's other permission set; the task owns both.
  Permission_->SetLimit(UnitPermission_.get());
  LockProcessor_->SetTask(this);
  // The callback holds the bare task pointer, which works because the task owns LockInfo_.
  LockInfo_->SetAllCellsCallback(
      [this](const std::string& reportName) { return ListReportDataCellNames(reportName); });
  // Made last, when every member set in the initializer list and the links above are in place.
  Engine_ = CreateTaskEngine(*this);
}

// Members go in the reverse order of their declaration; the entries go first so that no
// report outlives the services it was wired to.
TTask::~TTask() {
  // A destructor that lets an exception out ends the program. A step that raises skips the later
  // steps of this block; the members still standing are then destroyed in the usual reverse order.
  try {
    // The audit-detail table holds a report wrapper: it goes before the wrappers' task.
    AuditDetail_.reset();
    // The balance ends its reports' balance through the task's wrapper: it goes before it.
    Balance_.reset();
    // The wrapper writes back what changed through it while the task still stands.
    ITaskRef_ = core::Ref<ITask>();
    // Wrappers still held elsewhere learn through LifeWatch that the task is gone. This must
    // follow the release of the task's own wrapper, which still writes back, and precede the
    // freeing of the reports.
    Life_.End();
    // Compiled task scripts may hold objects of the reports: they go first.
    ScriptMgr_.reset();
    // This only points at one of the two factories below, so it is cleared before they are freed.
    ActiveDataFactory_ = nullptr;
    DbDataFactory_.reset();
    DefaultDataFactory_.reset();
    ClearReportDataObjects();
    AddedReports_.clear();
    ClearReports();
    FreeImages();
    FreePictureCache();
    // What the task's cells and its calculation order held goes back to the system, not to
    // the process's reserves: a host that closes a task gets its memory back.
    GiveBackEmptyCellMemory();
    TOrderScratch::GiveBackIdle();
  } catch (...) {
    // Destruction goes on whatever a member raises.
  }
}

void TTask::SetAllRights(bool on) { g_allRights = on; }
bool TTask::AllRights() { return g_allRights; }

// ---- options

void TTask::ApplyOptionText(const std::string& optionText) {
  // Options_ and AddProps_ merge the block into what they hold, while the plain members below are
  // overwritten with what was read from this block alone.
  Options_->mergeStr(optionText);
  const TTaskFileOptions options = ReadTaskFileOptions(optionText);
  AddProps_->mergeStr(options.AddProps);
  TaskOptions = options.TaskOptions;
  VisibilityFormulas = options.VisibilityFormulas;
  Engine().LoadCalcSequence(options.CalcSequenceText);
  // The row and column maps are derived from the hiding texts, so they are rebuilt only after the
  // new options have been taken over.
  LoadRowColExps();
  DefaultDec = options.DefaultDec;
  UnitCodeValue = options.UnitCodeValue;
  // The unit in use starts as the stored one; being a separate member, it can change later without
  // altering the stored code.
  UnitCodeInUse = options.UnitCodeValue;
  UnitCodeName = options.UnitCodeName;
  UpdateTime = options.UpdateTime;
  InfoShowFlags = options.InfoShowFlags;
}

std::string TTask::GetOption(const std::string& name) { return Options_->getValueDef(name, ""); }

int TTask::GetUseridLen() { return Options_->getInt("useridLen", 18); }

bool TTask::GetNeedCalcHideRpt() { return Options_->getBool("needCalcHideRpt", false); }

void TTask::AddRelationTask(const TRelTaskInfo& info) {
  // Aliases are compared exactly, case included. A known alias is overwritten in place, so its
  // index and any pointer from GetRelationTask stay valid.
  for (auto& task : RelationTasks_)
    if (task->alias == info.alias) {
      *task = info;
      return;
    }
  RelationTasks_.push_back(std::make_unique<TRelTaskInfo>(info));
}

const TRelTaskInfo* TTask::GetRelationTask(int index) const {
  if (index < 0 || index >= GetRelationTaskCount()) return nullptr;
  return RelationTasks_[static_cast<size_t>(index)].get();
}

TRptParamList& TTask::GetRptParams() {
  // The first call makes the list, after which HasRptParams answers true even if no parameter was
  // ever added.
  if (!RptParams_) RptParams_ = std::make_unique<TRptParamList>();
  return *RptParams_;
}

// ---- folder

void TTask::LoadFromFolder(const std::string& folder, core::IProgress* progress,
                           bool loadReports, bool defineDatasets) {
  TaskDir = folder;
  // The reports about to be loaded bring other formulas, so the data prefetch has to be allowed to
  // run again.
  QsPrefetched_ = false;
  // Paths below add their own separator: "D:\tasks\a\\" becomes "D:\tasks\a", and the root "D:\"
  // becomes "D:", which joins correctly again.
  while (!TaskDir.empty() && (TaskDir.back() == '\\' || TaskDir.back() == '/'))
    TaskDir.pop_back();
  ResetDataReports();
  {
    TTaskLoader loader(this);
    loader.LoadFromFile(TaskDir + "\\" + kTaskFileName);
  }
  RegInfo_->LoadRegFile(TaskDir + "\\task.reginfo");
  RegInfo_->LoadUserFile(TaskDir + "\\task.userinfo");
  // defineDatasets has an effect only together with loadReports, since this return comes first.
  if (!loadReports) return;
  // Nothing between reading the reports and defining their record sets changes a definition:
  // each is defined while its report's cells are still in the cache.
  std::optional<TEarlyDatasets> early;
  // Lives in this function because LoadReports fills it and DefineDatasets later takes the record
  // sets from the same object; it stays empty when none are wanted.
  if (defineDatasets) early.emplace(*this);
  LoadReports(progress, early ? &*early : nullptr);
  PrepareCalcSequence();
  if (!defineDatasets) return;
  DefineDatasets(progress, &*early);
  // Xxb() gives none when the task has no information table or its report is not loaded; the
  // period list is then left alone.
  if (TXXb* xxb = Xxb()) xxb->ResetBbqList(true, "");
}

core::Ref<core::IIterator> TTask::CreateReportIterator(bool forward,
                                                       const std::vector<std::string>& types) {
  return core::Ref<core::IIterator>(new TReportInfoIterator(*this, forward, types));
}

core::Ref<core::IIterator> TTask::GetDataReportsIterator(bool forward) {
  return CreateReportIterator(forward, {kXxbType, kBasicType, kPlanarType});
}

core::Ref<core::IIterator> TTask::GetAllReportsIterator(bool forward) {
  return CreateReportIterator(forward, {});
}

core::Ref<core::IIterator> TTask::GetAnalysisReportsIterator(bool forward) {
  return CreateReportIterator(forward, {"RPType_FormatCal", "RPType_Cal", "RpType_QueryList",
                                        "RpType_HoriList", "RpType_FloatFormatCal", kViewType});
}

void TTask::LoadReports(core::IProgress* progress, TEarlyDatasets* early) {
  // Counting also fills DataReports_, which the loop below indexes directly.
  const int count = GetDataReportCount();
  if (progress) {
    progress->SetProgress(0, count, 1, 0);
    progress->SetPosition(0, 0);
  }
  // Made and registered once per task, so a second load does not add another creator to the
  // factory.
  if (!CellCreator_) {
    CellCreator_ = std::make_shared<TCellCreator>(this);
    CellFactory_->AddCreator(CellCreator_);
  }
  for (int i = 0; i < count; ++i) {
    TReportProxy* proxy = DataReports_[static_cast<size_t>(i)];
    if (progress) progress->AddLog(proxy->RptName + " " + proxy->Caption);
    TTaskReportLoader loader(this, *proxy);
    proxy->LoadReport(&loader);
    if (early) early->Define(*proxy);
    if (progress) progress->StepIt(0);
  }
  AfterReportsLoaded();
}

void TTask::AfterReportsLoaded() {
  // DataReportList_ holds views as well, which the loop in LoadReports passes over; asking for the
  // report loads those too before the preparation runs.
  for (auto& [name, proxy] : DataReportList_) proxy->GetReport();
  PrepareReportsAfterLoad();
}

void TTask::DefineDatasets(core::IProgress* progress, TEarlyDatasets* early) {
  TDefineTaskDataset::DefineTaskDatasets(*this, progress, early);
}

void TTask::PrepareCalcSequence() { Engine().PrepareCalcSequence(); }

void TTask::SaveTaskFile(const std::string& folder) {
  TTaskSaver saver;
  // TaskDir carries no trailing separator, and a folder passed in should not either, because one
  // is added here.
  saver.SaveToFile((folder.empty() ? TaskDir : folder) + "\\" + kTaskFileName, this);
}

void TTask::SaveRegFiles() {
  RegInfo_->SaveRegFile(TaskDir + "\\task.reginfo");
  RegInfo_->SaveUserFile(TaskDir + "\\task.userinfo");
}

// ---- report entries

TReportProxy& TTask::AddReportEntry(const std::string& name, const std::string& type,
                                    const std::string& caption, const std::string& alias,
                                    const std::string& grp, const std::string& fileName) {
  auto proxy = std::make_unique<TReportProxy>(*this, name, type, caption, alias, grp, fileName);
  // Taken before ownership moves into the list. The entry itself stays at its address when the
  // vector grows, so this reference and the pointers in the other lists remain valid.
  TReportProxy& entry = *proxy;
  const std::string key = text::AnsiUpperCase(name);
  if (type == kXxbType) XxbProxy_ = &entry;
  // Analysis kinds stay out of this list and can be reached only through ReportList_. An entry of
  // the same name is not replaced; searches then find the earlier one.
  if (IsDataReportType(type) || type == kViewType) DataReportList_.emplace_back(key, &entry);
  ReportList_.emplace_back(key, std::move(proxy));
  // The next GetDataReportCount has to recount, or the new entry would be missing from
  // DataReports_.
  ResetDataReports();
  return entry;
}

TReportProxy* TTask::FindReportProxy(const std::string& name, bool raiseIfMissing) {
  const std::string key = text::AnsiUpperCase(name);
  TReportProxy* found = nullptr;
  // The task's own reports win over added ones. A name found here is not sought among the added
  // reports, even if its type makes the hidden-kind check below drop it.
  if (auto it = FindInList(DataReportList_, key); it != DataReportList_.end()) found = it->second;
  if (!found)
    if (auto it = FindInList(AddedReports_, key); it != AddedReports_.end())
      found = it->second.get();
  if (found && IsHiddenAnalysisType(found->RptType)) found = nullptr;
  if (!found && raiseIfMissing) throw core::Exception("报表不存在:" + name);
  return found;
}

TReport* TTask::FindReport(const std::string& name) {
  TReportProxy* proxy = FindReportProxy(name);
  return proxy ? proxy->GetReport() : nullptr;
}

core::Ref<IDataset> TTask::GetReportDataset(const std::string& name) {
  TReportProxy* proxy = FindReportProxy(name);
  return proxy ? proxy->Dataset() : core::Ref<IDataset>();
}

IDataset* TTask::ReportDataset(const std::string& reportName) {
  TReportProxy* proxy = FindReportProxy(reportName);
  // Hands out a bare pointer without a reference, unlike GetReportDataset; the caller does not own
  // it.
  return proxy ? proxy->Dataset().get() : nullptr;
}

int TTask::GetReportProxyCount() const { return static_cast<int>(DataReportList_.size()); }

TReportProxy* TTask::GetReportProxy(int index) const {
  if (index < 0 || index >= GetReportProxyCount()) return nullptr;
  return DataReportList_[static_cast<size_t>(index)].second;
}

TReport* TTask::GetReportAt(int index) const {
  TReportProxy* proxy = GetReportProxy(index);
  return proxy ? proxy->GetReport() : nullptr;
}

// Keeps the order of DataReportList_ but leaves out the views. With an "xxb", a view and a "basic"
// entry the count is 2, and index 1 means the "basic" report here but the view in GetReportProxy.
void TTask::CountDataReports() {
  DataReports_.clear();
  for (auto& [name, proxy] : DataReportList_)
    if (proxy->IsDataReport()) DataReports_.push_back(proxy);
  DataReportCount_ = static_cast<int>(DataReports_.size());
}

int TTask::GetDataReportCount() {
  // A negative count means not counted yet; 0 is a valid result and is not counted again.
  if (DataReportCount_ < 0) CountDataReports();
  return DataReportCount_;
}

TReportProxy* TTask::GetDataReportProxy(int index) {
  // The range check may trigger the recount, so it must come before DataReports_ is read.
  if (index < 0 || index >= GetDataReportCount()) return nullptr;
  return DataReports_[static_cast<size_t>(index)];
}

TReport* TTask::GetDataReportAt(int index) {
  TReportProxy* proxy = GetDataReportProxy(index);
  return proxy ? proxy->GetReport() : nullptr;
}

std::string TTask::GetDataReportName(int index) {
  TReportProxy* proxy = GetDataReportProxy(index);
  return proxy ? proxy->RptName : std::string();
}

TReportProxy* TTask::GetEntry(int index) const {
  if (index < 0 || index >= GetEntryCount()) return nullptr;
  return ReportList_[static_cast<size_t>(index)].second.get();
}

TReportProxy* TTask::GetAddedReport(int index) const {
  if (index < 0 || index >= GetAddedReportCount()) return nullptr;
  return AddedReports_[static_cast<size_t>(index)].second.get();
}

int TTask::AddConvertedReport(std::unique_ptr<TReportProxy> entry) {
  const std::string key = text::AnsiUpperCase(entry->RptName);
  if (auto it = FindInList(AddedReports_, key); it != AddedReports_.end()) {
    // Frees the old entry of that name, so pointers to it end here; the new one takes over its
    // index.
    it->second = std::move(entry);
    return static_cast<int>(it - AddedReports_.begin());
  }
  AddedReports_.emplace_back(key, std::move(entry));
  // A new name goes to the end: with three entries present the answer is 3.
  return GetAddedReportCount() - 1;
}

void TTask::ClearReports() {
  // The lists of borrowed pointers and XxbProxy_ are emptied before ReportList_ frees the entries
  // they point to.
  DataReportList_.clear();
  DataReports_.clear();
  DataReportCount_ = -1;
  XxbProxy_ = nullptr;
  ReportList_.clear();
}

TXXb* TTask::Xxb() const {
  // Report() is used instead of GetReport() so that asking does not load the table. The cast also
  // gives none for a report not yet loaded or of another class.
  return XxbProxy_ ? dynamic_cast<TXXb*>(XxbProxy_->Report()) : nullptr;
}

bool TTask::HasReport(const std::string& name) {
  const std::string key = text::AnsiUpperCase(name);
  // Looks through all entries of the task file, analysis kinds included, so a true answer does not
  // promise that FindReportProxy finds the name.
  return FindInList(ReportList_, key) != ReportList_.end() ||
         FindInList(AddedReports_, key) != AddedReports_.end();
}

TReportProxy& TTask::AddRuntimeReport(const std::string& name, const std::string& type,
                                      const std::string& caption, const std::string& alias,
                                      const std::string& grp, std::unique_ptr<TReport> report) {
  auto entry = std::make_unique<TReportProxy>(*this, name, type, caption, alias, grp, std::string());
  // The texts passed in may be members of this very report, so the entry is built from them before
  // it takes the report over.
  entry->AdoptReport(std::move(report));
  TReportProxy& added = *entry;
  AddConvertedReport(std::move(entry));
  return added;
}

core::Ref<IReport> TTask::AddRuntimeReport(std::unique_ptr<TReport> report) {
  // The report is moved away in the same call that reads its texts, and argument order is not
  // fixed. This reference stays valid because the move hands over the pointer and leaves the
  // object where it is.
  const TReport& made = *report;
  return AddRuntimeReport(made.Name, made.Type, made.Caption, made.Alias, made.Group,
                          std::move(report))
      .GetIReport();
}

// ---- host services

void TTask::AddPendingFile(const std::string& path) {
  if (path.empty()) return;
  // Keeps each path listed once, in any case, and moves a repeated one to the end: adding "A" to
  // "a", "b" leaves "b", "A".
  RemovePendingFile(path);
  PendingFiles_.push_back(path);
}

bool TTask::RemovePendingFile(const std::string& path) {
  if (path.empty()) return false;
  auto it = std::find_if(PendingFiles_.begin(), PendingFiles_.end(),
                         [&](const std::string& p) { return text::AnsiSameText(p, path); });
  if (it == PendingFiles_.end()) return false;
  PendingFiles_.erase(it);
  return true;
}

TCodeDictionary& TTask::GetCodeMgr() {
  if (!CodeMgr_) {
    // Assigned before the load, so a GetCodeMgr call made while loading gets this object and does
    // not start a second one.
    CodeMgr_ = std::make_unique<TCodeDictionary>();
    LoadCodeDictionary();
  }
  return *CodeMgr_;
}

TTaskCodeGroup* TTask::FindTaskCodeGroup(const std::string& name) {
  if (name.empty()) return nullptr;
  const std::string key = text::AnsiUpperCase(name);
  if (auto it = CodeGroups_.find(key); it != CodeGroups_.end()) return it->second.get();
  TCode* code = nullptr;
  try {
    code = GetCodeMgr().CodeByName(name);
  } catch (const std::exception&) {
    return nullptr;  // a group that cannot be read is asked again next time
  }
  if (!code) return nullptr;
  // Only groups that were found are kept; an unknown name is looked up again each time. Since the
  // key is upper-case, "abc" and "ABC" give the same wrapper.
  return CodeGroups_.emplace(key, std::make_unique<TTaskCodeGroup>(*code)).first->second.get();
}

ICodeGroup* TTask::FindCodeGroup(const std::string& name) { return FindTaskCodeGroup(name); }

TRpBbq& TTask::GetRpBbq() {
  if (!RpBbq_) {
    RpBbq_ = std::make_unique<TRpBbq>();
    RpBbq_->SetTask(std::make_shared<TTaskPeriodAdapter>(*this));
  }
  return *RpBbq_;
}

bool TTask::IsInitDone() {
  // Without a host the answer is false. The host's reply is compared in lower case, so "True"
  // counts as well.
  if (!CommandHost_) return false;
  return text::AnsiLowerCase(CommandHost_->Execute("GetStates initdone")) == "true";
}

core::Ref<ITask> TTask::GetITask(bool useView) {
  // All callers share one wrapper and one flag: the latest call decides the view mode for earlier
  // holders too.
  Report2UseView_ = useView;
  if (!ITaskRef_) ITaskRef_ = core::Ref<ITask>(new TRpTaskWraper(*this));
  return ITaskRef_;
}

std::string TTask::XxbName() { return XxbProxy_ ? XxbProxy_->RptName : std::string(); }

std::string TTask::UserNameCell() { return GetOption("UserNameCell"); }

std::string TTask::ReportKind(const std::string& reportName) {
  const std::string key = text::AnsiUpperCase(reportName);
  // Unlike FindReportProxy this also names the type of analysis reports; an unknown name gives ''.
  if (auto it = FindInList(ReportList_, key); it != ReportList_.end()) return it->second->RptType;
  if (auto it = FindInList(AddedReports_, key); it != AddedReports_.end())
    return it->second->RptType;
  return {};
}


bool TTask::IsCellHiddenByPermission(const std::string& reportName,
                                     const std::string& cellName) {
  return !AllRights() && Permission_->IsCellHidden(reportName, cellName);
}

bool TTask::HasLockProcessor() { return LockProcessor_->LockInfo() != nullptr; }
std::string TTask::LockModeOperatorId() { return LockProcessor_->ModeOperatorId(); }
std::string TTask::LockMode() { return LockProcessor_->Mode(); }
bool TTask::IsCellLockedByProcessor(const std::string& reportName, const std::string& idText) {
  return LockProcessor_->IsCellLocked(reportName, idText);
}

const win::Picture* TTask::GetImage(const std::string& name) {
  const std::string key = text::AnsiUpperCase(name);
  auto it = Images_.find(key);
  if (it == Images_.end()) {
    std::unique_ptr<win::Picture> picture;
    // The name is joined to the image folder only if ConfineName yields a path; otherwise no file
    // is opened and the result is none.
    if (auto path = text::ConfineName(TaskDir + "\\_Resource\\image", name)) {
      win::Picture loaded = win::LoadPictureFile(text::LocalPath(*path));
      if (loaded.kind != win::PictureKind::None)
        picture = std::make_unique<win::Picture>(loaded);
    }
    // A failed load is stored as an empty entry, so the file is not tried again until FreeImages.
    // The cache owns the picture, and callers only borrow the pointer.
    it = Images_.emplace(key, std::move(picture)).first;
  }
  return it->second.get();
}

}  // namespace tw::model
