// The standard library: string, conversion, math, array and variant routines.
#include "platform/scriptengine/stdlib.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <unordered_map>

#include "platform/scriptengine/ast.h"
#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/program_impl.h"
#include "platform/scriptengine/stdlib_dates.h"
#include "platform/text/gbk.h"

namespace se {

// Implements the built-in routines that scripts call for text, numbers, arrays and variants. A
// routine gets the running Exec, an array of pointers to its arguments and, where it needs it,
// their count; it returns a Value and changes var parameters through their pointers. kTable ties
// script names to routines, argument limits and result types, and FindBuiltin searches an index
// built from it and the date routines on first use. The random generator and that index are the
// state kept between calls. Printed text goes to the program's print callback and is dropped when
// there is no program or no callback.
void WriteOutput(Exec& ex, const std::string& text, bool newline) {
  if (ex.program && ex.program->print) ex.program->print(text, newline);
}

namespace {

using A = Value**;
const BuiltinTypes& T() { return Builtin(); }

int64_t ArgInt(A a, int i) { return a[i]->AsInt(); }
double ArgFloat(A a, int i) { return a[i]->AsFloat(); }
// A string argument read in place when it is a string (the text of a long string is not copied
// on each call), converted otherwise. Not copyable: it may point into itself.
class StrArg {
 public:
  // For a string this keeps a pointer into v, so v must outlive the StrArg and must not be
  // reassigned while it is in use.
  explicit StrArg(const Value& v) : p_(v.kind() == VK::Str ? &v.str_raw() : nullptr) {
    if (!p_) {
      own_ = v.AsString();
      p_ = &own_;
    }
  }
  // A copy would carry over p_, which may point at the other object's own_. ArgStr can still
  // return one by value because the object is built directly in its final place.
  StrArg(const StrArg&) = delete;
  StrArg& operator=(const StrArg&) = delete;
  operator const std::string&() const { return *p_; }
  operator std::string_view() const { return *p_; }
  const std::string& str() const { return *p_; }

 private:
  const std::string* p_;
  std::string own_;
};

StrArg ArgStr(A a, int i) { return StrArg(*a[i]); }

// Cuts every byte up to the space, so tabs, line ends and other control characters go too. The
// unsigned cast keeps bytes above 127 from counting as negative and being trimmed. For "  ab " b
// stops at 2 and e at 4, giving "ab"; a text of blanks only ends with b equal to e and gives "".
std::string TrimText(const std::string& s, bool left, bool right) {
  size_t b = 0, e = s.size();
  if (left) while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  if (right) while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Position (1-based) of sub in s from offset, 0 when missing. Byte positions, as Pos counts.
int64_t PosOf(const std::string& sub, const std::string& s, int64_t from) {
  // An empty sub is never found, and a start outside the text gives 0 instead of an error. The
  // check also keeps from - 1 from going below zero in the search.
  if (sub.empty() || from < 1 || from > static_cast<int64_t>(s.size())) return 0;
  size_t p = s.find(sub, from - 1);
  return p == std::string::npos ? 0 : static_cast<int64_t>(p) + 1;
}

// Copies up to count bytes from a 1-based index. An index below 1 is moved to 1 without shortening
// count, and count is clipped to what is left: "hello", 4, 10 takes min(10, 5 - 4 + 1) = 2 bytes,
// "lo".
std::string CopyText(const std::string& s, int64_t index, int64_t count) {
  if (index < 1) index = 1;
  if (count <= 0 || index > static_cast<int64_t>(s.size())) return "";
  return s.substr(index - 1, static_cast<size_t>(std::min<int64_t>(count, s.size() - index + 1)));
}

// Looks through a reference to the value behind it, so an array passed by reference is found as
// well. Callers must test for nullptr, the answer for a value that is not an array.
ArrayData* ArrayArg(const Value* v) {
  if (v->kind() == VK::Ref) v = v->ref_target();
  return v->array();
}

// Strings count bytes, not characters. A value that is neither string, array nor empty is measured
// by its text form, so the integer 123 has length 3.
Value FLength(Exec&, A a, int) {
  const Value& v = *a[0];
  if (v.kind() == VK::Str) return Value(static_cast<int64_t>(v.str_raw().size()));
  if (ArrayData* d = v.array()) return Value(static_cast<int64_t>(d->items.size()));
  if (v.IsEmptyOrNull()) return Value(int64_t{0});
  return Value(static_cast<int64_t>(v.AsString().size()));
}

Value FHigh(Exec&, A a, int) {
  const Value& v = *a[0];
  // An empty array gives low - 1, so a script loop from Low to High does not run at all. With low
  // 0 and 3 items the result is 2.
  if (ArrayData* d = v.array()) return Value(d->low + static_cast<int64_t>(d->items.size()) - 1);
  if (v.kind() == VK::Str) return Value(static_cast<int64_t>(v.str_raw().size()));
  if (v.kind() == VK::Int) return Value(int64_t{INT64_MAX});
  throw ScriptException("High needs an array or a string");
}

Value FLow(Exec&, A a, int) {
  const Value& v = *a[0];
  if (ArrayData* d = v.array()) return Value(d->low);
  if (v.kind() == VK::Str) return Value(int64_t{1});
  if (v.kind() == VK::Int) return Value(int64_t{INT64_MIN});
  throw ScriptException("Low needs an array or a string");
}

// Resizes a string or dynamic array in the caller's variable. A negative length counts as 0, and
// the upper limit stops a wrong number in a script from asking for a huge block of memory.
Value FSetLength(Exec&, A a, int) {
  Value* v = a[0];
  int64_t n = ArgInt(a, 1);
  if (n < 0) n = 0;
  if (n > 100000000) throw ScriptException("Out of memory");
  if (v->kind() == VK::Str || v->IsUnassigned()) {
    std::string s = v->AsString();
    // A longer string is padded with spaces; a shorter one is cut at the end. An unassigned
    // variable becomes a string here, not an array.
    s.resize(static_cast<size_t>(n), ' ');
    *v = Value(std::move(s));
    return Value();
  }
  ArrayData* d = v->array();
  if (!d || d->is_static) throw ScriptException("SetLength needs a dynamic array or a string");
  // Resizing may move or remove the items, which would leave the var parameter pointing at freed
  // memory.
  if (d->pins > 0) throw ScriptException("Array resized while a var parameter refers to one of its elements");
  if (v->heap().use_count() > 1) {
    // Another holder shares the array: the resized one is this variable's own copy.
    auto copy = std::make_shared<ArrayData>();
    copy->elem = d->elem;
    copy->low = d->low;
    // Only the items that survive are cloned: shrinking 5 items to 3 copies 3, growing 3 to 5
    // copies 3 and leaves the other 2 to the fill loop below.
    size_t keep = std::min(d->items.size(), static_cast<size_t>(n));
    copy->items.reserve(static_cast<size_t>(n));
    for (size_t i = 0; i < keep; ++i) copy->items.push_back(d->items[i].Clone());
    *v = Value::Array(std::move(copy));
    // d still points at the array the other holders keep, so it must be read again or the steps
    // below would resize theirs.
    d = v->array();
  }
  while (static_cast<int64_t>(d->items.size()) < n) d->items.push_back(DefaultValue(d->elem));
  // The loop above has already added the missing items with the element type's default value, so
  // this call can only cut surplus ones.
  d->items.resize(static_cast<size_t>(n));
  return Value();
}

// Copies part of an array or of a string. For arrays the start is a 0-based position in the items,
// whatever the array's low bound is; for strings it is 1-based.
Value FCopy(Exec&, A a, int n) {
  if (ArrayData* d = a[0]->array()) {
    int64_t idx = n > 1 ? ArgInt(a, 1) : 0;
    int64_t cnt = n > 2 ? ArgInt(a, 2) : INT64_MAX;
    auto r = std::make_shared<ArrayData>();
    r->elem = d->elem;
    int64_t size = static_cast<int64_t>(d->items.size());
    // The end of the array limits the count: from 5 items, start 3 and count 10 give items 3 and
    // 4. Items are cloned so that the result does not share nested values with the source.
    for (int64_t i = std::max<int64_t>(idx, 0); i < size && cnt > 0; ++i, --cnt) r->items.push_back(d->items[i].Clone());
    return Value::Array(std::move(r));
  }
  return Value(CopyText(ArgStr(a, 0), ArgInt(a, 1), n > 2 ? ArgInt(a, 2) : INT64_MAX));
}

// The text to find comes first and the text to search second. Without a third argument the search
// starts at 1, which is why Pos and PosEx can share this routine.
Value FPos(Exec&, A a, int n) { return Value(PosOf(ArgStr(a, 0), ArgStr(a, 1), n > 2 ? ArgInt(a, 2) : 1)); }

Value FDelete(Exec&, A a, int) {
  std::string s = a[0]->AsString();
  int64_t i = ArgInt(a, 1), c = ArgInt(a, 2);
  // A start outside the text or a count below 1 leaves the text as it is. The count is clipped to
  // the rest: "abcdef", 5, 10 removes min(10, 6 - 5 + 1) = 2 bytes and leaves "abcd".
  if (i >= 1 && i <= static_cast<int64_t>(s.size()) && c > 0)
    s.erase(i - 1, static_cast<size_t>(std::min<int64_t>(c, s.size() - i + 1)));
  *a[0] = Value(std::move(s));
  return Value();
}

Value FInsert(Exec&, A a, int) {
  std::string src = ArgStr(a, 0);
  std::string s = a[1]->AsString();
  int64_t i = ArgInt(a, 2);
  // The position is forced into 1 to size + 1, so insert cannot throw for a bad position. For
  // "abc" a position of 9 becomes 4, which appends.
  if (i < 1) i = 1;
  if (i > static_cast<int64_t>(s.size())) i = static_cast<int64_t>(s.size()) + 1;
  s.insert(i - 1, src);
  *a[1] = Value(std::move(s));
  return Value();
}

Value FUpper(Exec&, A a, int) { return Value(text::AnsiUpperCase(ArgStr(a, 0))); }
Value FLower(Exec&, A a, int) { return Value(text::AnsiLowerCase(ArgStr(a, 0))); }
Value FTrim(Exec&, A a, int) { return Value(TrimText(ArgStr(a, 0), true, true)); }
Value FTrimLeft(Exec&, A a, int) { return Value(TrimText(ArgStr(a, 0), true, false)); }
Value FTrimRight(Exec&, A a, int) { return Value(TrimText(ArgStr(a, 0), false, true)); }

// The optional fourth argument is a list of option numbers: 0 replaces all matches, 1 ignores
// case, others have no effect. Without a list only the first match is replaced and case counts.
Value FStringReplace(Exec&, A a, int n) {
  bool all = false, icase = false;
  if (n > 3) {
    if (ArrayData* f = ArrayArg(a[3])) {
      for (auto& v : f->items) {
        if (v.AsInt() == 0) all = true;
        if (v.AsInt() == 1) icase = true;
      }
    }
  }
  return Value(ReplaceText(ArgStr(a, 0), ArgStr(a, 1), ArgStr(a, 2), all, icase));
}

Value FIntToStr(Exec&, A a, int) { return Value(IntToText(ArgInt(a, 0))); }

Value FStrToInt(Exec&, A a, int) {
  std::string s = a[0]->AsString();
  int64_t r;
  // RaiseConvertError must not return, since r has no value when parsing failed.
  if (!ParseIntegerText(s, r)) RaiseConvertError("'" + s + "' is not a valid integer value");
  return Value(r);
}

Value FStrToIntDef(Exec& ex, A a, int n) {
  try {
    return FStrToInt(ex, a, n);
  } catch (const ScriptException&) {
    // The default is converted only after the text has failed, so a bad default raises only when
    // it is needed.
    return Value(ArgInt(a, 1));
  }
}

Value FFloatToStr(Exec&, A a, int) { return Value(FloatToText(ArgFloat(a, 0))); }

Value FStrToFloat(Exec&, A a, int) {
  std::string s = ArgStr(a, 0);
  try {
    return Value(Value(s).AsFloat());
  } catch (...) {
    // Whatever the conversion threw is replaced by one message that names the text. s is copied
    // before the try block so that it is still there for this message.
    RaiseConvertError("'" + s + "' is not a valid floating point value");
  }
}

Value FStrToFloatDef(Exec& ex, A a, int n) {
  try {
    return FStrToFloat(ex, a, n);
  } catch (const ScriptException&) {
    return Value(ArgFloat(a, 1));
  }
}

// Gives the numeric forms "-1" and "0" unless a true second argument asks for words.
Value FBoolToStr(Exec&, A a, int n) {
  bool b = a[0]->AsBool();
  if (n > 1 && a[1]->AsBool()) return Value(b ? "True" : "False");
  return Value(b ? "-1" : "0");
}

Value FStrToBool(Exec&, A a, int) { return Value(Value(ArgStr(a, 0)).AsBool()); }

// The value is printed as unsigned, so a negative number shows all 16 digits: -1 gives
// FFFFFFFFFFFFFFFF. The width only adds zeros and never cuts digits: 255 with width 4 gives
// "00FF". Widths above 64 count as 64.
Value FIntToHex(Exec&, A a, int n) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llX", static_cast<unsigned long long>(ArgInt(a, 0)));
  std::string s = buf;
  int64_t w = n > 1 ? ArgInt(a, 1) : 0;
  if (w > 64) w = 64;
  if (static_cast<int64_t>(s.size()) < w) s.insert(0, static_cast<size_t>(w - s.size()), '0');
  return Value(s);
}

// Only the low 8 bits are used, so 321 gives the same byte as 65, "A". The result is one byte.
Value FChr(Exec&, A a, int) { return Value(std::string(1, static_cast<char>(ArgInt(a, 0) & 0xFF))); }

Value FOrd(Exec&, A a, int) {
  const Value& v = *a[0];
  // Reads the first byte as unsigned, giving 0 to 255, and gives 0 for an empty string instead of
  // reading past it.
  if (v.kind() == VK::Str) return Value(v.str_raw().empty() ? int64_t{0} : int64_t{static_cast<unsigned char>(v.str_raw()[0])});
  if (v.kind() == VK::Bool) return Value(int64_t{v.bool_raw() ? 1 : 0});
  return Value(v.AsInt());
}

// Puts the text in single quotes and doubles the quotes inside: it's becomes 'it''s'. The walk
// goes by whole characters, so a byte inside a longer character is never taken for a quote.
Value FQuotedStr(Exec&, A a, int) {
  std::string s = ArgStr(a, 0), r = "'";
  for (size_t i = 0; i < s.size(); i += text::CharLengthAt(s, i)) {
    size_t l = text::CharLengthAt(s, i);
    r.append(s, i, l);
    if (l == 1 && s[i] == '\'') r += '\'';
  }
  return Value(r + "'");
}

Value FCompareStr(Exec&, A a, int) { return Value(int64_t{CompareStrings(ArgStr(a, 0), ArgStr(a, 1))}); }
Value FCompareText(Exec&, A a, int) { return Value(int64_t{text::AnsiCompareText(ArgStr(a, 0), ArgStr(a, 1))}); }
Value FSameText(Exec&, A a, int) { return Value(text::AnsiSameText(ArgStr(a, 0), ArgStr(a, 1))); }

// Repeats the first byte of the text; the rest of it is ignored. A count of 0 or less gives an
// empty string.
Value FStringOfChar(Exec&, A a, int) {
  std::string c = ArgStr(a, 0);
  int64_t n = ArgInt(a, 1);
  if (n <= 0 || c.empty()) return Value(std::string());
  if (n > 100000000) throw ScriptException("Out of memory");
  return Value(std::string(static_cast<size_t>(n), c[0]));
}

Value FDupeString(Exec&, A a, int) {
  std::string s = ArgStr(a, 0), r;
  int64_t n = ArgInt(a, 1);
  // Dividing the limit by the length avoids the product n * size, which could overflow. For a
  // 3-byte text up to 33333333 copies are allowed.
  if (n > 0 && !s.empty() && n > static_cast<int64_t>(100000000 / s.size())) throw ScriptException("Out of memory");
  for (int64_t i = 0; i < n; ++i) r += s;
  return Value(r);
}

Value FLeftStr(Exec&, A a, int) { return Value(CopyText(ArgStr(a, 0), 1, ArgInt(a, 1))); }
Value FRightStr(Exec&, A a, int) {
  std::string s = ArgStr(a, 0);
  // Asking for more than the text holds gives the whole text. For "hello" and 2 the copy starts at
  // byte 5 - 2 = 3 and gives "lo".
  int64_t n = std::min<int64_t>(ArgInt(a, 1), s.size());
  return Value(n <= 0 ? std::string() : s.substr(s.size() - n));
}
Value FMidStr(Exec&, A a, int) { return Value(CopyText(ArgStr(a, 0), ArgInt(a, 1), ArgInt(a, 2))); }
Value FReverse(Exec&, A a, int) {
  std::string s = ArgStr(a, 0);
  std::reverse(s.begin(), s.end());
  return Value(s);
}

// The second argument is normally a list of values. A single value is treated as a list of one,
// and an unassigned value as an empty list.
Value FFormat(Exec&, A a, int) {
  ArrayData* d = ArrayArg(a[1]);
  if (!d) {
    Value one = *a[1];
    return Value(FormatText(ArgStr(a, 0), &one, a[1]->IsUnassigned() ? 0 : 1));
  }
  return Value(FormatText(ArgStr(a, 0), d->items.data(), static_cast<int>(d->items.size())));
}

// math
Value FAbs(Exec&, A a, int) {
  const Value& v = *a[0];
  // An integer argument gives an integer result, and other kinds are worked out as floating point.
  // FSqr makes the same choice.
  if (v.kind() == VK::Int) return Value(v.int_raw() < 0 ? -v.int_raw() : v.int_raw());
  return Value(std::fabs(v.AsFloat()));
}
Value FSqr(Exec&, A a, int) {
  const Value& v = *a[0];
  if (v.kind() == VK::Int) return Value(v.int_raw() * v.int_raw());
  return Value(v.AsFloat() * v.AsFloat());
}
Value FSqrt(Exec&, A a, int) { return Value(std::sqrt(ArgFloat(a, 0))); }

// Turns an already rounded number into an integer for Round, Trunc, Ceil and Floor. The limit lies
// just below 2^63, about 9.22e18; casting a value beyond the integer range, an infinity or NaN is
// undefined in C++, so these raise instead.
int64_t CheckedInt(double d) {
  if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) throw ScriptException("Invalid floating point operation");
  return static_cast<int64_t>(d);
}
// Round half to even, as the language's Round does.
Value FRound(Exec&, A a, int) { return Value(CheckedInt(std::nearbyint(ArgFloat(a, 0)))); }
// Cuts toward zero, so -2.7 gives -2, where Floor gives -3.
Value FTrunc(Exec&, A a, int) { return Value(CheckedInt(std::trunc(ArgFloat(a, 0)))); }
// The result stays floating point, so unlike Trunc it has no range limit and does not raise for
// large values.
Value FInt(Exec&, A a, int) { return Value(std::trunc(ArgFloat(a, 0))); }
// The fraction keeps the sign of the number: -2.75 gives -0.75.
Value FFrac(Exec&, A a, int) { double d = ArgFloat(a, 0); return Value(d - std::trunc(d)); }
Value FCeil(Exec&, A a, int) { return Value(CheckedInt(std::ceil(ArgFloat(a, 0)))); }
Value FFloor(Exec&, A a, int) { return Value(CheckedInt(std::floor(ArgFloat(a, 0)))); }
Value FPower(Exec&, A a, int) { return Value(std::pow(ArgFloat(a, 0), ArgFloat(a, 1))); }
Value FExp(Exec&, A a, int) { return Value(std::exp(ArgFloat(a, 0))); }
Value FLn(Exec&, A a, int) { return Value(std::log(ArgFloat(a, 0))); }
Value FLog10(Exec&, A a, int) { return Value(std::log10(ArgFloat(a, 0))); }
Value FSin(Exec&, A a, int) { return Value(std::sin(ArgFloat(a, 0))); }
Value FCos(Exec&, A a, int) { return Value(std::cos(ArgFloat(a, 0))); }
Value FArcTan(Exec&, A a, int) { return Value(std::atan(ArgFloat(a, 0))); }
Value FMax(Exec&, A a, int) {
  // Two integers are compared as integers, because a double cannot hold every integer above 2^53.
  // If either is not an integer, both are converted and the result is floating point: Max(3, 2.5)
  // gives 3.0.
  if (a[0]->kind() == VK::Int && a[1]->kind() == VK::Int) return Value(std::max(a[0]->int_raw(), a[1]->int_raw()));
  return Value(std::max(ArgFloat(a, 0), ArgFloat(a, 1)));
}
Value FMin(Exec&, A a, int) {
  if (a[0]->kind() == VK::Int && a[1]->kind() == VK::Int) return Value(std::min(a[0]->int_raw(), a[1]->int_raw()));
  return Value(std::min(ArgFloat(a, 0), ArgFloat(a, 1)));
}
// One generator serves all programs in the process. The fixed seed makes the sequence the same in
// each run until a script calls Randomize, which then affects every other program as well.
std::mt19937_64& Rng() {
  static std::mt19937_64 r(12345);
  return r;
}
// Without an argument the result is a fraction from 0 up to but not including 1. With m it is an
// integer from 0 to m - 1, and an m of 0 or less gives 0, since the distribution needs a valid
// range.
Value FRandom(Exec&, A a, int n) {
  if (n == 0) return Value(std::uniform_real_distribution<double>(0.0, 1.0)(Rng()));
  int64_t m = ArgInt(a, 0);
  if (m <= 0) return Value(int64_t{0});
  return Value(std::uniform_int_distribution<int64_t>(0, m - 1)(Rng()));
}
Value FRandomize(Exec&, A, int) {
  Rng().seed(std::random_device{}());
  return Value();
}
Value FOdd(Exec&, A a, int) { return Value((ArgInt(a, 0) & 1) != 0); }

// Changes the caller's variable in place. A floating point variable stays one, and any other kind
// ends up as an integer. The step is read as an integer and is 1 when left out.
Value FInc(Exec&, A a, int n) {
  int64_t d = n > 1 ? ArgInt(a, 1) : 1;
  Value* v = a[0];
  if (v->kind() == VK::Float) v->set_float(v->float_raw() + static_cast<double>(d));
  else v->set_int(v->AsInt() + d);
  return Value();
}
Value FDec(Exec&, A a, int n) {
  int64_t d = n > 1 ? ArgInt(a, 1) : 1;
  Value* v = a[0];
  if (v->kind() == VK::Float) v->set_float(v->float_raw() - static_cast<double>(d));
  else v->set_int(v->AsInt() - d);
  return Value();
}
// Ordinals step by one: integers and enumerations by their ordinal, a character by its code.
Value StepOrdinal(const Value& v, int delta) {
  if (v.kind() == VK::Str) {
    // Only a string of exactly one byte counts as a character here; an empty or longer one raises.
    if (v.str_raw().size() != 1) throw ScriptException("Succ and Pred need an ordinal value");
    // The step works on the byte's code and wraps at the ends: "a" is 97 and its successor 98,
    // "b", while 255 steps to 0.
    return Value(std::string(1, static_cast<char>(static_cast<unsigned char>(v.str_raw()[0]) + delta)));
  }
  if (v.kind() == VK::Bool) return Value(static_cast<int64_t>(v.bool_raw()) + delta != 0);
  return Value(v.AsInt() + delta);
}
Value FSucc(Exec&, A a, int) { return StepOrdinal(*a[0], 1); }
Value FPred(Exec&, A a, int) { return StepOrdinal(*a[0], -1); }

// objects and variants
Value FAssigned(Exec&, A a, int) {
  const Value& v = *a[0];
  switch (v.kind()) {
    case VK::Object: return Value(v.object() != nullptr);
    case VK::ClassRef: return Value(v.class_ref() != nullptr);
    // An array with no items counts as not assigned, the same as nil.
    case VK::Array: return Value(!v.array()->items.empty());
    case VK::Unassigned: case VK::Null: return Value(false);
    // Plain values count as assigned whatever they hold, including 0, False and an empty string.
    default: return Value(true);
  }
}
Value FFreeAndNil(Exec& ex, A a, int) {
  // The local copy keeps hold of the object while the variable is cleared. Clearing comes before
  // DestroyObject, so script code run by the destruction already finds nil in the variable.
  Value v = *a[0];
  *a[0] = Value::Object(nullptr);
  // Other variables may refer to the same object, so the destroyed flag is checked to keep it from
  // being destroyed twice.
  if (v.object() && !v.object()->destroyed) DestroyObject(ex, v);
  return Value();
}
Value FVarToStr(Exec&, A a, int) { return Value(a[0]->AsString()); }
Value FVarIsNull(Exec&, A a, int) { return Value(a[0]->IsNull()); }
Value FVarIsEmpty(Exec&, A a, int) { return Value(a[0]->IsUnassigned()); }
Value FVarIsArray(Exec&, A a, int) { return Value(a[0]->array() != nullptr); }
Value FVarType(Exec&, A a, int) {
  // the usual variant type codes
  switch (a[0]->kind()) {
    case VK::Unassigned: return Value(int64_t{0});
    case VK::Null: return Value(int64_t{1});
    case VK::Int: return Value(int64_t{20});
    case VK::Float: return Value(int64_t{5});
    case VK::Bool: return Value(int64_t{11});
    case VK::Str: return Value(int64_t{256});
    case VK::Array: return Value(int64_t{0x200C});
    // Kinds without a case of their own, objects and class references among them, share this code.
    default: return Value(int64_t{9});
  }
}
Value FVarArrayCreate(Exec&, A a, int) {
  ArrayData* b = ArrayArg(a[0]);
  if (!b || b->items.size() != 2) throw ScriptException("VarArrayCreate needs the bounds [low, high]");
  int64_t lo = b->items[0].AsInt(), hi = b->items[1].AsInt();
  // A high bound of low - 1 is allowed and makes an empty array. Bounds [1, 3] give 3 - 1 + 1 = 3
  // items with low 1.
  if (hi < lo - 1 || hi - lo > 100000000) throw ScriptException("Invalid array bounds");
  auto r = std::make_shared<ArrayData>();
  r->low = lo;
  r->items.resize(static_cast<size_t>(hi - lo + 1));
  return Value::Array(std::move(r));
}
// Builds a new array from clones of the listed values, so later changes to it do not reach the
// source list. An argument that is not an array gives an empty array.
Value FVarArrayOf(Exec&, A a, int) {
  ArrayData* b = ArrayArg(a[0]);
  auto r = std::make_shared<ArrayData>();
  if (b) for (auto& v : b->items) r->items.push_back(v.Clone());
  return Value::Array(std::move(r));
}
Value FVarArrayHigh(Exec&, A a, int) { return Value(VarArrayBound(*a[0], true)); }
Value FVarArrayLow(Exec&, A a, int) { return Value(VarArrayBound(*a[0], false)); }
Value FPrint(Exec& ex, A a, int) {
  WriteOutput(ex, a[0]->AsString(), false);
  return Value();
}
Value FPrintLn(Exec& ex, A a, int) {
  WriteOutput(ex, a[0]->AsString(), true);
  return Value();
}
// COM automation has no counterpart on this system: the names compile, a call raises.
[[noreturn]] void NoComAutomation(const char* function) {
  throw ScriptException(std::string(function) + ": COM automation is not available on this system");
}
// This needs no return statement because NoComAutomation is marked as not returning; the same
// holds for the next routine.
Value FCreateOleObject(Exec&, A, int) { NoComAutomation("CreateOleObject"); }
Value FGetActiveOleObject(Exec&, A, int) { NoComAutomation("GetActiveOleObject"); }
Value FAssert(Exec&, A a, int n) {
  // The script's own message is used when it gave one, and it is converted to text only when the
  // check fails.
  if (!a[0]->AsBool()) throw ScriptException(n > 1 ? a[1]->AsString() : std::string("Assertion failed"));
  return Value();
}
Value FUpCase(Exec&, A a, int) { return Value(text::AnsiUpperCase(a[0]->AsString())); }

// The var mask has one bit per argument, the lowest for the first: Delete changes its first
// argument and has 1, Insert changes its second and has 2. The argument limits must match what the
// routine reads, since routines index their arguments without checking. Several names may share a
// routine; RandomInt requires its argument, so it always takes the integer branch of FRandom.
const BuiltinFunc kTable[] = {
    // name, min, max, var mask, result, fn, result_arg, pure
    {"Length", 1, 1, 0, &T().integer, FLength, -1, true},
    {"High", 1, 1, 0, &T().integer, FHigh, -1, false},
    {"Low", 1, 1, 0, &T().integer, FLow, -1, false},
    {"SetLength", 2, 2, 1, nullptr, FSetLength},
    {"Copy", 1, 3, 0, &T().string, FCopy, 0, true},
    {"Pos", 2, 3, 0, &T().integer, FPos, -1, true},
    {"PosEx", 2, 3, 0, &T().integer, FPos, -1, true},
    {"Delete", 3, 3, 1, nullptr, FDelete},
    {"Insert", 3, 3, 2, nullptr, FInsert},
    {"UpperCase", 1, 1, 0, &T().string, FUpper, -1, true},
    {"LowerCase", 1, 1, 0, &T().string, FLower, -1, true},
    {"AnsiUpperCase", 1, 1, 0, &T().string, FUpper, -1, true},
    {"AnsiLowerCase", 1, 1, 0, &T().string, FLower, -1, true},
    {"Trim", 1, 1, 0, &T().string, FTrim, -1, true},
    {"TrimLeft", 1, 1, 0, &T().string, FTrimLeft, -1, true},
    {"TrimRight", 1, 1, 0, &T().string, FTrimRight, -1, true},
    {"StringReplace", 3, 4, 0, &T().string, FStringReplace},
    {"IntToStr", 1, 1, 0, &T().string, FIntToStr, -1, true},
    {"StrToInt", 1, 1, 0, &T().integer, FStrToInt, -1, true},
    {"StrToIntDef", 2, 2, 0, &T().integer, FStrToIntDef, -1, true},
    {"FloatToStr", 1, 1, 0, &T().string, FFloatToStr, -1, true},
    {"StrToFloat", 1, 1, 0, &T().float_, FStrToFloat, -1, true},
    {"StrToFloatDef", 2, 2, 0, &T().float_, FStrToFloatDef, -1, true},
    {"BoolToStr", 1, 2, 0, &T().string, FBoolToStr, -1, true},
    {"StrToBool", 1, 1, 0, &T().boolean, FStrToBool, -1, true},
    {"IntToHex", 1, 2, 0, &T().string, FIntToHex, -1, true},
    {"Chr", 1, 1, 0, &T().string, FChr, -1, true},
    {"Char", 1, 1, 0, &T().string, FChr, -1, true},
    {"Ord", 1, 1, 0, &T().integer, FOrd, -1, true},
    {"QuotedStr", 1, 1, 0, &T().string, FQuotedStr, -1, true},
    {"CompareStr", 2, 2, 0, &T().integer, FCompareStr, -1, true},
    {"AnsiCompareStr", 2, 2, 0, &T().integer, FCompareStr, -1, true},
    {"CompareText", 2, 2, 0, &T().integer, FCompareText, -1, true},
    {"AnsiCompareText", 2, 2, 0, &T().integer, FCompareText, -1, true},
    {"SameText", 2, 2, 0, &T().boolean, FSameText, -1, true},
    {"AnsiSameText", 2, 2, 0, &T().boolean, FSameText, -1, true},
    {"StringOfChar", 2, 2, 0, &T().string, FStringOfChar, -1, true},
    {"DupeString", 2, 2, 0, &T().string, FDupeString, -1, true},
    {"LeftStr", 2, 2, 0, &T().string, FLeftStr, -1, true},
    {"RightStr", 2, 2, 0, &T().string, FRightStr, -1, true},
    {"MidStr", 3, 3, 0, &T().string, FMidStr, -1, true},
    {"ReverseString", 1, 1, 0, &T().string, FReverse, -1, true},
    {"Format", 2, 2, 0, &T().string, FFormat},
    {"Abs", 1, 1, 0, &T().float_, FAbs, 0, true},
    {"Sqr", 1, 1, 0, &T().float_, FSqr, 0, true},
    {"Sqrt", 1, 1, 0, &T().float_, FSqrt, -1, true},
    {"Round", 1, 1, 0, &T().integer, FRound, -1, true},
    {"Trunc", 1, 1, 0, &T().integer, FTrunc, -1, true},
    {"Int", 1, 1, 0, &T().float_, FInt, -1, true},
    {"Frac", 1, 1, 0, &T().float_, FFrac, -1, true},
    {"Ceil", 1, 1, 0, &T().integer, FCeil, -1, true},
    {"Floor", 1, 1, 0, &T().integer, FFloor, -1, true},
    {"Power", 2, 2, 0, &T().float_, FPower, -1, true},
    {"Exp", 1, 1, 0, &T().float_, FExp, -1, true},
    {"Ln", 1, 1, 0, &T().float_, FLn, -1, true},
    {"Log10", 1, 1, 0, &T().float_, FLog10, -1, true},
    {"Sin", 1, 1, 0, &T().float_, FSin, -1, true},
    {"Cos", 1, 1, 0, &T().float_, FCos, -1, true},
    {"ArcTan", 1, 1, 0, &T().float_, FArcTan, -1, true},
    {"Max", 2, 2, 0, &T().float_, FMax, 0, true},
    {"Min", 2, 2, 0, &T().float_, FMin, 0, true},
    {"Random", 0, 1, 0, &T().float_, FRandom},
    {"RandomInt", 1, 1, 0, &T().integer, FRandom},
    {"Randomize", 0, 0, 0, nullptr, FRandomize},
    {"Odd", 1, 1, 0, &T().boolean, FOdd, -1, true},
    {"Inc", 1, 2, 1, nullptr, FInc},
    {"Dec", 1, 2, 1, nullptr, FDec},
    {"Succ", 1, 1, 0, &T().integer, FSucc, 0, true},
    {"Pred", 1, 1, 0, &T().integer, FPred, 0, true},
    {"Assigned", 1, 1, 0, &T().boolean, FAssigned},
    {"FreeAndNil", 1, 1, 1, nullptr, FFreeAndNil},
    {"VarToStr", 1, 1, 0, &T().string, FVarToStr, -1, true},
    {"VarIsNull", 1, 1, 0, &T().boolean, FVarIsNull},
    {"VarIsEmpty", 1, 1, 0, &T().boolean, FVarIsEmpty},
    {"VarIsArray", 1, 1, 0, &T().boolean, FVarIsArray},
    {"VarType", 1, 1, 0, &T().integer, FVarType},
    {"VarArrayCreate", 1, 2, 0, &T().variant, FVarArrayCreate},
    {"VarArrayOf", 1, 1, 0, &T().variant, FVarArrayOf},
    {"VarArrayHighBound", 1, 2, 0, &T().integer, FVarArrayHigh},
    {"VarArrayLowBound", 1, 2, 0, &T().integer, FVarArrayLow},
    {"Print", 1, 1, 0, nullptr, FPrint},
    {"PrintLn", 1, 1, 0, nullptr, FPrintLn},
    {"Assert", 1, 2, 0, nullptr, FAssert},
    {"UpCase", 1, 1, 0, &T().string, FUpCase, -1, true},
    {"CreateOleObject", 1, 1, 0, &T().variant, FCreateOleObject},
    {"GetActiveOleObject", 1, 1, 0, &T().variant, FGetActiveOleObject},
};

}  // namespace

// Searches in hay but copies from s, so the text between matches keeps its case. Positions found
// in hay are used in s, which relies on upper-casing keeping the byte length. With all and
// ignoreCase, "aXbxc" with "x" to "-" matches at 1 and 3 and gives "a-b-c".
std::string ReplaceText(const std::string& s, const std::string& from, const std::string& to, bool all,
                        bool ignoreCase) {
  // An empty pattern would match at every position without moving i forward, so the loop would
  // never end.
  if (from.empty()) return s;
  std::string hay = ignoreCase ? text::AnsiUpperCase(s) : s;
  std::string pat = ignoreCase ? text::AnsiUpperCase(from) : from;
  std::string out;
  size_t i = 0;
  while (i <= s.size()) {
    size_t p = hay.find(pat, i);
    if (p == std::string::npos) break;
    out.append(s, i, p - i);
    out += to;
    // The search goes on after the match in the source text, so inserted text is not searched
    // again; replacing "a" with "aa" therefore ends.
    i = p + from.size();
    if (!all) break;
  }
  out.append(s, std::min(i, s.size()), std::string::npos);
  return out;
}

// Accepts an array or a reference to one and raises for anything else. The high bound of an empty
// array is low - 1, as in FHigh.
int64_t VarArrayBound(const Value& v, bool high) {
  const Value& target = v.kind() == VK::Ref ? *v.ref_target() : v;
  ArrayData* d = target.array();
  if (!d) throw ScriptException("Variant is not an array");
  return high ? d->low + static_cast<int64_t>(d->items.size()) - 1 : d->low;
}

// The name must already be in upper case, because the keys are stored that way and the lookup does
// not convert it. Gives nullptr for an unknown name.
const BuiltinFunc* FindBuiltin(const std::string& upper_name) {
  // Built once, on the first call. The map is never deleted, so lookups stay valid even while
  // other static objects are being destroyed at exit.
  static const auto* index = [] {
    auto* m = new std::unordered_map<std::string, const BuiltinFunc*>;
    for (const auto& b : kTable) (*m)[text::AnsiUpperCase(b.name)] = &b;
    // Date routines are entered last, so one with the same name as a kTable entry would replace
    // it.
    for (const BuiltinFunc* b : DateBuiltins()) (*m)[text::AnsiUpperCase(b->name)] = b;
    return m;
  }();
  auto it = index->find(upper_name);
  return it == index->end() ? nullptr : it->second;
}

}  // namespace se
