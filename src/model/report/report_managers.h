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
  // The values set last (none before).
  virtual IRpData* GetReportData() { return nullptr; }
  // The task's say on whether a cell's formula runs now: the handler may clear enabled. It
  // replaces an earlier one; a report without formulas has nothing to ask it.
  virtual void SetFormulaEnabledHandler(std::function<void(const TDataCell&, bool&)> handler) {
    (void)handler;
  }

  // The answers below are those of a report without formulas; the engine's managers give the
  // real ones.
  // Evaluates a compiled formula in the report's context: its result text (the error value's
  // character 3 on failure, never an exception).
  virtual std::string CalcExp(const std::string&) { return {}; }
  // A result text made into a cell text for a type letter.
  virtual std::string FormatResult(char, const std::string& result) { return result; }
  // A compiled formula evaluated for the report and formatted for its result type letter;
  // '' for an empty text, a null text value or a failure.
  virtual std::string CalcPostfix(const std::string&) { return {}; }
  // Evaluates and writes one of the report's cells when its formula runs now.
  virtual void CalcCell(TDataCell&) {}
  // Calculates every formula cell in calculation order (progress may be none); a cancel
  // passes out.
  virtual void CalcAll(core::IProgress*) {}
  // The recalculation of the whole report (flag as the caller gives it), and the one after
  // the report's values were cleared (default values, then formulas).
  virtual void Recalc(bool) {}
  virtual void RecalcCleared() {}
  // Recalculates the cells that depend on the named cell ("cell" or "report->cell").
  virtual void RecalcDependents(const std::string&) {}
  // Writes every data cell's default value.
  virtual void CalcDefaultValues(core::IProgress*) {}
  // The default values as texts, one per data cell index; other elements stay.
  virtual void CalcDefaultValuesInto(std::vector<std::string>&) {}
  // Calculates one named data cell when its formula runs; nothing for other cells.
  virtual void CalcCellByName(const std::string&) {}
  // Names of the cells that depend on a cell, joined by ","; qualify: "report->" in front.
  virtual std::string GetDependentCellNames(const std::string&, bool) { return {}; }
};

class IReportAuditMgr {
 public:
  // Fills the list with one value per sub-item for an array expression ("[A1:A3]>0").
  using TArrayValues =
      std::function<void(const std::string& expression, std::vector<std::string>* values)>;

  virtual ~IReportAuditMgr() = default;
  // A note's "<#=" ... "#>" templates expanded with the report's values.
  virtual std::string ExpandExpText(const std::string& text) { return text; }
  // Once after loading: every item with sub-items gives each sub-item its own note and
  // information details, the array expressions in them taking one row per sub-item.
  virtual void ExpandBatchItems(const TArrayValues& arrayValues) { (void)arrayValues; }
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
