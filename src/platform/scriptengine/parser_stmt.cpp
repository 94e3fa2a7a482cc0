// Statements.
#include "platform/scriptengine/parser.h"
#include "platform/scriptengine/program_impl.h"
#include "platform/text/gbk.h"

namespace se {

// The nodes are made by New and handed around as raw pointers; `at` is copied before BEGIN is
// consumed, so the block carries the position of its first word.
BlockStmt* Compiler::ParseCompound() {
  Token at = Cur();
  ExpectKw("BEGIN");
  auto* b = New<BlockStmt>(at);
  ParseStatementList(b->body, {"END"});
  ExpectKw("END");
  return b;
}

// Semicolons separate statements rather than end them: after a statement either an end word or a
// semicolon must follow, so "a; b END" and "a; b; END" both work. The end word is left unread for
// the caller, who needs to know which one stopped the list (EXCEPT or FINALLY in ParseTry).
// Running out of input also stops the loop, and the caller's ExpectKw then meets the end token.
void Compiler::ParseStatementList(std::vector<Stmt*>& out, std::initializer_list<const char*> ends) {
  auto atEnd = [&]() {
    for (const char* e : ends)
      if (IsKw(e)) return true;
    return Cur().kind == Tok::End;
  };
  while (!atEnd()) {
    // Empty statements vanish here, so "a;;b" gives two entries.
    if (Accept(Tok::Semicolon)) continue;
    Stmt* s = ParseStatement();
    if (s) out.push_back(s);
    if (atEnd()) break;
    Expect(Tok::Semicolon, ";");
  }
}

Stmt* Compiler::ParseStatement() {
  // Lives until the function returns, so each level of nested statements counts once while its
  // inner statements are parsed.
  Nested depth(*this, "Expression or statement nested too deeply");
  Token at = Cur();
  if (at.kind == Tok::Ident) {
    // Refers to the local copy `at`, not to the token stream, so it can still be read after p_ has
    // moved on.
    const std::string& u = at.upper;
    if (u == "BEGIN") return ParseCompound();
    if (u == "IF") return ParseIf();
    if (u == "CASE") return ParseCase();
    if (u == "FOR") return ParseFor();
    if (u == "WHILE") return ParseWhile();
    if (u == "REPEAT") return ParseRepeat();
    if (u == "TRY") return ParseTry();
    if (u == "RAISE") return ParseRaise();
    if (u == "VAR") return ParseInlineVar();
    if (u == "WITH") return ParseWith();
    if (u == "CONST" || u == "TYPE") Error("Declarations are not allowed inside statements");
    // BREAK, CONTINUE and EXIT are ordinary names, not reserved words. A script symbol of the same
    // name wins and the word falls through to ParseAssignOrCall; a builtin symbol of that name
    // does not count as shadowing.
    bool shadowed = Lookup(u) && Lookup(u)->kind != Symbol::Builtin;
    if (!shadowed && (u == "BREAK" || u == "CONTINUE")) {
      ++p_;
      // loop_depth_ is raised by the loop parsers only around their bodies, so zero means no loop
      // encloses this statement.
      if (loop_depth_ == 0) ErrorAt("\"" + at.text + "\" outside a loop", at);
      auto* f = New<FlowStmt>(at);
      f->flow = u == "BREAK" ? Flow::Break : Flow::Continue;
      return f;
    }
    if (!shadowed && u == "EXIT") {
      ++p_;
      auto* f = New<FlowStmt>(at);
      f->flow = Flow::Exit;
      // Both "Exit" and "Exit()" leave value unset. "Exit(x)" needs a function with a result type;
      // x is coerced to that type, and the result slot is stored along with it.
      if (Accept(Tok::LParen)) {
        if (Cur().kind != Tok::RParen) {
          if (!cur_fn_ || !cur_fn_->result) ErrorAt("Exit with a value outside a function", at);
          f->value = Coerce(ParseExpr(), cur_fn_->result, at);
          f->result_slot = cur_fn_->result_slot;
        }
        Expect(Tok::RParen, ")");
      }
      return f;
    }
  }
  return ParseAssignOrCall();
}

namespace {

// Whether two expressions name the same storage without side effects on the way.
bool SameVariable(const Expr* a, const Expr* b) {
  // The order of the casts is free, but both sides must be of the same node kind. Two locals match
  // on slot and on by_ref, since the same slot number read directly or through a reference is a
  // different access.
  if (auto* x = dynamic_cast<const LocalVar*>(a)) {
    auto* y = dynamic_cast<const LocalVar*>(b);
    return y && x->slot == y->slot && x->by_ref == y->by_ref;
  }
  if (auto* x = dynamic_cast<const GlobalVar*>(a)) {
    auto* y = dynamic_cast<const GlobalVar*>(b);
    return y && x->slot == y->slot;
  }
  // A slot number is only meaningful together with the number of levels to go up, so both must
  // agree.
  if (auto* x = dynamic_cast<const OuterVar*>(a)) {
    auto* y = dynamic_cast<const OuterVar*>(b);
    return y && x->up == y->up && x->slot == y->slot;
  }
  // Fields compare from the outside in: for "a.b.c" on both sides the index of c is checked first,
  // then b, then the variable a.
  if (auto* x = dynamic_cast<const FieldExpr*>(a)) {
    auto* y = dynamic_cast<const FieldExpr*>(b);
    return y && x->index == y->index && SameVariable(x->obj, y->obj);
  }
  if (auto* x = dynamic_cast<const RecFieldExpr*>(a)) {
    auto* y = dynamic_cast<const RecFieldExpr*>(b);
    return y && x->index == y->index && SameVariable(x->base, y->base);
  }
  // Two Self expressions match; other kinds, such as calls or indexed elements, count as
  // different, and the caller then uses the general form of assignment.
  return dynamic_cast<const SelfExpr*>(a) && dynamic_cast<const SelfExpr*>(b);
}

// The pieces of "target + p1 + p2 ..." (a chain of string additions that starts with the target),
// or false.
bool AppendPieces(const Expr* target, const Expr* sum, std::vector<Expr*>& pieces) {
  // Additions lean left, so "s + a + b" is (s + a) + b. The recursion goes down to "s + a", pushes
  // a, and on the way back pushes b, which keeps the pieces in source order. "a + s" fails because
  // its leftmost operand is not the target.
  auto* b = dynamic_cast<const BinaryExpr*>(sum);
  if (!b || b->op != BinaryExpr::Add || b->mode != BinaryExpr::MStr) return false;
  if (!SameVariable(target, b->l) && !AppendPieces(target, b->l, pieces)) return false;
  pieces.push_back(b->r);
  // Six or more pieces give false at the level that adds the sixth, and that false travels up. The
  // vector may then be partly filled, so its contents count only when the result is true.
  return pieces.size() <= 5;
}

}  // namespace

// Turns "s := s + a + b" into an append of a and b to s. A null result is no error: it means the
// shape does not fit, and both callers go on to build an ordinary assignment.
Stmt* Compiler::MakeAppend(Expr* target, Expr* sum, const Token& at) {
  std::vector<Expr*> pieces;
  if (target->type->kind != TK::String || !AppendPieces(target, sum, pieces)) return nullptr;
  auto* a = New<AppendStmt>(at);
  a->target = target;
  a->parts = std::move(pieces);
  return a;
}

// Builds a fresh node that names the symbol's storage. by_ref must be carried over for locals,
// because the slot of such a variable holds a reference instead of the value.
Expr* Compiler::VariableExpr(const Symbol& s, const Token& at) {
  if (s.global) {
    auto* g = New<GlobalVar>(at);
    g->slot = s.slot;
    g->type = s.type;
    return g;
  }
  auto* l = New<LocalVar>(at);
  l->slot = s.slot;
  l->by_ref = s.by_ref;
  l->type = s.type;
  return l;
}

// Picks the way of storing from the target's type, so the value must already have been coerced to
// it. Records, static arrays and variants are cloned, which keeps a later change to one variable
// from showing up in the other. Types outside the switch, such as classes, keep the default mode.
AssignStmt* Compiler::NewAssign(Expr* target, Expr* value, const Token& at) {
  auto* a = New<AssignStmt>(at);
  a->target = target;
  a->value = value;
  switch (target->type->kind) {
    case TK::Record: case TK::StaticArray: case TK::Variant: a->clone = true; break;
    case TK::Integer: case TK::Enum: a->mode = AssignStmt::Int; break;
    case TK::Float: a->mode = AssignStmt::Float; break;
    case TK::Boolean: a->mode = AssignStmt::Bool; break;
    default: break;
  }
  // Comes after target, value, clone and mode are set; keep it last when adding another kind.
  a->Bind();
  return a;
}

// The order of the checks matters: result assignment, then a bare Free inside "with", then a
// general expression whose following token decides between ".Free", an assignment and a call.
Stmt* Compiler::ParseAssignOrCall() {
  Token at = Cur();
  // Assigning to the function's own name sets its result.
  if (cur_fn_ && cur_fn_->result && at.kind == Tok::Ident && at.upper == text::AnsiUpperCase(cur_fn_->name) &&
      Peek().kind == Tok::Assign) {
    // Skips the name and ":=" together. Only plain ":=" comes here; "Name(...)" or "Name += 1" is
    // parsed as an expression further down.
    p_ += 2;
    auto* l = New<LocalVar>(at);
    l->slot = cur_fn_->result_slot;
    l->type = cur_fn_->result;
    return NewAssign(l, Coerce(ParseExpr(), l->type, at), at);
  }
  // Free and Destroy are statements of their own, also inside "with".
  if (!with_.empty() && at.kind == Tok::Ident && (at.upper == "FREE" || at.upper == "DESTROY") &&
      !Lookup(at.upper)) {
    // The innermost object wins and record subjects are passed over: in "with obj, rec do Free" it
    // is obj that is freed. If no subject is an object, the name is handled below like any other.
    for (size_t i = with_.size(); i-- > 0;) {
      if (with_[i].subject->type->kind != TK::Class) continue;
      ++p_;
      if (Accept(Tok::LParen)) Expect(Tok::RParen, ")");
      auto* f = New<FreeStmt>(at);
      // The subject is the hidden variable filled by ParseWith, so the original expression is not
      // evaluated a second time.
      f->obj = with_[i].subject;
      // Free and Destroy share one node and differ only in this flag.
      f->check_nil = at.upper == "FREE";
      return f;
    }
  }
  Expr* e = ParseSimple();
  if (Cur().kind == Tok::Dot && Peek().kind == Tok::Ident &&
      (Peek().upper == "FREE" || Peek().upper == "DESTROY") && e->type->kind == TK::Class) {
    bool is_free = Peek().upper == "FREE";
    // Steps over the dot and the name; the empty parentheses after them are optional.
    p_ += 2;
    if (Accept(Tok::LParen)) Expect(Tok::RParen, ")");
    auto* f = New<FreeStmt>(at);
    f->obj = e;
    f->check_nil = is_free;
    return f;
  }
  Token op = Cur();
  if (op.kind == Tok::Assign || op.kind == Tok::PlusAssign || op.kind == Tok::MinusAssign ||
      op.kind == Tok::StarAssign || op.kind == Tok::SlashAssign) {
    ++p_;
    // The right side is parsed before the target is examined, because every form of assignment
    // below needs it.
    Expr* v = ParseExpr();
    if (op.kind != Tok::Assign) {
      if (!e->IsLvalue()) ErrorAt("Cannot assign to this expression", op);
      BinaryExpr::Op bop = op.kind == Tok::PlusAssign ? BinaryExpr::Add
                           : op.kind == Tok::MinusAssign ? BinaryExpr::Sub
                           : op.kind == Tok::StarAssign ? BinaryExpr::Mul : BinaryExpr::Div;
      // The target node serves both as the place to store and as the left operand: "x += y"
      // becomes target x with the operation x + y.
      Expr* sum = MakeBinary(bop, e, v, op);
      auto* b = dynamic_cast<BinaryExpr*>(sum);
      if (!b) ErrorAt("Cannot assign to this expression", op);
      Coerce(b, e->type, op);
      // The compound node keeps the raw operation, not a converted copy, so the kinds have to
      // agree: an Integer target with a Float result is refused here at the latest.
      if (b->type != e->type && !(b->type->kind == e->type->kind))
        ErrorAt("Incompatible types: \"" + TypeName(e->type) + "\" and \"" + TypeName(b->type) + "\"", op);
      // "s += a" arrives as s + a and becomes an append with one piece. In "s += a + b" the right
      // side is already one expression, so it also counts as a single piece.
      if (Stmt* app = MakeAppend(e, b, at)) return app;
      auto* c = New<CompoundAssignStmt>(at);
      c->target = e;
      c->op = b;
      return c;
    }
    // Properties are split off before the general lvalue check, since storing to one goes through
    // its write accessor. The node takes over object, property and index from the read expression
    // that was parsed first.
    if (auto* g = dynamic_cast<PropGetExpr*>(e)) {
      if (g->prop->write_name.empty()) ErrorAt("Property \"" + g->prop->name + "\" is read-only", at);
      auto* s = New<PropSetStmt>(at);
      s->obj = g->obj;
      s->prop = g->prop;
      s->index = g->index;
      s->value = Coerce(v, g->prop->type, op);
      return s;
    }
    // A character of a string is replaced inside the string, so it is the string itself that has
    // to be assignable. The new value is coerced to a string, as there is no separate character
    // type in this path.
    if (auto* ix = dynamic_cast<IndexExpr*>(e); ix && ix->base->type->kind == TK::String) {
      if (!ix->base->IsLvalue()) ErrorAt("Cannot assign to this expression", at);
      auto* s = New<StrCharAssign>(at);
      s->str = ix->base;
      s->index = ix->index;
      s->value = Coerce(v, &Builtin().string, op);
      return s;
    }
    if (!e->IsLvalue()) ErrorAt("Cannot assign to this expression", at);
    // The expression node has no read-only mark for globals; it sits on the symbol. The symbol is
    // therefore looked up again by slot among all globals.
    if (auto* g = dynamic_cast<GlobalVar*>(e)) {
      for (auto& [n, s] : prog_.globals)
        if (s->kind == Symbol::Var && s->global && s->slot == g->slot && s->read_only)
          ErrorAt("Cannot assign to a constant", at);
    }
    if (auto* o = dynamic_cast<OuterVar*>(e); o && o->read_only)
      ErrorAt("Cannot assign to a const parameter", at);
    // Same search for locals, across all open scopes.
    if (auto* l = dynamic_cast<LocalVar*>(e)) {
      for (auto& sc : scopes_)
        for (auto& [n, s] : sc)
          if (s->kind == Symbol::Var && !s->global && s->slot == l->slot && s->read_only)
            ErrorAt("Cannot assign to a const parameter", at);
    }
    Expr* value = Coerce(v, e->type, op);
    // Must follow Coerce, because the append test looks at the final expression: if a conversion
    // was wrapped around the sum, the test fails and the plain assignment below is used.
    if (Stmt* app = MakeAppend(e, value, at)) return app;
    return NewAssign(e, value, at);
  }
  // An expression may stand alone only if it is a call, an object creation, a builtin call or a
  // constant of type Void. For "x = 1" the "=" is still unread at this point, which allows the
  // more helpful message about ":=".
  if (!dynamic_cast<CallExpr*>(e) && !dynamic_cast<NewExpr*>(e) && !dynamic_cast<BuiltinExpr*>(e) &&
      !(dynamic_cast<ConstExpr*>(e) && e->type->kind == TK::Void)) {
    if (Cur().kind == Tok::Eq) ErrorAt("\":=\" expected", Cur());
    ErrorAt("Statement expected", at);
  }
  auto* s = New<ExprStmt>(at);
  s->e = e;
  return s;
}

// Returns a block holding the initial assignment, or an empty one for a declaration without a
// value. No scope is opened here, so the name does not end with this block.
Stmt* Compiler::ParseInlineVar() {
  Token at = Cur();
  ExpectKw("VAR");
  auto* b = New<BlockStmt>(at);
  Token nt = Cur();
  std::string name = ExpectIdent();
  const Type* t = nullptr;
  if (Accept(Tok::Colon)) t = ParseType();
  Expr* v = nullptr;
  if (Accept(Tok::Assign) || Accept(Tok::Eq)) {
    // Parsed before the variable exists, so in "var x := x + 1" the right-hand x cannot mean the
    // new variable.
    v = ParseExpr();
    if (!t) t = v->type;
    // Nil and Void do not tell what the variable is to hold, so "var p := nil" needs a written
    // type.
    if (t->kind == TK::Nil || t->kind == TK::Void) ErrorAt("The type of the variable cannot be inferred", nt);
    v = Coerce(v, t, nt);
  }
  if (!t) Error("\":\" expected");
  auto s = NewVariable(name, t, nt);
  if (v) b->body.push_back(NewAssign(VariableExpr(*s, nt), v, nt));
  return b;
}

Stmt* Compiler::ParseWith() {
  Token at = Cur();
  ExpectKw("WITH");
  auto* block = New<BlockStmt>(at);
  size_t pushed = 0;
  // Removes this statement's subjects again on every way out, including an error thrown halfway
  // through the list. It holds `pushed` by reference and so removes just as many as were added.
  struct Pop {
    std::vector<WithSubject>& w;
    size_t& n;
    ~Pop() { w.resize(w.size() - n); }
  } pop{with_, pushed};
  do {
    Token et = Cur();
    Expr* e = ParseExpr();
    Expr* subject = e;
    if (e->type->kind == TK::Class) {
      // The object is evaluated once, into a hidden variable.
      auto* a = New<AssignStmt>(et);
      // The hidden variable lives in a local slot inside a routine and in a global slot in the
      // main program.
      if (InRoutine()) {
        auto* l = New<LocalVar>(et);
        l->slot = NewLocalSlot(e->type);
        l->type = e->type;
        subject = l;
      } else {
        auto* g = New<GlobalVar>(et);
        g->slot = NewGlobalSlot(e->type);
        g->type = e->type;
        subject = g;
      }
      a->target = subject;
      a->value = e;
      block->body.push_back(a);
    } else if (e->type->kind == TK::Record) {
      // A record is named again at each use, so that writes reach it; only plain variables and
      // their fields can be named that way.
      for (Expr* x = e; x;) {
        if (dynamic_cast<LocalVar*>(x) || dynamic_cast<GlobalVar*>(x) || dynamic_cast<SelfExpr*>(x)) break;
        if (auto* rf = dynamic_cast<RecFieldExpr*>(x)) x = rf->base;
        else if (auto* fe = dynamic_cast<FieldExpr*>(x)) x = fe->obj;
        else ErrorAt("\"with\" needs an object or a record variable", et);
      }
    } else {
      ErrorAt("\"with\" needs an object or a record variable", et);
    }
    // Pushed before the next subject is parsed, so in "with a, b do" b may be a member of a. The
    // scope count tells ResolveWithMember which scopes were opened later.
    with_.push_back({subject, scopes_.size()});
    ++pushed;
  } while (Accept(Tok::Comma));
  ExpectKw("DO");
  // The body goes after the assignments to the hidden variables, in the same block.
  if (Cur().kind != Tok::Semicolon && !IsKw("END")) block->body.push_back(ParseStatement());
  return block;
}

// Returns null without consuming a token when no subject has such a member, which leaves the name
// to the ordinary lookup. On a match it consumes the name and any postfix after it.
Expr* Compiler::ResolveWithMember(const Token& at) {
  // Runs from the innermost subject outwards, so in "with a, b do" a member found in b hides the
  // one in a.
  for (size_t i = with_.size(); i-- > 0;) {
    const WithSubject& w = with_[i];
    // a name declared after the "with" (a handler variable, an inline var) comes first
    for (size_t k = w.scope_count; k < scopes_.size(); ++k)
      if (scopes_[k].count(at.upper)) return nullptr;
    const Type* t = w.subject->type;
    if (t->kind == TK::Record) {
      int f = t->FieldIndex(at.text);
      if (f < 0) continue;
      ++p_;
      auto* rf = New<RecFieldExpr>(at);
      rf->base = w.subject;
      rf->index = f;
      rf->type = t->fields[f].second;
      return ParsePostfix(rf);
    }
    // ParseWith admits only records and objects, so anything that is not a record has class
    // information here.
    const ClassInfo* c = t->cls;
    if (c->FindField(at.text) || c->FindMethod(at.text) || c->FindProp(at.text) ||
        at.upper == "CLASSNAME") {
      ++p_;
      return ParsePostfix(ParseClassMember(c, w.subject, false, false, at.text, at));
    }
  }
  return nullptr;
}

Stmt* Compiler::ParseIf() {
  Token at = Cur();
  ExpectKw("IF");
  auto* s = New<IfStmt>(at);
  s->cond = Coerce(ParseExpr(), &Builtin().boolean, at);
  ExpectKw("THEN");
  // An empty branch stays null, as in "if a then else b". In nested ifs the inner ParseStatement
  // reads ELSE first, so it belongs to the nearest IF.
  if (!IsKw("ELSE") && Cur().kind != Tok::Semicolon) s->then_ = ParseStatement();
  if (AcceptKw("ELSE")) {
    if (Cur().kind != Tok::Semicolon && !IsKw("END")) s->else_ = ParseStatement();
  }
  s->Bind();
  return s;
}

Stmt* Compiler::ParseCase() {
  Token at = Cur();
  ExpectKw("CASE");
  auto* s = New<CaseStmt>(at);
  s->e = ParseExpr();
  const Type* t = s->e->type;
  ExpectKw("OF");
  while (!IsKw("END") && !IsKw("ELSE") && !IsKw("OTHERWISE")) {
    if (Accept(Tok::Semicolon)) continue;
    CaseStmt::Branch br;
    do {
      Token lt = Cur();
      // Labels have to be constants and take the selector's type. Each is stored as an inclusive
      // pair: "1, 3..5:" gives {1, 1} and {3, 5}.
      Value lo = EvalConst(Coerce(ParseExpr(), t, lt), lt);
      Value hi = lo;
      if (Accept(Tok::DotDot)) hi = EvalConst(Coerce(ParseExpr(), t, lt), lt);
      br.labels.push_back({lo, hi});
    } while (Accept(Tok::Comma));
    Expect(Tok::Colon, ":");
    if (Cur().kind != Tok::Semicolon && !IsKw("END") && !IsKw("ELSE")) br.body = ParseStatement();
    s->branches.push_back(std::move(br));
    // A branch without a closing semicolon can only be the last one, so ELSE, OTHERWISE or END
    // must come next.
    if (!Accept(Tok::Semicolon)) break;
  }
  if (AcceptKw("ELSE") || AcceptKw("OTHERWISE")) {
    auto* b = New<BlockStmt>(Cur());
    // The ELSE part takes a whole list up to END, so it needs no BEGIN of its own.
    ParseStatementList(b->body, {"END"});
    s->else_ = b;
  }
  ExpectKw("END");
  return s;
}

// The two loop forms share the header up to the variable and part at IN. Only a plain local or
// global variable is accepted, not a field or an element.
Stmt* Compiler::ParseFor() {
  Token at = Cur();
  ExpectKw("FOR");
  Token vt = Cur();
  if (AcceptKw("VAR")) ErrorAt("Declare the loop variable before the loop", vt);
  Expr* var = ParsePrimary();
  if (!dynamic_cast<LocalVar*>(var) && !dynamic_cast<GlobalVar*>(var))
    ErrorAt("A simple variable is expected as loop variable", vt);
  if (AcceptKw("IN")) {
    auto* s = New<ForInStmt>(at);
    s->var = var;
    s->coll = ParseExpr();
    const Type* ct = s->coll->type;
    // Walking a string yields strings. A Variant leaves the element type null, so neither its
    // contents nor the loop variable can be checked while compiling.
    const Type* et = ct->kind == TK::String ? &Builtin().string
                     : (ct->kind == TK::DynArray || ct->kind == TK::StaticArray) ? ct->elem : nullptr;
    if (!et && ct->kind != TK::Variant) ErrorAt("Array or string expected after \"in\"", at);
    if (et && !Assignable(et, var->type)) ErrorAt("Incompatible loop variable", vt);
    ExpectKw("DO");
    // Raised for the body only, so BREAK and CONTINUE are legal there but not in an enclosing
    // statement.
    ++loop_depth_;
    s->body = ParseStatement();
    --loop_depth_;
    return s;
  }
  if (!var->type->IsOrdinal()) ErrorAt("An ordinal loop variable is expected", vt);
  auto* s = New<ForStmt>(at);
  s->var = var;
  Expect(Tok::Assign, ":=");
  // Boolean loops keep Boolean bounds; for the other ordinal types both bounds are coerced to
  // Integer.
  s->from = Coerce(ParseExpr(), var->type->kind == TK::Boolean ? var->type : &Builtin().integer, at);
  if (AcceptKw("DOWNTO")) s->down = true;
  else ExpectKw("TO");
  s->to = Coerce(ParseExpr(), var->type->kind == TK::Boolean ? var->type : &Builtin().integer, at);
  ExpectKw("DO");
  ++loop_depth_;
  s->body = ParseStatement();
  --loop_depth_;
  return s;
}

Stmt* Compiler::ParseWhile() {
  Token at = Cur();
  ExpectKw("WHILE");
  auto* s = New<WhileStmt>(at);
  s->cond = Coerce(ParseExpr(), &Builtin().boolean, at);
  // Needs only the condition, which is set by now; the body is attached afterwards.
  s->Bind();
  ExpectKw("DO");
  ++loop_depth_;
  if (Cur().kind != Tok::Semicolon) s->body = ParseStatement();
  --loop_depth_;
  return s;
}

// UNTIL closes the list, so several statements fit without BEGIN and END. The condition is read
// after loop_depth_ has gone down again.
Stmt* Compiler::ParseRepeat() {
  Token at = Cur();
  ExpectKw("REPEAT");
  auto* s = New<RepeatStmt>(at);
  ++loop_depth_;
  ParseStatementList(s->body, {"UNTIL"});
  --loop_depth_;
  ExpectKw("UNTIL");
  s->cond = Coerce(ParseExpr(), &Builtin().boolean, at);
  return s;
}

Stmt* Compiler::ParseTry() {
  Token at = Cur();
  ExpectKw("TRY");
  auto* body = New<BlockStmt>(at);
  // Which of the two words ended the list decides what kind of node is built; one TRY cannot have
  // both parts.
  ParseStatementList(body->body, {"EXCEPT", "FINALLY"});
  if (AcceptKw("FINALLY")) {
    auto* s = New<TryFinallyStmt>(at);
    s->body = body;
    auto* fin = New<BlockStmt>(Cur());
    ParseStatementList(fin->body, {"END"});
    ExpectKw("END");
    s->fin = fin;
    return s;
  }
  ExpectKw("EXCEPT");
  auto* s = New<TryExceptStmt>(at);
  s->body = body;
  // Without ON the whole part up to END is one block for all exceptions, stored as the else part
  // with has_else set.
  if (!IsKw("ON")) {
    auto* all = New<BlockStmt>(Cur());
    ParseStatementList(all->body, {"END"});
    ExpectKw("END");
    s->else_ = all;
    s->has_else = true;
    return s;
  }
  while (AcceptKw("ON")) {
    TryExceptStmt::Handler h;
    Token nt = Cur();
    std::string var;
    // A colon after the next word tells "on E: EError do" from "on EError do"; only the first form
    // declares a variable.
    if (Peek().kind == Tok::Colon) {
      var = ExpectIdent();
      Expect(Tok::Colon, ":");
    }
    Token ct = Cur();
    const Type* t = ParseTypeName();
    if (t->kind != TK::Class) ErrorAt("Exception class expected", ct);
    h.cls = t->cls;
    ExpectKw("DO");
    // Each handler gets its own scope, so two handlers may both use E. Being opened after any
    // enclosing "with", it also lets E hide a member of that name.
    scopes_.emplace_back();
    if (!var.empty()) {
      auto sym = NewVariable(var, t, nt);
      h.slot = sym->slot;
      h.global = sym->global;
    }
    if (Cur().kind != Tok::Semicolon && !IsKw("END") && !IsKw("ELSE")) h.body = ParseStatement();
    scopes_.pop_back();
    s->handlers.push_back(h);
    Accept(Tok::Semicolon);
  }
  if (AcceptKw("ELSE")) {
    auto* e = New<BlockStmt>(Cur());
    ParseStatementList(e->body, {"END"});
    s->else_ = e;
    s->has_else = true;
  }
  ExpectKw("END");
  return s;
}

Stmt* Compiler::ParseRaise() {
  Token at = Cur();
  ExpectKw("RAISE");
  auto* s = New<RaiseStmt>(at);
  // A bare "raise" leaves the expression null. Every word that can close the surrounding statement
  // has to be listed here, or it would be parsed as the start of an expression.
  if (Cur().kind == Tok::Semicolon || IsKw("END") || IsKw("ELSE") || IsKw("EXCEPT") ||
      IsKw("FINALLY") || IsKw("UNTIL") || Cur().kind == Tok::End)
    return s;
  Expr* e = ParseExpr();
  // A Variant is let through because what it holds is known only at run time.
  if (e->type->kind != TK::Class && e->type->kind != TK::Variant)
    ErrorAt("Exception object expected", at);
  s->e = e;
  return s;
}

}  // namespace se
