#pragma once
// The data wrappers of a report: TRpReportWraperData (IReportData) puts field access, unit seeks
// and row edits on the report's record set; TRpReportWraperData2 (IReportData2) adds the row
// walks of a variable-length report's unit, its total row and the clearing of a unit; and
// TRpReportData2ViewImpl reads the rows as the planar report's row view shows them (sorted and
// filtered) instead. The report wrapper makes and caches them. Every call checks that the
// report wrapper still exists.
#include <cstdint>
#include <optional>
#include <string>

#include "core/interfaced_object.h"
#include "model/api/report_data_interfaces.h"
#include "model/defs/task_vocabulary.h"
#include "model/wrappers/wrapper_life.h"

namespace tw::model {

class IDataset;
class IRpData2;

// The report wrapper as the data wrappers see it.
class IDataWraperOwner {
 public:
  virtual ~IDataWraperOwner() = default;
  // The report object (loaded on first use).
  virtual TReport& DataReport() = 0;
  // ITask.MakeBbhKey of the report's task.
  virtual std::string MakeBbhKey(const std::string& bbq, const std::string& id,
                                 const std::string& type_) = 0;
  virtual int UseridLen() = 0;
  // The information table's unit-name cell.
  virtual std::string UserNameCell() = 0;
  virtual std::string CurrentBbq() = 0;
  virtual TBbh CurrentBbh() = 0;
  // After every write: the task's report-mapping handler runs for the report.
  virtual void NotifyChange() = 0;
  virtual void MarkDataChanged() = 0;
  // The row flag the cell wrappers read.
  virtual void SetDataRowCurrent(bool current) = 0;
  // Raises once the report entry is gone (the owner may outlive it while a script holds it).
  virtual void CheckAlive() = 0;
  // A field of the record set's current row was written by name or position.
  virtual void FieldWritten(IDataset& data, const std::string& field) = 0;
};

class TRpReportWraperData : public core::TMyInterfacedObject, public virtual IReportData {
 public:
  // life watches the owner; dataset is the report entry's record set (may be empty).
  TRpReportWraperData(IDataWraperOwner& owner, TLifeWatch life, core::Ref<IDataset> dataset);
  ~TRpReportWraperData() override;

  void assignFields(const core::Ref<IReportData>& source) override;
  std::string getStringByName(const std::string& cl) override;
  void setStringByName(const std::string& cl, const std::string& value) override;
  std::string getStringByIndex(int idx) override;
  void setStringByIndex(int idx, const std::string& value) override;
  std::string getCellValueByIndex(int idx) override;
  std::string getCellValueByName(const std::string& cl) override;
  int GetIntegerByName(const std::string& name) override;
  double GetFloatByName(const std::string& name) override;
  int GetIntegerByIndex(int i) override;
  double GetFloatByIndex(int i) override;
  void SetIntegerByIndex(int i, int value) override;
  void SetIntegerByName(const std::string& name, int value) override;
  void SetFloatByIndex(int i, double value) override;
  void SetFloatByName(const std::string& name, double value) override;
  char GetDataCellType(int i) override;
  int getFieldCount() override;
  std::string getOption() override;
  std::string getShTag() override;
  void setOption(const std::string& value) override;
  void setShTag(const std::string& value) override;
  void setUpid(const std::string& aupid) override;
  std::string getUpid() override;
  void setUsername(const std::string& aUsername) override;
  std::string getUsername() override;
  std::string getAllReportShTag() override;
  void setAllReportShTag(const std::string& value) override;
  void setUserid(const std::string& auserid) override;
  std::string getUserid() override;
  void setBtype(const std::string& abtype) override;
  std::string getBtype() override;
  void setBbq(const std::string& bbq) override;
  std::string getBbq() override;
  int GetBookMark() override;
  bool gotoBookmark(int bm) override;
  bool addBbh(const std::string& bbq, const std::string& id, const std::string& type_,
              const std::string& name) override;
  bool seekBbh(const std::string& bbq, const std::string& id, const std::string& type_) override;
  void post(bool flag) override;
  void delete_() override;
  bool firstBbh(const std::string& abbq) override;
  bool nextBbh(const std::string& abbq) override;
  bool Seek(const std::string& Key) override;
  bool SeekNext(const std::string& Key) override;
  bool rawFirst() override;
  bool rawNext() override;
  int MoveBy(int n) override;
  int RecordCount() override;
  bool seekChild(const std::string& bbq, const std::string& aupid) override;
  bool seekChildNext(const std::string& bbq, const std::string& aupid) override;
  bool useTreeTag() override;
  bool useMainTag() override;
  void ReservedProc54() override {}
  void ReservedProc55() override {}
  void ReservedProc56() override {}
  void ReservedProc57() override {}
  int ReservedInt58() override { return 0; }
  void ReservedProc59() override {}
  void ReservedProc60() override {}

 protected:
  // Raises once the owner or its report entry is gone.
  void CheckAlive();
  // The owner, after the liveness check.
  IDataWraperOwner& Owner();
  // The record set; raises "数据库中记录数为0！" when the entry has none.
  IDataset& Data();
  bool HasData() const { return Dataset_.get() != nullptr; }
  bool IsXxb();
  bool IsPlanar();
  // Sets a record-set field, then notify change.
  void SetField(const char* name, const std::string& value);
  std::string ChildKey(const std::string& bbq, const std::string& aupid);

  core::Ref<IDataset> Dataset_;
  int DataOffset_ = 5;
  int FieldCount_ = 0;

 private:
  IDataWraperOwner* Owner_;
  TLifeWatch Life_;
};

class TRpReportWraperData2 : public TRpReportWraperData, public virtual IReportData2 {
 public:
  TRpReportWraperData2(IDataWraperOwner& owner, TLifeWatch life, core::Ref<IDataset> dataset);

  using TRpReportWraperData::seekBbh;
  bool seekBbh(const std::string& bbq, const std::string& id, const std::string& type_) override;
  bool First() override;
  bool next() override;
  bool AppendRow(const std::string& bbq, const std::string& id,
                 const std::string& type_) override;
  bool seekBbh(const std::string& bbq, const std::string& id, const std::string& type_,
               bool withHj) override;
  bool SeekHjRow(const std::string& bbq, const std::string& id, const std::string& type_,
                 bool append) override;
  std::string getHjTag() override;
  void setHjTag(const std::string& value) override;
  void clear() override;

 protected:
  // Seeks the unit's rows from the start (or after the current row), stepping over a total row
  // unless total rows count.
  bool SeekUnitRow(bool fromStart);
  // Sets the row flag and the positioned flag.
  bool Positioned(bool found);

  std::string UnitKey_;
  std::string Bbq_, Id_, Type_;
  bool WithHj_ = false;
  bool Positioned_ = false;
};

class TRpReportData2ViewImpl : public TRpReportWraperData2 {
 public:
  // view: the planar report's row view (none: the calls that read it raise).
  TRpReportData2ViewImpl(IDataWraperOwner& owner, TLifeWatch life, core::Ref<IDataset> dataset,
                         core::Ref<IRpData2> view);
  ~TRpReportData2ViewImpl() override;

  std::string getStringByName(const std::string& cl) override;
  std::string getStringByIndex(int idx) override;
  bool gotoBookmark(int bm) override;
  bool addBbh(const std::string& bbq, const std::string& id, const std::string& type_,
              const std::string& name) override;
  bool seekBbh(const std::string& bbq, const std::string& id, const std::string& type_) override;
  bool seekBbh(const std::string& bbq, const std::string& id, const std::string& type_,
               bool withHj) override;
  bool First() override;
  bool next() override;
  std::string getHjTag() override;
  void setHjTag(const std::string& /*value*/) override {}
  // Removes the current unit's rows through the view (the only unit the view holds).
  void clear() override;

 private:
  IRpData2& View();
  bool IsCurrentUnit(const std::string& bbq, const std::string& id, const std::string& type_);

  core::Ref<IRpData2> View_;
  bool ViewWithHj_ = false;
  // The index of the total mark's field, read for every record of a walk; found again when the
  // cell binding generation or FieldNamesCount moved on.
  std::optional<int> HjField_;
  uint64_t HjFieldAt_ = 0, HjFieldNames_ = 0;
};

}  // namespace tw::model
