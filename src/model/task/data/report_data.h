#pragma once
// TReportDataImpl: the values of one data report for the bound reporting unit, read and written
// straight in the report's record set row. Binding a unit only remembers it; the first access
// finds the unit's row and appends it when the unit has none.
#include <optional>
#include <string>

#include "core/interfaced_object.h"
#include "model/defs/dataset.h"
#include "model/defs/task_vocabulary.h"

namespace tw::model {

class IReportDataTask;
class TDataReport;
class TMemTabDataSet;

class TReportDataImpl : public core::TMyInterfacedObject, public virtual IRpData {
 public:
  // Raises "unknown rpt" for a missing report.
  TReportDataImpl(IReportDataTask& task, TDataReport* report, core::Ref<IDataset> dataset);
  ~TReportDataImpl() override;

  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }

  // The five overridable operations.
  std::string GetStringByName(std::string_view name) override;
  std::string GetStringByIndex(int index) override;
  core::Ref<IDataset> SetDataset(core::Ref<IDataset> dataset) override;
  void ClearValues() override;
  void ReservedProc18() override {}

  // Writes run the task's report filter first ("OPTION" and "SHTAG" do not). Index 0 is the
  // first cell field.
  void SetStringByName(std::string_view name, std::string_view value) override;
  // Does nothing while the record set has no rows.
  void SetStringByIndex(int index, std::string_view value) override;
  long double GetFloatByName(std::string_view name) override;
  void SetFloatByName(std::string_view name, double value) override;
  long double GetFloatByIndex(int index) override;
  void SetFloatByIndex(int index, double value) override;
  // The report's data cells, counted once.
  int GetFieldCount() override;
  // The record-set index of the name's field, less the cell fields' offset.
  std::optional<int> FieldIndexOf(std::string_view name) override;
  // "SHTAG": "0" is false, any other text true; written "1" or "0".
  bool GetShTag() override;
  void SetShTag(bool value) override;
  bool ExchangeShTag(bool value) override;
  std::string GetOption() override;
  void SetOption(std::string_view value) override;

  // Remembers the unit; its row is found (or appended) on the next access.
  virtual void BindUnit(const std::string& bbq, const TBbh& bbh);

  TDataReport& Report() const { return *Report_; }
  const core::Ref<IDataset>& Dataset() const { return Dataset_; }
  int FieldOffset() const { return FieldOffset_; }
  const std::string& UnitKey() const { return UnitKey_; }
  const std::string& Bbq() const { return Bbq_; }
  const TBbh& Bbh() const { return Bbh_; }
  bool BindPending() const { return BindPending_; }

 protected:
  // Positions the record set on the bound unit's row, appending it when missing. False when
  // there is no row to work on: no unit is bound (an empty unit code gets no row).
  virtual bool EnsureRow();
  // The record-set field of a name: the information table's unit-name cell is "USERNAME", a
  // cell's name gives its field name (DBFieldName), any other name stands for itself.
  std::string FieldName(std::string_view name) const;
  void RunFilter();
  // The record-set index of a field; none when the record set lacks it.
  std::optional<int> RecordSetField(std::string_view field) const;
  // The record-set index of "SHTAG" or "OPTION", found once per record set (-1: by name).
  int MarkField(int which);
  // The record set when it is the in-memory table itself (not a kind of it): its current row is
  // then read straight, without the calls through the interfaces. Found once per record set.
  TMemTabDataSet* Store();
  // "OPTION" begins with "1".
  bool OptionFlagged();
  // The table and mark fields the marks are read straight from (none when not the in-memory
  // table), once the row is ensured; none without a row.
  TMemTabDataSet* MarksStore(int* shTag, int* option);
  // The text of "SHTAG" (0) or "OPTION" (1) through the record set's interface.
  std::string ReadMark(int which);
  // Where values are read and written: the record set's current row here, the row view for
  // variable-length reports. Field indexes count every field of the record set.
  virtual std::string ReadField(const std::string& name);
  virtual void WriteField(const std::string& name, std::string_view value);
  virtual std::string ReadField(int field);
  virtual void WriteField(int field, std::string_view value);
  // A number was written into the current row behind the reader's back.
  virtual void NoteWritten() {}

  IReportDataTask* Task_;
  TDataReport* Report_;
  core::Ref<IDataset> Dataset_;
  int FieldCount_ = -1;
  int FieldOffset_ = 5;
  bool BindPending_ = false;
  std::string UnitKey_;
  std::string Bbq_;
  TBbh Bbh_;
  bool IsXxb_ = false;

 private:
  // Finds the mark fields and the store of a record set not seen before.
  void ResolveRecordSet();

  // The record set the mark fields were found in, their indexes ("SHTAG", "OPTION") and the
  // record set as the in-memory table (nullptr for any other kind).
  const IDataset* MarksOf_ = nullptr;
  int MarkFields_[2] = {-1, -1};
  TMemTabDataSet* Store_ = nullptr;
};

}  // namespace tw::model
