#pragma once
// The magnitude adjuster: one adjustment formula, in which "self()" stands for the cell, turned
// into one expression per cell and evaluated by the caller's calculation event.
#include <functional>
#include <string>
#include <vector>

namespace tw::output {

class TAdjustCellData {
 public:
  // Evaluates an expression; leaving result empty means no value.
  using TCalcEvent = std::function<void(TAdjustCellData& sender, const std::string& expression, std::string& result)>;

  void SetFormula(const std::string& formula) { formula_ = formula; }
  const std::string& Formula() const { return formula_; }
  TCalcEvent OnCalculate;

  // One cell name per line ("\r\n" or "\n" between them).
  void SetCellNamesText(const std::string& text);
  const std::vector<std::string>& CellNames() const { return cellNames_; }
  // One result per cell name, in the same order.
  const std::vector<std::string>& Results() const { return results_; }

  void Execute();

  // The cell's expression: a plain number n means "self()/n"; "self()" in any case becomes the
  // cell name; "$" after a letter becomes the cell's row, "$" before a digit its column letters.
  static std::string BuildExpression(const std::string& cellName, const std::string& formula);

 private:
  std::string formula_;
  std::vector<std::string> cellNames_;
  std::vector<std::string> results_;
};

}  // namespace tw::output
