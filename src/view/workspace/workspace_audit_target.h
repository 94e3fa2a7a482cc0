#pragma once
// The audit window's jump target in the workspace: the task book's target, with the current
// report and the showing of a report going through the workspace's tab set (so that the tab
// follows and a report change runs the tab set's notices).
#include <string>

#include "view/book/book_audit_target.h"

namespace tw::view {

class TRpWorkSpace;

class TWorkspaceAuditTarget : public TBookAuditTarget {
 public:
  explicit TWorkspaceAuditTarget(TRpWorkSpace& workspace);

  std::string CurrentReport() override;
  // The report's tab, or the tab of the report that shows it in a link cell.
  void ShowReport(const std::string& report) override;

 private:
  TRpWorkSpace& workspace_;
};

}  // namespace tw::view
