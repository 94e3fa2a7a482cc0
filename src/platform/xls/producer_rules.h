#pragma once
// What the producers whose figures a book's stored results are (LibreOffice, Gnumeric, Excel)
// do with numbers: how they add, sum and compare, and when a figure worked out here is sure to
// be theirs. Every piece of the evaluator asks here, so that one rule holds for all.
#include <string>

#include "platform/xls/formula_value.h"

namespace xls {

// A number as the producers compare numbers: to 15 significant digits.
double Significant(double x);

// Whether two numbers are equal as the producers compare them: Excel takes numbers equal to 15
// significant digits for equal, LibreOffice those within 2^-48 of each other. Where the two
// differ, or where a number built from results a writer rounded to 15 digits is as near another
// as that rounding, it cannot be told.
// kNearlyEqual: equal to both, though not the same number (which Gnumeric alone takes for equal).
enum class Equality { kEqual, kNearlyEqual, kUnequal, kNotSure };
Equality NumbersEqual(double x, double y, bool rounded);

// A GBK text with its full-width letters, digits, signs and space as their ASCII ones: Gnumeric
// compares and looks texts up without regard to that width, LibreOffice with it.
std::string WidthFolded(const std::string& text);

// a + b as LibreOffice adds (a sum whose parts cancel to within 2^-48 of each is 0), with what
// the exact sum has beyond it (Gnumeric's result keeps it: 1E16+1-1E16 is 1 there, 0 here).
struct ProducersAddition {
  double figure;
  double rest;
};
ProducersAddition ProducersAdd(double a, double b);

// What the rounding of a + b leaves out, exactly.
double AdditionLoss(double a, double b, double sum);

// SUM as LibreOffice sums its numbers: compensated, the last number added to the others' sum as
// a + b above (so that 134.36-113.86-20.5, 0.3-0.2-0.1 and 1E16+1-1E16 are 0); Gnumeric's SUM
// keeps what is left of the exact sum (Rest).
class ProducersSum {
 public:
  void Add(double x);
  double Total() const;
  double Rest() const;

 private:
  double sum_ = 0, error_ = 0, held_ = 0;
};

// Whether a figure whose exact value lies rest beyond it shows as that value to 15 digits: where
// it does not, the producers that keep the rest and those that do not show other figures.
bool RestShows(double figure, double rest);

// Whether a value worked out here is the one the producers work out, for sure: known, and not
// one they differ on.
bool WorkedOutForSure(const FormulaValue& value);

}  // namespace xls
