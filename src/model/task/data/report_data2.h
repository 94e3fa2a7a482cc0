#pragma once
// TReportData2Impl: the rows of a variable-length report for the bound unit. The rows are seen
// through a sorted, filtered view (TmySortDataset) whose key range is the unit's ordinary rows;
// the unit's total row ("ISHJ" "1") is reached with SeekHjRow only.
#include <memory>
#include <string>

#include "model/defs/sort_dataset.h"
#include "model/task/data/report_data.h"

namespace tw::model {

class ICodeGroup;
class TReport2;
class TReportData2Impl;

// A code group seen as the sort order of codes.
class TCodeGroupSortOrder : public SortCodeDictionary {
 public:
  explicit TCodeGroupSortOrder(const ICodeGroup& group) : Group_(&group) {}
  int IndexOfCode(std::string_view code) const override;
  bool HasChildAfter(int index) const override;
  int ParentIndex(int index) const override;

 private:
  const ICodeGroup* Group_;
};

// The view of a variable-length report's rows: fields described by the record set, the code
// order of the report's code cell, and the row filter (SHTAG switches and compiled formulas
// the report evaluates for the row).
class TmySortDataset : public TrpSortDataset {
 public:
  TmySortDataset(core::Ref<IDataset> dataset, TReport2& report);
  ~TmySortDataset() override;

  bool IncludeRow() override { return Accept(); }
  bool FindField(std::string_view name, int& index, int& size, char& type) override;
  void GetCodeInfo(std::string& fieldName, const SortCodeDictionary*& dictionary) override;

  // The current row passes the filter (always, while filtering is off).
  bool Accept();
  // Filtering: the formulas (compiled; empty ones are skipped) and the SHTAG switches: audited
  // keeps rows whose "SHTAG" is not "0", unaudited rows whose "SHTAG" is "0".
  void SetFilter(bool on, std::string condition, std::string formula, bool audited,
                 bool unaudited);

 private:
  TReport2* Report_;
  std::unique_ptr<TCodeGroupSortOrder> CodeOrder_;
  bool Filtering_ = false;
  std::string Condition_, Formula_;
  bool OnlyAudited_ = false, OnlyUnaudited_ = false;
};

class TReportData2Impl : public TReportDataImpl, public virtual IRpData2 {
 public:
  TReportData2Impl(IReportDataTask& task, TReport2* report, core::Ref<IDataset> dataset);
  ~TReportData2Impl() override;

  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }

  // The view takes the new record set too.
  core::Ref<IDataset> SetDataset(core::Ref<IDataset> dataset) override;

  // The view's range becomes the unit's ordinary rows (none for an empty unit code).
  void BindUnit(const std::string& bbq, const TBbh& bbh) override;
  // Copies the report's sort and filter settings into the view (see the .cpp).
  void ApplySortSettings();

  // IRpData2
  bool GetSorted() override;
  TSortDataset* SetSorted(bool value) override;
  int First() override;
  int Last() override;
  int MoveBy(int n) override;
  void Next() override;
  void Prior() override;
  bool Eof() override;
  bool Bof() override;
  int GetRecNo() override;
  bool SetRecNo(int bookmark) override;
  // The unit's total row; with append a missing one is made (false when that fails).
  bool SeekHjRow(bool append) override;
  // The unit's row with that key (code and key-cell values) in the view.
  bool SeekRow(std::string_view key) override;
  bool IsOptionSet() override;
  // The table's marks are the current row's (the view adds nothing to them).
  TMemTabDataSet* DirectMarks(int* shTag, int* option) override { return MarksStore(shTag, option); }
  // A cell's field of the current row, read straight from the table when the view adds nothing.
  std::string GetStringByIndex(int index) override;
  bool GetFloatIfAnyByIndex(int index, long double* number) override;
  const TMemTabDataSet* DirectField(int index, int* tableField) override;
  long double GetFloatByIndex(int index) override;
  // None for the view's row-number field (read by name it is not written).
  std::optional<int> FieldIndexOf(std::string_view name) override;
  // For a row made by SeekCode: some row of the view holds a child code of this row's code.
  bool HasChildCodeRows() override;
  // The row of a code; with append a missing one is made with "OPTION" "1".
  bool SeekCode(std::string_view code, bool append) override;
  void Delete() override;
  // Deletes every row of the view instead of blanking the current one.
  void ClearValues() override;
  // A new row of the unit ("ISHJ" "0", "SHTAG" and "OPTION" blank), not posted.
  void AppendRow() override;
  void InsertRow() override;
  void Cancel() override;
  void Post() override;
  void Resort() override;
  void ForwardOp33() override;
  void ForwardOp34() override;

  TmySortDataset& View() { return *View_; }
  TReport2& Planar() const { return *Planar_; }

 protected:
  bool EnsureRow() override;
  // Values go through the view (row numbers, the modified mark).
  std::string ReadField(const std::string& name) override;
  void WriteField(const std::string& name, std::string_view value) override;
  std::string ReadField(int field) override;
  void WriteField(int field, std::string_view value) override;
  void NoteWritten() override;

 private:
  void FillNewRow();
  // The table to read a field of the current row from directly; nullptr when the read goes
  // through the view (another kind of record set, the row-number field, no unit bound).
  TMemTabDataSet* DirectStore(int field);

  TReport2* Planar_;
  std::unique_ptr<TmySortDataset> View_;
};

}  // namespace tw::model
