/*
 * Walks a routine's syntax tree to decide whether running it could change anything besides its own
 * locals. Runs vets statements, Reads vets expressions and Writes vets assignment targets; the
 * walk stops at the first node that fails. A node class that neither Runs nor Reads lists is
 * refused, so a new kind of node disqualifies a routine until it gets a case here. The compiler
 * asks once a routine's body is set and keeps the answer in the FuncDecl.
 */
#include "platform/scriptengine/param_sharing.h"

#include "platform/scriptengine/ast.h"
#include "platform/scriptengine/stdlib.h"

namespace se {
namespace {

class Check {
 public:
  // Slot 0 is Self or the frame link and the parameters follow, so with two parameters the
  // routine's own slots start at 3.
  explicit Check(const FuncDecl& fn) : firstLocal_(1 + static_cast<int>(fn.params.size())) {}

  bool Reads(const Expr* e) const {
    if (!e) return true;
    if (dynamic_cast<const ConstExpr*>(e) || dynamic_cast<const LocalVar*>(e) || dynamic_cast<const GlobalVar*>(e) ||
        dynamic_cast<const OuterVar*>(e) || dynamic_cast<const SelfExpr*>(e))
      return true;
    if (auto* f = dynamic_cast<const RecFieldExpr*>(e)) return Reads(f->base);
    if (auto* f = dynamic_cast<const FieldExpr*>(e)) return Reads(f->obj);
    if (auto* x = dynamic_cast<const IndexExpr*>(e)) return Reads(x->base) && Reads(x->index);
    if (auto* b = dynamic_cast<const BinaryExpr*>(e)) return Reads(b->l) && Reads(b->r);
    if (auto* u = dynamic_cast<const UnaryExpr*>(e)) return Reads(u->e);
    if (auto* c = dynamic_cast<const ConvertExpr*>(e)) return Reads(c->e);
    if (auto* b = dynamic_cast<const BuiltinExpr*>(e)) return b->fn->pure && b->fn->var_mask == 0 && ReadsAll(b->args);
    if (auto* b = dynamic_cast<const BracketExpr*>(e)) return ReadsAll(b->items) && ReadsAll(b->range_hi);
    if (auto* i = dynamic_cast<const InExpr*>(e)) return Reads(i->e) && Reads(i->set) && Reads(i->array);
    return false;
  }

  bool Runs(const Stmt* s) const {
    if (!s) return true;
    if (auto* b = dynamic_cast<const BlockStmt*>(s)) return RunsAll(b->body);
    if (auto* a = dynamic_cast<const AssignStmt*>(s)) return Writes(a->target) && Reads(a->value);
    if (auto* a = dynamic_cast<const CompoundAssignStmt*>(s)) return Writes(a->target) && Reads(a->op);
    if (auto* a = dynamic_cast<const AppendStmt*>(s)) return Writes(a->target) && ReadsAll(a->parts);
    // Replacing one character changes the whole string variable, so the string itself must be an
    // own local.
    if (auto* a = dynamic_cast<const StrCharAssign*>(s)) return Writes(a->str) && Reads(a->index) && Reads(a->value);
    if (auto* e = dynamic_cast<const ExprStmt*>(s)) return Reads(e->e);
    if (auto* i = dynamic_cast<const IfStmt*>(s)) return Reads(i->cond) && Runs(i->then_) && Runs(i->else_);
    if (auto* w = dynamic_cast<const WhileStmt*>(s)) return Reads(w->cond) && Runs(w->body);
    if (auto* r = dynamic_cast<const RepeatStmt*>(s)) return RunsAll(r->body) && Reads(r->cond);
    // The loop itself assigns the variable, so it is held to the same rule as an assignment
    // target.
    if (auto* f = dynamic_cast<const ForStmt*>(s)) return Writes(f->var) && Reads(f->from) && Reads(f->to) && Runs(f->body);
    if (auto* f = dynamic_cast<const FlowStmt*>(s)) return Reads(f->value);
    if (auto* c = dynamic_cast<const CaseStmt*>(s)) {
      for (const auto& branch : c->branches)
        if (!Runs(branch.body)) return false;
      return Reads(c->e) && Runs(c->else_);
    }
    return false;
  }

 private:
  // A whole local of the routine's own (its result included), not a parameter nor Self.
  bool Writes(const Expr* target) const {
    // A field or element target is not a LocalVar node, so the cast gives null and the write is
    // refused even inside an own local.
    auto* v = dynamic_cast<const LocalVar*>(target);
    return v && !v->by_ref && v->slot >= firstLocal_;
  }
  template <class Items>
  bool ReadsAll(const Items& items) const {
    for (const Expr* e : items)
      if (!Reads(e)) return false;
    return true;
  }
  bool RunsAll(const std::vector<Stmt*>& body) const {
    for (const Stmt* s : body)
      if (!Runs(s)) return false;
    return true;
  }
  int firstLocal_;
};

}  // namespace

// The body is tested first because Runs accepts a null statement, which would make a routine
// without a body pass.
bool WritesOnlyOwnLocals(const FuncDecl& fn) { return fn.body && !fn.native && Check(fn).Runs(fn.body); }

}  // namespace se
