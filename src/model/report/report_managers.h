#pragma once
// The formula and audit managers of a report live in the engine, above the model. The report
// declares what it needs of them here; the engine registers creators at start-up
// (SetReportManagerCreators) and every report made afterwards gets its managers from them. A
// report made without creators has no managers: no cell counts as a computed formula cell.
#include <functional>
#include <memory>
#include <string>
#include <vector>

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
  // The report computes the cell's formula now.
  virtual bool IsCellExpEnabled(const TDataCell& cell) = 0;
  // The values the formulas read and write.
  virtual void SetReportData(IRpData* data) = 0;

  // Evaluates a compiled formula in the report's context: its result text (the error value's
  // character 3 on failure, never an exception).
  virtual std::string CalcExp(const std::string& compiled) = 0;
  // A result text made into a cell text for a type letter.
  virtual std::string FormatResult(char type, const std::string& result) = 0;
  // A compiled formula evaluated for the report and formatted for its result type letter;
  // '' for an empty text, a null text value or a failure.
  virtual std::string CalcPostfix(const std::string& postfix) = 0;
  // Evaluates and writes one of the report's cells when its formula runs now.
  virtual void CalcCell(TDataCell& cell) = 0;
  // Calculates every formula cell in calculation order (progress may be none); a cancel
  // passes out.
  virtual void CalcAll(core::IProgress* progress) = 0;
  // The recalculation of the whole report (flag as the caller gives it), and the one after
  // the report's values were cleared (default values, then formulas).
  virtual void Recalc(bool flag) = 0;
  virtual void RecalcCleared() = 0;
  // Recalculates the cells that depend on the named cell ("cell" or "report->cell").
  virtual void RecalcDependents(const std::string& cellName) = 0;
  // Writes every data cell's default value.
  virtual void CalcDefaultValues(core::IProgress* progress) = 0;
  // The default values as texts, one per data cell index; other elements stay.
  virtual void CalcDefaultValuesInto(std::vector<std::string>& values) = 0;
  // Calculates one named data cell when its formula runs; nothing for other cells.
  virtual void CalcCellByName(const std::string& reference) = 0;
  // Names of the cells that depend on a cell, joined by ","; qualify: "report->" in front.
  virtual std::string GetDependentCellNames(const std::string& cellName, bool qualify) = 0;
};

class IReportAuditMgr {
 public:
  virtual ~IReportAuditMgr() = default;
  // A note's "<#=" ... "#>" templates expanded with the report's values.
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
