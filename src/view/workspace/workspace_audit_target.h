#pragma once
// What the audit window asks of the task book, answered through the workspace's tab set and
// task book: the current report, showing a report or a planar row, the audit marks of cells.
#include <string>
#include <vector>

#include "view/audit/audit_host.h"

namespace tw::view {

class TRpWorkSpace;

class TWorkspaceAuditTarget : public IAuditJumpTarget {
 public:
  explicit TWorkspaceAuditTarget(TRpWorkSpace& workspace) : workspace_(workspace) {}

  std::string CurrentReport() override;
  // The report's tab, or the tab of the report that shows it in a link cell.
  void ShowReport(const std::string& report) override;
  void ShowPlanarRow(const std::string& report, int recNo, const std::vector<std::string>& cells,
                     int kind) override;
  void ClearRowMarks() override;
  void SetCellDrawState(TAuditCellDrawState callback) override;
  void RepaintCells(const std::string& report, const std::vector<std::string>& cells) override;
  void FocusCell(const std::string& report, const std::string& cell) override;

 private:
  TRpWorkSpace& workspace_;
};

}  // namespace tw::view
