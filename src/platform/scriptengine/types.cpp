/*
 * Builds the type and class descriptions the script engine works with, and makes values from them.
 * A DeclArena owns the types, classes and routines and hands out plain pointers. Members are added
 * to a class first; FinishClass then numbers its fields and builds its virtual table from the
 * finished parent. NewObject relies on that numbering when it fills an object with default values.
 * Builtin and Roots create the shared types and root classes on first use.
 */
#include "platform/scriptengine/types.h"

#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/stdlib.h"
#include "platform/text/gbk.h"

namespace se {

// The result also indexes the values of a record, since DefaultValue adds them in the order of the
// type's fields.
int Type::FieldIndex(const std::string& field) const {
  for (size_t i = 0; i < fields.size(); ++i)
    if (text::AnsiSameText(fields[i].first, field)) return static_cast<int>(i);
  return -1;
}

// The result does not count slot 0, so the parameter's slot in the frame is one higher.
int FuncDecl::ParamIndex(const std::string& pname) const {
  for (size_t i = 0; i < params.size(); ++i)
    if (text::AnsiSameText(params[i].name, pname)) return static_cast<int>(i);
  return -1;
}

// Records and arrays get new storage on each call, so two variables never start out sharing it,
// and their elements are filled by recursion. A null type gives an empty Value, as do the kinds
// without a case of their own.
Value DefaultValue(const Type* t) {
  if (!t) return Value();
  switch (t->kind) {
    case TK::Integer:
    case TK::Enum: return Value(int64_t{0});
    case TK::Float: return Value(0.0);
    case TK::String: return Value(std::string());
    case TK::Boolean: return Value(false);
    case TK::Record: {
      auto r = std::make_shared<RecordData>();
      r->type = t;
      for (const auto& f : t->fields) r->fields.push_back(DefaultValue(f.second));
      return Value::Record(std::move(r));
    }
    case TK::StaticArray: {
      auto a = std::make_shared<ArrayData>();
      a->low = t->low;
      a->is_static = true;
      a->elem = t->elem;
      // Both bounds are included: 1..3 gives three items, and the default bounds 0 and -1 give
      // none.
      int64_t n = t->high - t->low + 1;
      for (int64_t i = 0; i < n; ++i) a->items.push_back(DefaultValue(t->elem));
      return Value::Array(std::move(a));
    }
    case TK::DynArray: {
      auto a = std::make_shared<ArrayData>();
      a->elem = t->elem;
      return Value::Array(std::move(a));
    }
    case TK::Class: return Value::Object(nullptr);
    case TK::ClassRef: return Value::ClassRef(nullptr);
    case TK::Set: return Value(int64_t{0});
    default: return Value();
  }
}

static BuiltinTypes MakeBuiltins() {
  BuiltinTypes b;
  b.integer.kind = TK::Integer; b.integer.name = "Integer";
  b.float_.kind = TK::Float; b.float_.name = "Float";
  b.datetime.kind = TK::Float; b.datetime.name = "TDateTime"; b.datetime.is_datetime = true;
  b.string.kind = TK::String; b.string.name = "String";
  b.boolean.kind = TK::Boolean; b.boolean.name = "Boolean";
  b.variant.kind = TK::Variant; b.variant.name = "Variant";
  b.void_.kind = TK::Void; b.void_.name = "";
  b.nil.kind = TK::Nil; b.nil.name = "nil";
  b.variant_array.kind = TK::DynArray; b.variant_array.name = "array of Variant";
  b.variant_array.elem = &b.variant;
  return b;
}

// The object is never deleted, so pointers to these types stay valid until the process ends.
// Creating it on first use lets static tables such as kDates take such pointers while they are
// being initialized.
const BuiltinTypes& Builtin() {
  static const BuiltinTypes* b = [] {
    auto* p = new BuiltinTypes(MakeBuiltins());
    // The copied elem still points into the object MakeBuiltins returned, which is about to go
    // away, so it is set again to the variant of the lasting object.
    p->variant_array.elem = &p->variant;
    return p;
  }();
  return *b;
}

// Searches the class itself and then its ancestors, so a field here hides one of the same name
// further up. FindMethod and FindProp work the same way.
const FieldInfo* ClassInfo::FindField(const std::string& n) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    for (const auto& f : c->fields)
      if (text::AnsiSameText(f.name, n)) return &f;
  return nullptr;
}

// Needs the complete slot_types. With Self, two parameters, an Integer result and a Float local,
// first_local is 3 and local_kinds is Int, Float; the result counts as a local here. One slot of
// another kind, such as a String, makes plain_locals false and empties the list.
void FuncDecl::Seal() {
  local_kinds.clear();
  plain_locals = true;
  first_local = 1 + static_cast<int>(params.size());
  for (size_t i = 1 + params.size(); i < slot_types.size(); ++i) {
    switch (slot_types[i]->kind) {
      case TK::Integer: case TK::Enum: case TK::Set: local_kinds.push_back(VK::Int); break;
      case TK::Float: local_kinds.push_back(VK::Float); break;
      case TK::Boolean: local_kinds.push_back(VK::Bool); break;
      default: plain_locals = false;
    }
  }
  if (!plain_locals) local_kinds.clear();
}

FuncDecl* ClassInfo::FindMethod(const std::string& n) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    for (auto* m : c->methods)
      if (text::AnsiSameText(m->name, n)) return m;
  return nullptr;
}

const PropInfo* ClassInfo::FindProp(const std::string& n) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    for (const auto& p : c->props)
      if (text::AnsiSameText(p.name, n)) return &p;
  return nullptr;
}

// The nearest class with a default property wins, so a descendant can replace the one it inherits.
const PropInfo* ClassInfo::DefaultProp() const {
  for (const ClassInfo* c = this; c; c = c->parent)
    for (const auto& p : c->props)
      if (p.is_default) return &p;
  return nullptr;
}

// A class counts as inheriting from itself; a null other gives false.
bool ClassInfo::InheritsFrom(const ClassInfo* other) const {
  for (const ClassInfo* c = this; c; c = c->parent)
    if (c == other) return true;
  return false;
}

// Each description is allocated separately, so the returned pointer stays valid when the vector
// grows. NewClass and NewFunc rely on the same thing.
Type* DeclArena::NewType(TK k, std::string name) {
  types.push_back(std::make_unique<Type>());
  types.back()->kind = k;
  types.back()->name = std::move(name);
  return types.back().get();
}

// The class and its two types point at each other. Field indexes and the virtual table are not
// ready until FinishClass has run.
ClassInfo* DeclArena::NewClass(const std::string& name, ClassInfo* parent) {
  classes.push_back(std::make_unique<ClassInfo>());
  ClassInfo* c = classes.back().get();
  c->name = name;
  c->parent = parent;
  c->type = NewType(TK::Class, name);
  c->type->cls = c;
  c->ref_type = NewType(TK::ClassRef, "class of " + name);
  c->ref_type->cls = c;
  return c;
}

FuncDecl* DeclArena::NewFunc() {
  funcs.push_back(std::make_unique<FuncDecl>());
  return funcs.back().get();
}

// The parent must be finished first, because its field_count and vtable are the starting point. If
// the parent has one field, the first two own fields get indexes 1 and 2. After an error the class
// is left partly completed.
std::string FinishClass(ClassInfo* c) {
  int base = c->parent ? c->parent->field_count : 0;
  for (size_t i = 0; i < c->fields.size(); ++i) c->fields[i].index = base + static_cast<int>(i);
  c->field_count = base + static_cast<int>(c->fields.size());
  c->vtable = c->parent ? c->parent->vtable : std::vector<FuncDecl*>{};
  for (auto* m : c->methods) {
    m->owner = c;
    if (m->is_override) {
      // The search starts at the parent; starting at c would find m itself.
      FuncDecl* inherited = c->parent ? c->parent->FindMethod(m->name) : nullptr;
      if (!inherited || inherited->vindex < 0)
        return "No virtual method \"" + m->name + "\" to override in an ancestor of " + c->name;
      // An override takes over the inherited entry, so a call through that index reaches the new
      // routine. A new virtual method gets the next free index instead.
      m->vindex = inherited->vindex;
      c->vtable[m->vindex] = m;
    } else if (m->is_virtual || m->is_abstract) {
      m->vindex = static_cast<int>(c->vtable.size());
      c->vtable.push_back(m);
    }
  }
  return "";
}

// The value converted to a declared type, as an assignment from a Variant converts it.
Value ConvertToType(const Value& v, const Type* t) {
  switch (t->kind) {
    case TK::Integer: case TK::Enum: return Value(v.AsInt());
    case TK::Float: return Value(v.AsFloat());
    case TK::String: return Value(v.AsString());
    case TK::Boolean: return Value(v.AsBool());
    case TK::Class:
      // Empty and Null become a nil reference, so they fit a variable of any class.
      if (v.IsEmptyOrNull()) return Value::Object(nullptr);
      if (ObjectData* d = v.object()) {
        if (!d->cls->InheritsFrom(t->cls))
          throw ScriptException("Object of class \"" + d->cls->name + "\" is not a " + t->cls->name);
        return v;
      }
      // Reached when the value is of the object kind but object() gave null; it is passed on
      // unchanged.
      if (v.kind() == VK::Object) return v;
      throw ScriptException("Object expected for a value of type " + t->name);
    case TK::Record:
      // Records match by the identity of their Type, so two declarations with equal fields are
      // still different types.
      if (!v.record() || v.record()->type != t) throw ScriptException("Record of type " + TypeName(t) + " expected");
      return v.Clone();
    case TK::DynArray:
    case TK::StaticArray:
      if (!v.array()) throw ScriptException("Array expected for a value of type " + TypeName(t));
      return v.Clone();
    case TK::ClassRef:
      if (v.kind() == VK::ClassRef) return v;
      if (v.IsEmptyOrNull()) return Value::ClassRef(nullptr);
      throw ScriptException("Class reference expected");
    default: return v.Clone();
  }
}

// Unnamed arrays are spelled out from their element type, for example "array [1..3] of Integer". A
// null type gives an empty text.
std::string TypeName(const Type* t) {
  if (!t) return "";
  if (!t->name.empty()) return t->name;
  switch (t->kind) {
    case TK::DynArray: return "array of " + TypeName(t->elem);
    case TK::StaticArray:
      return "array [" + std::to_string(t->low) + ".." + std::to_string(t->high) + "] of " +
             TypeName(t->elem);
    default: return "?";
  }
}

// The root classes are host classes without handlers: their behaviour (Create, Free,
// ClassName, Message) is built into the evaluator.
static RootClasses MakeRoots() {
  // Static, so the root classes outlive this call and the pointers in RootClasses stay valid.
  static DeclArena arena;
  RootClasses r{};
  r.tobject = arena.NewClass("TObject", nullptr);
  r.tobject->is_host = true;
  r.exception = arena.NewClass("Exception", r.tobject);
  r.exception->is_host = true;
  r.exception->fields.push_back({"FMessage", &Builtin().string, 0});
  auto* c = arena.NewClass("EConvertError", r.exception);
  r.econvert = c;
  r.edivbyzero = arena.NewClass("EDivByZero", r.exception);
  r.erange = arena.NewClass("ERangeError", r.exception);
  // Adds a native routine with the slot layout of script routines: Self first, then the
  // parameters.
  auto method = [&](ClassInfo* c, const char* name, FuncKind k, bool virt, std::vector<Param> ps,
                    NativeHandler h) {
    FuncDecl* f = arena.NewFunc();
    f->name = name;
    f->kind = k;
    f->is_virtual = virt;
    f->defined = true;
    f->owner = c;
    f->params = std::move(ps);
    f->native = std::move(h);
    f->slot_types.push_back(c->type);
    for (auto& p : f->params) f->slot_types.push_back(p.type);
    c->methods.push_back(f);
  };
  method(r.tobject, "Create", FuncKind::Constructor, false, {}, [](CallContext&) {});
  method(r.tobject, "Destroy", FuncKind::Destructor, true, {}, [](CallContext&) {});
  Param msgp;
  msgp.name = "Msg";
  msgp.type = &Builtin().string;
  method(r.exception, "Create", FuncKind::Constructor, false, {msgp}, [](CallContext& ctx) {
    ctx.SelfObject()->fields[0] = Value(ctx.ParamStr("Msg"));
  });
  Param argsp;
  argsp.name = "Args";
  argsp.type = &Builtin().variant_array;
  method(r.exception, "CreateFmt", FuncKind::Constructor, false, {msgp, argsp}, [](CallContext& ctx) {
    // Without an array the argument count is 0, so a directive in Msg that needs an argument
    // raises in FormatText.
    const Value& a = ctx.Param("Args");
    ArrayData* arr = a.array();
    ctx.SelfObject()->fields[0] = Value(FormatText(ctx.ParamStr("Msg"), arr ? arr->items.data() : nullptr,
                                                   arr ? static_cast<int>(arr->items.size()) : 0));
  });
  // Parents come before their descendants, as FinishClass requires. TObject has no fields, so
  // FMessage gets index 0, which the constructors and NewExceptionObject use directly.
  for (ClassInfo* k : {r.tobject, r.exception, r.econvert, r.edivbyzero, r.erange}) FinishClass(k);
  PropInfo msg;
  msg.name = "Message";
  msg.type = &Builtin().string;
  msg.read_name = msg.write_name = "FMessage";
  msg.read_field = msg.write_field = 0;
  r.exception->props.push_back(msg);
  // Copied only after FinishClass, so the copy carries the final index.
  r.message_field = r.exception->fields[0];
  return r;
}

const RootClasses& Roots() {
  static const RootClasses r = MakeRoots();
  return r;
}

Value NewObject(const ClassInfo* cls) {
  auto o = std::make_shared<ObjectData>();
  o->cls = cls;
  o->fields.reserve(cls->field_count);
  std::vector<const ClassInfo*> chain;
  // Putting each ancestor in front makes the root's fields come first, so positions in the object
  // agree with the indexes from FinishClass.
  for (const ClassInfo* c = cls; c; c = c->parent) chain.insert(chain.begin(), c);
  for (const ClassInfo* c : chain)
    for (const auto& f : c->fields) o->fields.push_back(DefaultValue(f.type));
  return Value::Object(std::move(o));
}

// Stores the message directly in field 0 without running a constructor. The name is compared
// without regard to case.
Value NewExceptionObject(const std::string& cls_name, const std::string& message) {
  const RootClasses& r = Roots();
  const ClassInfo* c = r.exception;
  for (const ClassInfo* k : {r.econvert, r.edivbyzero, r.erange})
    if (text::AnsiSameText(k->name, cls_name)) c = k;
  Value v = NewObject(c);
  v.object()->fields[0] = Value(message);
  return v;
}

}  // namespace se
