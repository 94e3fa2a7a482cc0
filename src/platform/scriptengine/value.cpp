/*
 * Holds, converts, copies and compares the values a script works with at run time. A Value is a
 * kind tag over a union, so code that changes the kind must first end the lifetime of the string
 * or shared pointer held and then build the new member. Conversions raise an error where no result
 * fits, and mixed-kind comparisons rely on them, so comparing can raise too. Clone and AssignValue
 * give records and static arrays value semantics while other heap values stay shared. Conversions
 * and comparisons follow references; copying does not.
 */
#include "platform/scriptengine/value.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/types.h"

namespace se {

ScriptException::~ScriptException() = default;

// Does not return, which is why the conversion switches below need no value after calling it.
void RaiseConvertError(const std::string& message) { throw ScriptException(message, "EConvertError"); }

// The shared_ptr<void> keeps the deleter of the typed pointer it came from, so the right data is
// destroyed although its type is erased. An empty pointer here makes a nil object.
Value Value::Object(std::shared_ptr<ObjectData> o) { return Heap(VK::Object, std::move(o)); }
Value Value::Array(std::shared_ptr<ArrayData> a) { return Heap(VK::Array, std::move(a)); }
Value Value::Record(std::shared_ptr<RecordData> rec) { return Heap(VK::Record, std::move(rec)); }

// One string that lives as long as the program, so that str_raw can return a reference even for a
// value that holds no string.
const std::string& Value::EmptyString() {
  static const std::string empty;
  return empty;
}

const std::shared_ptr<void>& Value::EmptyHeap() {
  static const std::shared_ptr<void> empty;
  return empty;
}

Value& Value::operator=(const Value& o) {
  if (this == &o) return *this;
  if (IsPlain(k_) && IsPlain(o.k_)) {
    k_ = o.k_;
    // Copying i_ carries the whole payload, since every plain member fits in its eight bytes.
    i_ = o.i_;
  } else if (k_ == o.k_ && k_ == VK::Str) {
    s_ = o.s_;
  } else if (k_ == o.k_ && IsHeap(k_)) {
    h_ = o.h_;
  } else {
    Value tmp(o);  // o may live inside what this value holds
    Destroy();
    // MoveFrom picks the member to construct by k_, so the kind is set before it runs; Destroy
    // needs the old kind, so it goes first.
    k_ = tmp.k_;
    MoveFrom(std::move(tmp));
  }
  return *this;
}

Value& Value::operator=(Value&& o) noexcept {
  if (this == &o) return *this;
  if (IsPlain(k_) && IsPlain(o.k_)) {
    k_ = o.k_;
    i_ = o.i_;
  } else if (k_ == o.k_ && k_ == VK::Str) {
    s_ = std::move(o.s_);
  } else if (k_ == o.k_ && IsHeap(k_)) {
    h_ = std::move(o.h_);
  } else {
    // Taken out before Destroy, as o may live inside what this value holds. The source keeps its
    // kind, so its destructor still ends the right member.
    Value tmp(std::move(o));
    Destroy();
    k_ = tmp.k_;
    MoveFrom(std::move(tmp));
  }
  return *this;
}

Value Value::ClassRef(const ClassInfo* c) {
  Value r;
  r.k_ = VK::ClassRef;
  r.c_ = c;
  return r;
}
// Stores a bare pointer and owns nothing: target must outlive every use of the reference.
Value Value::RefTo(Value* target) {
  Value r;
  r.k_ = VK::Ref;
  r.r_ = target;
  return r;
}

ObjectData::~ObjectData() { ReleaseExternal(); }

// The callback is moved out and cleared before it runs, so a second call, such as the one from the
// destructor, does not release the object twice. Without a callback only the pointer is dropped.
void ObjectData::ReleaseExternal() {
  if (release && external) {
    auto r = std::move(release);
    release = nullptr;
    r(external);
  }
  external = nullptr;
}

void* ObjectData::LiveExternal() const {
  if (destroyed) throw ScriptException("Object already destroyed");
  // A weak_ptr that was never set also counts as expired, so watched is what tells a tied lifetime
  // from none.
  if (watched && alive.expired())
    throw ScriptException("The native object of this " + (cls ? cls->name : std::string("object")) +
                          " has been freed");
  return external;
}

// Collects the digits in an unsigned number and applies the sign at the end; out is written only
// on success.
bool ParseIntegerText(std::string_view s, int64_t& out) {
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
  int base = 10;
  if (i < s.size() && s[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Nothing left after the sign or prefix means no digits: an empty text, "-" and "$" all fail
  // here.
  if (i == s.size()) return false;
  uint64_t v = 0;
  const uint64_t limit = neg ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < s.size(); ++i) {
    int d;
    char c = s[i];
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // Tested before multiplying, so that v * base + d cannot pass the limit unnoticed. For
    // 9223372036854775808 the last step has v = 922337203685477580 and d = 8; (limit - 8) / 10 is
    // 922337203685477579, so the text is refused. With a minus sign the limit is one higher, the
    // quotient equals v and the lowest int64 is accepted.
    if (v > (limit - d) / base) {
      // hexadecimal texts may name the full 64-bit pattern ($FFFFFFFFFFFFFFFF = -1)
      if (base != 16 || neg || v > (UINT64_MAX - d) / 16) return false;
    }
    v = v * base + d;
  }
  // Negating in unsigned arithmetic avoids a signed overflow at 2^63.
  out = neg ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

namespace {

// Cuts only the trailing blanks, as ParseIntegerText skips the leading ones itself: " 12 " gives
// 12.
bool ParseInt(const std::string& s, int64_t& out) {
  // Variants are lenient about blanks on both sides; StrToInt is not.
  size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return ParseIntegerText(std::string_view(s).substr(0, e), out);
}

bool ParseFloat(const std::string& s, double& out) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  if (b == e) return false;
  std::string t = s.substr(b, e - b);
  // Keeps out forms that strtod would accept by itself, such as "inf", "nan" and hexadecimal.
  for (char c : t)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E'))
      return false;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // strtod stops at the first character it cannot use, so "1.2.3" and "1e" fail here.
  if (*end != 0) return false;
  out = v;
  return true;
}

}  // namespace

int64_t Value::AsInt() const {
  switch (k_) {
    case VK::Int: return i_;
    case VK::Bool: return b_ ? -1 : 0;  // variant Boolean True converts to -1
    case VK::Float:
      // 9.2e18 lies just under 2^63 (about 9.223e18), so llround gets only what int64 can hold.
      // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
      if (!std::isfinite(f_) || std::fabs(f_) >= 9.2e18) RaiseConvertError("Integer overflow");
      return static_cast<int64_t>(std::llround(f_));
    case VK::Str: {
      int64_t v;
      // The integer reading comes first because it is exact; a double loses digits beyond 2^53. A
      // text such as "1e3" falls through to the float reading and gives 1000.
      if (ParseInt(s_, v)) return v;
      double d;
      if (ParseFloat(s_, d) && std::isfinite(d) && std::fabs(d) < 9.2e18)
        return static_cast<int64_t>(std::llround(d));
      RaiseConvertError("'" + s_ + "' is not a valid integer value");
    }
    case VK::Unassigned: return 0;
    case VK::Ref: return r_->AsInt();
    default: RaiseConvertError("Could not convert variant to Integer");
  }
}

double Value::AsFloat() const {
  switch (k_) {
    case VK::Int: return static_cast<double>(i_);
    case VK::Float: return f_;
    case VK::Bool: return b_ ? -1.0 : 0.0;
    case VK::Str: {
      double d;
      if (ParseFloat(s_, d)) return d;
      int64_t v;
      // Catches the hexadecimal texts that ParseFloat refuses: "$FF" gives 255.
      if (ParseInt(s_, v)) return static_cast<double>(v);
      RaiseConvertError("'" + s_ + "' is not a valid floating point value");
    }
    case VK::Unassigned: return 0.0;
    case VK::Ref: return r_->AsFloat();
    default: RaiseConvertError("Could not convert variant to Float");
  }
}

bool Value::AsBool() const {
  switch (k_) {
    case VK::Bool: return b_;
    case VK::Int: return i_ != 0;
    case VK::Float: return f_ != 0.0;
    case VK::Str: {
      // Setting bit 32 folds ASCII capitals to small letters, so "TRUE" and "True" both match.
      if (s_.size() == 4 && (s_[0] | 32) == 't' && (s_[1] | 32) == 'r' && (s_[2] | 32) == 'u' &&
          (s_[3] | 32) == 'e')
        return true;
      if (s_.size() == 5 && (s_[0] | 32) == 'f' && (s_[1] | 32) == 'a' && (s_[2] | 32) == 'l' &&
          (s_[3] | 32) == 's' && (s_[4] | 32) == 'e')
        return false;
      int64_t v;
      // Other texts must be integers: "0" is False and "-1" True, while "1.5" raises.
      if (ParseInt(s_, v)) return v != 0;
      RaiseConvertError("'" + s_ + "' is not a valid boolean value");
    }
    case VK::Unassigned: return false;
    case VK::Ref: return r_->AsBool();
    default: RaiseConvertError("Could not convert variant to Boolean");
  }
}

std::string IntToText(int64_t v) { return std::to_string(v); }

std::string Value::AsString() const {
  switch (k_) {
    case VK::Str: return s_;
    case VK::Int: return IntToText(i_);
    case VK::Float: return FloatToText(f_);
    case VK::Bool: return b_ ? "True" : "False";
    case VK::Unassigned:
    case VK::Null: return "";
    case VK::Ref: return r_->AsString();
    case VK::ClassRef: return c_ ? c_->name : "";
    case VK::Object:
      if (!h_) return "";
      RaiseConvertError("Could not convert variant of type (Object) into type (String)");
    default: RaiseConvertError("Could not convert variant to String");
  }
}

// Works recursively, so nested records and static arrays are copied too, while objects and dynamic
// arrays inside them stay shared with the source. The pins of a copied array stay at 0, as they
// count bindings to the source's elements.
Value Value::Clone() const {
  if (k_ == VK::Record) {
    auto* src = record();
    auto r = std::make_shared<RecordData>();
    r->type = src->type;
    r->fields.reserve(src->fields.size());
    for (const auto& f : src->fields) r->fields.push_back(f.Clone());
    return Value::Record(std::move(r));
  }
  if (k_ == VK::Array && array()->is_static) {
    auto* src = array();
    auto a = std::make_shared<ArrayData>();
    a->low = src->low;
    a->is_static = true;
    a->elem = src->elem;
    a->items.reserve(src->items.size());
    for (const auto& f : src->items) a->items.push_back(f.Clone());
    return Value::Array(std::move(a));
  }
  return *this;
}

void AssignValue(Value& dst, const Value& src) {
  if (RecordData* d = dst.record(); d && src.record() && src.record()->type == d->type) {
    RecordData* s = src.record();
    if (s == d) return;
    // Relies on records of one type having equally many fields, as both are indexed by dst's
    // count.
    for (size_t i = 0; i < d->fields.size(); ++i) AssignValue(d->fields[i], s->fields[i]);
    return;
  }
  ArrayData* d = dst.array();
  ArrayData* s = src.array();
  if (d && s && d->is_static && s->is_static && d->items.size() == s->items.size()) {
    if (s == d) return;
    for (size_t i = 0; i < d->items.size(); ++i) AssignValue(d->items[i], s->items[i]);
    return;
  }
  // A dst of kind Ref is itself overwritten here, not the variable it points to.
  dst = src.Clone();
}

bool ValuesEqual(const Value& a, const Value& b) {
  if (a.kind() == VK::Ref) return ValuesEqual(*a.ref_target(), b);
  if (b.kind() == VK::Ref) return ValuesEqual(a, *b.ref_target());
  VK x = a.kind(), y = b.kind();
  // Compared as integers, since the double comparison for mixed numbers would make 2^53 and 2^53 +
  // 1 equal.
  if (x == VK::Int && y == VK::Int) return a.int_raw() == b.int_raw();
  if (x == VK::Str && y == VK::Str) return a.str_raw() == b.str_raw();
  if (a.IsNumber() && b.IsNumber()) return a.AsFloat() == b.AsFloat();
  if (x == VK::Bool && y == VK::Bool) return a.bool_raw() == b.bool_raw();
  if (x == VK::Array || y == VK::Array) {
    // An empty dynamic array is nil: it equals nil and every other empty one.
    auto empty = [](const Value& v) {
      if (ArrayData* d = v.array()) return !d->is_static && d->items.empty();
      return v.IsEmptyOrNull() || (v.kind() == VK::Object && !v.heap());
    };
    // Non-empty arrays are equal only when they share one storage; equal items do not count.
    if (a.heap() == b.heap() && x == y) return true;
    return empty(a) && empty(b);
  }
  if (x == VK::Object || y == VK::Object) {
    auto ha = (x == VK::Object || x == VK::Array) ? a.heap().get() : nullptr;
    auto hb = (y == VK::Object || y == VK::Array) ? b.heap().get() : nullptr;
    // Unassigned and Null count as nil here, so both equal an object value with no pointer.
    bool na = x == VK::Object || x == VK::Array || a.IsEmptyOrNull();
    bool nb = y == VK::Object || y == VK::Array || b.IsEmptyOrNull();
    if (!na || !nb) return false;
    return ha == hb;
  }
  if (x == VK::ClassRef || y == VK::ClassRef) return x == y && a.class_ref() == b.class_ref();
  if (a.IsEmptyOrNull() || b.IsEmptyOrNull()) {
    if (x == y) return true;
    // Past the array and object cases, Null equals only Null; even Unassigned differs from it.
    if (x == VK::Null || y == VK::Null) return false;
    // Unassigned equals the empty string and zero, as variants compare
    const Value& o = x == VK::Unassigned ? b : a;
    if (o.kind() == VK::Str) return o.str_raw().empty();
    if (o.IsNumber()) return o.AsFloat() == 0.0;
    if (o.kind() == VK::Bool) return !o.bool_raw();
    return false;
  }
  // The text is converted, not the number: "5.0" equals 5, and "abc" raises a conversion error
  // instead of giving false.
  if (x == VK::Str && b.IsNumber()) return a.AsFloat() == b.AsFloat();
  if (y == VK::Str && a.IsNumber()) return a.AsFloat() == b.AsFloat();
  if (x == VK::Bool || y == VK::Bool) return a.AsBool() == b.AsBool();
  return false;
}

int CompareStrings(const std::string& a, const std::string& b) {
  // strcmp stops at the first zero byte, so texts that agree up to one are ordered by length
  // instead.
  int c = std::strcmp(a.c_str(), b.c_str());
  if (c == 0 && a.size() != b.size()) return a.size() < b.size() ? -1 : 1;  // embedded zero bytes
  return c < 0 ? -1 : c > 0;
}

int CompareValues(const Value& a, const Value& b) {
  if (a.kind() == VK::Ref) return CompareValues(*a.ref_target(), b);
  if (b.kind() == VK::Ref) return CompareValues(a, *b.ref_target());
  VK x = a.kind(), y = b.kind();
  if (x == VK::Int && y == VK::Int) return a.int_raw() < b.int_raw() ? -1 : a.int_raw() > b.int_raw();
  if (x == VK::Str && y == VK::Str) return CompareStrings(a.str_raw(), b.str_raw());
  if (x == VK::Bool && y == VK::Bool) return int(a.bool_raw()) - int(b.bool_raw());
  if ((a.IsNumber() || x == VK::Str || a.IsEmptyOrNull()) &&
      (b.IsNumber() || y == VK::Str || b.IsEmptyOrNull())) {
    // Against a string, Unassigned and Null act as the empty string, which comes before every
    // other.
    if (x == VK::Str && b.IsEmptyOrNull()) return a.str_raw().empty() ? 0 : 1;
    if (y == VK::Str && a.IsEmptyOrNull()) return b.str_raw().empty() ? 0 : -1;
    // Unassigned counts as 0, but AsFloat raises on Null, so ordering Null against a number or
    // another Null fails. With a NaN neither test holds and the result is 0.
    double p = a.AsFloat(), q = b.AsFloat();
    return p < q ? -1 : p > q;
  }
  // False comes before True; the other side is converted first, so 5 ranks the same as True.
  if (x == VK::Bool || y == VK::Bool) return int(a.AsBool()) - int(b.AsBool());
  throw ScriptException("Values cannot be compared");
}

}  // namespace se
