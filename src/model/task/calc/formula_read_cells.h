#pragma once
// The cells a formula text reads, found as TReport::FindCell finds a reference, without making
// a name string per reference: the reports a formula names and each report's header names are
// looked up once per reader. Meant for one pass over many formulas (an order's build): the
// reports must not change (names, headers, grid) while a reader is in use.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tw::model {

class TCell;
class TReport;

class TFormulaReadCells {
 public:
  TFormulaReadCells();
  ~TFormulaReadCells();
  TFormulaReadCells(const TFormulaReadCells&) = delete;
  TFormulaReadCells& operator=(const TFormulaReadCells&) = delete;

  // Clears the list and adds the cells the formula of the report names, in the order named, a
  // cell again each time it is named (cells of areas in the area's order): names of earlier
  // periods ("@-") and names that find no cell are left out.
  void Read(TReport& report, std::string_view formula, std::vector<TCell*>* cells);

  // The cell a reference finds from the report, as report.FindCell(reference).
  TCell* Find(TReport& report, std::string_view reference);

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

}  // namespace tw::model
