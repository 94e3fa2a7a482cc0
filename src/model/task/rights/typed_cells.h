#pragma once
// Which data cells hold what a person gives them at a unit rather than what a formula gives:
// one judgement for every reader of a unit's figures (the merge form, "not yet submitted").
#include <string>

#include "model/cell.h"

namespace tw::model {

class TDataCell;
class TReport;
class TReportProxy;
class TTask;

// A formula always fills the cell: one without a condition. A default value alone, or a formula
// under a condition (which may be false), leaves the cell to the person.
// (Inline: a reader of every cell of a task asks it first.)
inline bool HasUnconditionalFormula(const TDataCell& cell) {
  const TCellExp* exp = cell.CellExp();
  return exp && !exp->Exp.Zz().empty() && exp->Cond().Zz.empty();
}

// The task's formulas are switched off ("closeexpswitch"): no formula fills any cell, every cell
// a person can write is hers.
bool FormulasSwitchedOff(TTask& task);

// Summary units may change summed data ("canUpdateHzUserData" or the summary-edit switch).
bool SummaryDataUpdatable(TTask& task);

// Whether the cell's formula gives its value at a unit of the type: a summary unit ("9") keeps
// its summed cells of a summed report to itself unless summary data may be updated.
bool IsFormulaEnabledAt(TTask& task, const TReport& report, const TDataCell& cell, const std::string& unitType);

// Whether the cell is the unit's own to fill at a unit of the type: no formula fills it there,
// or the task's formulas are switched off.
bool IsTypedCellAt(TTask& task, const TReport& report, const TDataCell& cell, const std::string& unitType);
// The same with the report's proxy found (nullptr: none), for a reader of many cells, judged as
// while the task's formulas are calculated (a reader that keeps its judgement across a switch
// asks FormulasSwitchedOff apart).
bool FormulaEnabledAt(TTask& task, const TReportProxy* proxy, const TDataCell& cell, const std::string& unitType);
inline bool IsTypedCellAt(TTask& task, const TReportProxy* proxy, const TDataCell& cell, const std::string& unitType) {
  return !HasUnconditionalFormula(cell) || !FormulaEnabledAt(task, proxy, cell, unitType);
}

// Whether a summary unit fills a cell of the report that other units' formulas fill.
bool SummaryUnitsTypeMore(TTask& task, const TReportProxy& proxy, const TReport& report);

}  // namespace tw::model
