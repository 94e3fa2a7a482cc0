#pragma once
// TAuditInfoForm: the reference-counted audit window the workspace and the audit code hold. It
// owns one audit list and forwards every operation to it.
#include <memory>

#include "view/audit/audit_host.h"
#include "view/audit/audit_info_form_intf.h"

namespace tw::view {

class TAuditListView;

class TAuditInfoForm : public IAuditInfoForm {
 public:
  explicit TAuditInfoForm(IAuditHost* workspace);
  ~TAuditInfoForm() override;

  int AddRef() override { return ++Refs_; }
  int Release() override;

  void AddExpResult(model::TAuditItem* item, int subIndex, const std::string& report,
                    const std::string& left, const std::string& right,
                    const std::string& difference, const std::vector<std::string>& cells,
                    const core::TStringMap& info) override;
  void AddNotNullResult(const std::string& report, const std::vector<std::string>& cells,
                        const core::TStringMap& info) override;
  void AddPlanarResult(const std::string& report, int failedRows, engine::TAuditKindSet kinds,
                       const core::TStringMap& info) override;
  void AddRowResult(const std::string& report, int failedRows, engine::TAuditKindSet kinds,
                    const engine::TPlanarAuditAllResultList& rows,
                    const core::TStringMap& info) override;

  void SetMarking(bool on) override;
  // Clears the list, then binds it to the workspace's current task (none without one).
  void Clear() override;
  int GetItemCount() override;
  void Float() override;
  void DockInto(win::HWND parent) override;
  win::HWND GetWindow() override;
  void ReservedProc13() override {}
  void refreshPosition(bool relayout) override;
  engine::TCheckResultItem* getErrorAuditInfo(int index) override;
  std::string getSelectAuditInfo() override;
  void setCommander(core::ICommander* commander) override;
  void BindTask() override;
  void saveAuditReslut(const std::string& fileName) override;
  void TakeKeys() override;

  TAuditListView& List() const { return *List_; }

 private:
  std::unique_ptr<TAuditListView> List_;
  int Refs_ = 0;
};

}  // namespace tw::view
