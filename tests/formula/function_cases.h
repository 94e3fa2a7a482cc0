#pragma once
// Table-driven checks of formula results: the display text and, when given, the value kind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formula_fixture.h"
#include "support/gbk_print.h"

namespace tw::engine::testing {

inline constexpr const char* kError = "\x03";
inline constexpr int kAnyKind = -1;

struct FunctionCase {
  const char* formula;
  const char* display;
  int kind = kAnyKind;
};

class FunctionTest : public FormulaTest {
 protected:
  void Check(const std::vector<FunctionCase>& cases) {
    for (const FunctionCase& c : cases) {
      TDataRec r;
      std::string compiled;
      try {
        compiled = zz.Convert(c.formula);
      } catch (const std::exception& e) {
        ADD_FAILURE() << c.formula << " does not compile: " << ::tw::testing::ShowGbk(e.what());
        continue;
      }
      calc.EvaluateValue(compiled, &r);
      EXPECT_GBK_EQ(DataRecToDisplayText(&r), c.display) << c.formula;
      if (c.kind != kAnyKind) {
        EXPECT_EQ(r.Kind, c.kind) << c.formula;
      }
    }
  }
  // Results that are numbers rounded to doubles: compared as doubles.
  void CheckDouble(const char* formula, double expected) {
    TDataRec r = Value(formula);
    EXPECT_EQ(r.Kind, dkNumber) << formula;
    EXPECT_EQ(static_cast<double>(r.FloatValue), expected) << formula;
  }
};

}  // namespace tw::engine::testing
