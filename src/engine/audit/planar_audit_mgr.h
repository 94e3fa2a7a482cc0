#pragma once
// The audit manager of a variable-length report: every row of the unit is audited on its own,
// failed rows are reported together, and inter-row items compare rows with each other.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/audit/report_audit_mgr.h"

namespace tw::model {
class IRpData2;
class TDataCell;
class TReport2;
}

namespace tw::engine {

// The current row's values of the report's key fields (the code field first), concatenated.
std::string PlanarRowKey(model::TReport2& report);

class TReportAuditMgr2 : public TReportAuditMgr {
 public:
  // The report may still be under construction: it is only stored here.
  explicit TReportAuditMgr2(model::TReport& report,
                            model::IAuditTaskServices* services = nullptr);

  // Every row, its "SHTAG" set from its own result.
  bool AuditByKinds(TAuditKindSet kinds, IOutputAuditInfo* receiver,
                    core::IProgress* progress) override;
  // Rows whose OPTION flag is set are skipped; failed rows go to the receiver as one result;
  // the inter-row pass over all rows follows.
  bool RowAudit(bool rowMode, TAuditKindSet kinds, core::IProgress* progress,
                IOutputAuditInfo* receiver);
  bool RowAuditAll(IOutputAuditInfo* receiver);
  bool AuditCurrentRowByKinds(TAuditKindSet kinds, IOutputAuditInfo* receiver);
  bool AuditCurrentRowAll(IOutputAuditInfo* receiver);
  void AuditCurrentRow(TAuditKindSet kinds, IOutputAuditInfo* receiver);
  // Number of failures of the inter-row items of the kinds.
  int InterRowAudit(TAuditKindSet kinds, IOutputAuditInfo* receiver, bool onlyCurrentRow,
                    const std::string& rowKey);
  std::string RowKey();
  // With a separator each key value is followed by it (the last one removed), the code value
  // trimmed; without, RowKey.
  std::string RowKeyText(bool withSeparator, const std::string& separator);

 protected:
  std::string PlanarKey(const model::TAuditItem& item) override;
  std::string RecordNumber() override;
  model::IRpData& TagData() override;

 private:
  bool InterRowFormula(const std::string& condition, const std::string& left,
                       bool onlyCurrentRow, const std::string& rowKey,
                       IOutputAuditInfo* receiver, model::TAuditItem& item, int subIndex,
                       const std::string& right,
                       const std::function<std::vector<std::string>()>& recorded);
  // Every row the failing formula read whose "SHTAG" is true turns false; their number.
  int MarkReferencedRows(const std::vector<std::string>& recorded);

  model::TReport2& Planar();
  // The key cells (code cell first), read once a pass.
  const std::vector<model::TDataCell*>& KeyCellsOfPass();
  void PassEnded() override;

  model::TReport2* Planar_ = nullptr;  // the report, once seen as planar
  // The current row's value of the key cell of that place in KeyCellsOfPass.
  std::string KeyValue(model::IRpData2& rows, size_t key);
  std::vector<model::TDataCell*> PassKeyCells_;
  std::vector<std::optional<int>> PassKeyFields_;
  bool PassKeyCellsKnown_ = false;
};

}  // namespace tw::engine
