// Integer and Float operations on typed operands, specialised when the tree is built: each
// operator with each way of reaching its operands (a variable slot, a constant, any expression)
// is one small function, so evaluating it takes no decisions.
#include <type_traits>

#include "platform/scriptengine/ast.h"

namespace se {
namespace {

enum class Opnd : uint8_t { Global, Local, LocalRef, Const, Any };

Opnd OperandOf(const VarSlot& v) {
  switch (v.kind) {
    case VarSlot::kGlobal: return Opnd::Global;
    case VarSlot::kLocal: return Opnd::Local;
    case VarSlot::kLocalRef: return Opnd::LocalRef;
    default: return Opnd::Any;
  }
}

template <class T>
[[gnu::always_inline]] inline T Num(const Value& v) {
  if constexpr (std::is_same_v<T, int64_t>) return IntOf(v);
  else return FloatOf(v);
}

template <class T, Opnd K>
[[gnu::always_inline]] inline T Operand(const Expr* e, const VarSlot& s, T constant, Exec& ex) {
  if constexpr (K == Opnd::Global) return Num<T>(ex.globals[s.slot]);
  else if constexpr (K == Opnd::Local) return Num<T>(ex.frame[s.slot]);
  else if constexpr (K == Opnd::LocalRef) return Num<T>(*ex.frame[s.slot].ref_target());
  else if constexpr (K == Opnd::Const) return constant;
  else if constexpr (std::is_same_v<T, int64_t>) return e->EvalInt(ex);
  else return e->EvalFloat(ex);
}

// Integer arithmetic wraps around, as the general path does.
template <class T>
T Wrap(uint64_t v) {
  return static_cast<T>(v);
}

struct AddOp {
  static int64_t Do(int64_t a, int64_t b) { return Wrap<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
  static double Do(double a, double b) { return a + b; }
};
struct SubOp {
  static int64_t Do(int64_t a, int64_t b) { return Wrap<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b)); }
  static double Do(double a, double b) { return a - b; }
};
struct MulOp {
  static int64_t Do(int64_t a, int64_t b) { return Wrap<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)); }
  static double Do(double a, double b) { return a * b; }
};
struct EqOp { template <class T> static bool Do(T a, T b) { return a == b; } };
struct NeOp { template <class T> static bool Do(T a, T b) { return a != b; } };
struct LtOp { template <class T> static bool Do(T a, T b) { return a < b; } };
struct GtOp { template <class T> static bool Do(T a, T b) { return a > b; } };
struct LeOp { template <class T> static bool Do(T a, T b) { return a <= b; } };
struct GeOp { template <class T> static bool Do(T a, T b) { return a >= b; } };

template <class T>
T ConstOf(const BinaryExpr& b) {
  if constexpr (std::is_same_v<T, int64_t>) return b.r_int;
  else return b.r_float;
}

// The left operand first, then the right one.
template <class T, class Op, Opnd L, Opnd R>
auto Apply(const BinaryExpr& b, Exec& ex) {
  T x = Operand<T, L>(b.l, b.l_var, T(), ex);
  T y = Operand<T, R>(b.r, b.r_var, ConstOf<T>(b), ex);
  return Op::Do(x, y);
}

template <class T, class Op, Opnd L>
auto PickRight(Opnd r) {
  switch (r) {
    case Opnd::Global: return &Apply<T, Op, L, Opnd::Global>;
    case Opnd::Local: return &Apply<T, Op, L, Opnd::Local>;
    case Opnd::LocalRef: return &Apply<T, Op, L, Opnd::LocalRef>;
    case Opnd::Const: return &Apply<T, Op, L, Opnd::Const>;
    default: return &Apply<T, Op, L, Opnd::Any>;
  }
}

template <class T, class Op>
auto Pick(Opnd l, Opnd r) {
  switch (l) {
    case Opnd::Global: return PickRight<T, Op, Opnd::Global>(r);
    case Opnd::Local: return PickRight<T, Op, Opnd::Local>(r);
    case Opnd::LocalRef: return PickRight<T, Op, Opnd::LocalRef>(r);
    default: return PickRight<T, Op, Opnd::Any>(r);
  }
}

template <class T>
auto PickCompare(BinaryExpr::Op op, Opnd l, Opnd r) {
  switch (op) {
    case BinaryExpr::Eq: return Pick<T, EqOp>(l, r);
    case BinaryExpr::Ne: return Pick<T, NeOp>(l, r);
    case BinaryExpr::Lt: return Pick<T, LtOp>(l, r);
    case BinaryExpr::Gt: return Pick<T, GtOp>(l, r);
    case BinaryExpr::Le: return Pick<T, LeOp>(l, r);
    default: return Pick<T, GeOp>(l, r);
  }
}

template <class T>
auto PickArith(BinaryExpr::Op op, Opnd l, Opnd r) {
  using Fn = decltype(Pick<T, AddOp>(l, r));
  switch (op) {
    case BinaryExpr::Add: return Pick<T, AddOp>(l, r);
    case BinaryExpr::Sub: return Pick<T, SubOp>(l, r);
    case BinaryExpr::Mul: return Pick<T, MulOp>(l, r);
    default: return Fn{};
  }
}

bool IsNumeric(const Expr* e) {
  return e->type && (e->type->kind == TK::Integer || e->type->kind == TK::Enum || e->type->kind == TK::Float);
}

}  // namespace

namespace {

bool IsPlainVar(const Expr* e) {
  return dynamic_cast<const GlobalVar*>(e) || dynamic_cast<const LocalVar*>(e) ||
         dynamic_cast<const OuterVar*>(e);
}

// Evaluating e runs no script code (no routine, method, property getter or constructor), so it
// can neither change a variable nor move an array element that another operand reads in place.
bool RunsNoCode(const Expr* e) {
  if (IsPlainVar(e) || dynamic_cast<const ConstExpr*>(e)) return true;
  if (auto* x = dynamic_cast<const IndexExpr*>(e)) return RunsNoCode(x->base) && RunsNoCode(x->index);
  if (auto* f = dynamic_cast<const RecFieldExpr*>(e)) return RunsNoCode(f->base);
  if (auto* f = dynamic_cast<const FieldExpr*>(e)) return f->obj && RunsNoCode(f->obj);
  if (auto* b = dynamic_cast<const BinaryExpr*>(e)) return RunsNoCode(b->l) && RunsNoCode(b->r);
  if (auto* u = dynamic_cast<const UnaryExpr*>(e)) return RunsNoCode(u->e);
  if (auto* c = dynamic_cast<const ConvertExpr*>(e)) return RunsNoCode(c->e);
  if (auto* c = dynamic_cast<const BuiltinExpr*>(e)) {
    if (!c->fn->pure) return false;
    for (const Expr* a : c->args)
      if (!RunsNoCode(a)) return false;
    return true;
  }
  return false;
}

// Storage that reading through Target reaches without holding anything: plain variables, and
// array elements and fields reached through them.
bool HasPlainStorage(const Expr* e) {
  if (IsPlainVar(e)) return true;
  if (auto* x = dynamic_cast<const IndexExpr*>(e)) {
    TK k = x->base->type ? x->base->type->kind : TK::Void;
    return (k == TK::DynArray || k == TK::StaticArray) && HasPlainStorage(x->base) && RunsNoCode(x->index);
  }
  if (auto* f = dynamic_cast<const RecFieldExpr*>(e)) return HasPlainStorage(f->base);
  if (auto* f = dynamic_cast<const FieldExpr*>(e)) return f->obj && HasPlainStorage(f->obj);
  return false;
}

}  // namespace

void BuiltinExpr::BindArgs() {
  if (fn->var_mask) return;  // a routine that writes an argument gets values of its own
  // Borrowed arguments are read after the others were evaluated: only when those run no code
  // that could change them.
  uint32_t mask = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const Expr* a = args[i];
    if (i < 32 && IsPlainVar(a) && a->type && a->type->kind == TK::String) mask |= 1u << i;
    else if (!RunsNoCode(a)) return;
  }
  borrow_mask = mask;
}

void BinaryExpr::Bind() {
  if (mode == MStr && op >= Eq) {
    // The right operand is read after the left one was evaluated, as before; the left one is
    // read in place only when evaluating the right one runs no code that could change it.
    r_in_place = HasPlainStorage(r);
    l_in_place = HasPlainStorage(l) && RunsNoCode(r);
    return;
  }
  if (mode != MInt && mode != MFloat) return;
  if (IsNumeric(l)) l_var.Bind(l);
  if (IsNumeric(r)) r_var.Bind(r);
  if (auto* c = dynamic_cast<const ConstExpr*>(r);
      c && (mode == MInt ? c->v.kind() == VK::Int : c->v.IsNumber())) {
    r_const = true;
    r_int = c->v.kind() == VK::Int ? c->v.int_raw() : 0;
    r_float = FloatOf(c->v);
  }
  Opnd lo = OperandOf(l_var);
  Opnd ro = r_const ? Opnd::Const : OperandOf(r_var);
  if (mode == MInt) {
    if (op >= Eq) bool_fn = PickCompare<int64_t>(op, lo, ro);
    else int_fn = PickArith<int64_t>(op, lo, ro);
  } else {
    if (op >= Eq) bool_fn = PickCompare<double>(op, lo, ro);
    else float_fn = PickArith<double>(op, lo, ro);
  }
}

}  // namespace se
