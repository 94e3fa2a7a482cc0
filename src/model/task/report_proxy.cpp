/*
 * Ties one report entry of a task to its report object, its record set and the values in its
 * cells. The report is loaded from its file on demand, then named, wired to the task and kept. The
 * record set arrives separately, through SetDataset or DefineDataset. LoadData and SaveData carry
 * values between the two, finding the row by the key the task makes from bbq, id and type_. Many
 * methods do nothing or return a neutral result while the report or the record set is absent, so
 * the order of loading matters.
 */
#include "model/task/report_proxy.h"

#include <optional>
#include <typeinfo>

#include "core/exception.h"
#include "core/folder_funcs.h"
#include "core/key_value.h"
#include "core/string_map.h"
#include "core/text_loader.h"
#include "model/api/task_interfaces.h"
#include "model/cell.h"
#include "model/cells/file_cells.h"
#include "model/defs/dataset.h"
#include "model/report/analysis_areas.h"
#include "model/report/analysis_report.h"
#include "model/report/data_report.h"
#include "model/report/report_draw.h"
#include "model/report/report_managers.h"
#include "model/task/bbh_browser.h"
#include "model/task/data/report_data_factory.h"
#include "model/task/data/report_dataset_def.h"
#include "model/task/task.h"
#include "model/task/data/xxb.h"
#include "model/task/calc/task_engine.h"
#include "model/wrappers/report_wraper.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"

namespace tw::model {
namespace {

// The report's data cells in order.
template <typename Fn>
void ForEachDataCell(TReport& report, Fn fn) {
  for (int i = 0; i < report.getDataCellCount(); ++i)
    if (TDataCell* cell = report.getDataICell(i)) fn(*cell);
}

// Another unit's values come: the file cells let go of their files without deleting them.
void DetachFileCells(TReport& report) {
  ForEachDataCell(report, [](TDataCell& cell) {
    if (!cell.IsFileCell()) return;
    if (auto* file = dynamic_cast<TFileCellImpl*>(cell.Holder())) file->DetachFile();
  });
}

// Guards access to fields a table may lack; a record set without metadata counts as having none.
bool HasField(IDataset& dataset, const std::string& name) {
  TFieldInfo info;
  return dataset.GetMetaData() && dataset.GetMetaData()->getFieldInfoByName(name, &info);
}

}  // namespace

bool IsDataReportType(const std::string& type) {
  return type == kXxbType || type == kBasicType || type == kPlanarType;
}

bool IsHiddenAnalysisType(const std::string& type) {
  // The comparison is exact, and the words differ in case: some start with "RPType_", others with
  // "RpType_".
  return type == "RPType_FormatCal" || type == "RPType_Cal" || type == "RpType_QueryList" ||
         type == "RpType_HoriList" || type == "RpType_FloatFormatCal";
}

TReportProxy::TReportProxy(TTask& task, std::string name, std::string type, std::string caption,
                           std::string alias, std::string grp, std::string fileName)
    : Grp(std::move(grp)),
      RptType(std::move(type)),
      Alias(std::move(alias)),
      RptName(text::AnsiUpperCase(name)),
      Caption(std::move(caption)),
      FileName(std::move(fileName)),
      Task_(&task) {}

TReportProxy::~TReportProxy() {
  // The hook set by NewDataset captures this proxy, and the counted record set may outlive it.
  // Without this reset, a later row deletion would call into a destroyed object.
  if (Dataset_) Dataset_->SetOnBeforeDelete(nullptr);
}

int TReportProxy::GetFieldOffset() const { return ReportFieldOffset(RptType); }

bool TReportProxy::IsXxb() const { return RptType == kXxbType; }
bool TReportProxy::IsPlanar() { return RptType == kPlanarType; }
bool TReportProxy::IsView() const { return RptType == kViewType; }

// ---- report object

std::string TReportProxy::ReportFilePath() const {
  // A FileName that cannot be confined to the task folder gives no path and raises, so loading and
  // saving by this path stop before any file is opened.
  std::optional<std::string> path = text::ConfineName(Task_->TaskDir, FileName);
  if (!path) throw core::Exception("报表文件名不合法:" + FileName);
  return std::move(*path);
}

// Loads at first use and returns a pointer the proxy keeps owning. If loading throws, Report_
// stays empty and the next call tries again.
TReport* TReportProxy::GetReport() {
  if (!Report_) {
    TTaskReportLoader loader(Task_, *this);
    LoadReport(&loader);
  }
  return Report_.get();
}

// A report already loaded is kept, even when another fileName is passed. An empty fileName means
// the entry's own file, and without a loader a temporary one does the work.
void TReportProxy::LoadReport(TTaskReportLoader* loader, const std::string& fileName) {
  if (Report_) return;
  const std::string path = fileName.empty() ? ReportFilePath() : fileName;
  std::unique_ptr<TReport> report;
  if (loader) {
    report = loader->Load(path);
  } else {
    TTaskReportLoader own(Task_, *this);
    report = own.Load(path);
  }
  AdoptReport(std::move(report));
}

// Takes ownership and makes the loaded report part of the task: the entry's name replaces the
// report's own, display conditions are read from its properties, and the hooks are set. A null
// report leaves the proxy unloaded.
void TReportProxy::AdoptReport(std::unique_ptr<TReport> report) {
  Report_ = std::move(report);
  if (!Report_) return;
  Report_->Name = RptName;
  const core::TStringMap& options = Report_->Properties();
  DispConditionZz = options.getValueDef("dispcondition.zz", "");
  DispConditionHz = core::UnescapeAttrValue(options.getValueDef("dispcondition.hz", ""));
  IsAutoSum = options.getBool("IsAutoSum", true);
  WireReport();
  // A basic report (most of a task's) is told apart without a failing cast.
  if (typeid(*Report_) == typeid(TDataReport)) return;
  if (auto* xxb = dynamic_cast<TXXb*>(Report_.get())) {
    xxb->Task = Task_;
    const std::string userNameCell = Task_->GetOption("UserNameCell");
    // Set only when the task names a cell, so an empty option leaves the report's own setting
    // alone.
    if (!userNameCell.empty()) xxb->SetUserNameCell(userNameCell);
  }
}

void TReportProxy::WireReport() {
  TReport& report = *Report_;
  report.SetHost(Task_);
  // The hooks below capture the plain task pointer, not the proxy, so the task has to outlive the
  // report and its drawing.
  TTask* task = Task_;
  TReportDraw& draw = report.GetDraw();
  draw.DisplayTextHook = [task](TContextCell& cell, std::string& text) {
    task->OnFormatDisplayText(cell, text);
  };
  draw.PaintHook = [task](ui::TCanvas& canvas, TContextCell& cell, const std::string&,
                          bool& goOn, int state, int, int stage, const view::TRect&) {
    task->OnPaintCell(canvas, cell, goOn, static_cast<uint32_t>(state), stage);
  };
  draw.VisibilityHook = [task](TReportDraw& drawing, int kind, bool& visible, int index) {
    task->RowColVisibleCallback(drawing, kind, visible, index);
  };
  // The report starts out as its own value source; ReportData returns whatever is bound here or
  // later.
  if (auto* data = dynamic_cast<TDataReport*>(&report)) data->BindData(data);
  task->Engine().WireReport(report);
  if (IReportExpMgr* mgr = report.GetExpMgr())
    mgr->SetFormulaEnabledHandler([task, &report](const TDataCell& cell, bool& enabled) {
      task->IsCellFormulaEnabled(report, cell, enabled);
    });
}

// A TXXb made here has no Task yet; AdoptReport sets it, so the object must pass through there
// before it is used with the task.
std::unique_ptr<TReport> TReportProxy::MakeTaskReport(const std::string& typeWord) {
  if (typeWord == kXxbType) return std::make_unique<TXXb>();
  return MakeAnalysisReport(typeWord);
}

// Created at first use, so callers get a reference and need no null test.
TFxqs& TReportProxy::Fxqs() {
  if (!Fxqs_) Fxqs_ = std::make_unique<TFxqs>();
  return *Fxqs_;
}

void TReportProxy::ReadAnalysisAreas(const std::string& content) { Fxqs().ReadText(content); }

// Goes by the class of the loaded object, whereas IsPlanar goes by the type word; this is null
// while no report is loaded, even for a planar entry.
TReport2* TReportProxy::GetPlanarReport() const { return dynamic_cast<TReport2*>(Report_.get()); }

bool TReportProxy::IsDefinitionModified() const {
  auto* data = dynamic_cast<TDataReport*>(Report_.get());
  return data && data->DefinitionChanged();
}

bool TReportProxy::HasChangedData() const {
  // Other types report no changes here, even if their object is a TDataReport.
  if (RptType != kXxbType && RptType != kBasicType) return false;
  auto* data = dynamic_cast<TDataReport*>(Report_.get());
  return data && data->Modified();
}

// A report that was not loaded has nothing to write, so its file stays as it is. The change flags
// are cleared after the saver returns: if it throws, the report still counts as changed.
void TReportProxy::SaveReport(TReportDraw* drawing, TTaskReportSaver* saver) {
  if (!Report_ || FileName.empty()) return;
  const std::string path = ReportFilePath();
  std::unique_ptr<TTaskReportSaver> own;
  if (!saver) {
    own = std::make_unique<TTaskReportSaver>(*Report_, *this);
    saver = own.get();
  }
  std::string folder, name;
  text::SplitPath(path, &folder, &name);
  // The folder has to exist before the saver writes into it.
  core::ForceDir(folder);
  // The saver copies the old file to its backup and writes beside it before replacing it.
  saver->SaveToFile(path);
  if (drawing) drawing->Changed = false;
  if (Report_->HasDraw()) Report_->GetDraw().Changed = false;
  // Clears only the definition flag. Changed cell values are a separate state, which SaveData
  // resets.
  if (auto* data = dynamic_cast<TDataReport*>(Report_.get())) data->SetDefinitionChanged(false);
}

core::Ref<IReport> TReportProxy::GetIReport() {
  // Made once over this proxy and kept, so later callers share the same wrapper.
  if (!ReportIntf_) ReportIntf_ = core::Ref<IReport>(new TRpReportWraper(*this));
  return ReportIntf_;
}

// ---- record set

void TReportProxy::SetDataset(const core::Ref<IDataset>& dataset) {
  // Setting the same record set again is a no-op and does not reach the fixed data.
  if (dataset.get() == Dataset_.get()) return;
  Dataset_ = dataset;
  if (IRpData* data = GetFixedData()) data->SetDataset(dataset);
}

core::Ref<IDataset> TReportProxy::NewDataset() {
  core::Ref<IDataset> dataset = TDefineRpDataset::CreateDataset();
  // Lets the proxy recycle a row's local files before the row goes. The callback holds this proxy,
  // which is why the destructor takes it off again.
  dataset->SetOnBeforeDelete([this] { OnBeforeDeleteRow(); });
  return dataset;
}

// Needs a loaded report and runs only while there is no record set, so a second call changes
// nothing. A set passed in, such as one from DefineDatasetFields, keeps its fields and is only
// given the file name; otherwise the fields are defined from the report.
void TReportProxy::DefineDataset(const TDefineRpDataset& definer, core::Ref<IDataset> defined) {
  if (!Report_ || Dataset_) return;
  core::Ref<IDataset> dataset = defined ? defined : NewDataset();
  const std::string fileName = GetDataFileName();
  definer.ForceFolderOf(fileName);
  if (defined)
    dataset->ReservedProc50(fileName);
  else
    definer.DefineFields(Report_.get(), dataset.get(), true, fileName);
  dataset->setTag("MAININDEX");
  // Assigned last, so a failure above leaves the proxy without a record set and the call can be
  // repeated.
  Dataset_ = dataset;
}

// Returns the set without storing it, and passes no file name. It already carries the row deletion
// hook, unlike one from DefineFreshDataset.
core::Ref<IDataset> TReportProxy::DefineDatasetFields(const TDefineRpDataset& definer) {
  if (!Report_) return {};
  core::Ref<IDataset> dataset = NewDataset();
  definer.DefineFields(Report_.get(), dataset.get(), false, std::string());
  return dataset;
}

// Independent of Dataset_, which stays unchanged. The set comes without the deletion hook, so
// deleting its rows does not recycle files. GetReport loads the report if needed.
core::Ref<IDataset> TReportProxy::DefineFreshDataset(const TDefineRpDataset& definer) {
  core::Ref<IDataset> dataset = TDefineRpDataset::CreateDataset();
  definer.DefineFields(GetReport(), dataset.get(), false, std::string());
  dataset->setTag("MAININDEX");
  return dataset;
}

std::string TReportProxy::GetDataFileName() const {
  constexpr std::string_view kFolder = "\\data\\main", kExtension = ".dbf";
  std::string folder, name;
  folder.reserve(Task_->TaskDir.size() + kFolder.size());
  // TaskDir is expected without a closing "\": "D:\T1" and the name "R01" lead to "R01.dbf" in
  // "D:\T1\data\main".
  folder.append(Task_->TaskDir).append(kFolder);
  name.reserve(RptName.size() + kExtension.size());
  name.append(RptName).append(kExtension);
  std::optional<std::string> path = text::ConfineName(folder, name);
  if (!path) throw core::Exception("报表文件名不合法:" + RptName);
  return std::move(*path);
}

// Moves the record set to the found row, so callers that care about the position should use
// SaveRecNo and RestoreRecNo around it. bbh may be null for a mere test and is left unchanged when
// no row matches.
bool TReportProxy::LocateBbh(const std::string& bbq, const std::string& id,
                             const std::string& type_, TBbh* bbh) {
  if (!Dataset_ || !Dataset_->Seek(Task_->MakeBbhKey(bbq, id, type_))) return false;
  if (bbh) ReadBbhFromRow(*Dataset_, bbh);
  return true;
}

void TReportProxy::ReadBbhFromRow(IDataset& dataset, TBbh* bbh) { ReadBbhRow(dataset, bbh); }

std::string TReportProxy::GetRowBbq() {
  return Dataset_ ? Dataset_->GetStringByName("BBQ") : std::string();
}

std::string TReportProxy::GetRowUserName() {
  return Dataset_ ? FieldIfAny(*Dataset_, "USERNAME") : std::string();
}

std::string TReportProxy::GetRowUpid() {
  return Dataset_ ? FieldIfAny(*Dataset_, "UPID") : std::string();
}

// There is one slot, so a nested save overwrites the outer position. -1 stands for no record set,
// and RestoreRecNo ignores anything below 1.
void TReportProxy::SaveRecNo() { SavedRecNo = Dataset_ ? Dataset_->GetRecNo() : -1; }

void TReportProxy::RestoreRecNo() {
  if (Dataset_ && SavedRecNo > 0) Dataset_->SetRecNo(SavedRecNo);
}

// Empties the whole record set, not just the current unit's row, along with the values in the
// report.
void TReportProxy::ClearData() {
  ClearRpDataValues(ReportData());
  if (Dataset_) Dataset_->ClearAll();
}

void TReportProxy::DeleteBbhRows(const std::string& bbq, const std::string& id,
                                 const std::string& type_) {
  if (!Dataset_) return;
  const std::string key = Task_->MakeBbhKey(bbq, id, type_);
  // The rows that replace them take their places: a unit downloaded again and again keeps its
  // table's size.
  Dataset_->DeleteForReplacement(key);
}

// Judges the record set's current row, so the caller has to position it first. One empty field
// makes the row incomplete, while "0" counts as filled and cells without a field name are passed
// over. With no record set or report there is nothing to check, and the answer is true.
bool TReportProxy::IsRowComplete() {
  if (RptType != kXxbType && RptType != kBasicType) return false;
  if (!Dataset_ || !Report_) return true;
  bool complete = true;
  ForEachDataCell(*Report_, [&](TDataCell& cell) {
    const std::string field = cell.GetDbFieldName();
    if (!field.empty() && Dataset_->GetStringByName(field).empty()) complete = false;
  });
  return complete;
}

// Tells whether the key has at least n rows whose ISHJ is not "1", stopping at the nth. With n = 2
// and ISHJ values "", "1", "0", the first counts, the second is skipped and the third gives true.
// The current row moves.
bool TReportProxy::CountUnitRows(IDataset& dataset, const std::string& key, int n) {
  if (n <= 0) return false;
  int found = 0;
  for (bool ok = dataset.Seek(key); ok; ok = dataset.SeekNext(key))
    if (dataset.GetStringByName("ISHJ") != "1" && ++found >= n) return true;
  return false;
}

// ---- values

IRpData* TReportProxy::ReportData() const {
  auto* report = dynamic_cast<TDataReport*>(Report_.get());
  if (!report) return nullptr;
  // Bound data wins over the report's own values, so loading and saving work on the source in use.
  return report->BoundData() ? report->BoundData() : report;
}

IRpData* TReportProxy::GetFixedData() const {
  TReportDataFactory* factory = Task_->ActiveDataFactory();
  return factory ? factory->FindData(RptName) : nullptr;
}

IRpData2* TReportProxy::GetPlanarData() const {
  TReport2* planar = GetPlanarReport();
  return planar ? planar->PlanarData() : nullptr;
}

void TReportProxy::LoadData(const std::string& bbq, const std::string& id,
                            const std::string& type_) {
  // The record set is tested before GetReport, so an entry without one does not load its report
  // from disk for nothing.
  if ((RptType != kXxbType && RptType != kBasicType) || !Dataset_ || !GetReport()) return;
  IRpData* data = ReportData();
  if (!data) return;
  // Must come before the new values: the cells still hold the files of the unit shown until now,
  // and those files have to survive.
  DetachFileCells(*Report_);
  if (Dataset_->Seek(Task_->MakeBbhKey(bbq, id, type_))) {
    ForEachDataCell(*Report_, [&](TDataCell& cell) {
      data->SetStringByName(cell.GetName(), Dataset_->GetStringByName(cell.GetDbFieldName()));
      FillFileCellInfo(cell, *Dataset_);
    });
  } else {
    // No row for this unit: the old values must not stay visible, so they are cleared and the
    // expression manager, if there is one, recalculates. A found row is shown with its values as
    // stored.
    ClearRpDataValues(data);
    if (IReportExpMgr* mgr = Report_->GetExpMgr()) mgr->RecalcCleared();
  }
}

void TReportProxy::LoadCurrentData() {
  LoadData(Task_->CurrentBbq, Task_->CurrentBbh.id, Task_->CurrentBbh.type_);
}

// Both bbq and id are required, but type_ may be empty. The row is updated if the key exists and
// appended otherwise.
void TReportProxy::SaveData(const std::string& bbq, const std::string& id,
                            const std::string& type_) {
  if ((RptType != kXxbType && RptType != kBasicType) || bbq.empty() || id.empty() || !Dataset_ ||
      !Report_)
    return;
  IRpData* data = ReportData();
  if (!data) return;
  try {
    if (!Dataset_->Seek(Task_->MakeBbhKey(bbq, id, type_))) {
      Dataset_->Append();
      // The three parts of the key go into a new row, so that the next Seek for this unit finds it
      // instead of appending another.
      Dataset_->SetStringByName("BBQ", bbq);
      Dataset_->SetStringByName("USERID", id);
      Dataset_->SetStringByName("BTYPE", type_);
    }
    ForEachDataCell(*Report_, [&](TDataCell& cell) {
      Dataset_->SetStringByName(cell.GetDbFieldName(), data->GetStringByName(cell.GetName()));
      // The local copy goes to the cell's detail field, where loading and deleting find it.
      auto* file = dynamic_cast<TFileCellImpl*>(cell.Holder());
      const std::string detail = file ? file->Attr().detailField : std::string();
      if (!detail.empty() && HasField(*Dataset_, detail)) Dataset_->SetStringByName(detail, file->PathText());
    });
    Dataset_->SetStringByName("SHTAG", data->GetShTag() ? "1" : "0");
    Dataset_->Post(true);
  } catch (...) {
    // Drops the half-written row and passes the error on. The modified flag is reset only after a
    // successful Post, so the values still count as unsaved.
    Dataset_->Cancel();
    throw;
  }
  if (auto* report = dynamic_cast<TDataReport*>(Report_.get())) report->SetModified(false);
}

void TReportProxy::SaveCurrentData() {
  SaveData(Task_->CurrentBbq, Task_->CurrentBbh.id, Task_->CurrentBbh.type_);
}

void TReportProxy::CopyRowToData(const TBbh& bbh, const std::string& bbq) {
  auto* report = dynamic_cast<TDataReport*>(Report_.get());
  if (!report) return;
  // Writes to the report's own values even when other data is bound, unlike LoadData. It also
  // handles planar reports and does not load a missing report.
  IRpData& own = *report;
  DetachFileCells(*report);
  if (Dataset_ && Dataset_->Seek(Task_->MakeBbhKey(bbq, bbh.id, bbh.type_))) {
    ForEachDataCell(*report, [&](TDataCell& cell) {
      own.SetStringByName(cell.GetName(), Dataset_->GetStringByName(cell.GetDbFieldName()));
      FillFileCellInfo(cell, *Dataset_);
    });
    if (RptType != kPlanarType) own.SetShTag(Dataset_->GetStringByName("SHTAG") == "1");
    if (RptType == kXxbType) own.SetOption(Dataset_->GetStringByName("OPTION"));
  } else {
    ForEachDataCell(*report, [&](TDataCell& cell) { own.SetStringByName(cell.GetName(), ""); });
  }
  // Copying stored values is not an edit, so the flag is reset after the setters have run.
  report->SetModified(false);
}

// Reads from the row the record set stands on, so the caller seeks first. The cell's own field
// gives the file information, and the detail field, where named and present, gives the stored
// path.
void TReportProxy::FillFileCellInfo(TDataCell& cell, IDataset& dataset) {
  auto* file = dynamic_cast<TFileCellImpl*>(cell.Holder());
  if (!file) return;
  file->SetFileInfoText(dataset.GetStringByName(cell.GetDbFieldName()));
  const std::string detail = file->Attr().detailField;
  if (!detail.empty() && HasField(dataset, detail)) file->SetStoredPath(dataset.GetStringByName(detail));
}

// Runs before a row is deleted, while its fields can still be read. Each file cell's local copy
// goes with the row; the returns inside the lambda skip one cell, not the rest.
void TReportProxy::OnBeforeDeleteRow() {
  if (!Report_ || !Dataset_) return;
  ForEachDataCell(*Report_, [&](TDataCell& cell) {
    auto* file = dynamic_cast<TFileCellImpl*>(cell.Holder());
    if (!file) return;
    // The row keeps the local copy's path in the cell's file field (its detail field), as
    // loading the row reads it.
    std::string field = file->Attr().detailField;
    if (field.empty()) field = file->GetFileFieldName();
    if (!HasField(*Dataset_, field)) return;
    const std::string relative = Dataset_->GetStringByName(field);
    if (relative.empty()) return;
    // The pending entry is dropped first, and also when the path then fails the folder test, so
    // the task does not keep a file whose row is gone.
    Task_->RemovePendingFile(relative);
    // A stored path that would leave the task folder is never touched.
    if (std::optional<std::string> path = text::ConfineName(Task_->TaskDir, relative))
      core::RecycleFile(*path);
  });
}

void TReportProxy::ReloadData() {
  if (RptType == kPlanarType) {
    // Planar data is only sorted again from the rows it holds; the other types go back to the
    // record set for the current unit.
    if (IRpData2* rows = GetPlanarData()) rows->Resort();
    return;
  }
  LoadCurrentData();
}

}  // namespace tw::model
