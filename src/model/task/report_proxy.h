#pragma once
// TReportProxy: one report entry of a task, loaded or not. It carries the entry's identity
// from the task file, loads the report on first use and wires it to the task, holds the
// report's record set, moves a unit's values between the report and the record set, answers
// the user's rights and the report's visibility, compiles and evaluates formulas in the
// report's context, keeps the sort and filter settings of a variable-length report and turns
// one into a fixed report. UI thread only.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/task/file/task_report_file.h"
#include "model/wrappers/wrapper_life.h"

namespace tw::core {
class IProgress;
}

namespace tw::model {

class IDataset;
class IReport;
class IRpData;
class IRpData2;
class TCell;
class TContextCell;
class TDefineRpDataset;
class TDataCell;
class TFxqs;
class TReport;
class TReport2;
class TReportDraw;
class TTask;
struct TBbh;

// True for the data report types "xxb", "basic", "planar".
bool IsDataReportType(const std::string& type);
// True for the analysis types that are never found by name.
bool IsHiddenAnalysisType(const std::string& type);

class TReportProxy : public IReportEntry {
 public:
  TReportProxy(TTask& task, std::string name, std::string type, std::string caption,
               std::string alias, std::string grp, std::string fileName);
  ~TReportProxy() override;
  TReportProxy(const TReportProxy&) = delete;
  TReportProxy& operator=(const TReportProxy&) = delete;

  // ---- identity
  std::string Grp, RptType, Alias, RptName, Caption, FileName;
  std::string DispConditionZz, DispConditionHz;
  bool IsAutoSum = true;
  bool VisibleState = true;
  int SavedRecNo = -1;
  // The variable-length report this fixed one was converted from ('' for others); its macros
  // use that name.
  std::string ConvertedFrom;
  // The entries of the reports whose link cells show this one (TTask::LinkReportRelations).
  std::vector<TReportProxy*> Relations;

  TTask& Task() const { return *Task_; }
  std::string GetRptName() override { return RptName; }
  // "basic" while the report is written as a fixed one for a conversion.
  std::string GetRptType() override;
  std::string GetCaption() override { return Caption; }
  std::string GetAlias() override { return Alias; }
  std::string GetGrp() const { return Grp; }
  std::string GetGroup() override { return Grp; }
  bool IsXxb() const;
  bool IsDataReport() const { return IsDataReportType(RptType); }
  bool IsNotDataReport() const { return !IsDataReport(); }
  bool IsPlanar() override;
  bool IsView() const;
  int GetFieldOffset() const;

  // ---- report object
  // The report, loaded on first use (a failure raises the reader's message).
  TReport* GetReport();
  // The report when loaded, none before.
  TReport* Report() const { return Report_.get(); }
  bool IsLoaded() const { return Report_ != nullptr; }
  // Loads with the given loader (none: a new one) from fileName (empty: the entry's file);
  // nothing when loaded.
  void LoadReport(TTaskReportLoader* loader, const std::string& fileName = {});
  // Takes a report made elsewhere (a run-time report) as this entry's report.
  void AdoptReport(std::unique_ptr<TReport> report);
  TReport2* GetPlanarReport() const;
  bool IsDefinitionModified() const;
  bool HasChangedData() const;
  // Writes the report file (beside, then renamed; the old file kept as "~.bak"); a failure
  // keeps the old file and raises. Nothing without a loaded report or a file name.
  void SaveReport(TReportDraw* drawing, TTaskReportSaver* saver);
  // The report's IReport wrapper, made on first use and kept.
  core::Ref<IReport> GetIReport();
  // The wrappers over the entry watch this; it ends when the entry goes.
  TLifeWatch LifeWatch() const { return Life_.Watch(); }
  // Made on first need: few reports have analysis areas.
  TFxqs& Fxqs();
  // The report's file as a local-folder path; "报表文件名不合法:" + name when "fn" leaves
  // the task folder.
  std::string ReportFilePath() const;

  // ---- IReportEntry
  std::unique_ptr<TReport> MakeTaskReport(const std::string& typeWord) override;
  void ReadAnalysisAreas(const std::string& content) override;

  // ---- record set
  // A record set from the definer with the report's fields and index tags, file name
  // TaskDir\data\main\NAME.dbf (its folder made); nothing before the report is loaded or
  // when the entry has one. Rows deleted from it take their files to the trash. A record set
  // from DefineDatasetFields for the same report (given as defined) is finished instead.
  void DefineDataset(const TDefineRpDataset& definer, core::Ref<IDataset> defined = {});
  // The record set of DefineDataset before its file is given: its fields and index tags.
  // Raises as DefineDataset does; none before the report is loaded.
  core::Ref<IDataset> DefineDatasetFields(const TDefineRpDataset& definer);
  // A second, file-less record set defined the same way, for batch work.
  core::Ref<IDataset> DefineFreshDataset(const TDefineRpDataset& definer);
  const core::Ref<IDataset>& Dataset() const { return Dataset_; }
  void SetDataset(const core::Ref<IDataset>& dataset);
  // TaskDir\data\main\NAME.dbf; the name confined to the task folder.
  std::string GetDataFileName() const;
  // Puts the record set on the unit's (first) row of the period, for every data report kind;
  // true when there is one. The unit of that row goes to bbh when given (name and parent only
  // from the information table).
  bool LocateBbh(const std::string& bbq, const std::string& id, const std::string& type_,
                 TBbh* bbh = nullptr);
  static void ReadBbhFromRow(IDataset& dataset, TBbh* bbh);
  std::string GetRowBbq();
  // "USERNAME" and "UPID" of the current row; '' for reports other than the information table.
  std::string GetRowUserName();
  std::string GetRowUpid();
  void SaveRecNo();
  void RestoreRecNo();
  void ClearData();
  void DeleteBbhRows(const std::string& bbq, const std::string& id, const std::string& type_);
  bool IsRowComplete();
  static bool CountUnitRows(IDataset& dataset, const std::string& key, int n);

  // ---- values
  void LoadData(const std::string& bbq, const std::string& id, const std::string& type_);
  void LoadCurrentData();
  void SaveData(const std::string& bbq, const std::string& id, const std::string& type_);
  void SaveCurrentData();
  // The unit's row copied into the report's own data (emptied when absent).
  void CopyRowToData(const TBbh& bbh, const std::string& bbq);
  // A picture or attachment cell's file from the current row: its description (the cell's
  // field) and the local copy its detail field names; nothing for other cells.
  void FillFileCellInfo(TDataCell& cell, IDataset& dataset);
  void ReloadData();

  // ---- variable-length rows
  IRpData2* GetPlanarData() const;
  IRpData* GetFixedData() const;
  // The code cell's value and the other key cells' values of the record set's current row,
  // each fitted to its cell's data length; '' for other reports.
  std::string GetPlanarKey();
  // The "PTAG" / "PDATE" fields of a row (record number); nothing when the report has none.
  std::string GetRowPTag(int row);
  bool IsRowPTagSet(int row);
  void SetRowPTag(int row, const std::string& value);
  void SetRowPDate(int row, const std::string& value);
  // Set tags of the unit's ordinary rows go back to "0".
  void ResetPTags(const std::string& bbq, const std::string& id, const std::string& type_);
  // "ROW" and a number (any case) gives the number; anything else -1.
  static int GetRowIndex(const std::string& name);
  // Sort and filter settings of a variable-length report ("对变长表才能设置数据过滤条件" for
  // another report; the Add and Quiet forms ignore other reports). The rows follow at once.
  void SetSortFields(const std::string& text);
  // ";" and "=" pairs: a field's value "!" toggles its direction, "true" ascending, anything
  // else descending; a field not yet listed is appended.
  void AddSortFields(const std::string& text);
  // Raises "表达式错误:" + formula for a formula that does not compile.
  void SetDataFilter(const std::string& formula);
  // A formula that does not compile or is no condition filters nothing.
  void SetDataFilterQuiet(const std::string& formula);
  // A new fixed entry ("COPY" + name) whose data row is repeated for each of the current
  // unit's rows and holds their values; added to the task's run-time reports. Raises
  // "转换变长表:" + name + "失败!" when the copy cannot be written or read.
  TReportProxy& ConvertPlanarToFixed();
  // Writes the report as a "basic" report file.
  void SaveAsBasicFile(const std::string& fileName);

  // ---- rights and visibility
  bool IsVisible();
  bool CanRead();
  bool HasReadRight();
  bool CanWrite();
  bool PermitRead();
  bool PermitWrite();
  bool PermitCellRead(const std::string& cell);
  int GetCellRight(const std::string& cell);
  bool NeedsAdjust();
  bool IsCellUnitAdjust(const std::string& cellName);
  bool AnyLinkedReportVisible();
  bool CalcWithLinkedReports();
  void SetIsAutoSum(bool value);

  // ---- formulas and calculation
  std::string CompileExp(const std::string& formula, bool raiseOnError);
  std::string EvaluateExp(const std::string& formula);
  std::string CalcPostfix(const std::string& postfix);
  // Before-event, the expression manager's pass (then the rows re-sorted), after-event.
  void CalcReport(core::IProgress* progress);
  void Recalc(bool flag);
  // The cells this report's link cells show from other loaded reports are calculated there, in
  // calculation order, and those reports' values saved for the current unit.
  // Sums the rows of the current unit and period into the report's analysis areas.
  void CalcPlanarFxqs();
  void RecalcLinkedTargets();
  void FireBeforeCalc();
  void FireAfterCalc();
  using TContextCellCallback =
      std::function<void(TReport& report, TContextCell& cell, void* data)>;
  void ForEachContextCell(const TContextCellCallback& callback, void* data);

  // The report's data interface the values move through (the bound data, else the report).
  IRpData* ReportData() const;

  // Installed on the record set: the files a row holds go to the trash before the row goes.
  void OnBeforeDeleteRow();

 private:
  void WireReport();
  // An empty record set from the factory whose deleted rows call OnBeforeDeleteRow.
  core::Ref<IDataset> NewDataset();
  TReport2& RequirePlanar();
  void ApplyRowSettings();
  void WriteRowField(int row, const char* field, const std::string& value);
  void FillConvertedRows(TReport2& source, TReport& target);
  static void CopyGridRow(TReport& report, int from, int to);
  void FireCalcEvent(const char* event);

  TTask* Task_;
  std::unique_ptr<TReport> Report_;
  std::unique_ptr<TFxqs> Fxqs_;
  core::Ref<IDataset> Dataset_;
  TLifeToken Life_;
  core::Ref<IReport> ReportIntf_;
  bool ConvertingToBasic_ = false;
};

}  // namespace tw::model
