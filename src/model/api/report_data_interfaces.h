#pragma once
// Row-level access to the record set of one report (IReportData) and its extension for
// variable-length reports (IReportData2). "Notify change" below means: the report's task is
// asked for the report object by name (ITask.FindReportObject), so that the task's
// report-mapping handler runs. Field access by an unknown name or an index out of range raises
// what the record set raises; writing with no current row raises "数据库中记录数为0！".
#include <string>

#include "core/ref.h"
#include "model/api/interface_types.h"

namespace tw::model {

class IReportData : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{733F7342-B0DF-4E8D-85B5-4934B228137A}");

  virtual void assignFields(const core::Ref<IReportData>& source) = 0;  // does nothing
  // On the information table a name equal (any case) to ITask.GetUserNameCell means "USERNAME".
  virtual std::string getStringByName(const std::string& cl) = 0;
  // Same name mapping, then notify change.
  virtual void setStringByName(const std::string& cl, const std::string& value) = 0;
  // Data field idx (0 is the first data field).
  virtual std::string getStringByIndex(int idx) = 0;
  virtual void setStringByIndex(int idx, const std::string& value) = 0;  // then notify change
  // Record-set field idx; '' for a negative idx, without record set, and when reading raises.
  virtual std::string getCellValueByIndex(int idx) = 0;
  // '' for an empty name or without record set.
  virtual std::string getCellValueByName(const std::string& cl) = 0;
  virtual int GetIntegerByName(const std::string& name) = 0;
  virtual double GetFloatByName(const std::string& name) = 0;
  virtual int GetIntegerByIndex(int i) = 0;  // record-set field i
  virtual double GetFloatByIndex(int i) = 0;
  virtual void SetIntegerByIndex(int i, int value) = 0;
  virtual void SetIntegerByName(const std::string& name, int value) = 0;
  virtual void SetFloatByIndex(int i, double value) = 0;
  virtual void SetFloatByName(const std::string& name, double value) = 0;
  // Type letter of the report's i-th data cell.
  virtual char GetDataCellType(int i) = 0;
  // Number of data cells, taken when the wrapper is made.
  virtual int getFieldCount() = 0;
  virtual std::string getOption() = 0;  // "OPTION", trimmed
  virtual std::string getShTag() = 0;   // "SHTAG", trimmed
  virtual void setOption(const std::string& value) = 0;  // then notify change
  virtual void setShTag(const std::string& value) = 0;   // then notify change
  // Information table only (no effect / '' elsewhere).
  virtual void setUpid(const std::string& aupid) = 0;
  virtual std::string getUpid() = 0;
  virtual void setUsername(const std::string& aUsername) = 0;
  virtual std::string getUsername() = 0;
  virtual std::string getAllReportShTag() = 0;  // the row's "OPTION"
  virtual void setAllReportShTag(const std::string& value) = 0;  // does nothing
  virtual void setUserid(const std::string& auserid) = 0;  // then notify change
  virtual std::string getUserid() = 0;
  virtual void setBtype(const std::string& abtype) = 0;  // then notify change
  virtual std::string getBtype() = 0;
  virtual void setBbq(const std::string& bbq) = 0;  // then notify change
  virtual std::string getBbq() = 0;
  virtual int GetBookMark() = 0;  // current record number
  virtual bool gotoBookmark(int bm) = 0;
  // Appends a row for a unit; true.
  virtual bool addBbh(const std::string& bbq, const std::string& id, const std::string& type_,
                      const std::string& name) = 0;
  // By the unit key; false without record set.
  virtual bool seekBbh(const std::string& bbq, const std::string& id,
                       const std::string& type_) = 0;
  virtual void post(bool flag) = 0;  // the record set's Post, then notify change
  // "delete": marks the report's data changed, deletes the current row, then notify change.
  virtual void delete_() = 0;
  // First / next row whose key begins with the period.
  virtual bool firstBbh(const std::string& abbq) = 0;
  virtual bool nextBbh(const std::string& abbq) = 0;
  // A key prefix on the current index: from the start / after the current row.
  virtual bool Seek(const std::string& Key) = 0;
  virtual bool SeekNext(const std::string& Key) = 0;
  virtual bool rawFirst() = 0;  // clears the key range, first row
  virtual bool rawNext() = 0;
  virtual int MoveBy(int n) = 0;  // rows passed, negative backwards
  virtual int RecordCount() = 0;
  // Period fitted with "-" to 8, parent code fitted with blanks to "useridLen", sought on the
  // current index (the tree index for the information table).
  virtual bool seekChild(const std::string& bbq, const std::string& aupid) = 0;
  virtual bool seekChildNext(const std::string& bbq, const std::string& aupid) = 0;
  virtual bool useTreeTag() = 0;  // "TREEINDEX"; false when the record set has none
  virtual bool useMainTag() = 0;  // "MAININDEX"
  virtual void ReservedProc54() = 0;  // does nothing
  virtual void ReservedProc55() = 0;  // does nothing
  virtual void ReservedProc56() = 0;  // does nothing
  virtual void ReservedProc57() = 0;  // does nothing
  virtual int ReservedInt58() = 0;    // always 0
  virtual void ReservedProc59() = 0;  // does nothing
  virtual void ReservedProc60() = 0;  // does nothing
};

// The unit is the one last given to the four-argument seekBbh; "with total rows" is that call's
// last argument.
class IReportData2 : public virtual IReportData {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{AC4FA1F4-FA7A-4E2B-ACDC-BD4E713D6D67}");

  using IReportData::seekBbh;
  // The unit's first / next row, skipping the total row unless with total rows.
  virtual bool First() = 0;
  virtual bool next() = 0;  // false once a move failed
  // A row with "ISHJ" "0" (not posted), then notify change; true.
  virtual bool AppendRow(const std::string& bbq, const std::string& id,
                         const std::string& type_) = 0;
  virtual bool seekBbh(const std::string& bbq, const std::string& id, const std::string& type_,
                       bool withHj) = 0;
  // With append, a missing total row is appended, posted and sought again.
  virtual bool SeekHjRow(const std::string& bbq, const std::string& id, const std::string& type_,
                         bool append) = 0;
  virtual std::string getHjTag() = 0;                 // "ISHJ"
  virtual void setHjTag(const std::string& value) = 0;  // then notify change
  virtual void clear() = 0;  // deletes every row of the unit, then notify change
};

}  // namespace tw::model
