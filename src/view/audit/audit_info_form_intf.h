#pragma once
// The audit window as the workspace and the audit code see it: a receiver of audit results that
// also controls its window.
#include <string>

#include "engine/audit/audit_results.h"
#include "platform/win/types.h"

namespace tw::core {
class ICommander;
}

namespace tw::view {

class IAuditInfoForm : public engine::IOutputAuditInfo {
 public:
  // Marking of the selected result in the report views on or off.
  virtual void SetMarking(bool on) = 0;
  // Frees every line and switches marking off.
  virtual void Clear() = 0;
  virtual int GetItemCount() = 0;
  virtual void Float() = 0;
  // Into the parent; none: into the workspace's information panel.
  virtual void DockInto(win::HWND parent) = 0;
  // The host window when docked, else the tool window.
  virtual win::HWND GetWindow() = 0;
  virtual void ReservedProc13() = 0;
  virtual void refreshPosition(bool relayout) = 0;
  virtual engine::TCheckResultItem* getErrorAuditInfo(int index) = 0;
  // "auditexp=...", "auditinfo=..." of the selected line; '' without a selection.
  virtual std::string getSelectAuditInfo() = 0;
  virtual void setCommander(core::ICommander* commander) = 0;
  // The show options and audit notes follow the workspace's current task.
  virtual void BindTask() = 0;
  virtual void saveAuditReslut(const std::string& fileName) = 0;
  // The keys go to the list, at its selected line (its first when none is).
  virtual void TakeKeys() = 0;
};

}  // namespace tw::view
