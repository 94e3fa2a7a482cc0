#pragma once
// TDataRec: the one value type of the formula engine (literals, cell values, intermediate
// results, function arguments and results), with its conversions and operations.
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace tw::engine {

enum TDataKind : int32_t {
  dkInteger = 0,
  dkLogical = 1,
  dkText = 2,
  dkNumber = 3,
  dkDate = 4,
  dkEmpty = 6,
  dkError = 7,
  dkBracket = 8,
};

// The decimal places of the cell a number came from, as the text of a count (std::to_string's);
// empty when none. Kept inline with the count it reads as: every number a formula makes copies
// it, and sums and products read it.
class TDecimalsText {
 public:
  // The longest text: any int's (a longer one raises core::Exception).
  static constexpr size_t kCapacity = 11;

  TDecimalsText() = default;
  TDecimalsText(std::string_view text) { Assign(text); }
  TDecimalsText(const std::string& text) { Assign(text); }
  TDecimalsText(const char* text) { Assign(text); }
  TDecimalsText& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  TDecimalsText& operator=(const std::string& text) { return *this = std::string_view(text); }
  TDecimalsText& operator=(const char* text) { return *this = std::string_view(text); }

  // The text std::to_string writes for the count.
  static TDecimalsText OfCount(int count) {
    if (count < 0 || count > 9) return OfLongCount(count);
    TDecimalsText text;  // the usual count, one digit
    text.Chars_[0] = static_cast<char>('0' + count);
    text.Size_ = 1;
    text.Count_ = count;
    return text;
  }
  // What the text reads as in full as a decimal int (std::from_chars); 0 when it does not.
  int Count() const { return Count_; }
  bool empty() const { return Size_ == 0; }
  void clear() { *this = TDecimalsText(); }
  std::string_view View() const { return {Chars_, Size_}; }
  operator std::string_view() const { return View(); }
  friend bool operator==(const TDecimalsText& a, const TDecimalsText& b) {
    return a.View() == b.View();
  }
  friend bool operator==(const TDecimalsText& a, std::string_view b) { return a.View() == b; }
  friend bool operator==(const TDecimalsText& a, const std::string& b) { return a.View() == b; }
  friend bool operator==(const TDecimalsText& a, const char* b) { return a.View() == b; }

 private:
  void Assign(std::string_view text);
  static TDecimalsText OfLongCount(int count);

  char Chars_[kCapacity] = {};
  uint8_t Size_ = 0;
  int32_t Count_ = 0;
};

std::ostream& operator<<(std::ostream& out, const TDecimalsText& decimals);

// A plain record: setting a kind writes only its payload and the kind; the other fields keep
// what they held (operations read IntValue and BoolValue of values of other kinds, which are
// zero in the fresh values the evaluator makes).
struct TDataRec {
  int32_t IntValue = 0;
  uint8_t BoolValue = 0;
  std::string TextValue;
  long double FloatValue = 0;
  int32_t Kind = dkEmpty;
  bool IsLiteral = false;
  TDecimalsText Decimals;  // decimal places of the supplying cell; empty when none
};

// The display text of the error value: the single character of code 3.
inline constexpr const char* kErrorText = "\x03";
inline constexpr const char* kTrueText = "T";
inline constexpr const char* kFalseText = "F";

// --- construction and access; a null value does nothing and answers false ---
// A new empty value; freed by its owner (the unique_ptr).
std::unique_ptr<TDataRec> NewDataRec();
// Field by field: most values hold no text, and copying an empty one costs more than emptying.
inline void CopyDataRec(const TDataRec* from, TDataRec* to) {
  if (!from || !to || from == to) return;
  to->IntValue = from->IntValue;
  to->BoolValue = from->BoolValue;
  if (from->TextValue.empty()) to->TextValue.clear();
  else to->TextValue = from->TextValue;
  to->FloatValue = from->FloatValue;
  to->Kind = from->Kind;
  to->IsLiteral = from->IsLiteral;
  to->Decimals = from->Decimals;
}
// The setters of kinds without text are inline: every step of a formula sets a value.
inline bool SetDataRecInt(TDataRec* v, int32_t i) {
  if (!v) return false;
  v->IntValue = i;
  v->Kind = dkInteger;
  return true;
}
inline bool SetDataRecBool(TDataRec* v, bool b) {
  if (!v) return false;
  v->BoolValue = b ? 1 : 0;
  v->Kind = dkLogical;
  return true;
}
bool SetDataRecString(TDataRec* v, std::string_view s);
bool SetDataRecDate(TDataRec* v, std::string_view s);
// Decimals untouched.
inline bool SetDataRecFloat(TDataRec* v, long double x) {
  if (!v) return false;
  v->FloatValue = x;
  v->Kind = dkNumber;
  return true;
}
inline bool SetDataRecFloatDec(TDataRec* v, int decimals, long double x) {
  if (!v) return false;
  v->FloatValue = x;
  v->Decimals = TDecimalsText::OfCount(decimals);
  v->Kind = dkNumber;
  return true;
}
inline bool SetDataRecNull(TDataRec* v) {
  if (!v) return false;
  v->Kind = dkEmpty;
  return true;
}
inline bool SetDataRecError(TDataRec* v) {
  if (!v) return false;
  v->Kind = dkError;
  return true;
}
bool SetDataRecBracket(TDataRec* v, std::string_view s);
int32_t GetDataRecKind(const TDataRec* v);
// Integer: its value; number: RoundToInt of it (raises beyond 32 bits); else false.
bool GetDataRecInt(const TDataRec* v, int32_t* i);
bool GetDataRecBool(const TDataRec* v, bool* b);
// Integer: decimal; text and date: the text; number: 18 significant digits; else false.
bool GetDataRecText(const TDataRec* v, std::string* s);
// Number: its value; every other kind: IntValue (never false for a value).
bool GetDataRecFloat(const TDataRec* v, long double* x);
bool GetDataRecDate(const TDataRec* v, std::string* s);
bool GetDataRecBracket(const TDataRec* v, std::string* s);
std::string DataRecToDisplayText(const TDataRec* v);

inline bool IsEmptyRec(const TDataRec* v) { return v && v->Kind == dkEmpty; }
inline bool IsIntRec(const TDataRec* v) { return v && v->Kind == dkInteger; }
inline bool IsNumberRec(const TDataRec* v) { return v && v->Kind == dkNumber; }
inline bool IsNumericRec(const TDataRec* v) { return IsIntRec(v) || IsNumberRec(v); }
inline bool IsLogicalRec(const TDataRec* v) { return v && v->Kind == dkLogical; }
inline bool IsTextRec(const TDataRec* v) { return v && v->Kind == dkText; }
inline bool IsDateRec(const TDataRec* v) { return v && v->Kind == dkDate; }
inline bool IsErrorRec(const TDataRec* v) { return v && v->Kind == dkError; }

// --- operations: r receives the result; false when the kinds are not accepted. Integer
// overflow raises (the evaluator turns it into the error value). ---
bool DataRecAdd(const TDataRec& a, const TDataRec& b, TDataRec* r);
bool DataRecSub(const TDataRec& a, const TDataRec& b, TDataRec* r);
bool DataRecMul(const TDataRec& a, const TDataRec& b, TDataRec* r);
bool DataRecDiv(const TDataRec& a, const TDataRec& b, TDataRec* r);
bool DataRecNegate(const TDataRec& a, TDataRec* r);
bool DataRecConcat(const TDataRec& a, const TDataRec& b, TDataRec* r);
bool DataRecAnd(const TDataRec& a, const TDataRec& b, TDataRec* r);
bool DataRecOr(const TDataRec& a, const TDataRec& b, TDataRec* r);
bool DataRecNot(const TDataRec& a, TDataRec* r);

// Comparisons give a logical. decimals: the balance decimals as text; "-1" lets every number
// use its own Decimals. False for a pair that is not comparable.
enum class CompareOp { Equal, NotEqual, Greater, Less, GreaterEqual, LessEqual };
bool DataRecCompare(CompareOp op, const TDataRec& a, const TDataRec& b,
                    std::string_view decimals, TDataRec* r);
// The comparison of two numbers whose order by their decimals (-1, 0, 1) is known.
inline bool NumbersCompare(CompareOp op, long double a, long double b, int order) {
  const bool equal = a == b || order == 0;
  const bool greater = a > b && order == 1, less = b > a && order == -1;
  switch (op) {
    case CompareOp::Equal: return equal;
    case CompareOp::NotEqual: return !equal;
    case CompareOp::Greater: return greater;
    case CompareOp::Less: return less;
    case CompareOp::GreaterEqual: return equal || !less;
    case CompareOp::LessEqual: return equal || !greater;
  }
  return false;
}

// --- number routines ---
// Integer part of x through its 18-digit text; x above 2147483647 gives 0.
int32_t TruncToInt(long double x);
int64_t TruncToInt64(long double x);
// Half away from zero with a tolerance of about 13 significant digits; a result outside the
// integer range raises core::Exception (integer overflow).
int32_t RoundToInt(long double x);
int64_t RoundToInt64(long double x);
// Compares two date texts with every "-" removed, byte by byte: <0, 0, >0.
int CompareDateText(std::string_view a, std::string_view b);

// Raised for integer overflow of formula arithmetic.
[[noreturn]] void RaiseIntOverflow();

}  // namespace tw::engine
