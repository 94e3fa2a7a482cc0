#pragma once
// A generated task for the calculation benchmark: reports of input cells and formula cells
// (sums over ranges, IF, ROUND, running totals and references into the previous report).
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace tw::model {
class TDataReport;
class TExpCalcSequence;
}

namespace tw::bench {

class TCalcTask {
 public:
  // reports x rows, four inputs and four formulas per row.
  TCalcTask(int reports, int rows);
  ~TCalcTask();

  int FormulaCount() const;
  void BuildOrder();
  // Plans every report's formulas in the order built (as binding the task's order does).
  void PreparePlans();
  void CalcAll();
  // Changes one input of the first report and recalculates what depends on it.
  void ChangeOneInput(int round);
  // One line per formula: report, cell and the formula text as a user writes it, by tabs.
  void WriteFormulas(std::ostream& out) const;
  // One line per cell, row by row: report, cell and its input value or "=" and its formula.
  void WriteCells(std::ostream& out) const;
  // A calculated value, for checking the run.
  std::string Value(int report, const std::string& cell) const;
  // The order built.
  model::TExpCalcSequence& Order() const;
  // The report at the index (0 is "R1"), for benches that show it.
  model::TDataReport& Report(int index) const;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> Impl_;
};

}  // namespace tw::bench
