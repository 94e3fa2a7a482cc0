/*
 * Declares one object that serves two interfaces over the same map: CheckCellRef tells the
 * converter whether a reference is a number, and the value getters give the evaluator its records.
 * Cells must be set through SetNumber before either side can find them. The remaining overrides
 * are fixed answers that touch no cell.
 */
#pragma once
// A small in-memory sheet of cells for the host program's demonstration.
#include <map>
#include <string>
#include <vector>

#include "formula/calc_provider.h"
#include "formula/data_rec.h"
#include "formula/zz2hz.h"

namespace tallyweir {

// Number cells by name ("A1"); answers the converter's type checks and the evaluator's reads.
class DemoCells : public tw::engine::ICalcExp, public tw::engine::Izz2hzCheck {
 public:
  void SetNumber(const std::string& name, long double value);

  char CheckCellRef(const std::string& cell, const std::string& report) override;
  void SetDefaultReport(const std::string&) override {}
  std::string GetDefaultReport() override { return std::string(); }

  void GetPeriodCellValue(int offset, const std::string& ref, tw::engine::TDataRec* value) override;
  void GetCellValue(const std::string& ref, tw::engine::TDataRec* value) override;
  bool GetCellIterator(const std::string& area, std::vector<std::string>* names) override;
  bool GetSelfCellName(std::string* name) override;
  void GetCellText(const std::string&, const std::string&, const std::string&,
                   std::string*) override {}
  void CallFunction(int, const tw::engine::TExpParams&, tw::engine::TDataRec*) override {}
  bool HasCell(const std::string& name) override { return cells_.count(name) != 0; }
  void SetDefaultReportName(const std::string&) override {}
  int GetBalanceDecimals() override { return -1; }
  // Returns false and leaves the output string unchanged.
  bool TranslateExp(const std::string&, std::string*) override { return false; }

 private:
  // Keys are compared as exact text, so "a1" and "A1" are different cells.
  std::map<std::string, tw::engine::TDataRec> cells_;
};

}  // namespace tallyweir
