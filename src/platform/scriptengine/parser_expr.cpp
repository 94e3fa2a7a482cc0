// Expressions: operators with their types, names, members, calls and implicit conversions.
#include "platform/scriptengine/parser.h"
#include "platform/scriptengine/program_impl.h"
#include "platform/scriptengine/stdlib.h"
#include "platform/text/gbk.h"

namespace se {

namespace {

// Recursive descent over the script's tokens turns an expression into a tree of typed nodes.
// Control passes from ParseExpr down through ParseSimple, ParseTerm, ParseFactor and ParsePrimary,
// one step for each level of operator precedence, and ParsePostfix then wraps the operand in
// member and index nodes. Types are settled while the tree is built: MakeBinary chooses how an
// operator works, Coerce fits a value to the type its place needs, and Fold replaces constant
// subtrees by their value. The methods share the token position p_, and names are resolved against
// scopes_, with_, cur_class_ and cur_fn_, so these must describe the routine being compiled before
// an expression is parsed.
bool IsIntLike(const Type* t) { return t->kind == TK::Integer || t->kind == TK::Enum; }
bool IsNumeric(const Type* t) { return IsIntLike(t) || t->kind == TK::Float; }
bool IsVariant(const Type* t) { return t->kind == TK::Variant; }

}  // namespace

// The type is stored as given and not derived from the value, which lets an enumeration element be
// an integer value labelled with its enumeration type.
Expr* Compiler::ConstNode(const Value& v, const Type* t, const Token& at) {
  auto* c = New<ConstExpr>(at);
  c->v = v;
  c->type = t;
  return c;
}

// Runs the expression during compilation and demands a result. A failure while evaluating becomes
// a compile error at the given token, whereas Fold keeps quiet and leaves the node in place.
Value Compiler::EvalConst(Expr* e, const Token& at) {
  if (!e->IsConst()) ErrorAt("Constant expression expected", at);
  Exec ex;
  ex.program = &prog_;
  Value frame[1];
  ex.frame = frame;
  try {
    Value v = e->Eval(ex);
    return v;
  } catch (const std::exception& err) {
    ErrorAt(err.what(), at);
  }
}

// The conversion to an integer has its own try block because it happens after EvalConst has
// returned; a constant of the wrong kind is then reported at the same token as one that fails to
// evaluate.
int64_t Compiler::EvalConstInt(Expr* e, const Token& at) {
  Value v = EvalConst(e, at);
  try {
    return v.AsInt();
  } catch (const std::exception& err) {
    ErrorAt(err.what(), at);
  }
}

// Returns either a new constant or the node it was given, so callers must go on with the result.
// The node's type has to be set beforehand because the constant takes it over: 2 + 3, typed
// Integer by MakeBinary, comes back as the Integer constant 5. Bracket lists stay as nodes since
// Coerce and the "in" operator recognise them by their class.
Expr* Compiler::Fold(Expr* e) {
  if (!e->IsConst() || dynamic_cast<ConstExpr*>(e) || dynamic_cast<BracketExpr*>(e) ||
      dynamic_cast<ArrayConstExpr*>(e))
    return e;
  // The position is rebuilt from the node so that the constant reports the same place in the
  // script as the expression it replaces.
  Token at;
  at.line = e->line;
  at.col = e->col;
  at.file = e->file;
  // A constant expression that fails (StrToInt('x')) stays as it is and fails when it runs,
  // where the script can catch the error.
  Exec ex;
  ex.program = &prog_;
  Value frame[1];
  ex.frame = frame;
  try {
    return ConstNode(e->Eval(ex), e->type, at);
  } catch (const std::exception&) {
    return e;
  }
}

// Answers whether a value may be stored without an explicit cast. The relation is not symmetric:
// an Integer goes into a Float but not the other way round. Type objects are compared by address
// first, so the cases below deal with two different type objects.
bool Compiler::Assignable(const Type* from, const Type* to) const {
  if (from == to) return true;
  if (IsVariant(to) || IsVariant(from)) return to->kind != TK::Record || IsVariant(from);
  switch (to->kind) {
    case TK::Integer: return IsIntLike(from);
    // An Integer is accepted for any enumeration without a range check here, but one enumeration
    // is not accepted for another; equal ones have already passed at the top.
    case TK::Enum: return from->kind == TK::Integer || (from->kind == TK::Enum && from == to);
    case TK::Float: return IsNumeric(from);
    case TK::String: return from->kind == TK::String;
    case TK::Boolean: return from->kind == TK::Boolean;
    case TK::Class: return from->kind == TK::Nil || (from->kind == TK::Class && from->cls->InheritsFrom(to->cls));
    case TK::ClassRef:
      return from->kind == TK::Nil || (from->kind == TK::ClassRef && from->cls->InheritsFrom(to->cls));
    // A static array may go into a dynamic one, though not the reverse. Separately declared
    // element types match when their kind is equal, except for records and classes, where the kind
    // says nothing about which fields or class are meant.
    case TK::DynArray:
      return from->kind == TK::Nil || ((from->kind == TK::DynArray || from->kind == TK::StaticArray) &&
             (from->elem == to->elem || (from->elem && to->elem && from->elem->kind == to->elem->kind &&
                                          from->elem->kind != TK::Record && from->elem->kind != TK::Class)));
    // Lengths are compared and not bounds: [0..4] and [1..5] both give a difference of 4 and
    // match. Testing the elements in both directions refuses Integer elements for Float ones,
    // because no conversion is added for each element.
    case TK::StaticArray:
      return from->kind == TK::StaticArray && from->high - from->low == to->high - to->low &&
             Assignable(from->elem, to->elem) && Assignable(to->elem, from->elem);
    default: return false;
  }
}

// Makes an expression fit type t, or reports the mismatch at the token. The result may be the same
// node, a changed bracket list, a conversion around the node or a constant, so the caller must use
// the returned pointer.
Expr* Compiler::Coerce(Expr* e, const Type* t, const Token& at) {
  const Type* f = e->type;
  // A bracket list takes its type from where it is used, hence this comes before the general type
  // check. For an array of Float, the items of [1, 2] are each converted to Float in place.
  if (auto* br = dynamic_cast<BracketExpr*>(e)) {
    if (t->kind == TK::DynArray || IsVariant(t) || t->kind == TK::StaticArray) {
      const Type* elem = IsVariant(t) ? &Builtin().variant : t->elem;
      for (auto*& it : br->items) it = Coerce(it, elem, at);
      if (IsVariant(t)) {
        br->type = &Builtin().variant_array;
      } else if (t->kind == TK::StaticArray) {
        auto* a = New<ArrayConstExpr>(at);
        a->type = t;
        for (size_t i = 0; i < br->items.size(); ++i) {
          // A range is one entry in items but would stand for several elements, so the count below
          // would no longer match the array.
          if (br->range_hi[i]) ErrorAt("Ranges are not allowed in an array value", at);
          a->items.push_back(br->items[i]);
        }
        // Both bounds are included: an array [1..3] has 3 - 1 + 1 = 3 elements and needs exactly
        // three items.
        if (static_cast<int64_t>(a->items.size()) != t->high - t->low + 1)
          ErrorAt("Array value has the wrong number of elements", at);
        return a;
      } else {
        br->type = t;
      }
      return br;
    }
  }
  // A call without a result is caught before the compatibility check, which gives it a message of
  // its own even if the wanted type is also Void.
  if (f == t || f->kind == TK::Void) {
    if (f->kind == TK::Void) ErrorAt("Expression has no value", at);
    return e;
  }
  if (!Assignable(f, t))
    ErrorAt("Incompatible types: \"" + TypeName(t) + "\" and \"" + TypeName(f) + "\"", at);
  // A conversion node is added only where the stored form of the value may have to change.
  // Integers and enumerations pass to each other untouched, and a Variant target needs nothing
  // because any value can be held there as it is.
  bool need = false;
  switch (t->kind) {
    case TK::Integer: case TK::Enum: need = !IsIntLike(f); break;
    case TK::Float: need = f->kind != TK::Float; break;
    case TK::String: need = f->kind != TK::String; break;
    case TK::Boolean: need = f->kind != TK::Boolean; break;
    case TK::Class: need = IsVariant(f); break;
    case TK::DynArray: case TK::StaticArray: need = IsVariant(f) || f->kind == TK::Nil; break;
    default: break;
  }
  if (!need) return e;
  auto* c = New<ConvertExpr>(at);
  c->e = e;
  c->type = t;
  c->cls = t->kind == TK::Class ? t->cls : nullptr;
  // Folding means that the literal 3 passed for a Float is converted once, during compilation. If
  // the conversion fails, the node remains and fails when the script runs.
  return Fold(c);
}

// Derives the mode and the result type from the static types of both operands, then folds. The
// mode tells the node which kind of arithmetic or comparison to carry out; operands are not
// wrapped in conversions here.
Expr* Compiler::MakeBinary(BinaryExpr::Op op, Expr* l, Expr* r, const Token& at) {
  using B = BinaryExpr;
  const Type* lt = l->type;
  const Type* rt = r->type;
  if (lt->kind == TK::Void || rt->kind == TK::Void) ErrorAt("Expression has no value", at);
  auto* b = New<BinaryExpr>(at);
  b->op = op;
  b->l = l;
  b->r = r;
  // This relies on the order of BinaryExpr::Op: everything from Eq onwards counts as a comparison,
  // so an arithmetic operator added after Eq would be typed Boolean for Variant operands.
  bool cmp = op >= B::Eq;
  bool var = IsVariant(lt) || IsVariant(rt);
  auto bad = [&]() {
    ErrorAt("Operator not applicable to \"" + TypeName(lt) + "\" and \"" + TypeName(rt) + "\"", at);
  };
  const BuiltinTypes& bt = Builtin();
  struct Bound {
    BinaryExpr* b;
    ~Bound() { b->Bind(); }  // once the mode is known, on every way out
  } bound{b};
  if (var) {
    // One Variant operand is enough to move the choice of operation to run time. A comparison
    // still has a known Boolean result, while any other operator yields a Variant.
    b->mode = B::MVar;
    if (lt->kind == TK::Record || rt->kind == TK::Record) bad();
    b->type = cmp ? &bt.boolean : &bt.variant;
    return Fold(b);
  }
  switch (op) {
    case B::Add: case B::Sub: case B::Mul:
      // The narrowest mode is tried first: 1 + 2 stays Integer, 1 + 2.5 becomes Float, and two
      // enumeration values give an Integer. Only "+" accepts strings.
      if (IsIntLike(lt) && IsIntLike(rt)) { b->mode = B::MInt; b->type = &bt.integer; }
      else if (IsNumeric(lt) && IsNumeric(rt)) { b->mode = B::MFloat; b->type = &bt.float_; }
      else if (op == B::Add && lt->kind == TK::String && rt->kind == TK::String) { b->mode = B::MStr; b->type = &bt.string; }
      else bad();
      break;
    case B::Div:
      if (!IsNumeric(lt) || !IsNumeric(rt)) bad();
      // The result type of "/" is Float even for 6 / 3; the mode merely records that both operands
      // are integers.
      b->mode = IsIntLike(lt) && IsIntLike(rt) ? B::MInt : B::MFloat;
      b->type = &bt.float_;
      break;
    case B::IntDiv: case B::Mod: case B::Shl: case B::Shr:
      if (!IsIntLike(lt) || !IsIntLike(rt)) bad();
      b->mode = B::MInt;
      b->type = &bt.integer;
      break;
    case B::And: case B::Or: case B::Xor:
      // The same words are logical on two Booleans and bitwise on two integers. A Boolean mixed
      // with an integer is refused.
      if (lt->kind == TK::Boolean && rt->kind == TK::Boolean) { b->mode = B::MBool; b->type = &bt.boolean; }
      else if (IsIntLike(lt) && IsIntLike(rt)) { b->mode = B::MInt; b->type = &bt.integer; }
      else bad();
      break;
    default: {
      b->type = &bt.boolean;
      if (IsIntLike(lt) && IsIntLike(rt)) b->mode = B::MInt;
      else if (IsNumeric(lt) && IsNumeric(rt)) b->mode = B::MFloat;
      else if (lt->kind == TK::String && rt->kind == TK::String) b->mode = B::MStr;
      else if (lt->kind == TK::Boolean && rt->kind == TK::Boolean) b->mode = B::MBool;
      else if ((op == B::Eq || op == B::Ne) &&
               ((lt->kind == TK::Class || lt->kind == TK::Nil || lt->kind == TK::ClassRef ||
                 lt->kind == TK::DynArray) &&
                (rt->kind == TK::Class || rt->kind == TK::Nil || rt->kind == TK::ClassRef ||
                 rt->kind == TK::DynArray)))
        b->mode = B::MVar;
      else bad();
    }
  }
  return Fold(b);
}

// Handles the lowest precedence: comparisons, "in" and "is". The loop groups to the left, and
// since "and" binds tighter in ParseTerm, a = b and c = d is read as (a = (b and c)) = d. The
// depth guard lives as long as the call and bounds the recursion that nested brackets cause.
Expr* Compiler::ParseExpr() {
  Nested depth(*this, "Expression or statement nested too deeply");
  Expr* l = ParseSimple();
  for (;;) {
    // Copied before the operator is consumed, so type errors point at the operator and not at its
    // right operand.
    Token at = Cur();
    BinaryExpr::Op op;
    switch (Cur().kind) {
      case Tok::Eq: op = BinaryExpr::Eq; break;
      case Tok::NotEq: op = BinaryExpr::Ne; break;
      case Tok::Less: op = BinaryExpr::Lt; break;
      case Tok::Greater: op = BinaryExpr::Gt; break;
      case Tok::LessEq: op = BinaryExpr::Le; break;
      case Tok::GreaterEq: op = BinaryExpr::Ge; break;
      default:
        // "in" and "is" arrive as words without a token kind of their own, which is why they are
        // tested under default. They consume their own tokens and continue the loop, bypassing the
        // shared step after the switch.
        if (AcceptKw("IN")) {
          Expr* r = ParseSimple();
          auto* in = New<InExpr>(at);
          in->e = l;
          in->type = &Builtin().boolean;
          // A bracket list is kept in its own field so that its items and ranges can be tested
          // directly; any other right operand must be an array or a Variant.
          if (auto* br = dynamic_cast<BracketExpr*>(r)) in->set = br;
          else if (r->type->kind == TK::DynArray || r->type->kind == TK::StaticArray || IsVariant(r->type)) in->array = r;
          else ErrorAt("Set or array expected after \"in\"", at);
          l = in;
          continue;
        }
        if (AcceptKw("IS")) {
          Token ct = Cur();
          const Type* t = ParseTypeName();
          if (t->kind != TK::Class) ErrorAt("Class type expected", ct);
          if (l->type->kind != TK::Class && !IsVariant(l->type)) ErrorAt("Object expected before \"is\"", at);
          auto* o = New<ObjectOpExpr>(at);
          o->op = ObjectOpExpr::Is;
          o->e = l;
          o->cls = t->cls;
          o->type = &Builtin().boolean;
          l = o;
          continue;
        }
        return l;
    }
    // The switch has only looked at the comparison operator; it is consumed here, before the right
    // operand is parsed.
    ++p_;
    l = MakeBinary(op, l, ParseSimple(), at);
  }
}

// Left grouping matters for subtraction: 10 - 3 - 2 is built as (10 - 3) - 2 and gives 5. "or" and
// "xor" share this level with "+" and "-".
Expr* Compiler::ParseSimple() {
  Expr* l = ParseTerm();
  for (;;) {
    Token at = Cur();
    BinaryExpr::Op op;
    if (Accept(Tok::Plus)) op = BinaryExpr::Add;
    else if (Accept(Tok::Minus)) op = BinaryExpr::Sub;
    else if (AcceptKw("OR")) op = BinaryExpr::Or;
    else if (AcceptKw("XOR")) op = BinaryExpr::Xor;
    else return l;
    l = MakeBinary(op, l, ParseTerm(), at);
  }
}

// "and" sits at the level of multiplication, so it binds tighter than "or" and tighter than any
// comparison.
Expr* Compiler::ParseTerm() {
  Expr* l = ParseFactor();
  for (;;) {
    Token at = Cur();
    BinaryExpr::Op op;
    if (Accept(Tok::Star)) op = BinaryExpr::Mul;
    else if (Accept(Tok::Slash)) op = BinaryExpr::Div;
    else if (AcceptKw("DIV")) op = BinaryExpr::IntDiv;
    else if (AcceptKw("MOD")) op = BinaryExpr::Mod;
    else if (AcceptKw("AND")) op = BinaryExpr::And;
    else if (AcceptKw("SHL")) op = BinaryExpr::Shl;
    else if (AcceptKw("SHR")) op = BinaryExpr::Shr;
    else if (AcceptKw("AS")) {
      Token ct = Cur();
      const Type* t = ParseTypeName();
      if (t->kind != TK::Class) ErrorAt("Class type expected", ct);
      if (l->type->kind != TK::Class && !IsVariant(l->type)) ErrorAt("Object expected before \"as\"", at);
      auto* o = New<ObjectOpExpr>(at);
      o->op = ObjectOpExpr::As;
      o->e = l;
      o->cls = t->cls;
      o->type = t;
      l = o;
      continue;
    } else return l;
    l = MakeBinary(op, l, ParseFactor(), at);
  }
}

// Unary operators bind tighter than all binary ones: not a = b means (not a) = b. The depth guard
// is needed here too, since a long run of signs or "not" calls this method again without passing
// through ParseExpr.
Expr* Compiler::ParseFactor() {
  Nested depth(*this, "Expression or statement nested too deeply");
  Token at = Cur();
  if (AcceptKw("NOT")) {
    Expr* e = ParseFactor();
    if (e->type->kind != TK::Boolean && !IsIntLike(e->type) && !IsVariant(e->type))
      ErrorAt("Operator not applicable to \"" + TypeName(e->type) + "\"", at);
    auto* u = New<UnaryExpr>(at);
    u->op = UnaryExpr::Not;
    u->e = e;
    // Negating an enumeration value need not give one of its elements, so the result is typed as a
    // plain Integer.
    u->type = e->type->kind == TK::Enum ? &Builtin().integer : e->type;
    return Fold(u);
  }
  if (Accept(Tok::Minus)) {
    Expr* e = ParseFactor();
    if (!IsNumeric(e->type) && !IsVariant(e->type))
      ErrorAt("Operator not applicable to \"" + TypeName(e->type) + "\"", at);
    auto* u = New<UnaryExpr>(at);
    u->op = UnaryExpr::Neg;
    u->e = e;
    u->type = e->type->kind == TK::Enum ? &Builtin().integer : e->type;
    return Fold(u);
  }
  if (Accept(Tok::Plus)) return ParseFactor();
  return ParsePrimary();
}

Expr* Compiler::ParsePrimary() {
  Token at = Cur();
  const BuiltinTypes& bt = Builtin();
  switch (at.kind) {
    case Tok::Int: ++p_; return ParsePostfix(ConstNode(Value(at.ival), &bt.integer, at));
    case Tok::Float: ++p_; return ConstNode(Value(at.fval), &bt.float_, at);
    // String literals go through ParsePostfix, which allows an index directly after the quotes.
    case Tok::Str: ++p_; return ParsePostfix(ConstNode(Value(at.text), &bt.string, at));
    case Tok::LParen: {
      ++p_;
      Expr* e = ParseExpr();
      Expect(Tok::RParen, ")");
      return ParsePostfix(e);
    }
    case Tok::LBracket: {
      ++p_;
      auto* br = New<BracketExpr>(at);
      br->type = &bt.variant_array;
      if (Cur().kind != Tok::RBracket) {
        do {
          br->items.push_back(ParseExpr());
          // range_hi runs parallel to items, with null for a single value: [1, 3..5] gives items 1
          // and 3, and range_hi null and 5. Both lists must grow together.
          br->range_hi.push_back(Accept(Tok::DotDot) ? ParseExpr() : nullptr);
        } while (Accept(Tok::Comma));
      }
      Expect(Tok::RBracket, "]");
      return br;
    }
    case Tok::Ident:
      // "nil" and "inherited" are recognised before the test for reserved words, which turns away
      // the words that cannot start an operand.
      if (AcceptKw("NIL")) return ConstNode(Value::Object(nullptr), &bt.nil, at);
      if (IsKw("INHERITED")) return ParsePostfix(ParseInherited());
      if (IsReserved(at.upper)) Error("Expression expected");
      return ParsePostfix(ParseIdentifier());
    default: Error("Expression expected");
  }
}

// Each turn wraps the expression so far in one more node, so a.b[1].c is built from the inside
// out. The loop ends at the first token that is neither a dot nor an opening bracket.
Expr* Compiler::ParsePostfix(Expr* e) {
  for (;;) {
    Token at = Cur();
    // The tokens are only peeked at, leaving the dot unconsumed for the caller.
    if (Cur().kind == Tok::Dot && e->type->kind == TK::Class && Peek().kind == Tok::Ident &&
        (Peek().upper == "FREE" || Peek().upper == "DESTROY"))
      return e;  // a Free statement; the statement parser takes it
    if (Accept(Tok::Dot)) {
      e = ParseMember(e, at);
      continue;
    }
    if (Cur().kind == Tok::LBracket) {
      const Type* t = e->type;
      if (t->kind == TK::Class) {
        // An index on an object means its default property. The property's declaration fixes how
        // many indexes are read and the type of each.
        const PropInfo* dp = t->cls->DefaultProp();
        if (!dp) ErrorAt("Class \"" + t->cls->name + "\" has no default property", at);
        ++p_;
        auto* g = New<PropGetExpr>(at);
        g->obj = e;
        g->prop = dp;
        g->type = dp->type;
        for (size_t i = 0; i < dp->index_params.size(); ++i) {
          if (i) Expect(Tok::Comma, ",");
          g->index.push_back(Coerce(ParseExpr(), dp->index_params[i].type, Cur()));
        }
        Expect(Tok::RBracket, "]");
        e = g;
        continue;
      }
      if (t->kind != TK::String && t->kind != TK::DynArray && t->kind != TK::StaticArray && !IsVariant(t))
        ErrorAt("Array type expected", at);
      ++p_;
      // a[i, j] builds the same nodes as a[i][j]. The type is checked again on every turn because
      // each index moves on to the element type; a two-dimensional array with three indexes stops
      // at the third.
      do {
        const Type* cur = e->type;
        if (cur->kind != TK::String && cur->kind != TK::DynArray && cur->kind != TK::StaticArray &&
            !IsVariant(cur))
          ErrorAt("Too many indexes", Cur());
        Token it = Cur();
        auto* ix = New<IndexExpr>(it);
        ix->base = e;
        ix->index = Coerce(ParseExpr(), &Builtin().integer, it);
        // Indexing a string yields a String, as there is no separate character type here, and
        // indexing a Variant yields a Variant.
        ix->type = cur->kind == TK::String ? &Builtin().string
                   : IsVariant(cur) ? &Builtin().variant : cur->elem;
        ix->Bind();
        e = ix;
      } while (Accept(Tok::Comma));
      Expect(Tok::RBracket, "]");
      continue;
    }
    return e;
  }
}

// Resolves a name in a fixed order: members of open "with" objects, local scopes, members of the
// running method's class, then globals. The first hit wins, so changing the order changes which
// declaration a script refers to.
Expr* Compiler::ParseIdentifier() {
  Token at = Cur();
  if (!with_.empty())
    if (Expr* m = ResolveWithMember(at)) return m;
  std::string name = at.text;
  ++p_;
  // Names of the running method's class come after locals and before globals.
  std::shared_ptr<Symbol> local;
  // Counts down from the innermost scope and stops at the first match, which lets an inner
  // declaration hide an outer one.
  for (size_t i = scopes_.size(); i-- > 0 && !local;) {
    auto f = scopes_[i].find(at.upper);
    if (f != scopes_[i].end()) local = f->second;
  }
  if (local && local->kind == Symbol::Var && !local->global && local->level < cur_fn_->level) {
    // a variable of a routine around this nested one
    local->used = true;
    return OuterVarExpr(*local, at);
  }
  auto is_member = [&](const ClassInfo* c) {
    return c->FindField(name) || c->FindMethod(name) || c->FindProp(name) || at.upper == "CLASSNAME";
  };
  if (!local && cur_class_) {
    // No object expression is passed; the flag marks the running method's own Self as the object.
    if (is_member(cur_class_))
      return ParseClassMember(cur_class_, nullptr, true, cur_fn_->is_class_method, name, at);
  } else if (!local && cur_fn_ && cur_fn_->level > 0) {
    // A routine nested in a method reaches the members of the method's object through the
    // method's Self, up the frame links.
    std::shared_ptr<Symbol> self;
    for (size_t i = scopes_.size(); i-- > 0 && !self;) {
      auto f = scopes_[i].find("SELF");
      if (f != scopes_[i].end()) self = f->second;
    }
    if (self && self->kind == Symbol::Var && !self->global && self->level < cur_fn_->level && self->type->cls &&
        is_member(self->type->cls))
      return ParseClassMember(self->type->cls, OuterVarExpr(*self, at), true, self->type->kind == TK::ClassRef,
                              name, at);
  }
  // The global table is consulted only after locals and class members have failed.
  std::shared_ptr<Symbol> s = local ? local : LookupGlobal(at.upper);
  if (!s) ErrorAt("Unknown name \"" + name + "\"", at);
  if (local) local->used = true;
  switch (s->kind) {
    case Symbol::Var: return VariableExpr(*s, at);
    case Symbol::Const: {
      if (s->value.kind() == VK::Record || s->value.kind() == VK::Array) {
        // structured constants are copied so that a change to a copy never reaches the constant
        return ConstNode(s->value.Clone(), s->type, at);
      }
      return ConstNode(s->value, s->type, at);
    }
    case Symbol::TypeSym: return ParseTypeUse(s->type, at);
    // A routine's name is a call even without brackets, since ParseArgs treats the argument list
    // as optional.
    case Symbol::Func: return MakeCall(s->fn, nullptr, false, false, at);
    case Symbol::Builtin: {
      // High(T) and Low(T) of an enumeration, a static array type or Integer are constants.
      if ((at.upper == "HIGH" || at.upper == "LOW") && Cur().kind == Tok::LParen &&
          Peek().kind == Tok::Ident && Peek(2).kind == Tok::RParen) {
        auto ts = Lookup(Peek().upper);
        if (ts && ts->kind == Symbol::TypeSym) {
          const Type* t = ts->type;
          bool high = at.upper == "HIGH";
          // Skips "(", the type name and ")", but only once the name is known to be a type. For a
          // variable the tokens stay where they are and MakeBuiltin parses an ordinary call.
          p_ += 3;
          switch (t->kind) {
            case TK::Enum:
              // An enumeration with three elements has High 2 and Low 0, and the constant keeps
              // the enumeration type.
              return ConstNode(Value(high ? static_cast<int64_t>(t->enum_names.size()) - 1 : int64_t{0}), t, at);
            case TK::StaticArray: return ConstNode(Value(high ? t->high : t->low), &Builtin().integer, at);
            case TK::Integer: return ConstNode(Value(high ? INT64_MAX : INT64_MIN), &Builtin().integer, at);
            case TK::Boolean: return ConstNode(Value(high), t, at);
            default: ErrorAt("High and Low need an ordinal or array type", at);
          }
        }
      }
      return MakeBuiltin(s->builtin, at);
    }
  }
  Error("Unknown name");
}

Expr* Compiler::OuterVarExpr(const Symbol& s, const Token& at) {
  auto* o = New<OuterVar>(at);
  // Number of frame links to follow outwards: from a routine at level 2, a variable of level 0 is
  // two links up. The variable must belong to a lower level than the running routine.
  o->up = cur_fn_->level - s.level;
  o->slot = s.slot;
  o->by_ref = s.by_ref;
  o->read_only = s.read_only;
  o->type = s.type;
  return o;
}

// Called with the type's name already consumed. What follows decides the meaning: a bracket makes
// a cast, a dot selects a class member or an enumeration element, and a bare class name is a class
// reference value.
Expr* Compiler::ParseTypeUse(const Type* t, const Token& at) {
  const BuiltinTypes& bt = Builtin();
  if (Cur().kind == Tok::LParen) {
    // A type cast.
    ++p_;
    Expr* e = ParseExpr();
    Expect(Tok::RParen, ")");
    if (t->kind == TK::Class) {
      if (e->type->kind != TK::Class && e->type->kind != TK::Nil && !IsVariant(e->type))
        ErrorAt("Object expected in a class cast", at);
      auto* o = New<ObjectOpExpr>(at);
      // A cast written T(x) builds the same checked operation as x as T.
      o->op = ObjectOpExpr::As;
      o->e = e;
      o->cls = t->cls;
      o->type = t;
      return o;
    }
    auto* c = New<ConvertExpr>(at);
    c->e = e;
    c->type = t;
    switch (t->kind) {
      case TK::Integer: case TK::Enum:
        if (!IsIntLike(e->type) && e->type->kind != TK::Boolean && !IsVariant(e->type) &&
            !(e->type->kind == TK::String))
          ErrorAt("Invalid type cast", at);
        if (e->type->kind == TK::Boolean) {
          // Integer(True) = 1
          auto* b = New<BuiltinExpr>(at);
          b->fn = FindBuiltin("ORD");
          b->args.push_back(e);
          b->type = t;
          return Fold(b);
        }
        // Strings take the ORD builtin instead of the general conversion, and only through an
        // explicit cast; Assignable refuses a String where an Integer is expected.
        if (e->type->kind == TK::String) {
          auto* b = New<BuiltinExpr>(at);
          b->fn = FindBuiltin("ORD");
          b->args.push_back(e);
          b->type = t;
          return Fold(b);
        }
        break;
      case TK::Float: case TK::String: case TK::Variant: case TK::Boolean: break;
      default: ErrorAt("Invalid type cast", at);
    }
    // An ordinal cast to String goes through the CHR builtin, so the number is taken as a
    // character code and not written out as digits.
    if (t->kind == TK::String && IsIntLike(e->type)) {
      auto* b = New<BuiltinExpr>(at);
      b->fn = FindBuiltin("CHR");
      b->args.push_back(e);
      b->type = &bt.string;
      return Fold(b);
    }
    return Fold(c);
  }
  if (t->kind == TK::Class || t->kind == TK::ClassRef) {
    if (Cur().kind == Tok::Dot) {
      Token dt = Cur();
      ++p_;
      Token nt = Cur();
      std::string member = ExpectIdent();
      // The class is passed on as a constant node, which ParseClassMember looks for to learn the
      // exact class when an object is created.
      Expr* ref = ConstNode(Value::ClassRef(t->cls), t->cls->ref_type, at);
      if (t->kind == TK::ClassRef) ErrorAt("Class type expected", at);
      return ParseClassMember(t->cls, ref, false, true, member, nt);
    }
    if (t->kind == TK::Class) return ConstNode(Value::ClassRef(t->cls), t->cls->ref_type, at);
  }
  if (t->kind == TK::Enum && Accept(Tok::Dot)) {
    Token nt = Cur();
    std::string member = ExpectIdent();
    // An element's value is its position in enum_names, so the second name listed gives 1. Letter
    // case is ignored.
    for (size_t i = 0; i < t->enum_names.size(); ++i)
      if (text::AnsiSameText(t->enum_names[i], member))
        return ConstNode(Value(static_cast<int64_t>(i)), t, nt);
    ErrorAt("Unknown element \"" + member + "\" of " + t->name, nt);
  }
  ErrorAt("Type \"" + TypeName(t) + "\" used as a value", at);
}

// The dot has already been consumed. The static type alone decides the lookup, which is why a
// Variant has to be cast first.
Expr* Compiler::ParseMember(Expr* e, const Token& at) {
  Token nt = Cur();
  std::string name = ExpectIdent();
  const Type* t = e->type;
  switch (t->kind) {
    case TK::Class: return ParseClassMember(t->cls, e, false, false, name, nt);
    case TK::ClassRef: return ParseClassMember(t->cls, e, false, true, name, nt);
    case TK::Record: {
      int i = t->FieldIndex(name);
      if (i < 0) ErrorAt("Unknown field \"" + name + "\" of " + TypeName(t), nt);
      auto* f = New<RecFieldExpr>(nt);
      f->base = e;
      f->index = i;
      f->type = t->fields[i].second;
      return f;
    }
    case TK::Variant:
      ErrorAt("Members of a Variant cannot be resolved; cast it to a class first", nt);
    default: break;
  }
  (void)at;
  ErrorAt("Unknown member \"" + name + "\" of " + TypeName(t), nt);
}

// A null obj stands for the running method's Self. implicit_self says that the script wrote the
// bare name; a nested routine sets it and still passes obj, the outer Self. is_class_ref means
// there is only a class to work with and no object. Declared fields, properties and methods are
// searched before the members every class has, so a class's own Create takes precedence over the
// general one.
Expr* Compiler::ParseClassMember(const ClassInfo* c, Expr* obj, bool implicit_self,
                                 bool is_class_ref, const std::string& name, const Token& at) {
  const BuiltinTypes& bt = Builtin();
  std::string u = text::AnsiUpperCase(name);
  auto selfExpr = [&]() -> Expr* {
    if (obj) return obj;
    auto* s = New<SelfExpr>(at);
    s->type = is_class_ref ? c->ref_type : c->type;
    return s;
  };
  // With an explicit class reference, fields are passed over and the search goes on. Inside a
  // class method a bare field name is still looked up, to give the clearer message.
  if (!is_class_ref || implicit_self) {
    if (const FieldInfo* f = c->FindField(name)) {
      if (is_class_ref) ErrorAt("Fields cannot be used in a class method", at);
      auto* fe = New<FieldExpr>(at);
      fe->obj = selfExpr();
      fe->index = f->index;
      fe->type = f->type;
      return fe;
    }
  }
  if (const PropInfo* p = c->FindProp(name)) {
    auto* g = New<PropGetExpr>(at);
    g->obj = obj;
    g->prop = p;
    g->type = p->type;
    if (!p->index_params.empty()) {
      Expect(Tok::LBracket, "[");
      for (size_t i = 0; i < p->index_params.size(); ++i) {
        if (i) Expect(Tok::Comma, ",");
        g->index.push_back(Coerce(ParseExpr(), p->index_params[i].type, Cur()));
      }
      Expect(Tok::RBracket, "]");
    }
    if (!obj && !implicit_self) ErrorAt("Object expected", at);
    return g;
  }
  if (FuncDecl* m = c->FindMethod(name)) {
    // A constructor creates an object only when called through a class reference. Called by its
    // bare name within a method, it falls through to an ordinary call on the existing object.
    if (m->kind == FuncKind::Constructor && is_class_ref && !implicit_self) {
      // A class named in the source is known now and fixes both cls and the result type. A
      // reference held in a variable is evaluated at run time, and the result is typed as the
      // variable's declared class.
      auto* n = New<NewExpr>(at);
      if (auto* ce = dynamic_cast<ConstExpr*>(obj)) n->cls = ce->v.class_ref();
      else n->class_ref = obj;
      n->ctor = m;
      n->args = ParseArgs(m, at);
      n->type = n->cls ? n->cls->type : c->type;
      // The check is possible only when the exact class is known. One warning is enough, so the
      // walk stops at the first abstract method without a script body or native code.
      if (n->cls)
        for (const FuncDecl* v : n->cls->vtable)
          if (v->is_abstract && !v->body && !v->native) {
            Note(CompileMessage::kWarning,
                 "Creating an instance of \"" + n->cls->name + "\", which has the abstract method \"" + v->name + "\"",
                 at.line, at.col, at.file);
            break;
          }
      return n;
    }
    if (is_class_ref && !m->is_class_method && !implicit_self)
      ErrorAt("Method \"" + name + "\" needs an object", at);
    if (m->kind == FuncKind::Destructor) {
      ErrorAt("Destructors are called as a statement", at);
    }
    // A method with a slot in the virtual table is dispatched by the object's real class; a
    // negative vindex binds the call to this declaration.
    return MakeCall(m, obj, obj == nullptr, m->vindex >= 0, at);
  }
  // Members every class has.
  if (u == "CREATE" && is_class_ref && !implicit_self) {
    auto* n = New<NewExpr>(at);
    if (auto* ce = dynamic_cast<ConstExpr*>(obj)) n->cls = ce->v.class_ref();
    else n->class_ref = obj;
    if (Accept(Tok::LParen)) Expect(Tok::RParen, ")");
    n->type = n->cls ? n->cls->type : c->type;
    return n;
  }
  if (u == "CLASSNAME" || u == "CLASSTYPE" || u == "CLASSPARENT" || u == "INHERITSFROM") {
    auto* o = New<ObjectOpExpr>(at);
    o->e = selfExpr();
    if (u == "CLASSNAME") { o->op = ObjectOpExpr::ClassName; o->type = &bt.string; }
    else if (u == "CLASSPARENT") {
      // statically the parent of the class named here; at run time the parent of the real class,
      // which descends from it
      o->op = ObjectOpExpr::ClassParent;
      o->type = (c->parent ? c->parent : Roots().tobject)->ref_type;
    }
    else if (u == "CLASSTYPE") {
      if (is_class_ref) ErrorAt("Object expected", at);
      o->op = ObjectOpExpr::ClassType;
      o->type = Roots().tobject->ref_type;
    } else {
      o->op = ObjectOpExpr::InheritsFrom;
      o->type = &bt.boolean;
      // InheritsFrom requires its class argument, so it returns before the optional empty brackets
      // that the other three accept.
      Expect(Tok::LParen, "(");
      o->arg = ParseExpr();
      if (o->arg->type->kind != TK::ClassRef) ErrorAt("Class expected", at);
      Expect(Tok::RParen, ")");
      return o;
    }
    if (Accept(Tok::LParen)) Expect(Tok::RParen, ")");
    return o;
  }
  if ((u == "FREE" || u == "DESTROY") && !is_class_ref)
    ErrorAt("\"" + name + "\" is called as a statement", at);
  ErrorAt("Unknown member \"" + name + "\" of " + c->name, at);
}

// Handles both "inherited" alone, which means the parent's method with the same name as the
// running one, and "inherited Name" with its own arguments.
Expr* Compiler::ParseInherited() {
  Token at = Cur();
  ExpectKw("INHERITED");
  if (!cur_class_ || !cur_fn_) ErrorAt("\"inherited\" outside a method", at);
  ClassInfo* parent = cur_class_->parent;
  std::string name = cur_fn_->name;
  bool same = true;
  if (Cur().kind == Tok::Ident && !IsReserved(Cur().upper)) {
    name = Cur().text;
    ++p_;
    same = false;
  }
  FuncDecl* m = parent ? parent->FindMethod(name) : nullptr;
  if (!m) {
    if (same) {
      auto* c = New<ConstExpr>(at);  // no inherited behaviour: nothing to call
      // The Void type makes the placeholder usable as a statement, while Coerce rejects it as a
      // value.
      c->type = &Builtin().void_;
      return c;
    }
    ErrorAt("Unknown inherited method \"" + name + "\"", at);
  }
  auto* call = New<CallExpr>(at);
  call->fn = m;
  call->implicit_self = true;
  // Virtual dispatch must stay off. Otherwise the call would go to the override of the object's
  // real class, usually the method now running, and recurse without end.
  call->dispatch = false;
  call->type = m->result ? m->result : &Builtin().void_;
  if (same && Cur().kind != Tok::LParen) {
    // "inherited;" passes the running method's own parameters on
    for (size_t i = 0; i < m->params.size(); ++i) {
      // Parameters that the running method lacks are passed as null, the same mark ParseArgs uses
      // for an omitted argument.
      if (i >= cur_fn_->params.size()) { call->args.push_back(nullptr); continue; }
      auto* l = New<LocalVar>(at);
      // Parameters occupy the frame from slot 1 upwards, so the first one, with i = 0, is read
      // from slot 1.
      l->slot = 1 + static_cast<int>(i);
      l->by_ref = cur_fn_->params[i].is_var;
      l->type = cur_fn_->params[i].type;
      // A var parameter gets the variable node itself, because a conversion around it would no
      // longer refer to the caller's variable.
      call->args.push_back(m->params[i].is_var ? static_cast<Expr*>(l) : Coerce(l, m->params[i].type, at));
    }
    call->Bind();
    return call;
  }
  call->args = ParseArgs(m, at);
  call->Bind();
  return call;
}

// Returns exactly one entry for each parameter. Value arguments are converted to the parameter's
// type and var arguments are left as variables. If copy_out is null, as for constructors and
// inherited calls, a typed variable for a Variant var parameter gets no copy and must pass the
// type check.
std::vector<Expr*> Compiler::ParseArgs(const FuncDecl* fn, const Token& at, std::vector<int>* copy_out) {
  std::vector<Expr*> args;
  if (Accept(Tok::LParen)) {
    if (Cur().kind != Tok::RParen) {
      do {
        Token et = Cur();
        size_t i = args.size();
        if (i >= fn->params.size()) ErrorAt("Too many arguments for \"" + fn->name + "\"", et);
        Expr* e = ParseExpr();
        const Param& p = fn->params[i];
        if (p.is_var) {
          if (!e->IsLvalue()) ErrorAt("Variable expected for var parameter \"" + p.name + "\"", et);
          if (copy_out && IsVariant(p.type) && !IsVariant(e->type)) {
            // Typed variables for Variant parameters are passed as a Variant copy that is
            // converted back after the call.
            copy_out->push_back(static_cast<int>(i));
          } else if (e->type != p.type && !(IsVariant(p.type) && IsVariant(e->type)) &&
              !(Assignable(e->type, p.type) && Assignable(p.type, e->type) && e->type->kind == p.type->kind))
            ErrorAt("Incompatible types for var parameter \"" + p.name + "\": \"" + TypeName(p.type) +
                        "\" and \"" + TypeName(e->type) + "\"", et);
        } else {
          e = Coerce(e, p.type, et);
        }
        args.push_back(e);
      } while (Accept(Tok::Comma));
    }
    Expect(Tok::RParen, ")");
  }
  // Omitted arguments become null so that positions still match the parameters: with two defaults
  // at the end, f(5) gives 5, null, null. A missing parameter without a default is an error.
  for (size_t i = args.size(); i < fn->params.size(); ++i) {
    if (!fn->params[i].has_default)
      ErrorAt("Not enough arguments for \"" + fn->name + "\"", at);
    args.push_back(nullptr);
  }
  return args;
}

Expr* Compiler::MakeCall(const FuncDecl* fn, Expr* self, bool implicit_self, bool dispatch, const Token& at) {
  auto* c = New<CallExpr>(at);
  c->fn = fn;
  c->self = self;
  c->implicit_self = implicit_self;
  c->dispatch = dispatch;
  c->args = ParseArgs(fn, at, &c->copy_out);
  c->type = fn->result ? fn->result : &Builtin().void_;
  // Links from the running frame to the one that encloses fn. A routine at level 0 calling its own
  // nested routine at level 1 needs 0 - 1 + 1 = 0 links, while that nested routine calling itself
  // needs 1 - 1 + 1 = 1.
  if (fn->level > 0) c->link_up = cur_fn_->level - fn->level + 1;
  // Bind comes last, after the arguments, type and link count have been filled in.
  c->Bind();
  return c;
}

// Builtins have no parameter list to convert against, so arguments are passed as parsed and only
// their number and the need for a variable are checked here.
Expr* Compiler::MakeBuiltin(const BuiltinFunc* b, const Token& at) {
  auto* e = New<BuiltinExpr>(at);
  e->fn = b;
  if (Accept(Tok::LParen)) {
    if (Cur().kind != Tok::RParen) {
      do {
        Token et = Cur();
        Expr* a = ParseExpr();
        size_t i = e->args.size();
        // Bit i of var_mask marks argument i as one that must be a variable. The limit of 32 keeps
        // the shift within the mask for builtins with long argument lists.
        if (i < 32 && ((b->var_mask >> i) & 1) && !a->IsLvalue())
          ErrorAt(std::string("Variable expected in \"") + b->name + "\"", et);
        e->args.push_back(a);
      } while (Accept(Tok::Comma));
    }
    Expect(Tok::RParen, ")");
  }
  e->BindArgs();
  int n = static_cast<int>(e->args.size());
  // A negative max_args means that there is no upper limit.
  if (n < b->min_args || (b->max_args >= 0 && n > b->max_args))
    ErrorAt(std::string("Wrong number of arguments for \"") + b->name + "\"", at);
  // For some builtins the result follows the type of one argument, so an enumeration argument
  // gives back the same enumeration. Float types are reduced to the built-in Float.
  if (b->result_arg >= 0 && b->result_arg < n) {
    const Type* t = e->args[b->result_arg]->type;
    e->type = t->kind == TK::Enum ? t : t->kind == TK::Float ? &Builtin().float_ : t;
  } else {
    e->type = b->result ? b->result : &Builtin().void_;
  }
  return Fold(e);
}

}  // namespace se
