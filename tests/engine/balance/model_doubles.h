/*
 * Supplies do-nothing bases for the two model interfaces the balance code talks to. A method that
 * returns something yields a value-initialized result: false, 0, a null pointer, an empty string
 * or an empty Ref. Setters drop their argument, so nothing written can be read back. No method
 * calls another to work out its answer, which means related methods must be overridden together.
 * The two classes differ in lifetime: reports are reference counted, tasks are not.
 */
#pragma once
// Model interfaces for engine tests: ReportDouble and TaskDouble answer every operation with an
// empty value, so a test overrides only what the code under test reads.
#include <string>

#include "core/interfaced_object.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/dataset.h"

namespace tw::engine::testing {

using namespace tw::model;

// Base for a report that lives on the heap and is held through core::Ref. Unless overridden it is
// of no kind, invisible, without cells and in need of no adjustment, so code that filters reports
// passes over it.
class ReportDouble : public core::TMyInterfacedObject, public virtual IReport {
 public:
  // Passing true turns reference counting on, in contrast to TaskDouble. Such a report must
  // therefore be created with new and given to a Ref, not placed on the stack.
  ReportDouble() : TMyInterfacedObject(true) {}
  // AddRef and Release are forwarded so that a call through IReport and one through the
  // implementing object work on the same count.
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  std::string getName() override { return {}; }
  std::string getCaption() override { return {}; }
  std::string getAlias() override { return {}; }
  std::string getType() override { return {}; }
  std::string GetGroup() override { return {}; }
  bool isReport2() override { return {}; }
  bool isXxb() override { return {}; }
  bool isDataReport() override { return {}; }
  // Ignores the record set passed in and reports no previous one. A test that switches data must
  // override this and hand back the old set, as ProxyReport does, or the caller has nothing to
  // restore.
  core::Ref<IDataset> SwapData(const core::Ref<IDataset>&) override { return {}; }
  core::Ref<IReportData> getData() override { return {}; }
  core::Ref<IReportData2> getData2() override { return {}; }
  core::Ref<core::IInterface> ReservedIntf14(const std::string&) override { return {}; }
  core::Ref<core::IInterface> ReservedIntf15(const std::string&) override { return {}; }
  core::Ref<IReportDraw> getDraw() override { return {}; }
  core::Ref<IReportDraw2> getDraw2() override { return {}; }
  std::string getStructureHash() override { return {}; }
  // The counts are 0, so loops over cells do not run. Overriding a count alone is not enough: the
  // lookups by index would still answer with empty cells.
  int getDataCellCount() override { return {}; }
  TRpDataCellInfo getDataCellInfoByIndex(int) override { return {}; }
  // False means not found, and the output argument is left untouched, so callers must not read it
  // after this answer.
  bool getDataCellInfoByName(const std::string&, TRpDataCellInfo*) override { return {}; }
  bool IsBlobDataCell(int) override { return {}; }
  int getCellCount() override { return {}; }
  core::Ref<IContextCell> getICellByIndex(int) override { return {}; }
  core::Ref<IContextCell> getICellByName(const std::string&) override { return {}; }
  core::Ref<IContextCell> getICellByRowCol(int, int) override { return {}; }
  core::Ref<IContextCell> getDataICell(int) override { return {}; }
  TReportProxy* GetReportProxy() override { return {}; }
  TrpfPrintOption getPrintOption() override { return {}; }
  void setPrintOption(const TrpfPrintOption&) override {}
  TrpfInsertPrintOption GetInsertPrintOption() override { return {}; }
  void SetInsertPrintOption(const TrpfInsertPrintOption&) override {}
  // The three property getters are independent. Overriding the text form does not change what the
  // int and bool forms return.
  std::string getProperty(const std::string&) override { return {}; }
  int getPropertyInt(const std::string&) override { return {}; }
  bool getPropertyBool(const std::string&) override { return {}; }
  // These conversions return an empty string, not their input, so a test whose code converts names
  // or expressions has to override them.
  std::string calcHzExp(const std::string&) override { return {}; }
  std::string ZzToHz(const std::string&) override { return {}; }
  // The empty Ref means that a report does not know its task by default; code that goes from
  // report to task needs an override.
  core::Ref<ITask> getTask() override { return {}; }
  bool HasHjRow() override { return {}; }
  int GetHjRow() override { return {}; }
  core::Ref<IReport> GetBasicReport() override { return {}; }
  int ReservedInt43() override { return {}; }
  void HidePrintRowsCols() override {}
  void RestoreHiddenRowsCols() override {}
  void setPlanarDataDisplayCondition(const std::string&) override {}
  bool IsVisible() override { return {}; }
  int GetFirstDataRow() override { return {}; }
  bool NeedAdjust() override { return {}; }
  std::string GetRowKeyText(const std::string&) override { return {}; }
  int GetD2GatherType() override { return {}; }
  bool IsGatherReport2() override { return {}; }
  std::string exeCommand(const std::string&, const std::string&) override { return {}; }
  // The one answer in this class that is not empty: it gives access to the object behind the
  // interface.
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
};

class TaskDouble : public core::TMyInterfacedObject, public virtual ITask {
 public:
  // Uncounted: a test owns its task.
  TaskDouble() = default;
  // Both still forward to the base although the task is not counted, so a task may be wrapped in a
  // core::Ref for a call without the Ref deleting it.
  int AddRef() override { return TMyInterfacedObject::AddRef(); }
  int Release() override { return TMyInterfacedObject::Release(); }
  std::string getGuid() override { return {}; }
  std::string getMajorVersion() override { return {}; }
  std::string getMinorVersion() override { return {}; }
  std::string getCaption() override { return {}; }
  std::string getName() override { return {}; }
  std::string getTaskdir() override { return {}; }
  TBbqType getBbqtype() override { return {}; }
  std::string getRegUpid() override { return {}; }
  std::string getRegId() override { return {}; }
  std::string getRegName() override { return {}; }
  TTaskRegType getRegType() override { return {}; }
  bool isPasswordProtected() override { return {}; }
  std::string getTaskAdmin() override { return {}; }
  // The registration setters keep nothing; the matching getters above go on returning empty
  // values.
  void setRegUpid(const std::string&) override {}
  void setRegId(const std::string&) override {}
  void setRegName(const std::string&) override {}
  void setRegType(TTaskRegType) override {}
  void setPasswordProtected(bool) override {}
  void setTaskAdmin(const std::string&) override {}
  bool isTaskAdmin(const std::string&, const std::string&) override { return {}; }
  TBbh getBbh() override { return {}; }
  void addBbh(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) override {}
  // Seek, first and next all answer false, so a walk over the entries ends before its first step.
  bool seekBbh(const std::string&, const std::string&, const std::string&) override { return {}; }
  bool firstBbh() override { return {}; }
  bool nextBbh() override { return {}; }
  // Each combination of arguments gives the same empty key, so keys from this double cannot tell
  // entries apart.
  std::string MakeBbhKey(const std::string&, const std::string&, const std::string&) override { return {}; }
  std::string getCurrentBbq() override { return {}; }
  int getBbqCount() override { return {}; }
  std::string getBbq(int) override { return {}; }
  void setCurrentBbq(const std::string&) override {}
  std::string getBbqDisplayText(const std::string&) override { return {}; }
  // A count of 0 goes with the null reports returned below. A task that offers reports overrides
  // the count and the lookups together, as ModelTask does.
  int getReportCount() override { return {}; }
  int getAnalysisReportCount() override { return {}; }
  core::Ref<IReport> getXxb() override { return {}; }
  core::Ref<IReport> getAnalysisReportbyIndex(int) override { return {}; }
  std::string GetAnalysisReportName(int) override { return {}; }
  core::Ref<IReport> getReportbyIndex(int) override { return {}; }
  core::Ref<IReport> getReportByName(const std::string&) override { return {}; }
  core::Ref<core::IInterface> ReservedIntf41() override { return {}; }
  core::Ref<IUseridFormat> getUseridFormat() override { return {}; }
  core::Ref<core::IInterface> ReservedIntf43() override { return {}; }
  int ReservedFlag44() override { return {}; }
  TCodeDictionary* getCodeMgr() override { return {}; }
  TRpTaskRegInfo* GetRegInfo() override { return {}; }
  // Null here, and likewise in FindReportObject, so code that needs the concrete model objects
  // must be given a task that overrides both.
  TTask* GetTaskObject() override { return {}; }
  bool isTaskAdjust() override { return {}; }
  vcl::TObject* GetScriptMgr() override { return {}; }
  TRpBbq* GetBbqObject() override { return {}; }
  bool getReport2UseView() override { return {}; }
  void setReport2UseView(bool) override {}
  std::string getProperty(const std::string&) override { return {}; }
  int getPropertyint(const std::string&) override { return {}; }
  bool getPropertyBool(const std::string&) override { return {}; }
  TReport* FindReportObject(const std::string&) override { return {}; }
  std::string getRptParamValue(const std::string&) override { return {}; }
  void setRptParamValue(const std::string&, const std::string&) override {}
  int ReservedInt60() override { return {}; }
  bool HasRelationTask() override { return {}; }
  // Answers false without writing the output argument.
  bool GetRelationTaskBbqType(const std::string&, TBbqType*) override { return {}; }
  bool SetBbhOptionFlag(const std::string&, const std::string&, const std::string&, bool) override { return {}; }
  std::string GetUserNameCell() override { return {}; }
  std::string ReservedText65() override { return {}; }
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
};

}  // namespace tw::engine::testing
