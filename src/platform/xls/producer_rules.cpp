#include "platform/xls/producer_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace xls {
namespace {

// LibreOffice's test of two numbers for the same: within 2^-48 of each.
bool WithinLastBits(double a, double b) {
  constexpr double kLastBits = 0x1p-48;
  const double gap = std::fabs(a - b);
  return a == b || (gap < std::fabs(a) * kLastBits && gap < std::fabs(b) * kLastBits);
}

bool Opposite(double a, double b) { return (a < 0 && b > 0) || (a > 0 && b < 0); }

}  // namespace

std::string WidthFolded(const std::string& text) {
  std::string folded;
  folded.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x81 || i + 1 == text.size()) {
      folded += text[i];
      continue;
    }
    const unsigned char trail = static_cast<unsigned char>(text[++i]);
    if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) folded += static_cast<char>(trail - 0x80);
    else if (lead == 0xA1 && trail == 0xA1) folded += ' ';
    else folded.append({static_cast<char>(lead), static_cast<char>(trail)});
  }
  return folded;
}

double Significant(double x) {
  if (x == 0 || !std::isfinite(x)) return x == 0 ? 0 : x;  // -0 is 0
  if (std::fabs(x) < 1e15 && x == std::trunc(x)) return x;  // a whole number of at most 15 digits
  char digits[32];
  std::snprintf(digits, sizeof digits, "%.14e", x);
  return std::strtod(digits, nullptr);
}

Equality NumbersEqual(double x, double y, bool rounded) {
  if (x == y) return Equality::kEqual;
  const double gap = std::fabs(x - y), least = std::min(std::fabs(x), std::fabs(y));
  const double most = std::max(std::fabs(x), std::fabs(y));
  if (rounded && gap <= most * kRoundedGap) return Equality::kNotSure;
  if (gap > most * 1e-13) return Equality::kUnequal;  // apart in the first 15 digits, and far past 2^-48
  const bool fifteen = Significant(x) == Significant(y), near = gap < least * 0x1p-48;
  if (fifteen != near) return Equality::kNotSure;
  return fifteen ? Equality::kNearlyEqual : Equality::kUnequal;
}

double AdditionLoss(double a, double b, double sum) {
  // Knuth's two-sum.
  const double back = sum - a;
  return (a - (sum - back)) + (b - back);
}

ProducersAddition ProducersAdd(double a, double b) {
  const double sum = a + b, lost = AdditionLoss(a, b, sum);
  if (Opposite(a, b) && WithinLastBits(a, -b)) return {0, sum + lost};
  return {sum, lost};
}

void ProducersSum::Add(double x) {
  if (x == 0) return;
  // Each number waits until the next comes: the last one is added to the others' compensated
  // sum as a + b is.
  if (held_ == 0) {
    held_ = x;
    return;
  }
  const double t = sum_ + held_;
  error_ += std::fabs(sum_) >= std::fabs(held_) ? (sum_ - t) + held_ : (held_ - t) + sum_;
  sum_ = t;
  held_ = x;
}

double ProducersSum::Total() const {
  const double total = sum_ + error_;
  if (held_ == 0) return total;
  if (Opposite(held_, total) && WithinLastBits(held_, -total)) return 0;
  return held_ + total;
}

double ProducersSum::Rest() const {
  const double last = sum_ + held_;
  const double exact = last + (error_ + AdditionLoss(sum_, held_, last));
  return exact - Total();
}

bool RestShows(double figure, double rest) {
  // A rest within the last bits of the figure (what one rounding leaves) is far past its 15
  // digits: told without them.
  if (rest == 0 || !std::isfinite(rest) || std::fabs(rest) <= std::fabs(figure) * 0x1p-50) return false;
  return Significant(figure) != Significant(figure + rest);
}

bool WorkedOutForSure(const FormulaValue& value) { return value.known && !value.disputed; }

bool SameNumber(double a, double b, bool rounded) { return NumbersEqual(a, b, rounded) != Equality::kUnequal; }

}  // namespace xls
