#pragma once
// The reports that hold values: TDataReport (a fixed form whose values the report engine reads
// through IRpData, answered from the report's own data cells) and TReport2, the
// variable-length ("planar") report whose data row stands for any number of rows of the
// current unit, read through IRpData2, with an optional total row.
#include <string>
#include <vector>

#include "core/ref.h"
#include "model/defs/dataset.h"
#include "model/report/report.h"

namespace tw::model {

class TDataReport : public TReport, public virtual IRpData {
 public:
  TDataReport() : TDataReport("basic") {}
  ~TDataReport() override;

  // The report is owned by its task entry: references do not count.
  int AddRef() override { return 1; }
  int Release() override { return 1; }

  // IRpData from the report's data cells; names no cell has go to the task's record set.
  std::string GetStringByName(std::string_view name) override;
  void SetStringByName(std::string_view name, std::string_view value) override;
  std::string GetStringByIndex(int index) override;
  void SetStringByIndex(int index, std::string_view value) override;
  long double GetFloatByName(std::string_view name) override;
  void SetFloatByName(std::string_view name, double value) override;
  long double GetFloatByIndex(int index) override;
  void SetFloatByIndex(int index, double value) override;
  int GetFieldCount() override { return getDataCellCount(); }
  // Every field of the bound data emptied through the bound data.
  void ClearValues() override;
  bool GetShTag() override { return ShTag_; }
  void SetShTag(bool value) override;
  std::string GetOption() override { return Option_; }
  void SetOption(std::string_view value) override;
  // Does nothing: the values live in the cells.
  core::Ref<IDataset> SetDataset(core::Ref<IDataset> dataset) override;

  // The data the formulas read: the report itself until the task binds its report data.
  void BindData(IRpData* data);
  IRpData* BoundData() const { return BoundData_; }
  bool Modified() const { return Modified_; }
  void SetModified(bool modified) { Modified_ = modified; }
  bool DefinitionChanged() const { return DefinitionChanged_; }
  void SetDefinitionChanged(bool changed) { DefinitionChanged_ = changed; }

 protected:
  explicit TDataReport(std::string type);

 private:
  IRpData* BoundData_ = nullptr;
  bool DefinitionChanged_ = false;
  bool ShTag_ = false;
  std::string Option_;
  bool Modified_ = false;
};

class TReport2 : public TDataReport {
 public:
  TReport2();
  ~TReport2() override;

  bool IsAuditDetailReport() const override;

  // The first row whose column-0 cell is a data cell; -1. Computed once.
  int GetDataRow();
  // Cells beginning on the data row. Computed once.
  int GetDataRowCellCount();
  // The total row: option "hjrow" (from 1), else the last row when the data row is above it;
  // -1 for none.
  int GetHjRow();
  bool HasTotalRow() { return GetHjRow() >= 0; }
  TDataCell* GetCodeCell();
  int GetCodeCellIndex();
  ICodeGroup* GetCodeCellCodeGroup();
  bool IsKeyCell(const std::string& name) const;
  std::string GetKeyCellsText() const;
  bool IsKeyUnique() const;
  bool HasPDateField() const { return FindCellByDbFieldName("PDATE") != nullptr; }
  bool HasPTagField() const { return FindCellByDbFieldName("PTAG") != nullptr; }
  bool IsFocusRowShown() const;
  void SetAllowManualAddOrDelete(bool allow) { AllowManualAddOrDelete = allow; }
  // Sort and filter settings of the rows, read from the "sort." options on first use. Of its two
  // texts the option text does not set, text1 is the filter formula and text2 its compiled form.
  const TReport2SortInfo& SortInfo();
  void SetSortInfo(const TReport2SortInfo& info);
  // The two switch formulas of the condition text (as written and compiled): while both are
  // set, the condition applies only when the compiled one gives "T".
  std::string ConditionSwitchZz, ConditionSwitchHz;
  // PlanarData and the bound data become the rows.
  void SetPlanarData(IRpData2* data);
  IRpData2* PlanarData() const { return PlanarData_; }

  // Settings read from the options by the report reader.
  std::string CodeCellName;
  bool SubTotals = false;
  std::vector<std::string> KeyCells;
  bool ShowFocusRow = false;
  bool AllowManualAddOrDelete = true;
  std::string OrderConditionZz, OrderConditionHz;
  int MasterRecNo = -1;
  // "hjrow" counted from 1; stores n - 1 for a positive n, other values as given.
  void SetHjRowOption(int value) { HjRowSetting_ = value > 0 ? value - 1 : value; }
  int HjRowSetting() const { return HjRowSetting_; }

 protected:
  std::unique_ptr<TReportDraw> CreateDraw() override;

 private:
  int DataRow_ = -1;
  int DataRowCellCount_ = -1;
  int CodeCellIndex_ = -1;
  TDataCell* CodeCell_ = nullptr;
  int HjRowSetting_ = -1;
  IRpData2* PlanarData_ = nullptr;
  TReport2SortInfo SortInfo_;
  bool SortInfoRead_ = false;
};

}  // namespace tw::model
