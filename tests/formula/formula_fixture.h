#pragma once
// Compiles formulas with a checker that types names from the test provider's cells and
// evaluates them with one evaluator.
#include <gtest/gtest.h>

#include <string>

#include "formula/calc_exp.h"
#include "formula/zz2hz.h"
#include "test_provider.h"

namespace tw::engine::testing {

class ProviderChecker : public Izz2hzCheck {
 public:
  explicit ProviderChecker(TestProvider* provider) : provider_(provider) {}
  // Names beginning with "V" are of any type, so one test cell can reach any argument.
  char CheckCellRef(const std::string& cell, const std::string&) override {
    if (!cell.empty() && cell[0] == 'V') return '*';
    auto it = provider_->cells.find(cell);
    if (it == provider_->cells.end()) return '*';
    switch (it->second.Kind) {
      case dkInteger: return 'I';
      case dkNumber: return 'N';
      case dkText: return 'C';
      case dkDate: return 'D';
      case dkLogical: return 'L';
      case dkEmpty: return 'N';
      default: return '*';
    }
  }
  void SetDefaultReport(const std::string&) override {}
  std::string GetDefaultReport() override { return std::string(); }

 private:
  TestProvider* provider_;
};

class FormulaTest : public ::testing::Test {
 protected:
  FormulaTest() : checker(&provider) {
    zz.Checker = &checker;
    calc.Provider = &provider;
  }
  // Display text of the formula's result.
  std::string Eval(const std::string& formula) { return calc.Evaluate(zz.Convert(formula)); }
  // The result value itself.
  TDataRec Value(const std::string& formula) {
    TDataRec r;
    calc.EvaluateValue(zz.Convert(formula), &r);
    return r;
  }
  bool IsError(const std::string& formula) { return Value(formula).Kind == dkError; }
  // Cells of any type: VE empty, VT text "x", VB true, VN the number 2.5, VI the integer -3.
  void AddAnyTypeCells() {
    provider.cells["VE"];
    provider.SetText("VT", "x");
    provider.SetBool("VB", true);
    provider.SetNumber("VN", 2.5);
    provider.SetInt("VI", -3);
  }

  TestProvider provider;
  ProviderChecker checker;
  TZz2Hz zz;
  TCalcExp calc;
};

}  // namespace tw::engine::testing
