#pragma once
// TExpSequenceCalclator: builds a calculation order from the formula texts of a task's reports
// (or of one report). It reads each formula's names, finds reference cycles and orders the
// cells so that every cell comes after the cells it reads (see calc_sequence_order.h), in time
// close to linear in the number of formula cells and references.
#include <string>
#include <string_view>
#include <vector>

namespace tw::model {

class TExpCalcSequence;
class TReport;

class TExpSequenceCalclator {
 public:
  // The loaded reports of the task in the task's report order.
  explicit TExpSequenceCalclator(std::vector<TReport*> reports);

  // Restricts the build to one report (none: every report).
  void SetReport(TReport* report) { Restrict_ = report; }

  // Fills the order. A cycle raises core::Exception with the cell's full name,
  // "公式出现循环引用:" and the names visited on the way, joined by blanks; the order then
  // holds the collected entries in collection order.
  void Build(TExpCalcSequence& target);

  // The full names of the cells a formula text of the report reads (unsorted, unique): names
  // of earlier periods and names that find no cell are left out.
  static std::vector<std::string> ReadNamesOf(TReport& report, std::string_view formula);

 private:
  std::vector<TReport*> Reports_;
  TReport* Restrict_ = nullptr;
};

}  // namespace tw::model
