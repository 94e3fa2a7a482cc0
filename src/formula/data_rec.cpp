/*
 * Carries out arithmetic, logical, text and comparison operations on engine values, reads values
 * out as other types, and rounds numbers to integers. Apart from DataRecOr, the binary operations
 * first test both kinds and answer false for a refused pair with r untouched; an accepted pair is
 * computed and r gets its payload, kind and, for numbers, decimal places. Sums, differences and
 * products of two integers stay in 32 bits and raise on overflow, while number results pass a
 * finite check before they are stored. DataRecCompare sends mixed or fractional numbers through
 * one comparison by decimals and everything else through Equal, Greater and Less.
 */
#include "formula/data_rec.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>

#include "core/exception.h"
#include "core/number_text.h"
#include "formula/number_compare.h"
#include "formula/numeric_helpers.h"

namespace tw::engine {

// The count falls to 0 unless from_chars consumes the whole text: "2" gives 2, while "2x" stops
// early and gives 0, though its text is kept as written.
void TDecimalsText::Assign(std::string_view text) {
  // Tested before the copy, since Chars_ holds kCapacity bytes and no terminator; a refused text
  // leaves the object as it was.
  if (text.size() > kCapacity) throw core::Exception("Decimals text too long");
  std::memcpy(Chars_, text.data(), text.size());
  Size_ = static_cast<uint8_t>(text.size());
  int n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  Count_ = error == std::errc() && end == text.data() + text.size() ? n : 0;
}

TDecimalsText TDecimalsText::OfLongCount(int count) {
  TDecimalsText text;
  // The longest int, -2147483648, takes exactly the 11 characters of Chars_, so to_chars cannot
  // fail here and its error code is not looked at.
  const auto written = std::to_chars(text.Chars_, text.Chars_ + kCapacity, count);
  text.Size_ = static_cast<uint8_t>(written.ptr - text.Chars_);
  text.Count_ = count;
  return text;
}

std::ostream& operator<<(std::ostream& out, const TDecimalsText& decimals) {
  return out << decimals.View();
}

namespace {

bool IsArithmetic(const TDataRec& v) {
  // Logicals, texts and dates are left out, so arithmetic on them answers false; an empty is let
  // in and each operation settles what it stands for.
  return v.Kind == dkInteger || v.Kind == dkNumber || v.Kind == dkEmpty;
}

long double AsFloat(const TDataRec& v) {
  // Any kind but a number reads IntValue, so the arithmetic operations settle empty operands
  // before they get here.
  return v.Kind == dkNumber ? v.FloatValue : static_cast<long double>(v.IntValue);
}


long double Finite(long double x) {
  // NaN fails this test as well as the infinities.
  if (!std::isfinite(x)) throw core::Exception("Floating point overflow");
  return x;
}

void SetNumber(TDataRec* r, long double x, const TDecimalsText& decimals) {
  // Finite runs before any field is written, so a raise leaves r unchanged.
  r->FloatValue = Finite(x);
  r->Decimals = decimals;
  r->Kind = dkNumber;
}

// Decimals of a number made from two operands: the number operand's, or for two numbers
// the larger (+, -) or the sum (*) of both.
TDecimalsText ResultDecimals(const TDataRec& a, const TDataRec& b, bool sum) {
  if (a.Kind == dkNumber && b.Kind == dkNumber) {
    // With 2 and 1 decimal places a sum gets 2 and a product 3, as 1.25 * 0.5 = 0.625 needs. A
    // number without decimals counts as 0, and two such numbers give a result that carries "0"
    // rather than an empty text.
    const int da = a.Decimals.Count(), db = b.Decimals.Count();
    // Added as unsigned because the counts can be as large as an int and a signed overflow would
    // be undefined.
    return TDecimalsText::OfCount(
        sum ? static_cast<int>(static_cast<uint32_t>(da) + static_cast<uint32_t>(db))
            : std::max(da, db));
  }
  return a.Kind == dkNumber ? a.Decimals : b.Decimals;
}

int32_t CheckedNegate(int32_t i) {
  // The negation would be 2147483648, one above the largest int32_t.
  if (i == INT32_MIN) RaiseIntOverflow();
  return -i;
}

// Gives the result the kind and value of the operand that stands alone when the other is empty.
// The source must be of an arithmetic kind, since anything else falls to the last branch and comes
// out empty.
void CopyPayload(const TDataRec& from, TDataRec* to) {
  if (from.Kind == dkInteger) {
    to->IntValue = from.IntValue;
    to->Kind = dkInteger;
  } else if (from.Kind == dkNumber) {
    SetNumber(to, from.FloatValue, from.Decimals);
  } else {
    to->Kind = dkEmpty;
  }
}

bool AddOrSub(const TDataRec& a, const TDataRec& b, TDataRec* r, bool subtract) {
  if (!IsArithmetic(a) || !IsArithmetic(b)) return false;
  // An empty right operand is settled first, so empty minus empty stays empty and 5 minus empty
  // stays the integer 5.
  if (b.Kind == dkEmpty) {
    CopyPayload(a, r);
    return true;
  }
  if (a.Kind == dkEmpty) {
    if (!subtract) {
      CopyPayload(b, r);
    } else if (b.Kind == dkInteger) {
      // Empty minus b is 0 - b, which does not fit when b is the smallest integer, hence the
      // checked negation.
      SetDataRecInt(r, CheckedNegate(b.IntValue));
    } else {
      SetNumber(r, -b.FloatValue, b.Decimals);
    }
    return true;
  }
  if (a.Kind == dkInteger && b.Kind == dkInteger) {
    int32_t out;
    // The builtins return true when the exact result does not fit in out: 2147483647 + 1 raises
    // and is not turned into a number.
    bool overflow = subtract ? __builtin_sub_overflow(a.IntValue, b.IntValue, &out)
                             : __builtin_add_overflow(a.IntValue, b.IntValue, &out);
    if (overflow) RaiseIntOverflow();
    SetDataRecInt(r, out);
    return true;
  }
  // At least one operand is a number here; the int32_t of the other converts to long double
  // without loss.
  long double x = subtract ? AsFloat(a) - AsFloat(b) : AsFloat(a) + AsFloat(b);
  SetNumber(r, x, ResultDecimals(a, b, false));
  return true;
}

bool Comparable(const TDataRec& a, const TDataRec& b) {
  auto ok = [](int32_t k) {
    return k == dkInteger || k == dkLogical || k == dkText || k == dkNumber || k == dkDate ||
           k == dkEmpty;
  };
  // Errors and brackets are refused even against an empty.
  if (!ok(a.Kind) || !ok(b.Kind)) return false;
  // Different kinds pass when one side is empty or both are numeric, so the integer 1 against a
  // logical is refused.
  return a.Kind == b.Kind || a.Kind == dkEmpty || b.Kind == dkEmpty ||
         (IsNumericRec(&a) && IsNumericRec(&b));
}

// Orders two numeric values through CompareNumbers; callers take 0 as equal, 1 as a greater and -1
// as b greater. With "-1" each side brings its own decimals, otherwise the one text serves both.
int ByDecimals(const TDataRec& a, const TDataRec& b, std::string_view decimals) {
  bool own = decimals == "-1";
  std::string_view da = own ? std::string_view(a.Decimals) : decimals;
  std::string_view db = own ? std::string_view(b.Decimals) : decimals;
  return CompareNumbers(da, db, static_cast<double>(AsFloat(a)), static_cast<double>(AsFloat(b)));
}

// Expects a pair that passed Comparable. Numeric and empty pairs are settled first, so the last
// switch sees two values of the same kind.
bool Equal(const TDataRec& a, const TDataRec& b, std::string_view decimals) {
  bool num_a = IsNumericRec(&a), num_b = IsNumericRec(&b);
  if (a.Kind == dkInteger && b.Kind == dkInteger) return a.IntValue == b.IntValue;
  if (num_a && num_b) return AsFloat(a) == AsFloat(b) || ByDecimals(a, b, decimals) == 0;
  if (a.Kind == dkEmpty && b.Kind == dkEmpty) return true;
  if (b.Kind == dkEmpty) {
    switch (a.Kind) {
      // An empty that is not a literal equals 0, a literal empty does not.
      case dkInteger: return a.IntValue == 0 && !b.IsLiteral;
      case dkNumber: {
        std::string_view da = decimals == "-1" ? std::string_view(a.Decimals) : decimals;
        return !b.IsLiteral && CompareNumbers(da, "", static_cast<double>(a.FloatValue), 0) == 0;
      }
      case dkText:
      case dkDate: return a.TextValue.empty();
      default: return false;
    }
  }
  if (a.Kind == dkEmpty) {
    switch (b.Kind) {
      case dkInteger: return !a.IsLiteral && b.IntValue == 0;
      // With the empty on the left, a number counts as zero when its size is below 1e-6, whatever
      // decimals says: 0.0000005 is equal, 0.00001 is not.
      case dkNumber: return !a.IsLiteral && std::fabs(b.FloatValue) < 1e-6L;
      case dkText:
      case dkDate: return b.TextValue.empty();
      default: return false;
    }
  }
  switch (a.Kind) {
    case dkLogical: return a.BoolValue == b.BoolValue;
    case dkText: return a.TextValue == b.TextValue;
    case dkDate: return CompareDateText(a.TextValue, b.TextValue) == 0;
    default: return false;
  }
}

bool Greater(const TDataRec& a, const TDataRec& b, std::string_view decimals) {
  bool num_a = IsNumericRec(&a), num_b = IsNumericRec(&b);
  if (a.Kind == dkInteger && b.Kind == dkInteger) return a.IntValue > b.IntValue;
  // Both tests must agree, so a difference that ByDecimals reports as 0 makes neither side
  // greater.
  if (num_a && num_b) return AsFloat(a) > AsFloat(b) && ByDecimals(a, b, decimals) == 1;
  if (a.Kind == dkEmpty) return num_b && AsFloat(b) < 0;
  // Against an empty, the left side is greater when it is positive, true or has characters.
  // IsLiteral plays no part here, unlike in Equal.
  if (b.Kind == dkEmpty) {
    switch (a.Kind) {
      case dkInteger:
      case dkNumber: return AsFloat(a) > 0;
      case dkLogical: return a.BoolValue != 0;
      case dkText:
      case dkDate: return !a.TextValue.empty();
      default: return false;
    }
  }
  switch (a.Kind) {
    case dkLogical: return a.BoolValue && !b.BoolValue;
    // Plain byte order, with no regard to language or case: "B" comes before "a".
    case dkText: return a.TextValue > b.TextValue;
    case dkDate: return CompareDateText(a.TextValue, b.TextValue) > 0;
    default: return false;
  }
}

bool Less(const TDataRec& a, const TDataRec& b, std::string_view decimals) {
  bool num_a = IsNumericRec(&a), num_b = IsNumericRec(&b);
  if (a.Kind == dkInteger && b.Kind == dkInteger) return a.IntValue < b.IntValue;
  if (num_a && num_b) return AsFloat(b) > AsFloat(a) && ByDecimals(a, b, decimals) == -1;
  // An empty is below a positive number and below a text or date that has characters; against a
  // logical it is not less.
  if (a.Kind == dkEmpty) {
    if (num_b) return AsFloat(b) > 0;
    if (b.Kind == dkText || b.Kind == dkDate) return !b.TextValue.empty();
    return false;
  }
  if (b.Kind == dkEmpty) return num_a && AsFloat(a) < 0;
  switch (a.Kind) {
    case dkLogical: return !a.BoolValue && b.BoolValue;
    case dkText: return a.TextValue < b.TextValue;
    case dkDate: return CompareDateText(a.TextValue, b.TextValue) < 0;
    default: return false;
  }
}

// Cutting at the point truncates towards zero: "12.9" gives 12 and "-12.9" gives -12. What remains
// must read in full as an int64_t, so a value out of range, an empty part or a stray character
// raises.
int64_t ReadIntegerPart(const std::string& plain) {
  std::string_view digits(plain);
  size_t dot = digits.find('.');
  if (dot != std::string_view::npos) digits = digits.substr(0, dot);
  int64_t out = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
  if (ec != std::errc() || ptr != digits.data() + digits.size()) RaiseIntOverflow();
  return out;
}

}  // namespace

void RaiseIntOverflow() { throw core::Exception("Integer overflow"); }

std::unique_ptr<TDataRec> NewDataRec() { return std::make_unique<TDataRec>(); }

bool SetDataRecString(TDataRec* v, std::string_view s) {
  if (!v) return false;
  // The copy is complete before the assignment, so s may be a view of v's own text.
  v->TextValue = std::string(s);
  v->Kind = dkText;
  return true;
}

bool SetDataRecDate(TDataRec* v, std::string_view s) {
  if (!v) return false;
  v->TextValue = std::string(s);
  v->Kind = dkDate;
  return true;
}

bool SetDataRecBracket(TDataRec* v, std::string_view s) {
  if (!v) return false;
  v->TextValue = std::string(s);
  v->Kind = dkBracket;
  return true;
}

// A null reads as empty, so the kind can be asked without a null check.
int32_t GetDataRecKind(const TDataRec* v) { return v ? v->Kind : dkEmpty; }

bool GetDataRecInt(const TDataRec* v, int32_t* i) {
  if (!v) return false;
  if (v->Kind == dkInteger) {
    *i = v->IntValue;
    return true;
  }
  if (v->Kind == dkNumber) {
    *i = RoundToInt(v->FloatValue);
    return true;
  }
  return false;
}

bool GetDataRecBool(const TDataRec* v, bool* b) {
  if (!v || v->Kind != dkLogical) return false;
  *b = v->BoolValue != 0;
  return true;
}

bool GetDataRecText(const TDataRec* v, std::string* s) {
  if (!v) return false;
  switch (v->Kind) {
    case dkInteger: *s = std::to_string(v->IntValue); return true;
    case dkText:
    case dkDate: *s = v->TextValue; return true;
    case dkNumber: *s = core::FloatToPlainText(18, v->FloatValue); return true;
    // Logicals, empties, errors and brackets are refused and *s keeps its content;
    // DataRecToDisplayText does answer for them.
    default: return false;
  }
}

bool GetDataRecFloat(const TDataRec* v, long double* x) {
  if (!v) return false;
  *x = AsFloat(*v);
  return true;
}

bool GetDataRecDate(const TDataRec* v, std::string* s) {
  if (!v || v->Kind != dkDate) return false;
  *s = v->TextValue;
  return true;
}

bool GetDataRecBracket(const TDataRec* v, std::string* s) {
  if (!v || v->Kind != dkBracket) return false;
  *s = v->TextValue;
  return true;
}

std::string DataRecToDisplayText(const TDataRec* v) {
  if (!v) return std::string();
  switch (v->Kind) {
    case dkInteger: return std::to_string(v->IntValue);
    case dkLogical: return v->BoolValue ? kTrueText : kFalseText;
    case dkText:
    case dkDate: return v->TextValue;
    case dkNumber: return core::FloatToPlainText(18, v->FloatValue);
    case dkEmpty: return std::string();
    // Errors and brackets both show as the error character.
    default: return kErrorText;
  }
}

bool DataRecAdd(const TDataRec& a, const TDataRec& b, TDataRec* r) {
  return AddOrSub(a, b, r, false);
}

bool DataRecSub(const TDataRec& a, const TDataRec& b, TDataRec* r) {
  return AddOrSub(a, b, r, true);
}

bool DataRecMul(const TDataRec& a, const TDataRec& b, TDataRec* r) {
  if (!IsArithmetic(a) || !IsArithmetic(b)) return false;
  if (a.Kind == dkEmpty && b.Kind == dkEmpty) {
    r->Kind = dkEmpty;
    return true;
  }
  if (a.Kind == dkEmpty || b.Kind == dkEmpty) {
    // A single empty counts as zero, but the result keeps the other operand's kind, and for a
    // number its decimals too.
    const TDataRec& other = a.Kind == dkEmpty ? b : a;
    if (other.Kind == dkInteger) {
      SetDataRecInt(r, 0);
    } else {
      SetNumber(r, 0, other.Decimals);
    }
    return true;
  }
  if (a.Kind == dkInteger && b.Kind == dkInteger) {
    int32_t out;
    // 46340 * 46340 = 2147395600 still fits, 46341 * 46341 = 2147488281 raises.
    if (__builtin_mul_overflow(a.IntValue, b.IntValue, &out)) RaiseIntOverflow();
    SetDataRecInt(r, out);
    return true;
  }
  SetNumber(r, AsFloat(a) * AsFloat(b), ResultDecimals(a, b, true));
  return true;
}

// The quotient is a number without decimals even for two integers, so 6 / 3 gives the number 2. A
// zero divisor is refused with false and does not raise.
bool DataRecDiv(const TDataRec& a, const TDataRec& b, TDataRec* r) {
  if (!IsArithmetic(a) || !IsArithmetic(b)) return false;
  if (b.Kind == dkEmpty) {
    if (a.Kind != dkEmpty) return false;
    r->Kind = dkEmpty;
    return true;
  }
  // Settled before the divisor is tested, so empty divided by 0 gives 0 where 1 divided by 0 is
  // refused.
  if (a.Kind == dkEmpty) {
    SetNumber(r, 0, TDecimalsText());
    return true;
  }
  long double divisor = AsFloat(b);
  if (divisor == 0) return false;
  SetNumber(r, AsFloat(a) / divisor, TDecimalsText());
  return true;
}

bool DataRecNegate(const TDataRec& a, TDataRec* r) {
  switch (a.Kind) {
    case dkInteger: SetDataRecInt(r, CheckedNegate(a.IntValue)); return true;
    case dkNumber: SetNumber(r, -a.FloatValue, a.Decimals); return true;
    case dkEmpty: r->Kind = dkEmpty; return true;
    default: return false;
  }
}

bool DataRecConcat(const TDataRec& a, const TDataRec& b, TDataRec* r) {
  auto ok = [](const TDataRec& v) { return v.Kind == dkText || v.Kind == dkEmpty; };
  if (!ok(a) || !ok(b)) return false;
  // Joined in a separate string before r is written, so r may be one of the operands. Two empties
  // give a text without characters, not an empty value.
  std::string joined = (a.Kind == dkText ? a.TextValue : std::string()) +
                       (b.Kind == dkText ? b.TextValue : std::string());
  SetDataRecString(r, joined);
  return true;
}

bool DataRecAnd(const TDataRec& a, const TDataRec& b, TDataRec* r) {
  auto ok = [](const TDataRec& v) { return v.Kind == dkLogical || v.Kind == dkEmpty; };
  if (!ok(a) || !ok(b)) return false;
  // An empty counts as false, so the result is a logical even for two empties.
  auto truth = [](const TDataRec& v) { return v.Kind == dkLogical && v.BoolValue != 0; };
  SetDataRecBool(r, truth(a) && truth(b));
  return true;
}

bool DataRecOr(const TDataRec& a, const TDataRec& b, TDataRec* r) {
  // Never refuses: every value but a logical counts by its logical byte (zero in fresh values).
  auto truth = [](const TDataRec& v) {
    return v.Kind != dkEmpty && v.Kind != dkError && v.BoolValue != 0;
  };
  SetDataRecBool(r, truth(a) || truth(b));
  return true;
}

bool DataRecNot(const TDataRec& a, TDataRec* r) {
  if (a.Kind != dkLogical && a.Kind != dkEmpty) return false;
  // The negation of an empty is true.
  SetDataRecBool(r, !(a.Kind == dkLogical && a.BoolValue != 0));
  return true;
}

bool DataRecCompare(CompareOp op, const TDataRec& a, const TDataRec& b,
                    std::string_view decimals, TDataRec* r) {
  if (!Comparable(a, b)) return false;
  bool result = false;
  // Two integers are kept out of this branch, so they are compared exactly and decimals has no
  // effect on them.
  if (IsNumericRec(&a) && IsNumericRec(&b) && !(a.Kind == dkInteger && b.Kind == dkInteger)) {
    // Two numbers compared by their decimals once: Equal, Less and Greater all ask the same.
    const long double fa = AsFloat(a), fb = AsFloat(b);
    // Exactly equal values take order 0 without calling ByDecimals.
    SetDataRecBool(r, NumbersCompare(op, fa, fb, fa == fb ? 0 : ByDecimals(a, b, decimals)));
    return true;
  }
  switch (op) {
    case CompareOp::Equal: result = Equal(a, b, decimals); break;
    case CompareOp::NotEqual: result = !Equal(a, b, decimals); break;
    case CompareOp::Greater: result = Greater(a, b, decimals); break;
    case CompareOp::Less: result = Less(a, b, decimals); break;
    case CompareOp::GreaterEqual:
      // Not the same as Equal or Greater: a literal empty against 0 is neither equal nor less, so
      // >= answers true.
      result = Equal(a, b, decimals) || !Less(a, b, decimals);
      break;
    case CompareOp::LessEqual:
      result = Equal(a, b, decimals) || !Greater(a, b, decimals);
      break;
  }
  SetDataRecBool(r, result);
  return true;
}

int32_t TruncToInt(long double x) {
  // Too large a value gives 0, while one too far below zero, such as -3000000000, raises further
  // down.
  if (x > 2147483647.0L) return 0;
  int64_t t = ReadIntegerPart(core::FloatToPlainText(18, x));
  if (t < INT32_MIN || t > INT32_MAX) RaiseIntOverflow();
  return static_cast<int32_t>(t);
}

int64_t TruncToInt64(long double x) {
  long double whole = 0;
  // The quick path is taken when TruncValueQuick can supply the whole part; otherwise the digits
  // are read from the text.
  if (TruncValueQuick(x, &whole)) return WholeToInt64(whole);
  return ReadIntegerPart(core::FloatToPlainText(18, x));
}

int64_t RoundToInt64(long double x) {
  if (x == 0) return 0;
  if (!std::isfinite(x)) RaiseIntOverflow();
  // A whole number below 1e12 is its own rounding: the tolerance stays far below a half.
  if (x == WholePart(x) && std::fabs(x) < 1e12L) return WholeToInt64(x);
  int64_t t = TruncToInt64(x);
  // The distance from the half step: 2.5 gives t = 2 and d = 0, so 3; -2.5 gives -3; 2.4 gives d =
  // -0.1. For a negative d BelowRoundingTolerance decides whether x is close enough to the half to
  // go up.
  long double d = std::fabs(x - static_cast<long double>(t)) - 0.5L;
  if (d >= 0 || BelowRoundingTolerance(x, d, false)) {
    int64_t out;
    // The step away from zero can itself leave the 64-bit range.
    if (__builtin_add_overflow(t, x >= 0 ? 1 : -1, &out)) RaiseIntOverflow();
    return out;
  }
  return t;
}

int32_t RoundToInt(long double x) {
  // Beyond 32 bits the value cannot be an integer result: raise rather than answer a wrong one.
  int64_t wide = RoundToInt64(x);
  if (wide < INT32_MIN || wide > INT32_MAX) RaiseIntOverflow();
  return static_cast<int32_t>(wide);
}

// Without dashes both date forms become "yyyymmdd", whose byte order is date order. This needs
// padded parts: "2024-1-5" becomes "202415" and sorts after "20240105".
int CompareDateText(std::string_view a, std::string_view b) {
  auto strip = [](std::string_view s) {
    std::string out;
    for (char c : s) {
      if (c != '-') out += c;
    }
    return out;
  };
  return strip(a).compare(strip(b));
}

}  // namespace tw::engine
