#pragma once
// The converter's checker for the formulas of one report: it tells the converter the type letter
// of every name a formula reads and refuses names that are no computable data cell.
#include <string>

#include "formula/zz2hz.h"

namespace tw::model {

class TReport;

class TExpCompileHelper : public engine::Izz2hzCheck {
 public:
  // The report the formulas belong to; its host finds the other reports of the task.
  explicit TExpCompileHelper(TReport& report) : Report_(report) {}

  // The type letter of a name ("C", "D", "I", "L", "N", or "Z" for NULL). Raises
  // core::Exception for a report the task does not have and for cells that cannot take part.
  char GetIdentType(const std::string& name, const std::string& reportName);
  char CheckCellRef(const std::string& cell, const std::string& report) override {
    return GetIdentType(cell, report);
  }
  void SetDefaultReport(const std::string& report) override { DefaultReport_ = report; }
  std::string GetDefaultReport() override { return DefaultReport_; }

  // "@-2A1" gives "A1"; names of three characters or fewer, and names without the prefix,
  // stay as they are.
  static std::string StripPeriodPrefix(const std::string& name);

 private:
  TReport& Report_;
  std::string DefaultReport_;
};

// The checker the task's formula and condition compilers make.
class TZZ2HzCheck : public TExpCompileHelper {
 public:
  using TExpCompileHelper::TExpCompileHelper;
};

}  // namespace tw::model
