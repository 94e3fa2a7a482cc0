#pragma once
// The formula and audit managers of a report live in the engine, above the model. The report
// declares what it needs of them here; the engine registers creators at start-up
// (SetReportManagerCreators) and every report made afterwards gets its managers from them. A
// report made without creators has no managers: no cell counts as a computed formula cell.
#include <functional>
#include <memory>
#include <string>

namespace tw::core {
class IProgress;
}

namespace tw::model {

class IRpData;
class TDataCell;
class TReport;

class IReportExpMgr {
 public:
  virtual ~IReportExpMgr() = default;
  // The report computes the cell's formula.
  virtual bool IsCellExpEnabled(const TDataCell& cell) = 0;
  // The values the formulas read and write.
  virtual void SetReportData(IRpData* data) = 0;

  // Calculates one formula cell of the report.
  virtual void CalcCell(TDataCell& cell) { (void)cell; }
  // One calculation pass over every formula cell (progress may be none).
  virtual void CalcAll(core::IProgress* progress) { (void)progress; }
  // The first recalculation step (flag as the caller gives it), and both steps after the
  // report's values were cleared.
  virtual void Recalc(bool flag) { (void)flag; }
  virtual void RecalcCleared() {}
  // A compiled formula evaluated for the report and formatted for its result type letter;
  // '' for an empty text, a null value or a failure.
  virtual std::string CalcPostfix(const std::string& postfix) {
    (void)postfix;
    return {};
  }
};

class IReportAuditMgr {
 public:
  virtual ~IReportAuditMgr() = default;
  // The text with its "<#=" ... "#>" placeholders evaluated for the report.
  virtual std::string ExpandExpText(const std::string& text) { return text; }
};

// planar: the report is a variable-length one (the engine makes its second kind of manager).
using TReportExpMgrCreator =
    std::function<std::unique_ptr<IReportExpMgr>(TReport& report, bool planar)>;
using TReportAuditMgrCreator =
    std::function<std::unique_ptr<IReportAuditMgr>(TReport& report, bool planar)>;

// Installs the creators (either may be empty); a later call replaces them.
void SetReportManagerCreators(TReportExpMgrCreator expCreator,
                              TReportAuditMgrCreator auditCreator);
const TReportExpMgrCreator& ReportExpMgrCreator();
const TReportAuditMgrCreator& ReportAuditMgrCreator();

}  // namespace tw::model
