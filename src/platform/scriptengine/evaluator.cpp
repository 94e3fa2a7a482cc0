// Evaluation of the compiled tree.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/scriptengine/ast.h"
#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/program_impl.h"
#include "platform/scriptengine/stdlib.h"

namespace se {

Node::~Node() = default;

// The plain versions of the typed evaluators compute a boxed Value and convert it. Node classes
// override them to skip the box when static types allow, and call back to these when their own
// fast case does not apply.
int64_t Expr::EvalInt(Exec& ex) const { return IntOf(Eval(ex)); }
double Expr::EvalFloat(Exec& ex) const { return FloatOf(Eval(ex)); }
bool Expr::EvalBool(Exec& ex) const { return BoolOf(Eval(ex)); }

// Starts a frame of n slots at the beginning of the next chunk. A frame lies within one chunk, so
// n may be at most kChunk; the check comes first, so a refused frame leaves the stack as it was.
Value* FrameStack::PushChunk(int n) {
  if (n > kChunk) throw ScriptException("Routine frame too large");
  // The first call has no chunk to step on from, so chunk_ stays put. Later calls step on and
  // allocate only past the end of the list: with two chunks and chunk_ at 0, it moves to 1 and
  // reuses that chunk.
  if (!chunks_.empty()) ++chunk_;
  if (chunk_ == chunks_.size()) chunks_.push_back(std::make_unique<Value[]>(kChunk));
  Value* p = chunks_[chunk_].get();
  top_ = p + n;
  end_ = p + kChunk;
  return p;
}

// The list holds weak pointers, so tracking does not prolong an object's life; it only lets
// BreakCycles find what is still alive at the end.
void Exec::Track(const Value& obj) {
  if (obj.kind() != VK::Object || !obj.heap()) return;
  objects.push_back(std::static_pointer_cast<ObjectData>(obj.heap()));
  // Dead entries are swept once the list reaches prune_at, which is then set to twice the
  // survivors, at least 1024. With 3000 objects left, the next sweep comes at 6000, so the cost of
  // sweeping stays in proportion to the objects added.
  if (objects.size() >= prune_at) {
    std::erase_if(objects, [](const std::weak_ptr<ObjectData>& w) { return w.expired(); });
    prune_at = std::max<size_t>(1024, objects.size() * 2);
  }
}

// Objects that refer to each other in a ring keep their shared counts above zero and would not be
// freed. Emptying the field lists cuts the ring. Strong pointers to the living objects are
// collected first, so none of them disappears while the loops below still work on it.
void Exec::BreakCycles() {
  std::vector<std::shared_ptr<ObjectData>> alive;
  for (auto& w : objects)
    if (auto p = w.lock()) alive.push_back(std::move(p));
  objects.clear();
  for (auto& p : alive) {
    p->destroyed = true;  // a value kept past the end raises instead of reading cleared fields
    std::vector<Value> fields;
    fields.swap(p->fields);  // released after the swap, so no object sees a half-cleared list
  }
  // What the script still owns goes with the program (natives may hold script objects too).
  for (auto& p : alive) p->ReleaseExternal();
}

namespace {

// Each of these three helpers reads the raw member when the kind already fits and goes through the
// converting accessor otherwise.
inline int64_t I(const Value& v) { return v.kind() == VK::Int ? v.int_raw() : v.AsInt(); }
inline double F(const Value& v) { return v.kind() == VK::Float ? v.float_raw() : v.AsFloat(); }
inline bool B(const Value& v) { return v.kind() == VK::Bool ? v.bool_raw() : v.AsBool(); }

// Gives the live object behind v, following references by recursion. Both nil and a destroyed
// object raise here, so callers can index the field list of the result without a test of their
// own.
ObjectData* CheckObj(const Value& v) {
  ObjectData* d = v.object();
  if (!d) {
    if (v.kind() == VK::Ref) return CheckObj(*v.ref_target());
    throw ScriptException("Object not instantiated");
  }
  if (d->destroyed) throw ScriptException("Object already destroyed");
  return d;
}

// Kept out of line and marked cold, so that building the message adds no code to the inlined
// element access that calls it.
[[noreturn, gnu::noinline, gnu::cold]] void RangeError(int64_t i) {
  throw ScriptException("Index " + std::to_string(i) + " out of range", "ERangeError");
}

[[noreturn]] void DivZero() { throw ScriptException("Division by zero", "EDivByZero"); }

// Pushes a frame and pops it on every way out.
struct FrameGuard {
  Exec& ex;
  int n;
  // Declared before fr because members are built in declaration order, and the initialiser of fr
  // has Push write into mark. Pop needs the same mark back.
  FrameStack::Mark mark;
  Value* fr;
  [[gnu::always_inline]] FrameGuard(Exec& e, int size) : ex(e), n(size), fr(e.stack.Push(size, mark)) {}
  [[gnu::always_inline]] ~FrameGuard() { ex.stack.Pop(n, mark); }
};

// A fresh variable of type t, made in place (frame slots are cleared when popped).
inline void SetDefault(Value& v, const Type* t) {
  // A null type takes the Void path and, like the other kinds not listed, is left to DefaultValue.
  switch (t ? t->kind : TK::Void) {
    case TK::Integer: case TK::Enum: case TK::Set: v.set_int(0); break;
    case TK::Float: v.set_float(0); break;
    case TK::Boolean: v.set_bool(false); break;
    case TK::String: v.set_str(std::string()); break;
    default: v = DefaultValue(t);
  }
}

// A value parameter takes its argument: typed ones without a Value in between, records and
// static arrays as a copy unless the routine cannot tell a shared one from a copy.
void SetValueParam(Exec& ex, Value& slot, const Expr* a, const Type* t, bool share) {
  // The parameter's static type picks the typed evaluator, so a number or Boolean goes into the
  // slot already converted.
  switch (t->kind) {
    case TK::Integer: case TK::Enum: slot.set_int(a->EvalInt(ex)); return;
    case TK::Float: slot.set_float(a->EvalFloat(ex)); return;
    case TK::Boolean: slot.set_bool(a->EvalBool(ex)); return;
    default: {
      Value v = a->Eval(ex);
      // Without the clone, parameter and argument would share one record, and a write to the
      // parameter would show in the caller's variable.
      if (!share && (v.kind() == VK::Record || v.kind() == VK::Array)) slot = v.Clone();
      else slot = std::move(v);
    }
  }
}

// Runs fn on a filled frame (slot 0 Self, then the parameters); the result stays in its slot.
[[gnu::always_inline]] inline void Execute(Exec& ex, const FuncDecl* fn, Value* fr) {
  // When plain_locals is set, the kind of each local is enough to clear it, starting at
  // first_local. Otherwise each slot is set up from its full type.
  if (fn->plain_locals) {
    Value* p = fr + fn->first_local;
    for (VK k : fn->local_kinds) (p++)->set_zero(k);
  } else {
    // Slot 0 is Self and the parameters follow, already filled, so the defaults start behind them:
    // with three parameters the first slot set here is 4. The result slot gets its starting value
    // in this way too.
    for (int i = 1 + static_cast<int>(fn->params.size()); i < fn->frame_size(); ++i)
      SetDefault(fr[i], fn->slot_types[i]);
  }
  // Tested before Restore exists and before depth is raised, so a refused call leaves the count as
  // it was.
  if (ex.depth >= kMaxCallDepth) throw ScriptException("Maximum call depth exceeded");
  // Puts the caller's frame, position and depth back on return and on an exception alike. An
  // except or finally part further out therefore finds its own frame in ex.frame.
  struct Restore {
    Exec& ex;
    Value* frame;
    const Node* pos;
    ~Restore() {
      ex.frame = frame;
      ex.pos = pos;
      --ex.depth;
    }
  } restore{ex, ex.frame, ex.pos};
  ++ex.depth;
  ex.frame = fr;
  // The order decides what a routine is: native code, a script body, then the two errors. One that
  // is defined but has no body passes all the tests and does nothing, so its result keeps the
  // default.
  if (fn->native) {
    CallContext ctx(ex, *fn, fr);
    if (ex.program && ex.program->guard) {
      reach::GuardScope scope(ex.program->guard);
      fn->native(ctx);
    } else {
      fn->native(ctx);
    }
  } else if (fn->body) {
    fn->body->Run(ex);
  } else if (fn->is_abstract) {
    throw ScriptException("Abstract method " + (fn->owner ? fn->owner->name + "." : "") + fn->name);
  } else if (!fn->defined) {
    throw ScriptException("Routine " + fn->name + " has no implementation");
  }
}

// The result is moved out while the caller's FrameGuard still holds the frame. A routine without a
// result has a negative result_slot and gives an empty Value.
Value Invoke(Exec& ex, const FuncDecl* fn, Value* fr) {
  Execute(ex, fn, fr);
  return fn->result_slot >= 0 ? std::move(fr[fn->result_slot]) : Value();
}

// Finds the override that fits the run-time class of self, taken from the object or, for a class
// method, from the class reference. A negative vindex means no virtual slot. With vindex 2 and a
// table of five entries, entry 2 is called; without a class or a matching entry, the declared
// routine stays.
const FuncDecl* Dispatch(const FuncDecl* fn, const Value& self) {
  if (fn->vindex < 0) return fn;
  const ClassInfo* c = nullptr;
  if (ObjectData* d = self.object()) c = d->cls;
  else c = self.class_ref();
  if (c && fn->vindex < static_cast<int>(c->vtable.size())) return c->vtable[fn->vindex];
  return fn;
}

// Argument i into its parameter's slot.
[[gnu::always_inline]] inline void FillArg(Exec& ex, const FuncDecl* fn, size_t i, const Expr* a, ArgMode mode,
                                           Value* fr, ElementPins* pins) {
  // Parameter i lives in slot 1 + i, behind Self. A Var argument stores a reference to the
  // caller's variable, while the typed modes write a converted value straight into the slot.
  switch (mode) {
    case ArgMode::Default: fr[1 + i] = fn->params[i].def; break;
    case ArgMode::Var: fr[1 + i] = Value::RefTo(pins ? a->RefArg(ex, *pins) : a->Ref(ex)); break;
    case ArgMode::Int: fr[1 + i].set_int(a->EvalInt(ex)); break;
    case ArgMode::Float: fr[1 + i].set_float(a->EvalFloat(ex)); break;
    case ArgMode::Bool: fr[1 + i].set_bool(a->EvalBool(ex)); break;
    case ArgMode::Other: SetValueParam(ex, fr[1 + i], a, fn->params[i].type, fn->shares_value_params); break;
  }
}

// Arguments in order into the frame, in the modes the call worked out once (no copies written
// back). Var arguments that are array elements pin their array when pins are given (the call
// knows whether it has any).
[[gnu::always_inline]] inline void FillArgs(Exec& ex, const FuncDecl* fn, const std::vector<Expr*>& args,
                                            const std::vector<ArgMode>& modes, Value* fr, ElementPins* pins) {
  const ArgMode* m = modes.data();
  Expr* const* a = args.data();
  // The count comes from modes, which CallExpr::Bind cuts to the shorter of arguments and
  // parameters. An omitted argument therefore has to stand in args as a null entry to get its
  // default.
  size_t n = modes.size();
  for (size_t i = 0; i < n; ++i) FillArg(ex, fn, i, a[i], m[i], fr, pins);
}

// The same for a routine found at run time (an override, a constructor).
void FillArgsFor(Exec& ex, const FuncDecl* fn, const std::vector<Expr*>& args, Value* fr, ElementPins* pins) {
  // The modes stored in the call belong to the routine it was compiled against. This one has its
  // own parameter list, so each mode is worked out again here.
  size_t n = std::min(args.size(), fn->params.size());
  for (size_t i = 0; i < n; ++i) FillArg(ex, fn, i, args[i], ArgModeOf(fn->params[i], args[i]), fr, pins);
}

// The same with copy_out: those arguments are evaluated into temps and passed by reference to
// their copy.
void FillArgsCopyOut(Exec& ex, const FuncDecl* fn, const std::vector<Expr*>& args, Value* fr,
                     ElementPins& pins, const std::vector<int>* copy_out, std::vector<Value>* temps) {
  // k follows copy_out while i follows the parameters, which works only if copy_out is in
  // ascending order. With copy_out {0, 2}, parameter 0 uses temps[0] and parameter 2 uses
  // temps[1].
  size_t k = 0;
  for (size_t i = 0; i < fn->params.size(); ++i) {
    const Param& p = fn->params[i];
    Expr* a = i < args.size() ? args[i] : nullptr;
    if (k < copy_out->size() && (*copy_out)[k] == static_cast<int>(i)) {
      Value v = a->Eval(ex);
      (*temps)[k] = v.kind() == VK::Ref ? *v.ref_target() : std::move(v);
      // The slot points into temps, so the vector must have its full size before this function
      // runs and must not grow until the routine has returned.
      fr[1 + i] = Value::RefTo(&(*temps)[k]);
      ++k;
      continue;
    }
    if (!a) fr[1 + i] = p.def;
    else if (p.is_var) fr[1 + i] = Value::RefTo(a->RefArg(ex, pins));
    else SetValueParam(ex, fr[1 + i], a, p.type, fn->shares_value_params);
  }
}

// Script strings count from 1: index 1 gives s[0], while 0 and size + 1 raise.
Value StringChar(const std::string& s, int64_t i) {
  if (i < 1 || i > static_cast<int64_t>(s.size())) RangeError(i);
  return Value(std::string(1, s[i - 1]));
}

Value VarArith(BinaryExpr::Op op, const Value& a0, const Value& b0) {
  const Value& a = a0.kind() == VK::Ref ? *a0.ref_target() : a0;
  const Value& b = b0.kind() == VK::Ref ? *b0.ref_target() : b0;
  // Tested before any conversion or zero check, so Null spreads through the operation: Null + 1 is
  // Null, and dividing Null by zero gives Null without raising.
  if (a.IsNull() || b.IsNull()) return Value::Null();
  bool as = a.kind() == VK::Str, bs = b.kind() == VK::Str;
  if (op == BinaryExpr::Add && (as || bs) &&
      (as || b.IsUnassigned()) && (bs || a.IsUnassigned()))
    return Value(a.AsString() + b.AsString());
  if (op == BinaryExpr::Add && as && bs) return Value(a.str_raw() + b.str_raw());
  // A string counts as a float when its text has a point or an exponent letter, so '1.5' * 2 is
  // worked out in floats and '15' * 2 in integers.
  bool fl = a.kind() == VK::Float || b.kind() == VK::Float ||
            (as && a.str_raw().find_first_of(".eE") != std::string::npos) ||
            (bs && b.str_raw().find_first_of(".eE") != std::string::npos);
  switch (op) {
    case BinaryExpr::Add: return fl ? Value(F(a) + F(b)) : Value(I(a) + I(b));
    case BinaryExpr::Sub: return fl ? Value(F(a) - F(b)) : Value(I(a) - I(b));
    case BinaryExpr::Mul: return fl ? Value(F(a) * F(b)) : Value(I(a) * I(b));
    // This division works in floats whatever the operands are, so 7 / 2 gives 3.5.
    case BinaryExpr::Div: {
      double d = F(b);
      if (d == 0) DivZero();
      return Value(F(a) / d);
    }
    case BinaryExpr::IntDiv: {
      int64_t d = I(b);
      if (d == 0) DivZero();
      return Value(I(a) / d);
    }
    case BinaryExpr::Mod: {
      int64_t d = I(b);
      if (d == 0) DivZero();
      return Value(I(a) % d);
    }
    // Two Booleans give a Boolean. Any other pair is combined bit by bit as integers, so 6 and 3
    // gives 2. Or and Xor below follow the same rule.
    case BinaryExpr::And:
      if (a.kind() == VK::Bool && b.kind() == VK::Bool) return Value(a.bool_raw() && b.bool_raw());
      return Value(I(a) & I(b));
    case BinaryExpr::Or:
      if (a.kind() == VK::Bool && b.kind() == VK::Bool) return Value(a.bool_raw() || b.bool_raw());
      return Value(I(a) | I(b));
    case BinaryExpr::Xor:
      if (a.kind() == VK::Bool && b.kind() == VK::Bool) return Value(a.bool_raw() != b.bool_raw());
      return Value(I(a) ^ I(b));
    // The count is cut to its low six bits, because C++ leaves shifts by 64 or more undefined: a
    // shift by 65 moves by 1. The unsigned type makes Shr fill with zeros, so -1 shr 60 is 15.
    case BinaryExpr::Shl: return Value(static_cast<int64_t>(static_cast<uint64_t>(I(a)) << (I(b) & 63)));
    case BinaryExpr::Shr: return Value(static_cast<int64_t>(static_cast<uint64_t>(I(a)) >> (I(b) & 63)));
    default: return Value();
  }
}

}  // namespace

// An object of the root exception class or a descendant gives its message field, any other object
// the name of its class, and nil an empty string.
std::string ExceptionMessage(const Value& obj) {
  ObjectData* d = obj.object();
  if (!d) return "";
  if (d->cls->InheritsFrom(Roots().exception))
    return d->fields[Roots().message_field.index].AsString();
  return d->cls->name;
}

// Calls a routine with arguments that are already values, as the property nodes do; parameters
// from n on take their defaults. Dispatch comes first, because the frame size and the parameter
// list must be those of the routine that really runs.
Value CallRoutine(Exec& ex, const FuncDecl* fn, const Value& self, Value* args, int n) {
  fn = Dispatch(fn, self);
  FrameGuard g(ex, fn->frame_size());
  g.fr[0] = self;
  for (size_t i = 0; i < fn->params.size(); ++i)
    g.fr[1 + i] = static_cast<int>(i) < n ? args[i] : fn->params[i].def;
  return Invoke(ex, fn, g.fr);
}

// Runs the script destructor, if there is one, and then marks the object. Nil or an already
// destroyed object is quietly ignored, so callers that want an error must test for it themselves,
// as FreeStmt does.
void DestroyObject(Exec& ex, const Value& obj) {
  ObjectData* d = obj.object();
  if (!d || d->destroyed) return;
  const FuncDecl* dtor = nullptr;
  // Walks from the object's class up through its ancestors and stops at the first destructor, so
  // the nearest one is chosen.
  for (const ClassInfo* c = d->cls; c && !dtor; c = c->parent)
    for (auto* m : c->methods)
      if (m->kind == FuncKind::Destructor) { dtor = m; break; }
  // obj may refer to a variable that the destructor overwrites; this copy keeps the object alive
  // until the marking below is done.
  Value keep = obj;
  if (dtor) {
    dtor = Dispatch(dtor, keep);
    FrameGuard g(ex, dtor->frame_size());
    g.fr[0] = keep;
    Invoke(ex, dtor, g.fr);
  }
  // Set only after the destructor has run, since its code still reaches the fields through
  // CheckObj, which rejects a destroyed object.
  d->destroyed = true;
  d->ReleaseExternal();
}

// ---- expressions -------------------------------------------------------------------------

Value FieldExpr::Eval(Exec& ex) const {
  // An object with storage is read in place, without copying its Value. In the other case the
  // temporary lasts until the field has been copied into the result.
  if (obj->IsLvalue()) return CheckObj(*obj->Ref(ex))->fields[index];
  return CheckObj(obj->Eval(ex))->fields[index];
}

Value* FieldExpr::Ref(Exec& ex) const {
  // The object is held, so a reference into it stays valid even if the variable that named it
  // changes while the reference is in use (a var argument).
  const Value* o = ex.Hold(obj->IsLvalue() ? *obj->Ref(ex) : obj->Eval(ex));
  return &CheckObj(*o)->fields[index];
}

// Unlike Ref, this takes no hold on an object that sits in a variable, so the pointer is for
// immediate use: no script code may run between getting it and reading or writing through it.
Value* FieldExpr::Target(Exec& ex) const {
  const Value* o = obj->IsLvalue() ? obj->Target(ex) : ex.Hold(obj->Eval(ex));
  return &CheckObj(*o)->fields[index];
}

Value* RecFieldExpr::Target(Exec& ex) const {
  Value* b = base->IsLvalue() ? base->Target(ex) : ex.Hold(base->Eval(ex));
  // The base may be a var parameter, whose slot holds a reference; the record is behind it.
  if (b->kind() == VK::Ref) b = b->ref_target();
  if (!b->record()) throw ScriptException("Record expected");
  return &b->record()->fields[index];
}

namespace {

// The value of base for reading a part of it: in place when it has storage, else in tmp.
const Value* ReadBase(Exec& ex, const Expr* base, Value& tmp) {
  const Value* b;
  if (base->IsLvalue()) {
    b = base->Ref(ex);
  } else {
    // tmp belongs to the caller, so the returned pointer stays valid after this function ends.
    tmp = base->Eval(ex);
    b = &tmp;
  }
  return b->kind() == VK::Ref ? b->ref_target() : b;
}

}  // namespace

Value RecFieldExpr::Eval(Exec& ex) const {
  Value tmp;
  const Value* b = ReadBase(ex, base, tmp);
  if (!b->record()) throw ScriptException("Record expected");
  return b->record()->fields[index];
}

Value* RecFieldExpr::Ref(Exec& ex) const {
  Value* b = base->IsLvalue() ? base->Ref(ex) : ex.Hold(base->Eval(ex));
  if (b->kind() == VK::Ref) b = b->ref_target();
  if (!b->record()) throw ScriptException("Record expected");
  ex.Hold(*b);  // the record data stays alive while the reference is used
  return &b->record()->fields[index];
}

namespace {

// Element i of the array that b holds (or refers to); raises for a non-array or a bad index.
[[noreturn, gnu::noinline, gnu::cold]] void NotAnArray() { throw ScriptException("Array expected"); }

[[gnu::always_inline]] inline Value* ElementOf(Value* b, int64_t i) {
  if (b->kind() == VK::Ref) [[unlikely]] b = b->ref_target();
  ArrayData* a = b->array();
  if (!a) [[unlikely]] NotAnArray();
  // one unsigned comparison covers both ends
  uint64_t k = static_cast<uint64_t>(i) - static_cast<uint64_t>(a->low);
  Value* items = a->items.data();
  // With low 1 and three items, index 3 gives k 2 and passes and index 4 gives 3 and fails. Index
  // 0 wraps round to the largest unsigned number and fails as well.
  if (k >= static_cast<uint64_t>(a->items.end() - a->items.begin())) [[unlikely]] RangeError(i);
  return items + k;
}

}  // namespace

// The index is evaluated before the base is located, since its evaluation may run script code that
// changes the array. The held array is handed back too, so that RefArg can pin it.
Value* IndexExpr::ElementRef(Exec& ex, const Value** array) const {
  int64_t i = index->EvalInt(ex);
  Value* b = base->IsLvalue() ? base->Ref(ex) : ex.Hold(base->Eval(ex));
  Value* e = ElementOf(b, i);
  *array = ex.Hold(b->kind() == VK::Ref ? *b->ref_target() : *b);  // alive while the reference is used
  return e;
}

Value* IndexExpr::Ref(Exec& ex) const {
  const Value* array;
  return ElementRef(ex, &array);
}

// The fast path for an array variable indexed by a variable plus a constant: nothing is evaluated,
// so nothing has to be held. For a[i - 1] with i at 5, the offset -1 leads to element 4. Valid
// only when Bind has set direct.
[[gnu::always_inline]] inline Value* IndexExpr::DirectElement(Exec& ex) const {
  int64_t i = IntOf(*index_var.Get(ex)) + index_offset;
  return ElementOf(base_var.Get(ex), i);
}

Value IndexExpr::Eval(Exec& ex) const {
  if (direct) return *DirectElement(ex);
  int64_t i = index->EvalInt(ex);  // first, so that evaluating it cannot move the base
  Value tmp;
  const Value* b = ReadBase(ex, base, tmp);
  // A string may be indexed as well. Its characters are not stored as Values, so one is made here,
  // and such a node is not peekable.
  if (b->kind() == VK::Str) return StringChar(b->str_raw(), i);
  ArrayData* a = b->array();
  if (!a) throw ScriptException("Array expected");
  // Turns the script index into a position from zero: with low 5, index 7 is position 2.
  int64_t k = i - a->low;
  if (k < 0 || k >= static_cast<int64_t>(a->items.size())) RangeError(i);
  return a->items[k];
}

Value* IndexExpr::Target(Exec& ex) const {
  if (direct) return DirectElement(ex);
  int64_t i = Index(ex);
  // Tries the cheapest way first: the bound variable slot, then the base's own storage, and last a
  // temporary, which is held so that the pointer into it does not dangle.
  return ElementOf(base_var ? base_var.Get(ex) : base->IsLvalue() ? base->Target(ex) : ex.Hold(base->Eval(ex)), i);
}

// Null tells the caller to go through Eval instead, as for a character of a string.
const Value* IndexExpr::Peek(Exec& ex) const { return peekable ? Target(ex) : nullptr; }

// The paths other than DirectElement stay out of line, so that the direct one needs no frame.
[[gnu::noinline]] int64_t IndexExpr::IndirectInt(Exec& ex) const {
  if (const Value* p = Peek(ex)) return IntOf(*p);
  return IntOf(Eval(ex));
}

[[gnu::noinline]] double IndexExpr::IndirectFloat(Exec& ex) const {
  if (const Value* p = Peek(ex)) return FloatOf(*p);
  return FloatOf(Eval(ex));
}

int64_t IndexExpr::EvalInt(Exec& ex) const {
  if (!direct) return IndirectInt(ex);
  const Value* p = DirectElement(ex);
  return p->kind() == VK::Int ? p->int_raw() : p->AsInt();
}

double IndexExpr::EvalFloat(Exec& ex) const {
  if (!direct) return IndirectFloat(ex);
  return FloatOf(*DirectElement(ex));
}

// For a var argument: besides the reference, the array is pinned through the caller's ElementPins.
Value* IndexExpr::RefArg(Exec& ex, ElementPins& pins) const {
  const Value* array;
  Value* p = ElementRef(ex, &array);
  pins.Pin(*array);
  return p;
}

// The copy in held_ keeps the array alive, so Release can still reach it to lower the count. An
// array pinned twice is counted twice and released twice.
void ElementPins::Pin(const Value& array) {
  ++array.array()->pins;
  held_.push_back(array);
}

// held_ stays filled, so each set of pins may be released only once.
void ElementPins::Release() {
  for (const Value& a : held_) --a.array()->pins;
}

// Recognises a plain global or local variable, so that its slot can be reached without a virtual
// call. Any other expression leaves the slot as it was, and an unbound slot tests as false.
void VarSlot::Bind(const Expr* e) {
  if (auto* g = dynamic_cast<const GlobalVar*>(e)) {
    kind = kGlobal;
    slot = g->slot;
  } else if (auto* l = dynamic_cast<const LocalVar*>(e)) {
    kind = l->by_ref ? kLocalRef : kLocal;
    slot = l->slot;
  }
}

void IndexExpr::Bind() {
  base_var.Bind(base);
  const Expr* ix = index;
  // Splits an index of the form variable plus or minus constant: a[i - 1] keeps i as the index and
  // -1 as index_offset.
  if (auto* b = dynamic_cast<const BinaryExpr*>(ix);
      b && b->mode == BinaryExpr::MInt && b->r_const && (b->op == BinaryExpr::Add || b->op == BinaryExpr::Sub)) {
    index_offset = b->op == BinaryExpr::Add ? b->r_int : -b->r_int;
    ix = b->l;
  }
  if (ix->type && (ix->type->kind == TK::Integer || ix->type->kind == TK::Enum)) index_var.Bind(ix);
  // If what is left is not a plain integer or enum variable, the offset must go, as it makes sense
  // only together with index_var.
  if (!index_var) index_offset = 0;
  TK bk = base->type->kind;
  peekable = (bk == TK::DynArray || bk == TK::StaticArray) && (base_var || base->IsLvalue());
  // AssignStmt::Bind reads this flag, so the index expression has to be bound before the
  // assignment that uses it as a target.
  direct = peekable && base_var && index_var;
}

// Works out once how each argument is passed, so that Run need not look at types. A var parameter
// that receives an array element sets pins_elements, which sends the call down the slower path
// with pins.
void CallExpr::Bind() {
  modes.clear();
  for (size_t i = 0; i < args.size() && i < fn->params.size(); ++i) {
    if (fn->params[i].is_var && dynamic_cast<const IndexExpr*>(args[i])) pins_elements = true;
    modes.push_back(ArgModeOf(fn->params[i], args[i]));
  }
}

// The order matters: a missing argument has no expression to look at, and a var parameter needs a
// reference whatever its type, so both are settled before the type is considered.
ArgMode ArgModeOf(const Param& p, const Expr* a) {
  if (!a) return ArgMode::Default;
  if (p.is_var) return ArgMode::Var;
  switch (p.type->kind) {
    case TK::Integer: case TK::Enum: return ArgMode::Int;
    case TK::Float: return ArgMode::Float;
    case TK::Boolean: return ArgMode::Bool;
    default: return ArgMode::Other;
  }
}

namespace {

// For comparison operators only: whatever is not one of the five listed is taken as "greater or
// equal".
template <class T>
bool Compare(BinaryExpr::Op op, T a, T b) {
  switch (op) {
    case BinaryExpr::Eq: return a == b;
    case BinaryExpr::Ne: return a != b;
    case BinaryExpr::Lt: return a < b;
    case BinaryExpr::Gt: return a > b;
    case BinaryExpr::Le: return a <= b;
    default: return a >= b;
  }
}

}  // namespace

int64_t BinaryExpr::EvalInt(Exec& ex) const {
  if (int_fn) return int_fn(*this, ex);
  // The test relies on the comparison operators standing after the arithmetic ones in Op.
  // Comparisons and Div do not yield an integer, so they go through Eval and are converted.
  if (mode != MInt || op == Div || op >= Eq) return Expr::EvalInt(ex);
  // Two initialisers, not two function arguments, so the left operand is evaluated before the
  // right one.
  int64_t a = LeftInt(ex), b = RightInt(ex);
  switch (op) {
    // Done in unsigned numbers, where overflow wraps: the largest integer plus 1 becomes the
    // smallest. Signed overflow would be undefined in C++.
    case Add: return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
    case Sub: return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
    case Mul: return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
    case IntDiv: if (b == 0) DivZero(); return b == -1 ? -a : a / b;
    // Any number modulo -1 is 0. Answering that directly avoids the smallest integer % -1, which
    // is undefined in C++.
    case Mod: if (b == 0) DivZero(); return b == -1 ? int64_t{0} : a % b;
    case And: return a & b;
    case Or: return a | b;
    case Xor: return a ^ b;
    case Shl: return static_cast<int64_t>(static_cast<uint64_t>(a) << (b & 63));
    case Shr: return static_cast<int64_t>(static_cast<uint64_t>(a) >> (b & 63));
    default: throw ScriptException("Invalid operation");
  }
}

double BinaryExpr::EvalFloat(Exec& ex) const {
  if (float_fn) return float_fn(*this, ex);
  if (mode == MFloat && op < Eq) {
    double a = LeftFloat(ex), b = RightFloat(ex);
    switch (op) {
      case Add: return a + b;
      case Sub: return a - b;
      case Mul: return a * b;
      case Div: if (b == 0) DivZero(); return a / b;
      default: throw ScriptException("Invalid operation");
    }
  }
  if (mode == MInt && op == Div) {
    // Each integer is widened before the division, so 7 / 2 gives 3.5, not 3.
    int64_t a = LeftInt(ex), b = RightInt(ex);
    if (b == 0) DivZero();
    return static_cast<double>(a) / static_cast<double>(b);
  }
  if (mode == MInt && op < Eq) return static_cast<double>(EvalInt(ex));
  return Expr::EvalFloat(ex);
}

bool BinaryExpr::EvalBool(Exec& ex) const {
  if (bool_fn) return bool_fn(*this, ex);
  // At least one string has storage of its own and can be compared there without a copy.
  if (mode == MStr && op >= Eq && (r_in_place || l_in_place)) return CompareInPlace(ex);
  switch (mode) {
    case MInt:
      if (op >= Eq) return Compare(op, LeftInt(ex), RightInt(ex));
      break;
    case MFloat:
      if (op >= Eq) return Compare(op, LeftFloat(ex), RightFloat(ex));
      break;
    case MBool: {
      // The right side is evaluated only when the left one has not settled the answer, so scripts
      // can guard it with a test on the left. The remaining operators need both sides.
      if (op == And) return l->EvalBool(ex) && r->EvalBool(ex);
      if (op == Or) return l->EvalBool(ex) || r->EvalBool(ex);
      bool a = l->EvalBool(ex), b = r->EvalBool(ex);
      switch (op) {
        case Xor: case Ne: return a != b;
        case Eq: return a == b;
        case Lt: return a < b;
        case Gt: return a > b;
        case Le: return a <= b;
        case Ge: return a >= b;
        default: throw ScriptException("Invalid operation");
      }
    }
    default: break;
  }
  // Ends in Eval, which converts the result of an arithmetic operator to a Boolean.
  return Expr::EvalBool(ex);
}

namespace {

// The operand where it is stored (HasPlainStorage).
const Value* OperandInPlace(Exec& ex, const Expr* e) {
  const Value* p = e->Target(ex);  // these chains are lvalues all the way: nothing to hold
  return p->kind() == VK::Ref ? p->ref_target() : p;
}

}  // namespace

bool BinaryExpr::CompareInPlace(Exec& ex) const {
  // These own whatever is evaluated or converted below. They must outlive x and y, which may refer
  // into them.
  Value lt, rt;
  const Value* a = l_in_place ? OperandInPlace(ex, l) : &(lt = l->Eval(ex));
  const Value* b = r_in_place ? OperandInPlace(ex, r) : &(rt = r->Eval(ex));
  // When a points at lt itself, AsString has to read the old value before the assignment
  // overwrites it. It does, as the right side of an assignment is evaluated first since C++17.
  const std::string& x = a->kind() == VK::Str ? a->str_raw() : lt.str_mut() = a->AsString();
  const std::string& y = b->kind() == VK::Str ? b->str_raw() : rt.str_mut() = b->AsString();
  switch (op) {
    case Eq: return x == y;
    case Ne: return x != y;
    case Lt: return CompareStrings(x, y) < 0;
    case Gt: return CompareStrings(x, y) > 0;
    case Le: return CompareStrings(x, y) <= 0;
    default: return CompareStrings(x, y) >= 0;
  }
}

// Eval and the typed evaluators call each other: the typed ones fall back here for results of
// another type, and Eval sends each operator to the one that answers it directly. A new operator
// or mode must keep that split, or the two would call each other without end.
Value BinaryExpr::Eval(Exec& ex) const {
  switch (mode) {
    case MInt:
      if (op >= Eq) return Value(EvalBool(ex));
      if (op == Div) return Value(EvalFloat(ex));
      return Value(EvalInt(ex));
    case MFloat:
      if (op >= Eq) return Value(EvalBool(ex));
      return Value(EvalFloat(ex));
    case MBool: return Value(EvalBool(ex));
    case MStr: {
      if (op >= Eq && (r_in_place || l_in_place)) return Value(CompareInPlace(ex));
      Value a = l->Eval(ex);
      Value b = r->Eval(ex);
      const std::string& x = a.kind() == VK::Str ? a.str_raw() : a.str_mut() = a.AsString();
      const std::string& y = b.kind() == VK::Str ? b.str_raw() : b.str_mut() = b.AsString();
      switch (op) {
        case Add: {
          if (a.kind() == VK::Str) {
            // Appending in the left operand's own Value saves building a third string.
            a.str_mut() += y;
            return a;
          }
          return Value(x + y);
        }
        case Eq: return Value(x == y);
        case Ne: return Value(x != y);
        default: {
          int c = CompareStrings(x, y);
          switch (op) {
            case Lt: return Value(c < 0);
            case Gt: return Value(c > 0);
            case Le: return Value(c <= 0);
            case Ge: return Value(c >= 0);
            default: break;
          }
        }
      }
      break;
    }
    case MVar: {
      Value a = l->Eval(ex);
      if ((op == And || op == Or) && a.kind() == VK::Bool) {
        // short-circuit only when the left side is a Boolean
        if (op == And && !a.bool_raw()) return Value(false);
        if (op == Or && a.bool_raw()) return Value(true);
        // The left side has not settled the answer, and both "true and x" and "false or x" are
        // simply x. The right operand, turned into a Boolean if need be, is the result.
        Value b = r->Eval(ex);
        if (b.kind() == VK::Bool) return b;
        return Value(B(b));
      }
      Value b = r->Eval(ex);
      switch (op) {
        case Eq: return Value(ValuesEqual(a, b));
        case Ne: return Value(!ValuesEqual(a, b));
        case Lt: return Value(CompareValues(a, b) < 0);
        case Gt: return Value(CompareValues(a, b) > 0);
        case Le: return Value(CompareValues(a, b) <= 0);
        case Ge: return Value(CompareValues(a, b) >= 0);
        default: return VarArith(op, a, b);
      }
    }
  }
  // Reached when the operator has no meaning in this mode, such as subtracting strings.
  throw ScriptException("Invalid operation");
}

int64_t UnaryExpr::EvalInt(Exec& ex) const {
  TK k = e->type->kind;
  if (k != TK::Integer && k != TK::Enum) return Expr::EvalInt(ex);
  int64_t v = e->EvalInt(ex);
  // On integers Not flips each bit, so not 5 is -6. The negation goes through unsigned numbers, so
  // the smallest integer wraps to itself.
  return op == Not ? ~v : static_cast<int64_t>(0 - static_cast<uint64_t>(v));
}

double UnaryExpr::EvalFloat(Exec& ex) const {
  if (op == Neg && e->type->kind == TK::Float) return -e->EvalFloat(ex);
  return Expr::EvalFloat(ex);
}

bool UnaryExpr::EvalBool(Exec& ex) const {
  if (op == Not && e->type->kind == TK::Boolean) return !e->EvalBool(ex);
  return Expr::EvalBool(ex);
}

Value UnaryExpr::Eval(Exec& ex) const {
  Value v = e->Eval(ex);
  if (v.kind() == VK::Ref) v = *v.ref_target();
  if (op == Not) {
    if (v.kind() == VK::Bool) return Value(!v.bool_raw());
    if (v.kind() == VK::Int) return Value(~v.int_raw());
    // Null stays Null under Not, and likewise under negation below.
    if (v.IsNull()) return v;
    return Value(!v.AsBool());
  }
  if (v.kind() == VK::Int) return Value(static_cast<int64_t>(0 - static_cast<uint64_t>(v.int_raw())));
  if (v.kind() == VK::Float) return Value(-v.float_raw());
  if (v.IsNull()) return v;
  // Any other kind, a string for instance, is read as a float, so the negated result is a Float
  // even for a whole number.
  return Value(-F(v));
}

int64_t ConvertExpr::EvalInt(Exec& ex) const {
  // The operand's typed evaluator already performs this conversion, so no Value is needed in
  // between.
  if (type->kind == TK::Integer || type->kind == TK::Enum) return e->EvalInt(ex);
  return Expr::EvalInt(ex);
}

double ConvertExpr::EvalFloat(Exec& ex) const {
  if (type->kind == TK::Float) return e->EvalFloat(ex);
  return Expr::EvalFloat(ex);
}

bool ConvertExpr::EvalBool(Exec& ex) const {
  if (type->kind == TK::Boolean) return e->EvalBool(ex);
  return Expr::EvalBool(ex);
}

Value ConvertExpr::Eval(Exec& ex) const {
  Value v = e->Eval(ex);
  if (v.kind() == VK::Ref) v = *v.ref_target();
  switch (type->kind) {
    case TK::Integer:
    case TK::Enum: return v.kind() == VK::Int ? v : Value(v.AsInt());
    case TK::Float: return v.kind() == VK::Float ? v : Value(v.AsFloat());
    case TK::String: return v.kind() == VK::Str ? v : Value(v.AsString());
    case TK::Boolean: return v.kind() == VK::Bool ? v : Value(v.AsBool());
    case TK::Class: {
      // An empty or Null variant becomes nil, and nil passes the cast to any class. Only a real
      // object is checked against cls.
      if (v.IsEmptyOrNull()) return Value::Object(nullptr);
      ObjectData* d = v.object();
      if (v.kind() != VK::Object) throw ScriptException("Object expected");
      if (d && cls && !d->cls->InheritsFrom(cls))
        throw ScriptException("Cannot cast instance of type \"" + d->cls->name + "\" to class \"" + cls->name + "\"");
      return v;
    }
    case TK::DynArray:
    case TK::StaticArray:
      if (type->kind == TK::DynArray && v.kind() == VK::Object && !v.heap()) {
        // nil: an empty array (shared by every use of this nil; resizing copies it first)
        auto a = std::make_shared<ArrayData>();
        a->elem = type->elem;
        return Value::Array(std::move(a));
      }
      if (!v.array()) throw ScriptException("Array expected");
      return v;
    default: return v;
  }
}

// range_hi runs parallel to items and holds null where an item is a single value, hence the extra
// test in its loop.
bool BracketExpr::IsConst() const {
  for (auto* e : items)
    if (!e->IsConst()) return false;
  for (auto* e : range_hi)
    if (e && !e->IsConst()) return false;
  return true;
}

Value BracketExpr::Eval(Exec& ex) const {
  auto a = std::make_shared<ArrayData>();
  a->elem = type ? type->elem : nullptr;
  for (size_t i = 0; i < items.size(); ++i) {
    if (range_hi[i]) {
      // A range is written out with both ends: [1, 3..5] gives 1, 3, 4, 5. A range whose low end
      // is above its high end adds nothing.
      int64_t lo = I(items[i]->Eval(ex)), hi = I(range_hi[i]->Eval(ex));
      for (int64_t k = lo; k <= hi; ++k) a->items.push_back(Value(k));
    } else {
      // Cloned so that a record in the new array is not shared with the variable it came from.
      a->items.push_back(items[i]->Eval(ex).Clone());
    }
  }
  return Value::Array(std::move(a));
}

Value InExpr::Eval(Exec& ex) const {
  Value v = e->Eval(ex);
  if (array) {
    Value arr = array->Eval(ex);
    ArrayData* a = arr.array();
    // A value that holds no array contains nothing, so the answer is false, not an error.
    if (!a) return Value(false);
    for (const auto& item : a->items)
      if (ValuesEqual(item, v)) return Value(true);
    return Value(false);
  }
  // Items are evaluated one by one up to the first match, so later ones may not be evaluated at
  // all. A range is tested by its two ends and not written out.
  for (size_t i = 0; i < set->items.size(); ++i) {
    Value lo = set->items[i]->Eval(ex);
    if (set->range_hi[i]) {
      Value hi = set->range_hi[i]->Eval(ex);
      if (CompareValues(lo, v) <= 0 && CompareValues(v, hi) <= 0) return Value(true);
    } else if (ValuesEqual(lo, v)) {
      return Value(true);
    }
  }
  return Value(false);
}

// The static type decides whether the listed items become the fields of a record or the elements
// of an array. Only a static array keeps the declared low bound; other arrays start at 0.
Value ArrayConstExpr::Eval(Exec& ex) const {
  if (type->kind == TK::Record) {
    auto r = std::make_shared<RecordData>();
    r->type = type;
    for (auto* e : items) r->fields.push_back(e->Eval(ex).Clone());
    return Value::Record(std::move(r));
  }
  auto a = std::make_shared<ArrayData>();
  a->elem = type->elem;
  a->is_static = type->kind == TK::StaticArray;
  a->low = a->is_static ? type->low : 0;
  for (auto* e : items) a->items.push_back(e->Eval(ex).Clone());
  return Value::Array(std::move(a));
}

template <class Use>
auto CallExpr::RunCopyOut(Exec& ex, const FuncDecl* f, Value* fr, ElementPins& pins, Use use) const {
  // Given its full size at once, because the frame slots will point at its elements.
  std::vector<Value> temps(copy_out.size());
  FillArgsCopyOut(ex, f, args, fr, pins, &copy_out, &temps);
  Execute(ex, f, fr);
  // Once the routine has returned, each copy is converted to the type of its argument and stored
  // there. If the routine raises, this loop is not reached and the arguments keep their values.
  for (size_t k = 0; k < copy_out.size(); ++k) {
    Expr* a = args[copy_out[k]];
    Value v = ConvertToType(temps[k], a->type);
    *a->Ref(ex) = std::move(v);
  }
  return use(f->result_slot >= 0 ? &fr[f->result_slot] : nullptr);
}

template <class Use>
[[gnu::always_inline]] inline auto CallExpr::Run(Exec& ex, Use use) const {
  if (!fn->owner && link_up < 0 && copy_out.empty() && !pins_elements) {
    // a plain routine (no Self, no frame link) with plain arguments: the common case, inline
    FrameGuard g(ex, fn->frame_size());
    FillArgs(ex, fn, args, modes, g.fr, nullptr);
    Execute(ex, fn, g.fr);
    // use runs while the frame is still on the stack; g pops it only afterwards. So use must
    // return a value of its own, not a pointer into the frame.
    return use(fn->result_slot >= 0 ? &g.fr[fn->result_slot] : nullptr);
  }
  return RunOther(ex, use);
}

template <class Use>
[[gnu::noinline]] auto CallExpr::RunOther(Exec& ex, Use use) const {
  // A plain routine comes here because of copy_out or pinned elements. If copy_out is empty,
  // RunCopyOut just fills the frame with pins and writes nothing back.
  if (!fn->owner && link_up < 0) {
    FrameGuard g(ex, fn->frame_size());
    ElementPins pins;
    return RunCopyOut(ex, fn, g.fr, pins, use);
  }
  Value selfv;
  // An implicit Self is the one of the running routine, in slot 0 of its frame.
  if (implicit_self) selfv = ex.frame[0];
  else if (self) selfv = self->Eval(ex);
  if (selfv.kind() == VK::Ref) selfv = *selfv.ref_target();
  if (link_up >= 0) {
    // slot 0 of a nested routine links to the frame of the routine around it
    Value* f = ex.frame;
    // With link_up 0 the link is to the current frame; each further step follows slot 0 to the
    // frame one level out.
    for (int i = 0; i < link_up; ++i) f = f[0].ref_target();
    selfv = Value::RefTo(f);
  }
  const FuncDecl* f = fn;
  // A class method expects a class reference as Self, while other methods need a live object. This
  // is settled before Dispatch, which reads the class from selfv.
  if (f->owner) {
    if (f->is_class_method) {
      if (selfv.object()) selfv = Value::ClassRef(CheckObj(selfv)->cls);  // called through an object
      else if (!selfv.class_ref()) throw ScriptException("Object not instantiated");
    } else {
      CheckObj(selfv);
    }
    if (dispatch) f = Dispatch(f, selfv);
  }
  // The frame is made after dispatch, because an override may need a different size from the
  // declared routine.
  FrameGuard g(ex, f->frame_size());
  g.fr[0] = std::move(selfv);
  ElementPins pins;
  if (copy_out.empty()) {
    // The prepared modes fit only the routine known when the call was bound. An override gets them
    // worked out from its own parameters.
    if (f == fn) FillArgs(ex, f, args, modes, g.fr, &pins);
    else FillArgsFor(ex, f, args, g.fr, &pins);
    Execute(ex, f, g.fr);
    return use(f->result_slot >= 0 ? &g.fr[f->result_slot] : nullptr);
  }
  return RunCopyOut(ex, f, g.fr, pins, use);
}

Value CallExpr::Eval(Exec& ex) const {
  // The result is moved out of the frame, which is about to be popped; a routine without a result
  // gives an empty Value.
  return Run(ex, [](Value* r) { return r ? std::move(*r) : Value(); });
}

int64_t CallExpr::EvalInt(Exec& ex) const {
  return Run(ex, [](Value* r) { return r ? IntOf(*r) : IntOf(Value()); });
}

double CallExpr::EvalFloat(Exec& ex) const {
  return Run(ex, [](Value* r) { return r ? FloatOf(*r) : FloatOf(Value()); });
}

bool CallExpr::EvalBool(Exec& ex) const {
  return Run(ex, [](Value* r) { return r ? BoolOf(*r) : BoolOf(Value()); });
}

Value NewExpr::Eval(Exec& ex) const {
  const ClassInfo* c = cls;
  // A class reference is known only at run time, so it replaces the fixed class and must not be
  // nil.
  if (class_ref) {
    Value r = class_ref->Eval(ex);
    c = r.class_ref();
    if (!c) throw ScriptException("Class reference is nil");
  }
  Value obj = NewObject(c);
  // Tracked before the constructor runs, so that BreakCycles can find the object even if the
  // constructor stores it somewhere and then raises.
  ex.Track(obj);
  if (ctor) {
    // A virtual constructor is looked up in the class really created, which may be a descendant of
    // the one named in the script.
    const FuncDecl* f = ctor->vindex >= 0 ? Dispatch(ctor, obj) : ctor;
    FrameGuard g(ex, f->frame_size());
    g.fr[0] = obj;
    ElementPins pins;
    FillArgsFor(ex, f, args, g.fr, &pins);
    try {
      Invoke(ex, f, g.fr);
    } catch (...) {
      // A constructor that raises leaves no half-made object: the destructor runs first. An
      // exception of the destructor itself is dropped in favour of the constructor's.
      try {
        DestroyObject(ex, obj);
      } catch (...) {
      }
      throw;
    }
  }
  return obj;
}

// A call may count as constant only if the function is pure and each argument is constant.
bool BuiltinExpr::IsConst() const {
  if (!fn->pure) return false;
  for (auto* a : args)
    if (!a->IsConst()) return false;
  return true;
}

Value BuiltinExpr::Eval(Exec& ex) const {
  constexpr int kMax = 16;
  Value tmp[kMax];
  Value* ptr[kMax];
  int n = static_cast<int>(args.size());
  std::vector<Value> more;
  std::vector<Value*> morep;
  Value** argv = ptr;
  Value* vals = tmp;
  // Up to 16 arguments live in the local arrays; longer lists move to vectors, and argv and vals
  // hide the difference from the loops below.
  if (n > kMax) {
    more.resize(n);
    morep.resize(n);
    argv = morep.data();
    vals = more.data();
  }
  // Values first, references last: evaluating a value cannot move a referenced variable.
  uint32_t by_ref = fn->var_mask | borrow_mask;
  for (int i = 0; i < n; ++i) {
    // The masks have 32 bits, so an argument at position 32 or later is passed by value.
    if (i < 32 && (by_ref >> i) & 1) continue;
    vals[i] = args[i]->Eval(ex);
    if (vals[i].kind() == VK::Ref) vals[i] = *vals[i].ref_target();
    argv[i] = &vals[i];
  }
  for (int i = 0; i < n && i < 32; ++i) {
    if (!((by_ref >> i) & 1)) continue;
    argv[i] = args[i]->Ref(ex);
    if (!argv[i]) throw ScriptException("Variable expected");
    // A borrowed argument gets the value behind a reference, while a var argument gets the slot
    // just as Ref returned it.
    if (((borrow_mask >> i) & 1) && argv[i]->kind() == VK::Ref) argv[i] = argv[i]->ref_target();
  }
  return fn->fn(ex, argv, n);
}

Value PropGetExpr::Eval(Exec& ex) const {
  Value o = obj ? obj->Eval(ex) : ex.frame[0];
  if (o.kind() == VK::Ref) o = *o.ref_target();
  // A property backed by a field needs no call. Otherwise the getter runs through CallRoutine and
  // can thus be overridden.
  if (prop->read_field >= 0) return CheckObj(o)->fields[prop->read_field];
  if (!prop->getter) throw ScriptException("Property " + prop->name + " cannot be read");
  if (!prop->getter->is_class_method) CheckObj(o);
  // Room for eight indexes and the fixed index value, which goes after them.
  Value args[9];
  int n = std::min(static_cast<int>(index.size()), 8);
  for (int i = 0; i < n; ++i) args[i] = index[i]->Eval(ex);
  if (prop->has_index) args[n++] = Value(prop->index_value);
  return CallRoutine(ex, prop->getter, o, args, n);
}

Value ObjectOpExpr::Eval(Exec& ex) const {
  Value v = e->Eval(ex);
  if (v.kind() == VK::Ref) v = *v.ref_target();
  switch (op) {
    case ClassName: {
      if (const ClassInfo* c = v.class_ref()) return Value(c->name);
      return Value(CheckObj(v)->cls->name);
    }
    case ClassType: return Value::ClassRef(CheckObj(v)->cls);
    case ClassParent: {
      const ClassInfo* c = v.class_ref() ? v.class_ref() : CheckObj(v)->cls;
      return Value::ClassRef(c->parent);
    }
    // Is and As both accept nil: Is answers false, and As hands nil on instead of raising.
    case Is: {
      ObjectData* d = v.object();
      return Value(d != nullptr && d->cls->InheritsFrom(cls));
    }
    case As: {
      ObjectData* d = v.object();
      if (!d) return Value::Object(nullptr);
      if (!d->cls->InheritsFrom(cls))
        throw ScriptException("Cannot cast instance of type \"" + d->cls->name + "\" to class \"" + cls->name + "\"");
      return v;
    }
    case InheritsFrom: {
      const ClassInfo* c = v.class_ref() ? v.class_ref() : CheckObj(v)->cls;
      Value a = arg->Eval(ex);
      const ClassInfo* other = a.class_ref();
      return Value(other != nullptr && c->InheritsFrom(other));
    }
  }
  return Value();
}

// ---- statements --------------------------------------------------------------------------

Flow BlockStmt::Run(Exec& ex) const {
  // Each statement's holds are dropped once it ends, but only down to this mark. References held
  // by an enclosing statement, such as the variable of a for loop, stay valid.
  size_t mark = ex.hold_count;
  for (const Stmt* s : body) {
    ex.pos = s;
    Flow f = s->Run(ex);
    ex.DropHolds(mark);
    // Break, Continue and Exit skip the rest of the block and travel up to the loop or routine
    // that handles them.
    if (f != Flow::Normal) return f;
  }
  return Flow::Normal;
}

Flow ExprStmt::Run(Exec& ex) const {
  e->Eval(ex);
  return Flow::Normal;
}

// Caches the fast paths for target and value. It copies int_fn, float_fn and direct from the child
// nodes, so those must be set before this runs.
void AssignStmt::Bind() {
  target_var.Bind(target);
  value_op = dynamic_cast<const BinaryExpr*>(value);
  value_int = value_op ? value_op->int_fn : nullptr;
  value_float = value_op ? value_op->float_fn : nullptr;
  auto* ix = dynamic_cast<const IndexExpr*>(target);
  target_element = ix && ix->direct ? ix : nullptr;
}

[[gnu::always_inline]] inline Value* AssignStmt::TargetOf(Exec& ex) const {
  if (target_var) return target_var.Get(ex);
  if (target_element) return target_element->DirectElement(ex);
  return target->Target(ex);
}

Flow AssignStmt::Run(Exec& ex) const {
  switch (mode) {
    case Int: {
      // The value is computed before the target is located, because evaluating it may run script
      // code that moves the target, for instance by resizing its array. The other modes keep the
      // same order.
      int64_t v = value_int ? value_int(*value_op, ex) : value->EvalInt(ex);
      TargetOf(ex)->set_int(v);
      return Flow::Normal;
    }
    case Float: {
      double v = value_float ? value_float(*value_op, ex) : value->EvalFloat(ex);
      TargetOf(ex)->set_float(v);
      return Flow::Normal;
    }
    case Bool: {
      bool v = value->EvalBool(ex);
      TargetOf(ex)->set_bool(v);
      return Flow::Normal;
    }
    case Any: break;
  }
  Value v = value->Eval(ex);
  // Follows a reference, so that the target receives the value and not an alias of the variable it
  // came from.
  if (v.kind() == VK::Ref) v = *v.ref_target();
  Value* p = target->Target(ex);
  if (clone) AssignValue(*p, v);
  else *p = std::move(v);
  return Flow::Normal;
}

Flow CompoundAssignStmt::Run(Exec& ex) const {
  // The target is simply overwritten with this result, so op itself has to read the old value.
  Value v = op->Eval(ex);
  *target->Target(ex) = std::move(v);
  return Flow::Normal;
}

Flow AppendStmt::Run(Exec& ex) const {
  // All parts are evaluated before the target is touched, so a part that reads the target sees its
  // old text. parts must have one to five entries: this one and up to four in more.
  Value first = parts[0]->Eval(ex);
  if (first.kind() == VK::Ref) first = *first.ref_target();
  Value more[4];
  size_t n = std::min<size_t>(parts.size() - 1, 4);
  for (size_t i = 0; i < n; ++i) {
    more[i] = parts[1 + i]->Eval(ex);
    if (more[i].kind() == VK::Ref) more[i] = *more[i].ref_target();
  }
  Value* p = target->Target(ex);
  if (p->kind() == VK::Ref) p = p->ref_target();
  // A target that is not yet a string is turned into one first, so that the parts can be appended
  // in place.
  if (p->kind() != VK::Str) *p = Value(p->AsString());
  std::string& s = p->str_mut();
  s += first.kind() == VK::Str ? first.str_raw() : first.AsString();
  for (size_t i = 0; i < n; ++i) s += more[i].kind() == VK::Str ? more[i].str_raw() : more[i].AsString();
  return Flow::Normal;
}

Flow StrCharAssign::Run(Exec& ex) const {
  Value v = value->Eval(ex);
  std::string c = v.AsString();
  int64_t i = index->EvalInt(ex);
  Value* p = str->Target(ex);
  if (p->kind() == VK::Ref) p = p->ref_target();
  if (p->kind() != VK::Str) *p = Value(p->AsString());
  std::string& s = p->str_mut();
  // Positions count from 1. Both checks stand before the write, so a bad index, or a value that is
  // empty or longer than one character, leaves the text unchanged.
  if (i < 1 || i > static_cast<int64_t>(s.size())) RangeError(i);
  if (c.size() != 1) throw ScriptException("A single character expected");
  s[i - 1] = c[0];
  return Flow::Normal;
}

Flow PropSetStmt::Run(Exec& ex) const {
  Value o = obj ? obj->Eval(ex) : ex.frame[0];
  if (o.kind() == VK::Ref) o = *o.ref_target();
  // Cloned so that a record stored through the property is not shared with its source. It is
  // evaluated before the index expressions.
  Value v = value->Eval(ex).Clone();
  if (prop->write_field >= 0) {
    CheckObj(o)->fields[prop->write_field] = std::move(v);
    return Flow::Normal;
  }
  if (!prop->setter) throw ScriptException("Property " + prop->name + " is read-only");
  if (!prop->setter->is_class_method) CheckObj(o);
  // Room for eight indexes, the fixed index value and the new value. The setter takes the new
  // value last: with one index and a fixed index value, it is args[2].
  Value args[10];
  int n = std::min(static_cast<int>(index.size()), 8);
  for (int i = 0; i < n; ++i) args[i] = index[i]->Eval(ex);
  if (prop->has_index) args[n++] = Value(prop->index_value);
  args[n] = std::move(v);
  CallRoutine(ex, prop->setter, o, args, n + 1);
  return Flow::Normal;
}

Flow IfStmt::Run(Exec& ex) const {
  if (test.Eval(ex)) return then_ ? then_->Run(ex) : Flow::Normal;
  return else_ ? else_->Run(ex) : Flow::Normal;
}

Flow CaseStmt::Run(Exec& ex) const {
  Value v = e->Eval(ex);
  if (v.kind() == VK::Ref) v = *v.ref_target();
  // Branches and labels are tried in order, and the first hit runs alone. A label is a pair
  // lo..hi; a single value has equal ends and is tested for equality, while 3..5 is hit by 4.
  for (const auto& b : branches) {
    for (const auto& [lo, hi] : b.labels) {
      bool hit;
      if (v.kind() == VK::Int && lo.kind() == VK::Int && hi.kind() == VK::Int)
        hit = lo.int_raw() <= v.int_raw() && v.int_raw() <= hi.int_raw();
      else if (&lo == &hi || ValuesEqual(lo, hi))
        hit = ValuesEqual(lo, v);
      else
        hit = CompareValues(lo, v) <= 0 && CompareValues(v, hi) <= 0;
      if (hit) return b.body ? b.body->Run(ex) : Flow::Normal;
    }
  }
  return else_ ? else_->Run(ex) : Flow::Normal;
}

Flow ForStmt::Run(Exec& ex) const {
  // Both bounds are read once, so changing them inside the body does not alter the number of
  // turns.
  int64_t a = from->EvalInt(ex), b = to->EvalInt(ex);
  Value* v = var->Ref(ex);
  // An empty range leaves the loop variable untouched. The test also guarantees that i meets b
  // exactly, on which the end test below depends.
  if (down ? a < b : a > b) return Flow::Normal;
  // The count runs in i and is copied to the script's variable on each turn, so assignments to
  // that variable in the body do not disturb the loop.
  for (int64_t i = a;; down ? --i : ++i) {
    v->set_int(i);
    Flow f = body ? body->Run(ex) : Flow::Normal;
    if (f == Flow::Break) break;
    if (f == Flow::Exit) return f;
    // Tested before the step, so a bound at the largest integer causes no overflow. After 1 to 3
    // the variable still holds 3.
    if (i == b) break;
  }
  return Flow::Normal;
}

Flow ForInStmt::Run(Exec& ex) const {
  Value c = coll->Eval(ex);
  if (c.kind() == VK::Ref) c = *c.ref_target();
  Value* v = var->Ref(ex);
  if (c.kind() == VK::Str) {
    // A copy, so the loop walks the original text even if the body changes the string.
    std::string s = c.str_raw();
    for (char ch : s) {
      *v = Value(std::string(1, ch));
      Flow f = body ? body->Run(ex) : Flow::Normal;
      if (f == Flow::Break) break;
      if (f == Flow::Exit) return f;
    }
    return Flow::Normal;
  }
  ArrayData* a = c.array();
  if (!a) throw ScriptException("Array expected");
  // c keeps the array alive, and its size is read anew on each turn, so a body that changes the
  // length of this array changes the number of turns.
  for (size_t i = 0; i < a->items.size(); ++i) {
    *v = a->items[i].Clone();
    Flow f = body ? body->Run(ex) : Flow::Normal;
    if (f == Flow::Break) break;
    if (f == Flow::Exit) return f;
  }
  return Flow::Normal;
}

Flow WhileStmt::Run(Exec& ex) const {
  while (test.Eval(ex)) {
    Flow f = body ? body->Run(ex) : Flow::Normal;
    if (f == Flow::Break) break;
    if (f == Flow::Exit) return f;
  }
  return Flow::Normal;
}

Flow RepeatStmt::Run(Exec& ex) const {
  size_t mark = ex.hold_count;
  for (;;) {
    for (const Stmt* s : body) {
      ex.pos = s;
      Flow f = s->Run(ex);
      ex.DropHolds(mark);
      if (f == Flow::Break) return Flow::Normal;
      if (f == Flow::Exit) return f;
      // Continue leaves only the statement list, so the condition below is still tested before the
      // next turn.
      if (f == Flow::Continue) break;
    }
    if (cond->EvalBool(ex)) break;
  }
  return Flow::Normal;
}

Flow TryExceptStmt::Run(Exec& ex) const {
  Value obj;
  std::string cls;
  // Either kind of exception is turned into a script object. An engine error that carries none
  // gets one built from its class name and message, and other C++ exceptions appear as class
  // Exception. The handlers run after the catch blocks, so what they raise goes outward.
  try {
    return body->Run(ex);
  } catch (const ScriptException& e) {
    obj = e.object().IsUnassigned() ? NewExceptionObject(e.class_name(), e.what()) : e.object();
  } catch (const std::exception& e) {
    obj = NewExceptionObject("Exception", e.what());
  }
  const ClassInfo* oc = obj.object() ? obj.object()->cls : Roots().exception;
  ex.handling.push_back(obj);
  // Removes the entry however the handler ends. While it is there, a raise without an operand
  // finds the current exception at the back of the list.
  struct Pop {
    Exec& ex;
    ~Pop() { ex.handling.pop_back(); }
  } pop{ex};
  for (const auto& h : handlers) {
    // Handlers are tried in order and the first that fits wins, so one for a base class hides
    // handlers for its descendants listed after it.
    if (!oc->InheritsFrom(h.cls)) continue;
    // A negative slot means the handler names no variable. ex.frame is this routine's frame again,
    // since Execute restored it while the exception passed through.
    if (h.slot >= 0) (h.global ? ex.globals[h.slot] : ex.frame[h.slot]) = obj;
    return h.body ? h.body->Run(ex) : Flow::Normal;
  }
  if (has_else) return else_ ? else_->Run(ex) : Flow::Normal;
  // No handler fits and there is no else part, so the same object travels on to the next try
  // statement outward.
  throw ScriptException(obj, ExceptionMessage(obj), oc->name);
}

Flow TryFinallyStmt::Run(Exec& ex) const {
  Flow f;
  try {
    f = body->Run(ex);
  } catch (...) {
    // While an exception is under way, the flow result of the finally part is dropped. If that
    // part raises, its exception replaces this one.
    if (fin) fin->Run(ex);
    throw;
  }
  // Also reached when the body leaves by Break, Continue or Exit. Such a jump goes on afterwards,
  // unless the finally part makes one of its own, which then takes its place.
  if (fin) {
    Flow g = fin->Run(ex);
    if (g != Flow::Normal) return g;
  }
  return f;
}

Flow RaiseStmt::Run(Exec& ex) const {
  if (!e) {
    // Without an operand, the exception being handled is raised again with the same object, which
    // is possible only while a handler is running.
    if (ex.handling.empty()) throw ScriptException("Re-raise outside an exception handler");
    Value obj = ex.handling.back();
    throw ScriptException(obj, ExceptionMessage(obj), obj.object() ? obj.object()->cls->name : "Exception");
  }
  Value obj = e->Eval(ex);
  // Nil or a destroyed object cannot be raised; the script gets the error from CheckObj instead.
  ObjectData* d = CheckObj(obj);
  throw ScriptException(obj, ExceptionMessage(obj), d->cls->name);
}

Flow FlowStmt::Run(Exec& ex) const {
  // A value given with the jump goes to the result slot first, where the caller finds it once the
  // routine has ended.
  if (value) ex.frame[result_slot] = value->Eval(ex).Clone();
  return flow;
}

Flow FreeStmt::Run(Exec& ex) const {
  Value v = obj->Eval(ex);
  if (v.kind() == VK::Ref) v = *v.ref_target();
  // Whether nil is accepted depends on the form of the statement: with check_nil set it does
  // nothing, otherwise it raises.
  if (!v.object()) {
    if (check_nil) return Flow::Normal;
    throw ScriptException("Object not instantiated");
  }
  // DestroyObject would silently ignore a second call, so the error is raised here. The script's
  // variable is not cleared and still names the marked object, which CheckObj rejects on later
  // use.
  if (v.object()->destroyed) throw ScriptException("Object already destroyed");
  DestroyObject(ex, v);
  return Flow::Normal;
}

}  // namespace se
