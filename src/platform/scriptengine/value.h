#pragma once
// Run-time values of the script language. One Value type carries every typed value and every
// variant: integers (64-bit), floats (also date-times), Booleans, GBK strings, objects,
// arrays, records and class references. Records and static arrays are copied on assignment;
// objects and dynamic arrays are shared.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace se {

struct ClassInfo;
struct Type;

// Kinds that hold nothing but bits come first, so that one comparison tells them apart.
enum class VK : uint8_t { Unassigned, Null, Int, Float, Bool, ClassRef, Ref, Str, Object, Array, Record };

struct ObjectData;
struct ArrayData;
struct RecordData;

class Value {
 public:
  Value() : k_(VK::Unassigned), i_(0) {}
  Value(int v) : k_(VK::Int), i_(v) {}
  Value(int64_t v) : k_(VK::Int), i_(v) {}
  Value(long long v) : k_(VK::Int), i_(static_cast<int64_t>(v)) {}
  Value(unsigned v) : k_(VK::Int), i_(v) {}
  Value(unsigned long v) : k_(VK::Int), i_(static_cast<int64_t>(v)) {}  // beyond int64: wraps
  Value(double v) : k_(VK::Float), f_(v) {}
  Value(bool v) : k_(VK::Bool), i_(0) { b_ = v; }
  Value(std::string v) : k_(VK::Str) { new (&s_) std::string(std::move(v)); }
  Value(const char* v) : k_(VK::Str) { new (&s_) std::string(v); }
  Value(const Value& o) : k_(o.k_) { CopyFrom(o); }
  Value(Value&& o) noexcept : k_(o.k_) { MoveFrom(std::move(o)); }
  Value& operator=(const Value& o);
  Value& operator=(Value&& o) noexcept;
  ~Value() { Destroy(); }
  static Value Null() { Value r; r.k_ = VK::Null; return r; }
  static Value Object(std::shared_ptr<ObjectData> o);
  static Value Array(std::shared_ptr<ArrayData> a);
  static Value Record(std::shared_ptr<RecordData> r);
  static Value ClassRef(const ClassInfo* c);
  static Value RefTo(Value* target);

  VK kind() const { return k_; }
  bool IsUnassigned() const { return k_ == VK::Unassigned; }
  bool IsNull() const { return k_ == VK::Null; }
  bool IsEmptyOrNull() const { return k_ == VK::Unassigned || k_ == VK::Null; }
  bool IsNumber() const { return k_ == VK::Int || k_ == VK::Float; }
  bool IsPlain() const { return IsPlain(k_); }  // nothing but bits: no string, object, array or record

  // Raw access; the caller checks kind() (str_raw and heap answer empty for other kinds).
  int64_t int_raw() const { return i_; }
  double float_raw() const { return f_; }
  bool bool_raw() const { return b_; }
  const std::string& str_raw() const { return k_ == VK::Str ? s_ : EmptyString(); }
  // The string to change in place; a value of another kind becomes the empty string first.
  std::string& str_mut() {
    if (k_ != VK::Str) set_str(std::string());
    return s_;
  }
  ObjectData* object() const;  // nullptr for nil or a non-object
  const std::shared_ptr<void>& heap() const { return IsHeap(k_) ? h_ : EmptyHeap(); }
  ArrayData* array() const;
  RecordData* record() const;
  const ClassInfo* class_ref() const { return k_ == VK::ClassRef ? c_ : nullptr; }
  Value* ref_target() const { return r_; }

  [[gnu::always_inline]] void set_int(int64_t v) { Destroy(); k_ = VK::Int; i_ = v; }
  [[gnu::always_inline]] void set_float(double v) { Destroy(); k_ = VK::Float; f_ = v; }
  [[gnu::always_inline]] void set_bool(bool v) { Destroy(); k_ = VK::Bool; i_ = 0; b_ = v; }
  void set_str(std::string v) {
    if (k_ == VK::Str) {
      s_ = std::move(v);
      return;
    }
    Destroy();
    new (&s_) std::string(std::move(v));
    k_ = VK::Str;
  }
  // Zero of a plain kind (Int 0, Float 0.0 and False share the all-zero payload).
  [[gnu::always_inline]] void set_zero(VK k) {
    if (!IsPlain(k_)) Destroy();
    k_ = k;
    i_ = 0;
  }
  // Back to Unassigned, letting go of what the value held.
  [[gnu::always_inline]] void Clear() {
    if (!IsPlain(k_)) Destroy();
    k_ = VK::Unassigned;
  }

  // Conversions as variants convert; they raise a conversion error where no value fits.
  int64_t AsInt() const;
  double AsFloat() const;
  bool AsBool() const;
  std::string AsString() const;  // VarToStr: unassigned and null give ""

  // Deep copy of records and static arrays (value types); everything else is shared.
  Value Clone() const;

 private:
  static bool IsHeap(VK k) { return k > VK::Str; }
  static bool IsPlain(VK k) { return k < VK::Str; }  // nothing to copy but bits
  static const std::string& EmptyString();
  static const std::shared_ptr<void>& EmptyHeap();
  static Value Heap(VK k, std::shared_ptr<void> h) {
    Value r;
    r.k_ = k;
    new (&r.h_) std::shared_ptr<void>(std::move(h));
    return r;
  }
  // Ends the lifetime of the string or heap member; the kind is the caller's to set.
  [[gnu::always_inline]] void Destroy() {
    if (IsPlain(k_)) return;
    if (k_ == VK::Str) s_.~basic_string();
    else h_.~shared_ptr();
  }
  void CopyFrom(const Value& o) {  // k_ already o.k_
    if (IsPlain(k_)) i_ = o.i_;
    else if (k_ == VK::Str) new (&s_) std::string(o.s_);
    else new (&h_) std::shared_ptr<void>(o.h_);
  }
  void MoveFrom(Value&& o) {
    if (IsPlain(k_)) i_ = o.i_;
    else if (k_ == VK::Str) new (&s_) std::string(std::move(o.s_));
    else new (&h_) std::shared_ptr<void>(std::move(o.h_));
  }
  VK k_;
  union {
    int64_t i_;
    double f_;
    bool b_;
    const ClassInfo* c_;
    Value* r_;
    std::string s_;              // VK::Str
    std::shared_ptr<void> h_;    // VK::Object (empty for nil), VK::Array, VK::Record
  };
};

// A script object: instance of a script class or of a host class wrapping an external object.
struct ObjectData {
  const ClassInfo* cls = nullptr;
  std::vector<Value> fields;
  void* external = nullptr;
  std::function<void(void*)> release;  // set when the script object owns the external one
  // Set when the external object lives only as long as something else (a bitmap's canvas, a
  // canvas's font): once that is gone the external is never touched again.
  std::weak_ptr<const void> alive;
  bool watched = false;
  bool destroyed = false;
  ~ObjectData();
  void ReleaseExternal();
  // The external object, or nullptr when there is none; raises when the script object was
  // destroyed or its external object is gone.
  void* LiveExternal() const;
};

struct ArrayData {
  std::vector<Value> items;
  int64_t low = 0;
  int pins = 0;  // var parameters bound to elements right now (see ElementPins)
  bool is_static = false;
  const Type* elem = nullptr;  // element type, for defaults of new items; null for variants
};

struct RecordData {
  const Type* type = nullptr;
  std::vector<Value> fields;
};

inline ObjectData* Value::object() const {
  return k_ == VK::Object ? static_cast<ObjectData*>(h_.get()) : nullptr;
}
inline ArrayData* Value::array() const { return k_ == VK::Array ? static_cast<ArrayData*>(h_.get()) : nullptr; }
inline RecordData* Value::record() const {
  return k_ == VK::Record ? static_cast<RecordData*>(h_.get()) : nullptr;
}

// Assignment of src to the variable dst: a record or static array is copied into dst's own
// storage when dst holds one of the same shape, so that references into dst (var parameters
// bound to a field or an element) keep referring to the variable; other values as Clone.
void AssignValue(Value& dst, const Value& src);

// Equality and ordering as the comparison operators see them (numbers by value, strings by
// bytes, objects by identity). Raises on values that cannot be compared.
bool ValuesEqual(const Value& a, const Value& b);
int CompareValues(const Value& a, const Value& b);
// The order of two strings as CompareValues gives it for string values (byte order).
int CompareStrings(const std::string& a, const std::string& b);

// An integer text as StrToInt reads it: blanks before it, a sign, decimal digits or "$" (or "0x")
// and hexadecimal digits, and nothing after. False when the text is not one or does not fit.
bool ParseIntegerText(std::string_view s, int64_t& out);

// Float and integer texts as the conversion functions write them.
std::string FloatToText(double v);
std::string IntToText(int64_t v);

}  // namespace se
