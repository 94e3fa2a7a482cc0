#pragma once
// The compiled tree. Every name is resolved by the compiler: variables are slots, routines are
// FuncDecl pointers, members are indexes. Evaluation lives in evaluator.cpp.
#include <memory>
#include <string>
#include <vector>

#include "platform/scriptengine/exec.h"
#include "platform/scriptengine/types.h"

namespace se {

struct BuiltinFunc;

struct Node {
  int line = 0, col = 0, file = 0;
  virtual ~Node();
};

enum class Flow : uint8_t { Normal, Break, Continue, Exit };

// Arrays whose elements are bound to var parameters of a running call: while pinned, an array
// cannot be resized (its elements would move under the reference).
class ElementPins {
 public:
  ElementPins() = default;
  ElementPins(const ElementPins&) = delete;
  ElementPins& operator=(const ElementPins&) = delete;
  ~ElementPins() {
    if (!held_.empty()) Release();
  }
  void Pin(const Value& array);

 private:
  void Release();
  std::vector<Value> held_;
};

struct Expr : Node {
  const Type* type = nullptr;
  virtual Value Eval(Exec& ex) const = 0;
  // The value converted as an Integer, Float or Boolean variable would take it; typed nodes
  // answer without making a Value.
  virtual int64_t EvalInt(Exec& ex) const;
  virtual double EvalFloat(Exec& ex) const;
  virtual bool EvalBool(Exec& ex) const;
  // Storage of an assignable expression; nullptr for values that have none.
  virtual Value* Ref(Exec&) const { return nullptr; }
  // Storage bound to a var parameter for the time of a call.
  virtual Value* RefArg(Exec& ex, ElementPins&) const { return Ref(ex); }
  // Storage written at once, before any other script code runs (the target of an assignment):
  // nothing needs to be held alive beyond the write.
  virtual Value* Target(Exec& ex) const { return Ref(ex); }
  virtual bool IsLvalue() const { return false; }
  virtual bool IsConst() const { return false; }
};

struct Stmt : Node {
  virtual Flow Run(Exec& ex) const = 0;
};

// ---- expressions -------------------------------------------------------------------------

inline int64_t IntOf(const Value& v) { return v.kind() == VK::Int ? v.int_raw() : v.AsInt(); }
inline double FloatOf(const Value& v) {
  return v.kind() == VK::Float ? v.float_raw() : v.kind() == VK::Int ? static_cast<double>(v.int_raw()) : v.AsFloat();
}
inline bool BoolOf(const Value& v) { return v.kind() == VK::Bool ? v.bool_raw() : v.AsBool(); }

// A plain variable operand resolved once, so that hot nodes read it without a call.
struct VarSlot {
  enum Kind : uint8_t { kNone, kGlobal, kLocal, kLocalRef };
  Kind kind = kNone;
  int slot = 0;
  void Bind(const Expr* e);  // stays kNone unless e is a global or local variable
  explicit operator bool() const { return kind != kNone; }
  [[gnu::always_inline]] Value* Get(Exec& ex) const {
    switch (kind) {
      case kGlobal: return &ex.globals[slot];
      case kLocal: return &ex.frame[slot];
      default: return ex.frame[slot].ref_target();
    }
  }
};

struct ConstExpr final : Expr {
  Value v;
  Value Eval(Exec&) const override { return v; }
  int64_t EvalInt(Exec&) const override { return IntOf(v); }
  double EvalFloat(Exec&) const override { return FloatOf(v); }
  bool EvalBool(Exec&) const override { return BoolOf(v); }
  bool IsConst() const override { return true; }
};

struct GlobalVar final : Expr {
  int slot = 0;
  Value Eval(Exec& ex) const override { return ex.globals[slot]; }
  int64_t EvalInt(Exec& ex) const override { return IntOf(ex.globals[slot]); }
  double EvalFloat(Exec& ex) const override { return FloatOf(ex.globals[slot]); }
  bool EvalBool(Exec& ex) const override { return BoolOf(ex.globals[slot]); }
  Value* Ref(Exec& ex) const override { return &ex.globals[slot]; }
  Value* Target(Exec& ex) const override { return &ex.globals[slot]; }
  bool IsLvalue() const override { return true; }
};

struct LocalVar final : Expr {
  int slot = 0;
  bool by_ref = false;  // a var parameter: the slot holds a reference
  Value Eval(Exec& ex) const override { return by_ref ? *ex.frame[slot].ref_target() : ex.frame[slot]; }
  Value* Ref(Exec& ex) const override { return by_ref ? ex.frame[slot].ref_target() : &ex.frame[slot]; }
  Value* Target(Exec& ex) const override { return by_ref ? ex.frame[slot].ref_target() : &ex.frame[slot]; }
  int64_t EvalInt(Exec& ex) const override { return IntOf(*Ref(ex)); }
  double EvalFloat(Exec& ex) const override { return FloatOf(*Ref(ex)); }
  bool EvalBool(Exec& ex) const override { return BoolOf(*Ref(ex)); }
  bool IsLvalue() const override { return true; }
};

// A variable of a routine around a nested one: up frame links, then the slot.
struct OuterVar final : Expr {
  int up = 1;
  int slot = 0;
  bool by_ref = false;
  bool read_only = false;
  Value* Storage(Exec& ex) const {
    Value* f = ex.frame;
    for (int i = 0; i < up; ++i) f = f[0].ref_target();
    return by_ref ? f[slot].ref_target() : &f[slot];
  }
  Value Eval(Exec& ex) const override { return *Storage(ex); }
  Value* Ref(Exec& ex) const override { return Storage(ex); }
  Value* Target(Exec& ex) const override { return Storage(ex); }
  int64_t EvalInt(Exec& ex) const override { return IntOf(*Storage(ex)); }
  double EvalFloat(Exec& ex) const override { return FloatOf(*Storage(ex)); }
  bool EvalBool(Exec& ex) const override { return BoolOf(*Storage(ex)); }
  bool IsLvalue() const override { return true; }
};

struct FieldExpr final : Expr {  // obj.Field
  Expr* obj = nullptr;
  int index = 0;
  Value Eval(Exec& ex) const override;
  Value* Ref(Exec& ex) const override;
  Value* Target(Exec& ex) const override;
  bool IsLvalue() const override { return true; }
};

struct RecFieldExpr final : Expr {  // rec.Field
  Expr* base = nullptr;
  int index = 0;
  Value Eval(Exec& ex) const override;
  Value* Ref(Exec& ex) const override;
  Value* Target(Exec& ex) const override;
  bool IsLvalue() const override { return base->IsLvalue(); }
};

struct IndexExpr final : Expr {  // array, string or variant array element
  Expr* base = nullptr;
  Expr* index = nullptr;
  // Resolved once (Bind): the base as a plain array variable, and an index that is a plain
  // Integer variable plus a constant offset, so that reading an element takes no further calls.
  VarSlot base_var;
  VarSlot index_var;
  int64_t index_offset = 0;
  bool peekable = false;  // an array variable or element: read in place
  bool direct = false;    // both resolved: an element of an array variable at a variable index
  void Bind();
  int64_t Index(Exec& ex) const { return index_var ? IntOf(*index_var.Get(ex)) + index_offset : index->EvalInt(ex); }
  Value Eval(Exec& ex) const override;
  int64_t EvalInt(Exec& ex) const override;
  double EvalFloat(Exec& ex) const override;
  Value* Ref(Exec& ex) const override;  // arrays only; string characters go through StrCharAssign
  Value* RefArg(Exec& ex, ElementPins& pins) const override;
  Value* Target(Exec& ex) const override;
  bool IsLvalue() const override { return base->type->kind != TK::String && base->IsLvalue(); }
  Value* DirectElement(Exec& ex) const;  // when direct

 private:
  Value* ElementRef(Exec& ex, const Value** array) const;
  int64_t IndirectInt(Exec& ex) const;
  double IndirectFloat(Exec& ex) const;
  // The element read in place when the base is an array variable; nullptr otherwise.
  const Value* Peek(Exec& ex) const;
};

struct BinaryExpr final : Expr {
  enum Op : uint8_t { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr,
                      Eq, Ne, Lt, Gt, Le, Ge };
  enum Mode : uint8_t { MInt, MFloat, MStr, MBool, MVar };
  Op op = Add;
  Mode mode = MVar;
  Expr* l = nullptr;
  Expr* r = nullptr;
  // A constant right operand of an Integer or Float operation, read without a call (Bind).
  bool r_const = false;
  int64_t r_int = 0;
  double r_float = 0;
  VarSlot l_var, r_var;  // plain variable operands (Bind)
  // String comparisons read these operands where they are stored instead of copying them (Bind).
  bool l_in_place = false, r_in_place = false;
  // The operation specialised to its operator and operands (Bind); null where the general
  // path below decides at each evaluation.
  int64_t (*int_fn)(const BinaryExpr&, Exec&) = nullptr;
  double (*float_fn)(const BinaryExpr&, Exec&) = nullptr;
  bool (*bool_fn)(const BinaryExpr&, Exec&) = nullptr;
  void Bind();
  int64_t LeftInt(Exec& ex) const { return l_var ? IntOf(*l_var.Get(ex)) : l->EvalInt(ex); }
  double LeftFloat(Exec& ex) const { return l_var ? FloatOf(*l_var.Get(ex)) : l->EvalFloat(ex); }
  int64_t RightInt(Exec& ex) const { return r_const ? r_int : r->EvalInt(ex); }
  double RightFloat(Exec& ex) const { return r_const ? r_float : r->EvalFloat(ex); }
  Value Eval(Exec& ex) const override;
  int64_t EvalInt(Exec& ex) const override;
  double EvalFloat(Exec& ex) const override;
  bool EvalBool(Exec& ex) const override;
  bool IsConst() const override { return l->IsConst() && r->IsConst(); }
  bool CompareInPlace(Exec& ex) const;  // a string comparison with in-place operands
};

// A Boolean condition: a specialised comparison is called without going through its node.
struct Condition {
  const Expr* e = nullptr;
  const BinaryExpr* cmp = nullptr;  // e when it has a specialised form
  void Bind(const Expr* cond) {
    e = cond;
    auto* b = dynamic_cast<const BinaryExpr*>(cond);
    cmp = b && b->bool_fn ? b : nullptr;
  }
  bool Eval(Exec& ex) const { return cmp ? cmp->bool_fn(*cmp, ex) : e->EvalBool(ex); }
};

struct UnaryExpr final : Expr {
  enum Op : uint8_t { Neg, Not };
  Op op = Neg;
  Expr* e = nullptr;
  Value Eval(Exec& ex) const override;
  int64_t EvalInt(Exec& ex) const override;
  double EvalFloat(Exec& ex) const override;
  bool EvalBool(Exec& ex) const override;
  bool IsConst() const override { return e->IsConst(); }
};

struct ConvertExpr final : Expr {  // implicit conversion to type->kind
  Expr* e = nullptr;
  const ClassInfo* cls = nullptr;  // checked class for variants holding objects
  Value Eval(Exec& ex) const override;
  int64_t EvalInt(Exec& ex) const override;
  double EvalFloat(Exec& ex) const override;
  bool EvalBool(Exec& ex) const override;
  bool IsConst() const override { return e->IsConst(); }
};

struct BracketExpr : Expr {  // [a, b, c..d]: an array literal or a set for "in"
  std::vector<Expr*> items;
  std::vector<Expr*> range_hi;  // parallel: null or the upper bound of a range
  bool dyn_array = true;
  Value Eval(Exec& ex) const override;
  bool IsConst() const override;
};

struct InExpr : Expr {
  Expr* e = nullptr;
  BracketExpr* set = nullptr;
  Expr* array = nullptr;  // "in" over an array value
  Value Eval(Exec& ex) const override;
};

struct ArrayConstExpr : Expr {  // typed array or record constant: built fresh on evaluation
  std::vector<Expr*> items;
  Value Eval(Exec& ex) const override;
  bool IsConst() const override { return true; }
};

// How an argument reaches its parameter: the parameter's default, by reference, or as a value
// of the parameter's type (typed ones without a Value in between).
enum class ArgMode : uint8_t { Default, Var, Int, Float, Bool, Other };
ArgMode ArgModeOf(const Param& p, const Expr* a);

struct CallExpr final : Expr {  // routine or method call
  const FuncDecl* fn = nullptr;
  Expr* self = nullptr;     // object or class reference; null for plain routines
  bool implicit_self = false;  // Self of the running method
  bool dispatch = false;    // virtual: look the routine up in the object's class
  int link_up = -1;         // a nested routine: frame links from the caller to its parent
  bool pins_elements = false;  // some var argument is an array element (Bind)
  void Bind();
  std::vector<Expr*> args;  // one per parameter; null for a default
  std::vector<ArgMode> modes;  // per argument (Bind)
  // Arguments of typed variables passed to var Variant parameters: they go in as a Variant
  // copy and come back converted to the variable's type.
  std::vector<int> copy_out;
  Value Eval(Exec& ex) const override;
  int64_t EvalInt(Exec& ex) const override;
  double EvalFloat(Exec& ex) const override;
  bool EvalBool(Exec& ex) const override;

 private:
  // Runs the call; the result is read from the callee's frame by use before it is popped.
  template <class Use>
  auto Run(Exec& ex, Use use) const;
  template <class Use>
  auto RunOther(Exec& ex, Use use) const;
  template <class Use>
  auto RunCopyOut(Exec& ex, const FuncDecl* f, Value* fr, ElementPins& pins, Use use) const;
};

struct NewExpr : Expr {  // Class.Create(...)
  const ClassInfo* cls = nullptr;
  Expr* class_ref = nullptr;  // a class-reference value instead of a fixed class
  const FuncDecl* ctor = nullptr;
  std::vector<Expr*> args;
  Value Eval(Exec& ex) const override;
};

struct BuiltinExpr : Expr {
  const BuiltinFunc* fn = nullptr;
  std::vector<Expr*> args;
  // String variables passed to a routine without var parameters are read in place rather
  // than copied, so a call costs nothing per character of a long string (BindArgs).
  uint32_t borrow_mask = 0;
  void BindArgs();
  Value Eval(Exec& ex) const override;
  bool IsConst() const override;
};

struct PropGetExpr : Expr {
  Expr* obj = nullptr;  // null: Self
  const PropInfo* prop = nullptr;
  std::vector<Expr*> index;
  Value Eval(Exec& ex) const override;
};

struct ObjectOpExpr : Expr {  // built-in members of TObject and the type tests
  enum Op : uint8_t { ClassName, ClassType, Is, As, InheritsFrom, ClassParent };
  Op op = ClassName;
  Expr* e = nullptr;
  const ClassInfo* cls = nullptr;
  Expr* arg = nullptr;
  Value Eval(Exec& ex) const override;
};

struct SelfExpr : Expr {
  Value Eval(Exec& ex) const override { return ex.frame[0]; }
};

// ---- statements --------------------------------------------------------------------------

struct BlockStmt final : Stmt {
  std::vector<Stmt*> body;
  Flow Run(Exec& ex) const override;
};

struct ExprStmt final : Stmt {
  Expr* e = nullptr;
  Flow Run(Exec& ex) const override;
};

struct AssignStmt final : Stmt {
  enum Mode : uint8_t { Any, Int, Float, Bool };
  Expr* target = nullptr;
  Expr* value = nullptr;
  bool clone = false;  // value types (records, static arrays) are copied
  Mode mode = Any;     // a typed target takes the value without a Value in between
  VarSlot target_var;  // a plain variable target (Bind)
  const IndexExpr* target_element = nullptr;  // an element of an array variable (Bind)
  // value, when an operation: its specialised form is called directly (Bind)
  const BinaryExpr* value_op = nullptr;
  int64_t (*value_int)(const BinaryExpr&, Exec&) = nullptr;
  double (*value_float)(const BinaryExpr&, Exec&) = nullptr;
  void Bind();
  Value* TargetOf(Exec& ex) const;
  Flow Run(Exec& ex) const override;
};

struct CompoundAssignStmt : Stmt {  // x += y and friends
  Expr* target = nullptr;
  BinaryExpr* op = nullptr;  // op->l reads the target
  Flow Run(Exec& ex) const override;
};

// s := s + a + b and s += a: the pieces are appended to the string where it lies, so that a
// loop of appends grows it in place instead of copying it each time.
struct AppendStmt : Stmt {
  Expr* target = nullptr;
  std::vector<Expr*> parts;
  Flow Run(Exec& ex) const override;
};

struct StrCharAssign : Stmt {  // s[i] := c
  Expr* str = nullptr;
  Expr* index = nullptr;
  Expr* value = nullptr;
  Flow Run(Exec& ex) const override;
};

struct PropSetStmt : Stmt {
  Expr* obj = nullptr;  // null: Self
  const PropInfo* prop = nullptr;
  std::vector<Expr*> index;
  Expr* value = nullptr;
  Flow Run(Exec& ex) const override;
};

struct IfStmt final : Stmt {
  Expr* cond = nullptr;
  Stmt* then_ = nullptr;
  Stmt* else_ = nullptr;
  Condition test;  // cond (Bind)
  void Bind() { test.Bind(cond); }
  Flow Run(Exec& ex) const override;
};

struct CaseStmt : Stmt {
  struct Branch {
    std::vector<std::pair<Value, Value>> labels;  // low, high (equal for a single value)
    Stmt* body = nullptr;
  };
  Expr* e = nullptr;
  std::vector<Branch> branches;
  Stmt* else_ = nullptr;
  Flow Run(Exec& ex) const override;
};

struct ForStmt final : Stmt {
  Expr* var = nullptr;
  Expr* from = nullptr;
  Expr* to = nullptr;
  bool down = false;
  Stmt* body = nullptr;
  Flow Run(Exec& ex) const override;
};

struct ForInStmt : Stmt {
  Expr* var = nullptr;
  Expr* coll = nullptr;
  Stmt* body = nullptr;
  Flow Run(Exec& ex) const override;
};

struct WhileStmt final : Stmt {
  Expr* cond = nullptr;
  Stmt* body = nullptr;
  Condition test;  // cond (Bind)
  void Bind() { test.Bind(cond); }
  Flow Run(Exec& ex) const override;
};

struct RepeatStmt : Stmt {
  std::vector<Stmt*> body;
  Expr* cond = nullptr;
  Flow Run(Exec& ex) const override;
};

struct TryExceptStmt : Stmt {
  struct Handler {
    const ClassInfo* cls = nullptr;
    int slot = -1;        // the variable of "on E: T do"
    bool global = false;
    Stmt* body = nullptr;
  };
  Stmt* body = nullptr;
  std::vector<Handler> handlers;
  Stmt* else_ = nullptr;  // catch-all body ("except ... end" without on, or "else")
  bool has_else = false;
  Flow Run(Exec& ex) const override;
};

struct TryFinallyStmt : Stmt {
  Stmt* body = nullptr;
  Stmt* fin = nullptr;
  Flow Run(Exec& ex) const override;
};

struct RaiseStmt : Stmt {
  Expr* e = nullptr;  // null: re-raise
  Flow Run(Exec& ex) const override;
};

struct FlowStmt : Stmt {  // break, continue, exit
  Flow flow = Flow::Break;
  Expr* value = nullptr;  // exit(value)
  int result_slot = -1;
  Flow Run(Exec& ex) const override;
};

struct FreeStmt : Stmt {  // obj.Free / obj.Destroy
  Expr* obj = nullptr;
  bool check_nil = true;
  Flow Run(Exec& ex) const override;
};

// Calls a routine with its arguments already in values; the result is returned. Used by the
// evaluator and the program API.
Value CallRoutine(Exec& ex, const FuncDecl* fn, const Value& self, Value* args, int n);

// Destroys an object: its virtual destructor runs once, then the external object is released.
void DestroyObject(Exec& ex, const Value& obj);

// The message of an exception object (its Message field) or its class name.
std::string ExceptionMessage(const Value& obj);

}  // namespace se
