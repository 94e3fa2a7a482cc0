#pragma once
// The top of the model's interface graph: ITask (a loaded task), IReport (one report of a task)
// and IUseridFormat (the task's unit-code format and checks). Each has one implementation, a
// wrapper over a model object; the comments state the behaviour that implementation must have.
// Interfaces pass as counted references, model objects as borrowed pointers the caller never
// frees. A wrapper keeps only borrowed pointers: it must not be used after its task is closed.
// Everything runs on the UI thread. Operations raise what the model operation they call raises.
#include <string>

#include "core/ref.h"
#include "model/api/interface_types.h"
#include "model/defs/print_options.h"
#include "model/defs/task_vocabulary.h"

namespace tw::model {

class IDataset;
class IReport;
class IReportData;
class IReportData2;
class IReportDraw;
class IReportDraw2;
class IContextCell;
class IUseridFormat;

class ITask : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{06822076-DAFC-427B-B5B4-0A213EF97988}");

  virtual std::string getGuid() = 0;
  virtual std::string getMajorVersion() = 0;
  virtual std::string getMinorVersion() = 0;
  virtual std::string getCaption() = 0;
  virtual std::string getName() = 0;
  virtual std::string getTaskdir() = 0;
  virtual TBbqType getBbqtype() = 0;
  // upid, id and name of the current unit.
  virtual std::string getRegUpid() = 0;
  virtual std::string getRegId() = 0;
  virtual std::string getRegName() = 0;
  // rtBase exactly when the registration's registerType code is "0".
  virtual TTaskRegType getRegType() = 0;
  virtual bool isPasswordProtected() = 0;
  // The registration's userName.
  virtual std::string getTaskAdmin() = 0;
  virtual void setRegUpid(const std::string& value) = 0;
  virtual void setRegId(const std::string& value) = 0;
  virtual void setRegName(const std::string& value) = 0;
  // Stores "0" for rtBase, "9" for anything else.
  virtual void setRegType(TTaskRegType value) = 0;
  virtual void setPasswordProtected(bool isprotected) = 0;
  // Sets the registration's userName (the field setRegName sets).
  virtual void setTaskAdmin(const std::string& value) = 0;
  // id equals userName and pw the administrator password, both compared exactly; false when no
  // administrator password is set.
  virtual bool isTaskAdmin(const std::string& id, const std::string& pw) = 0;
  // A copy of the current unit.
  virtual TBbh getBbh() = 0;
  // Adds a unit for a period to the information table; a refusal raises with the reason.
  virtual void addBbh(const std::string& abbq, const std::string& id, const std::string& type_,
                      const std::string& name, const std::string& aupid) = 0;
  // Positions the information table on the unit's row; true when found.
  virtual bool seekBbh(const std::string& abbq, const std::string& id,
                       const std::string& type_) = 0;
  // Walk over the units of the current period (rebuilt when the period changes): firstBbh is
  // true when there is one; nextBbh true while there is one, false without firstBbh.
  virtual bool firstBbh() = 0;
  virtual bool nextBbh() = 0;
  // Period fitted with "-" to 8, unit code fitted with blanks to "useridLen" (default 18), type
  // fitted to 1, joined.
  virtual std::string MakeBbhKey(const std::string& bbq, const std::string& id,
                                 const std::string& type_) = 0;
  virtual std::string getCurrentBbq() = 0;
  // The information table's period list: count and the index-th period ('' out of range).
  virtual int getBbqCount() = 0;
  virtual std::string getBbq(int index) = 0;
  virtual void setCurrentBbq(const std::string& bbq) = 0;
  virtual std::string getBbqDisplayText(const std::string& bbq) = 0;
  // Data reports ("xxb", "basic", "planar") and the other report entries.
  virtual int getReportCount() = 0;
  virtual int getAnalysisReportCount() = 0;
  virtual core::Ref<IReport> getXxb() = 0;
  // Entry (data report count + i).
  virtual core::Ref<IReport> getAnalysisReportbyIndex(int i) = 0;
  // '' when getAnalysisReportbyIndex gives none.
  virtual std::string GetAnalysisReportName(int i) = 0;
  // The i-th entry, data reports first.
  virtual core::Ref<IReport> getReportbyIndex(int i) = 0;
  // Case-insensitive; empty when the task has no such report.
  virtual core::Ref<IReport> getReportByName(const std::string& nm) = 0;
  virtual core::Ref<core::IInterface> ReservedIntf41() = 0;  // always empty
  // A new format object over the task at every call.
  virtual core::Ref<IUseridFormat> getUseridFormat() = 0;
  virtual core::Ref<core::IInterface> ReservedIntf43() = 0;  // always empty
  virtual int ReservedFlag44() = 0;                          // always 0
  virtual TCodeDictionary* getCodeMgr() = 0;
  virtual TRpTaskRegInfo* GetRegInfo() = 0;
  virtual TTask* GetTaskObject() = 0;
  virtual core::TMyInterfacedObject* GetImplementingObject() = 0;
  virtual bool isTaskAdjust() = 0;  // always false
  // The task's script manager, made on first use.
  virtual vcl::TObject* GetScriptMgr() = 0;
  virtual TRpBbq* GetBbqObject() = 0;
  // Planar data through the view; false when the wrapper is made; IReport.getData2 reads it.
  virtual bool getReport2UseView() = 0;
  virtual void setReport2UseView(bool value) = 0;
  virtual std::string getProperty(const std::string& nm) = 0;
  // "useridLen" (any case) gives the unit-code length (default 18); other names the task
  // property map's integer (default 0).
  virtual int getPropertyint(const std::string& nm) = 0;
  virtual bool getPropertyBool(const std::string& nm) = 0;  // default false
  // The loaded report of that name, or the report-mapping handler's answer when one is set.
  virtual TReport* FindReportObject(const std::string& nm) = 0;
  virtual std::string getRptParamValue(const std::string& nm) = 0;
  virtual void setRptParamValue(const std::string& nm, const std::string& value) = 0;
  virtual int ReservedInt60() = 0;  // always 0
  virtual bool HasRelationTask() = 0;
  // True and *kind set when the related task's period-kind text is an integer <= 12 (signed);
  // false and *kind unchanged otherwise.
  virtual bool GetRelationTaskBbqType(const std::string& alias, TBbqType* kind) = 0;
  // Sets the first character of the unit's "OPTION" to "1" or "0"; true when it changed.
  virtual bool SetBbhOptionFlag(const std::string& bbq, const std::string& id,
                                const std::string& type_, bool flag) = 0;
  virtual std::string GetUserNameCell() = 0;
  virtual std::string ReservedText65() = 0;  // always empty
};

class IReport : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{567FA81D-46F6-4CF3-BC9E-7532D9DC1374}");

  virtual std::string getName() = 0;
  virtual std::string getCaption() = 0;
  virtual std::string getAlias() = 0;
  virtual std::string getType() = 0;
  virtual std::string GetGroup() = 0;
  virtual bool isReport2() = 0;     // type "planar"
  virtual bool isXxb() = 0;         // type "xxb"
  virtual bool isDataReport() = 0;  // "xxb", "basic" or "planar"
  // A different record set: returns the current one, installs dataset and drops the cached data
  // wrappers. The same one: returns empty and changes nothing.
  virtual core::Ref<IDataset> SwapData(const core::Ref<IDataset>& dataset) = 0;
  // Planar: getData2; otherwise the cached data wrapper.
  virtual core::Ref<IReportData> getData() = 0;
  // Empty unless planar; the view wrapper when the task's use-view flag is set.
  virtual core::Ref<IReportData2> getData2() = 0;
  virtual core::Ref<core::IInterface> ReservedIntf14(const std::string& name) = 0;  // empty
  virtual core::Ref<core::IInterface> ReservedIntf15(const std::string& name) = 0;  // empty
  virtual core::Ref<IReportDraw> getDraw() = 0;
  virtual core::Ref<IReportDraw2> getDraw2() = 0;  // empty unless planar
  virtual std::string getStructureHash() = 0;
  virtual int getDataCellCount() = 0;
  virtual TRpDataCellInfo getDataCellInfoByIndex(int i) = 0;
  // True when nm names a data cell; then fills *info when info is given.
  virtual bool getDataCellInfoByName(const std::string& nm, TRpDataCellInfo* info) = 0;
  // The i-th data cell's type letter is A, G, M or X.
  virtual bool IsBlobDataCell(int i) = 0;
  virtual int getCellCount() = 0;
  virtual core::Ref<IContextCell> getICellByIndex(int i) = 0;
  // "report->cell", data cell names, A1 names.
  virtual core::Ref<IContextCell> getICellByName(const std::string& nm) = 0;
  virtual core::Ref<IContextCell> getICellByRowCol(int row, int col) = 0;  // 0-based
  // Empty when there is no such data cell.
  virtual core::Ref<IContextCell> getDataICell(int i) = 0;
  virtual TReportProxy* GetReportProxy() = 0;
  virtual core::TMyInterfacedObject* GetImplementingObject() = 0;
  virtual TrpfPrintOption getPrintOption() = 0;
  // Marks the report's data changed, then replaces the options.
  virtual void setPrintOption(const TrpfPrintOption& value) = 0;
  virtual TrpfInsertPrintOption GetInsertPrintOption() = 0;
  virtual void SetInsertPrintOption(const TrpfInsertPrintOption& value) = 0;
  virtual std::string getProperty(const std::string& nm) = 0;
  // "Tabfmt" (any case) reads the task's property map; default 0.
  virtual int getPropertyInt(const std::string& nm) = 0;
  // "Automultisum" reads "D2SubHJ", "isvisible" gives IsVisible (names in any case); default
  // false.
  virtual bool getPropertyBool(const std::string& nm) = 0;
  // "NULL" becomes '', the one-character result of code 3 becomes "ERR".
  virtual std::string calcHzExp(const std::string& hzexp) = 0;
  // Raises "表达式错误:" + exp for an invalid formula.
  virtual std::string ZzToHz(const std::string& exp) = 0;
  virtual core::Ref<ITask> getTask() = 0;
  virtual bool HasHjRow() = 0;
  virtual int GetHjRow() = 0;  // -1 unless planar
  virtual core::Ref<IReport> GetBasicReport() = 0;
  virtual int ReservedInt43() = 0;  // always 0
  virtual void HidePrintRowsCols() = 0;
  virtual void RestoreHiddenRowsCols() = 0;
  virtual void setPlanarDataDisplayCondition(const std::string& zzexp) = 0;
  virtual bool IsVisible() = 0;
  virtual int GetFirstDataRow() = 0;  // -1 unless planar
  virtual bool NeedAdjust() = 0;
  virtual std::string GetRowKeyText(const std::string& keys) = 0;
  virtual int GetD2GatherType() = 0;  // 0..255
  virtual bool IsGatherReport2() = 0;
  // Names in any case: "linkedmasterplanar", "copyDataToDetailReport"; others do nothing and
  // answer ''.
  virtual std::string exeCommand(const std::string& cmd, const std::string& param) = 0;
};

class IUseridFormat : public virtual core::IInterface {
 public:
  static constexpr core::TGUID Guid = core::MakeGuid("{A9A86C3B-7A2E-4378-A692-86C383F6D1D5}");

  virtual int count() = 0;
  virtual int getLength(int i) = 0;
  virtual std::string getCode(int i) = 0;
  virtual bool isIDc(int i) = 0;
  // False for a negative i and for the last segment.
  virtual bool IsSegmentType2(int i) = 0;
  virtual std::string GetSegmentName(int i) = 0;
  virtual std::string GetSegmentText(const std::string& btype, const std::string& upid,
                                     int i) = 0;
  // The check formula's result, unquoted.
  virtual std::string CheckSegment(const std::string& btype, const std::string& upid, int i) = 0;
  virtual bool checkUseridValid(const std::string& userid, const std::string& btype,
                                const std::string& username, const std::string& upid,
                                std::string* errormsg) = 0;
  virtual bool checkUpidValid(const std::string& userid, const std::string& btype,
                              const std::string& username, const std::string& upid,
                              std::string* errormsg) = 0;
  virtual void isBaseUser(const std::string& userid, bool* b) = 0;
  virtual bool allowEditUpid() = 0;
  virtual std::string getUseridNote() = 0;
  virtual bool IsFormatDefined() = 0;
  virtual void ReservedProc17() = 0;  // does nothing
};

}  // namespace tw::model
