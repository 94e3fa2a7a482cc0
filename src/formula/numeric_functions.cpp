// Numeric and aggregate function routines. Arguments arrive last first: args[0] is the last
// argument of the call.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>

#include "core/exception.h"
#include "core/number_text.h"
#include "formula/function_routines.h"
#include "formula/numeric_helpers.h"
#include "formula/routine_args.h"

namespace tw::engine {
namespace {

constexpr long double kPi = 3.1415926L;  // the value formulas have always used

long double Float(const TDataRec* v) { return FloatOf(v); }

void SetDouble(TDataRec* r, long double x) {
  double d = static_cast<double>(x);
  if (!std::isfinite(d)) {
    SetDataRecError(r);
    return;
  }
  SetDataRecFloat(r, d);
}

void SetFinite(TDataRec* r, long double x) {
  if (!std::isfinite(x)) {
    SetDataRecError(r);
    return;
  }
  SetDataRecFloat(r, x);
}

bool IntArg(const TDataRec* v, int32_t* i) { return GetDataRecInt(v, i); }

void Sum(TCalcExp&, TDataRec* r, const TExpParams& args) {
  // Summed in place (an addition reads both operands before it writes): no record per
  // argument. A number sum holds no integer, as a record made for the number would.
  TCalcExp::ClearValue(r);
  SetDataRecInt(r, 0);
  for (size_t i = args.size(); i-- > 0;) {
    const TDataRec* v = args[i];
    if (v->Kind == dkError || !DataRecAdd(*r, *v, r)) break;
  }
  if (r->Kind == dkNumber) r->IntValue = 0;
}

void Ave(TCalcExp&, TDataRec* r, const TExpParams& args) {
  long double sum = 0;
  bool all_empty = true;
  for (const TDataRec* v : args) {
    if (v->Kind == dkEmpty) continue;
    if (!IsNumericRec(v)) {
      SetDataRecError(r);
      return;
    }
    all_empty = false;
    sum += Float(v);
  }
  if (all_empty) {
    SetDataRecNull(r);
    return;
  }
  SetFinite(r, sum / static_cast<long double>(args.size()));
}

void Extreme(TDataRec* r, const TExpParams& args, bool largest) {
  if (args.empty()) {
    SetDataRecNull(r);
    return;
  }
  long double best = 0;
  bool first = true;
  for (size_t i = args.size(); i-- > 0;) {
    const TDataRec* v = args[i];
    if (v->Kind != dkEmpty && !IsNumericRec(v)) {
      SetDataRecError(r);
      return;
    }
    long double x = v->Kind == dkEmpty ? 0 : Float(v);
    if (first || (largest ? x > best : x < best)) best = x;
    first = false;
  }
  SetDataRecFloat(r, best);
}

void Max(TCalcExp&, TDataRec* r, const TExpParams& args) { Extreme(r, args, true); }
void Min(TCalcExp&, TDataRec* r, const TExpParams& args) { Extreme(r, args, false); }

void Product(TCalcExp&, TDataRec* r, const TExpParams& args) {
  long double product = 1;
  for (size_t i = args.size(); i-- > 0 && product != 0;) product *= Float(args[i]);
  SetFinite(r, product);
}

// Variance over every argument (empty counting as 0); false for fewer than two.
bool Variance(const TExpParams& args, long double* var) {
  long double n = static_cast<long double>(args.size());
  if (args.size() < 2) return false;
  long double sum = 0, squares = 0;
  for (const TDataRec* v : args) {
    long double x = Float(v);
    sum += x;
    squares += x * x;
  }
  *var = (n * squares - sum * sum) / (n * (n - 1));
  return std::isfinite(*var);
}

void Var(TCalcExp&, TDataRec* r, const TExpParams& args) {
  long double var;
  if (!Variance(args, &var)) {
    SetDataRecError(r);
    return;
  }
  SetDataRecFloat(r, var);
}

void Stdev(TCalcExp&, TDataRec* r, const TExpParams& args) {
  long double var;
  if (!Variance(args, &var) || var < 0) {
    SetDataRecError(r);
    return;
  }
  SetDataRecFloat(r, std::sqrt(var));
}

void Power(TCalcExp&, TDataRec* r, const TExpParams& args) {
  long double x = Float(CallArg(args, 0));
  long double y = Float(CallArg(args, 1));
  if (y == 0) {
    SetDouble(r, 1);
  } else if (x == 0 && y > 0) {
    SetDouble(r, 0);
  } else if (x < 0 && y != std::trunc(y)) {
    SetDataRecError(r);
  } else {
    SetDouble(r, std::pow(x, y));
  }
}

void Sqrt(TCalcExp&, TDataRec* r, const TExpParams& args) {
  long double x = Float(CallArg(args, 0));
  if (x < 0) {
    SetDataRecError(r);
    return;
  }
  SetDataRecFloat(r, std::sqrt(x));
}

void Log(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* base = CallArg(args, 0);
  const TDataRec* x = CallArg(args, 1);
  if (!IsNumericRec(base) || !IsNumericRec(x) || Float(base) <= 0 || Float(x) <= 0) {
    SetDataRecError(r);
    return;
  }
  SetDouble(r, std::log(Float(x)) / std::log(Float(base)));
}

void Ln(TCalcExp&, TDataRec* r, const TExpParams& args) {
  long double x = Float(CallArg(args, 0));
  if (x <= 0) {
    SetDataRecError(r);
    return;
  }
  SetDouble(r, std::log(x));
}

void Exp(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) {
    SetDataRecNull(r);
  } else if (IsNumericRec(v)) {
    SetFinite(r, std::exp(Float(v)));
  } else {
    SetDataRecError(r);
  }
}

template <long double (*F)(long double)>
void Unary(TCalcExp&, TDataRec* r, const TExpParams& args) {
  SetDouble(r, F(Float(CallArg(args, 0))));
}

long double SinL(long double x) { return std::sin(x); }
long double CosL(long double x) { return std::cos(x); }
long double TanL(long double x) { return std::tan(x); }
long double AsinL(long double x) { return std::asin(x); }
long double SinhL(long double x) { return std::sinh(x); }
long double AsinhL(long double x) { return std::asinh(x); }
long double DegreesL(long double x) { return x * 180 / kPi; }

void Radians(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) {
    SetDataRecNull(r);
    return;
  }
  SetDouble(r, Float(v) * kPi / 180);
}

void Pi(TCalcExp&, TDataRec* r, const TExpParams&) { SetDataRecFloat(r, kPi); }

void Rand(TCalcExp&, TDataRec* r, const TExpParams&) {
  static std::mt19937_64 generator{std::random_device{}()};
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  SetDataRecFloat(r, uniform(generator));
}

void Abs(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* v = CallArg(args, 0);
  if (v->Kind == dkEmpty) {
    SetDataRecNull(r);
  } else if (v->Kind == dkInteger && v->IntValue != INT32_MIN) {
    SetDataRecInt(r, v->IntValue < 0 ? -v->IntValue : v->IntValue);
  } else if (v->Kind == dkNumber) {
    SetDouble(r, std::fabs(v->FloatValue));
  } else {
    SetDataRecError(r);
  }
}

void Sign(TCalcExp&, TDataRec* r, const TExpParams& args) {
  long double x = Float(CallArg(args, 0));
  SetDataRecInt(r, x > 0 ? 1 : (x < 0 ? -1 : 0));
}

void Int(TCalcExp&, TDataRec* r, const TExpParams& args) {
  SetDataRecInt(r, TruncToIntText(Float(CallArg(args, 0))));
}

void EvenOdd(TDataRec* r, const TExpParams& args, bool even) {
  long double x = Float(CallArg(args, 0));
  long double magnitude = std::fabs(x);
  long double whole = TruncValue(magnitude);
  if (magnitude != whole) whole += 1;
  bool is_odd = std::fmod(whole, 2) != 0;
  if (even == is_odd) whole += 1;
  if (whole > INT32_MAX) RaiseIntOverflow();
  int32_t out = static_cast<int32_t>(whole);
  SetDataRecInt(r, x < 0 ? -out : out);
}

void Even(TCalcExp&, TDataRec* r, const TExpParams& args) { EvenOdd(r, args, true); }
void Odd(TCalcExp&, TDataRec* r, const TExpParams& args) { EvenOdd(r, args, false); }

void Mod(TCalcExp&, TDataRec* r, const TExpParams& args) {
  int32_t a, b;
  if (!IntArg(CallArg(args, 0), &a) || !IntArg(CallArg(args, 1), &b) || b == 0) {
    SetDataRecError(r);
    return;
  }
  SetDataRecInt(r, b == -1 ? 0 : a % b);
}

void Combinations(TCalcExp&, TDataRec* r, const TExpParams& args) {
  int32_t n, k;
  if (!IntArg(CallArg(args, 0), &n) || !IntArg(CallArg(args, 1), &k)) {
    SetDataRecError(r);
    return;
  }
  // More items chosen than there are: none.
  if (k > 0 && n >= 0 && k > n) {
    SetDataRecInt(r, 0);
    return;
  }
  // A negative n: n(n-1)...(n-k+1)/k! is (-1)^k times C(k - n - 1, k), which equals
  // C(k - n - 1, -n - 1); the smaller count bounds the steps (n = -1 takes none).
  int64_t top = n, steps = k;
  int64_t sign = 1;
  if (n < 0 && k > 0) {
    top = int64_t{k} - n - 1;
    steps = std::min<int64_t>(k, -int64_t{n} - 1);
    sign = k % 2 ? -1 : 1;
  }
  // Multiply and divide in turn in 64 bits: only a result beyond 32 bits is an overflow. The
  // partial results grow until the steps end or they overflow, so the loop ends soon.
  int64_t result = 1;
  for (int64_t i = 0; i < steps; ++i) {
    if (__builtin_mul_overflow(result, top - i, &result)) {
      SetDataRecError(r);
      return;
    }
    result /= i + 1;
  }
  result *= sign;
  if (result < INT32_MIN || result > INT32_MAX) {
    SetDataRecError(r);
    return;
  }
  SetDataRecInt(r, static_cast<int32_t>(result));
}

void Fact(TCalcExp&, TDataRec* r, const TExpParams& args) {
  int32_t n;
  if (!IntArg(CallArg(args, 0), &n) || n > 12) {
    SetDataRecError(r);
    return;
  }
  int32_t result = 1;
  for (int32_t i = 2; i <= n; ++i) result *= i;
  SetDataRecInt(r, result);
}

void Round(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* xv = CallArg(args, 0);
  const TDataRec* nv = CallArg(args, 1);
  long double x = xv->Kind == dkEmpty ? 0 : Float(xv);
  long double n = nv->Kind == dkEmpty ? 0 : Float(nv);
  if (n != 0) {
    long double c = PowerOfTen(RoundHalfAway(n));
    SetDouble(r, RoundHalfAway(x * c) / c);
    return;
  }
  long double whole = RoundHalfAway(x);
  // Beyond 32 bits the rounded value stays a number instead of losing its high bits.
  if (whole >= INT32_MIN && whole <= INT32_MAX) {
    SetDataRecInt(r, static_cast<int32_t>(WholeToInt64(whole)));
  } else {
    SetDouble(r, whole);
  }
}

void Trunc(TCalcExp&, TDataRec* r, const TExpParams& args) {
  const TDataRec* nv = CallArg(args, 1);
  long double n = nv->Kind == dkEmpty ? 0 : Float(nv);
  long double c = PowerOfTen(RoundHalfAway(n));
  SetDouble(r, TruncValue(Float(CallArg(args, 0)) * c) / c);
}

}  // namespace

bool TruncValueQuick(long double x, long double* whole) {
  // Below 1e15 with a fraction under .999 the 18-digit text cannot round up to the next whole
  // number; from 1e-18 on it keeps the sign of a negative value that truncates to zero.
  const long double size = std::fabs(x);
  if (!(size >= 1e-18L && size < 1e15L)) return false;
  const long double t = WholePart(x);
  if (std::fabs(x - t) >= 0.999L) return false;
  *whole = t;
  return true;
}

bool BelowRoundingTolerance(long double x, long double d, bool capped) {
  // |x| lies in [2^(b-1), 2^b), which bounds log10|x| and so the tolerance's exponent; when d
  // is clearly below the smallest or above the largest tolerance that allows, no pow is needed.
  static const std::array<long double, 41> kSmallPowers = [] {
    std::array<long double, 41> powers{};  // 10^-40 .. 10^0
    for (int k = 0; k <= 40; ++k) powers[k] = std::pow(10.0L, static_cast<long double>(k - 40));
    return powers;
  }();
  constexpr long double kLog10Of2 = 0.301029995663981195214L;
  // Floor and ceiling bound the rounded exponent whichever way a half would go; they depend
  // on the binary exponent b alone, so the common ones are worked out once.
  constexpr int kLowestB = -200, kHighestB = 200;
  const auto bounds = [](int b) {
    const long double low = (b - 1) * kLog10Of2 - 1e-9L, high = b * kLog10Of2 + 1e-9L;
    return std::pair<long double, long double>(std::floor(low + 0.5L) - 13,
                                               std::ceil(high + 0.5L) - 13);
  };
  // Kept as integers (they are whole): indexing by a long double would switch the x87
  // rounding mode for each conversion, which costs more than the test itself. Beyond the
  // table the bounds lie outside the powers kept (below 10^-40 or above 10^0).
  static const std::array<std::pair<int, int>, kHighestB - kLowestB + 1> kBounds = [&bounds] {
    std::array<std::pair<int, int>, kHighestB - kLowestB + 1> table{};
    for (int b = kLowestB; b <= kHighestB; ++b) {
      const auto [least, most] = bounds(b);
      table[static_cast<size_t>(b - kLowestB)] = {static_cast<int>(least), static_cast<int>(most)};
    }
    return table;
  }();
  const long double size = std::fabs(d);
  int b = 0;
  std::frexp(std::fabs(x), &b);
  if (b >= kLowestB && b <= kHighestB) {
    const auto [least, most] = kBounds[static_cast<size_t>(b - kLowestB)];
    if (least >= -40 && most < 0) {
      if (size < kSmallPowers[static_cast<size_t>(least + 40)] * 0.999L) return true;
      if (size > kSmallPowers[static_cast<size_t>(most + 40)] * 1.001L) return false;
    }
  }
  long double e = std::pow(10.0L, std::nearbyint(std::log10(std::fabs(x)) + 0.5L) - 13);
  if (capped && e >= 1) e = 0.05L;
  return size < e;
}

long double PowerOfTen(long double n) {
  // pow gives these exactly (the table test checks it); 10^27 is the last exact one.
  static const std::array<long double, 28> kPowers = [] {
    std::array<long double, 28> powers{};
    powers[0] = 1;
    for (size_t k = 1; k < powers.size(); ++k) powers[k] = powers[k - 1] * 10;
    return powers;
  }();
  if (n >= 0 && n < kPowers.size() && n == WholePart(n))
    return kPowers[static_cast<size_t>(WholeToInt64(n))];
  return std::pow(10.0L, n);
}

long double TruncValue(long double x) {
  if (!std::isfinite(x)) throw core::Exception("Invalid floating point operation");
  long double quick = 0;
  if (TruncValueQuick(x, &quick)) return quick;
  std::string plain = core::FloatToPlainText(18, x);
  size_t dot = plain.find('.');
  if (dot != std::string::npos) plain.erase(dot);
  long double whole = 0;
  core::TryParseFloat(plain, &whole);
  return whole;
}

long double RoundHalfAway(long double x) {
  if (x == 0) return 0;
  // A whole number below 1e15 is its own rounding (a capped tolerance is below a half).
  if (x == WholePart(x) && std::fabs(x) < 1e15L) return x;
  long double t = TruncValue(x);
  long double d = std::fabs(x - t) - 0.5L;
  if (d >= 0 || BelowRoundingTolerance(x, d, true)) return x >= 0 ? t + 1 : t - 1;
  return t;
}

int32_t TruncToIntText(long double x) {
  if (x > 2147483647.0L || std::fabs(x) < 1) return 0;
  long double whole = TruncValue(x);
  if (whole < INT32_MIN) RaiseIntOverflow();
  return static_cast<int32_t>(WholeToInt64(whole));
}

void BindNumericFunctions(RoutineTable& table) {
  table[0] = Sum;
  table[1] = Ave;
  table[2] = Max;
  table[3] = Min;
  table[4] = Power;
  table[5] = Sqrt;
  table[6] = Log;
  table[7] = Ln;
  table[16] = Unary<SinL>;
  table[17] = Unary<CosL>;
  table[18] = Unary<TanL>;
  table[19] = Unary<AsinL>;
  table[20] = Unary<SinhL>;
  table[21] = Unary<AsinhL>;
  table[22] = Unary<DegreesL>;
  table[23] = Radians;
  table[24] = Combinations;
  table[25] = Exp;
  table[26] = Fact;
  table[27] = Int;
  table[28] = Even;
  table[29] = Odd;
  table[30] = Mod;
  table[31] = Pi;
  table[32] = Product;
  table[33] = Rand;
  table[34] = Sign;
  table[35] = Round;
  table[36] = Trunc;
  table[50] = Stdev;
  table[52] = Var;
  table[93] = Abs;
}

}  // namespace tw::engine
