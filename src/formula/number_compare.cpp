#include "formula/number_compare.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "core/number_text.h"

namespace tw::engine {
namespace {

bool ReadCount(std::string_view text, int* n) {
  // Decimals are nearly always one digit: read without the general parse.
  if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
    *n = text[0] - '0';
    return true;
  }
  return core::TryParseInt(text, n);
}

int CountOrZero(std::string_view text) {
  int n = 0;
  return ReadCount(text, &n) ? n : 0;
}

int SignOf(double d) { return d > 0 ? 1 : (d < 0 ? -1 : 0); }

// Empty counts as at most "4"; other texts compare as texts.
bool AtMostFour(std::string_view d) { return d.empty() || d <= std::string_view("4"); }

std::string CutRun(std::string_view number, char digit) {
  size_t dot = number.find('.');
  if (dot == std::string_view::npos) return std::string(number);
  std::string run(5, digit);
  size_t at = number.find(run, dot + 1);
  if (at == std::string_view::npos) return std::string(number);
  return std::string(number.substr(0, at + 1));
}

int DecimalsAfterDot(std::string_view s) {
  size_t dot = s.find('.');
  return dot == std::string_view::npos ? 0 : static_cast<int>(s.size() - dot - 1);
}

// The power as comparisons have always had it: the library's call at run time. A power the
// compiler works out itself can round the other way (10^23), so the table below is filled
// through this function and never folded.
[[gnu::noinline]] double RunTimePow10(int k) { return std::pow(10.0, k); }

double Pow10(int k) {
  constexpr int kLeast = -40, kMost = 40;
  static const auto kPowers = [] {
    std::array<double, kMost - kLeast + 1> powers{};
    for (int n = kLeast; n <= kMost; ++n) {
      volatile int exponent = n;
      powers[static_cast<size_t>(n - kLeast)] = RunTimePow10(exponent);
    }
    return powers;
  }();
  if (k >= kLeast && k <= kMost) return kPowers[static_cast<size_t>(k - kLeast)];
  return RunTimePow10(k);
}

}  // namespace

std::string CutZeroRun(std::string_view number) { return CutRun(number, '0'); }
std::string CutNineRun(std::string_view number) { return CutRun(number, '9'); }

int SignificantDecimals(double x) {
  // A whole number below 1e15 shows no decimals: its 15-digit general text has no point and
  // is shorter than the fixed one.
  if (x == std::trunc(x) && std::fabs(x) < 1e15) return 0;
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.8f", x);
  std::string t = buf;
  size_t dot = t.find('.');
  if (dot != std::string::npos && t.substr(dot + 1) != "00000000") {
    while (t.back() == '0') t.pop_back();
  }
  std::string f = core::FloatToGeneralText(x, 15);
  size_t e = f.find('E');
  if (e == std::string::npos) {
    std::string s = f.size() <= t.size() ? f : t;
    return DecimalsAfterDot(CutZeroRun(CutNineRun(s)));
  }
  int exponent = CountOrZero(std::string_view(f).substr(e + 1));
  int r = DecimalsAfterDot(CutZeroRun(std::string_view(f).substr(0, e)));
  if (exponent < 0) r = std::max(-exponent, r);
  if (exponent > 0) r = std::max(r - exponent, 0);
  r = std::min(r, 8);
  if (t.find('.') != std::string::npos) return std::min(DecimalsAfterDot(t), r);
  return r;
}

double ZeroTolerance(std::string_view da, std::string_view db) {
  if (da.empty() && db.empty()) return -1;
  // Each bound below which the two count as equal, the widest taking effect.
  double bound = 1e-8;
  if (AtMostFour(da) && AtMostFour(db)) bound = 1e-4;
  const int m = std::max(CountOrZero(da), CountOrZero(db));
  return std::max(bound, 5 * Pow10(-(m + 1)));
}

int CompareNumbers(std::string_view da, std::string_view db, double a, double b) {
  if (a == b) return 0;
  bool a_big = std::fabs(a) > std::fabs(b);
  double big = a_big ? std::fabs(a) : std::fabs(b);
  double small = a_big ? std::fabs(b) : std::fabs(a);
  std::string_view dbig = a_big ? da : db;
  std::string_view dsmall = a_big ? db : da;
  if (big == 0 || big < 1e-8) return 0;
  bool has_zero = a == 0 || b == 0;
  if (has_zero && (!da.empty() || !db.empty()))
    return big < ZeroTolerance(da, db) ? 0 : SignOf(a - b);
  if (has_zero && big < 1e-4 && AtMostFour(dsmall) && AtMostFour(dbig)) return 0;
  double diff = std::fabs(a - b);
  if (!da.empty() && !db.empty()) {
    int m = std::max(CountOrZero(da), CountOrZero(db));
    return diff < 5 * Pow10(-(m + 1)) ? 0 : SignOf(a - b);
  }
  if (!da.empty() && diff < 5 * Pow10(-(std::max(1, CountOrZero(da)) + 1))) return 0;
  if (!db.empty() && diff < 5 * Pow10(-(std::max(1, CountOrZero(db)) + 1))) return 0;
  if (!dsmall.empty() && dbig.empty()) {
    int n;
    if (!ReadCount(dsmall, &n)) n = SignificantDecimals(big);
    if (diff < Pow10(-(n + 1))) return 0;
  }
  // A value's own decimals, when it has them, stand in for the decimals its digits show.
  int w = 0, s = 0;
  if (!ReadCount(dbig, &w)) w = SignificantDecimals(big);
  if (!ReadCount(dsmall, &s)) s = SignificantDecimals(small);
  int k = std::max(w, s);
  if (k == 0 && diff < 1e-8) return 0;
  if (k >= 1 && diff < Pow10(-k) - Pow10(-(k + 1))) return 0;
  return SignOf(a - b);
}

}  // namespace tw::engine
