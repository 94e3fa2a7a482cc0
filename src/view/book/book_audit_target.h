#pragma once
// TBookAuditTarget: the task book as the audit window's jump target. It shows a failure's report
// (or the report that shows it inside a link cell), puts a variable-length editor on the failing
// record with its cells marked, draws the audit marks through the views' draw-state event and
// makes the first failing cell current.
#include <string>
#include <vector>

#include "view/audit/audit_host.h"

namespace tw::view {

class TRpTaskBook;
class TReportEditor2;

class TBookAuditTarget : public IAuditJumpTarget {
 public:
  explicit TBookAuditTarget(TRpTaskBook& book) : book_(book) {}

  std::string CurrentReport() override;
  void ShowReport(const std::string& report) override;
  void ShowPlanarRow(const std::string& report, int recNo, const std::vector<std::string>& cells,
                     int kind) override;
  void ClearRowMarks() override;
  void SetCellDrawState(TAuditCellDrawState callback) override;
  void RepaintCells(const std::string& report, const std::vector<std::string>& cells) override;
  void FocusCell(const std::string& report, const std::string& cell) override;

 private:
  // The variable-length editor of the report: the in-place editor inside the current view that
  // shows it, else its own view (made when needed); none.
  TReportEditor2* PlanarEditorOf(const std::string& report);

  TRpTaskBook& book_;
};

}  // namespace tw::view
