#pragma once
// TRpTaskWraper: a loaded task as ITask, the root from which the report, data, drawing and cell
// wrappers are reached. The task makes it on first request and keeps it. Besides forwarding to
// the task it keeps the walk over the units of the current period (firstBbh / nextBbh, made
// again when the period changes) and a copy of the registration record taken when it was made:
// SaveChanges writes back what changed since (the registration files, and the task file for
// the protection settings), and the last release does the same without raising (a failure is
// logged). Calls after the task is gone raise "任务已关闭...".
#include <memory>
#include <string>

#include "core/interfaced_object.h"
#include "model/api/task_interfaces.h"
#include "model/wrappers/wrapper_life.h"

namespace tw::model {

class IBbhBrowser;
class TReportProxy;

class TRpTaskWraper : public core::TMyInterfacedObject, public ITask {
 public:
  explicit TRpTaskWraper(TTask& task);
  ~TRpTaskWraper() override;

  // Writes the registration files when a registration field differs from the copy and the
  // task file when the protection flag or administrator password does, then takes a new copy;
  // raises the writer's message on failure (the copy stays, so a later save tries again).
  void SaveChanges();
  // True when a field that SaveChanges writes differs from the copy.
  bool RegistrationChanged();

  std::string getGuid() override;
  std::string getMajorVersion() override;
  std::string getMinorVersion() override;
  std::string getCaption() override;
  std::string getName() override;
  std::string getTaskdir() override;
  TBbqType getBbqtype() override;
  std::string getRegUpid() override;
  std::string getRegId() override;
  std::string getRegName() override;
  TTaskRegType getRegType() override;
  bool isPasswordProtected() override;
  std::string getTaskAdmin() override;
  void setRegUpid(const std::string& value) override;
  void setRegId(const std::string& value) override;
  void setRegName(const std::string& value) override;
  void setRegType(TTaskRegType value) override;
  void setPasswordProtected(bool isprotected) override;
  void setTaskAdmin(const std::string& value) override;
  bool isTaskAdmin(const std::string& id, const std::string& pw) override;
  TBbh getBbh() override;
  void addBbh(const std::string& abbq, const std::string& id, const std::string& type_,
              const std::string& name, const std::string& aupid) override;
  bool seekBbh(const std::string& abbq, const std::string& id, const std::string& type_) override;
  bool firstBbh() override;
  bool nextBbh() override;
  std::string MakeBbhKey(const std::string& bbq, const std::string& id,
                         const std::string& type_) override;
  std::string getCurrentBbq() override;
  int getBbqCount() override;
  std::string getBbq(int index) override;
  void setCurrentBbq(const std::string& bbq) override;
  std::string getBbqDisplayText(const std::string& bbq) override;
  int getReportCount() override;
  int getAnalysisReportCount() override;
  core::Ref<IReport> getXxb() override;
  core::Ref<IReport> getAnalysisReportbyIndex(int i) override;
  std::string GetAnalysisReportName(int i) override;
  core::Ref<IReport> getReportbyIndex(int i) override;
  core::Ref<IReport> getReportByName(const std::string& nm) override;
  core::Ref<core::IInterface> ReservedIntf41() override { return {}; }
  core::Ref<IUseridFormat> getUseridFormat() override;
  core::Ref<core::IInterface> ReservedIntf43() override { return {}; }
  int ReservedFlag44() override { return 0; }
  TCodeDictionary* getCodeMgr() override;
  TRpTaskRegInfo* GetRegInfo() override;
  TTask* GetTaskObject() override;
  core::TMyInterfacedObject* GetImplementingObject() override { return this; }
  bool isTaskAdjust() override { return false; }
  vcl::TObject* GetScriptMgr() override;
  TRpBbq* GetBbqObject() override;
  bool getReport2UseView() override;
  void setReport2UseView(bool value) override;
  std::string getProperty(const std::string& nm) override;
  int getPropertyint(const std::string& nm) override;
  bool getPropertyBool(const std::string& nm) override;
  TReport* FindReportObject(const std::string& nm) override;
  std::string getRptParamValue(const std::string& nm) override;
  void setRptParamValue(const std::string& nm, const std::string& value) override;
  int ReservedInt60() override { return 0; }
  bool HasRelationTask() override;
  bool GetRelationTaskBbqType(const std::string& alias, TBbqType* kind) override;
  bool SetBbhOptionFlag(const std::string& bbq, const std::string& id, const std::string& type_,
                        bool flag) override;
  std::string GetUserNameCell() override;
  std::string ReservedText65() override { return {}; }

 private:
  // The task, after the liveness check.
  TTask& Task();
  TRpTaskRegInfo& Reg();
  // The entry at position i, data reports first; none outside.
  TReportProxy* EntryAt(int i);

  TTask* Task_;
  TLifeWatch Life_;
  std::unique_ptr<TRpTaskRegInfo> RegCopy_;
  core::Ref<IBbhBrowser> Walk_;
  std::string WalkBbq_;  // the period the walk was made for
};

}  // namespace tw::model
