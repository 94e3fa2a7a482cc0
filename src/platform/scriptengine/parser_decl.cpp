// Root items and declarations: uses, types, constants, variables, routines and classes.
#include <algorithm>

#include "platform/scriptengine/param_sharing.h"
#include "platform/scriptengine/parser.h"
#include "platform/scriptengine/program_impl.h"
#include "platform/scriptengine/stdlib.h"
#include "platform/text/gbk.h"

namespace se {

namespace {

// Words that ExpectIdent refuses as names, in upper case to match the token's upper text.
// Directive and accessor words such as VIRTUAL, INDEX and READ are absent, so a script can still
// use them as identifiers.
const char* const kReserved[] = {
    "AND", "ARRAY", "AS", "BEGIN", "CASE", "CLASS", "CONST", "CONSTRUCTOR", "DESTRUCTOR", "DIV",
    "DO", "DOWNTO", "ELSE", "END", "EXCEPT", "FINALLY", "FOR", "FUNCTION", "IF", "IN",
    "INHERITED", "IS", "MOD", "NIL", "NOT", "OF", "OR", "PROCEDURE", "PROPERTY", "RAISE",
    "RECORD", "REPEAT", "SET", "SHL", "SHR", "THEN", "TO", "TRY", "TYPE", "UNTIL", "USES",
    "VAR", "WHILE", "WITH", "XOR"};

}  // namespace

// Built on the first call and never freed, so the symbols stay valid for the life of the process.
// Every compile shares them, and a change made to a symbol found here would show in all later
// compiles.
const SymbolMap& SystemSymbols() {
  static const SymbolMap* map = [] {
    auto* m = new SymbolMap;
    const BuiltinTypes& b = Builtin();
    auto type = [&](const char* n, const Type* t) {
      auto s = std::make_shared<Symbol>();
      s->kind = Symbol::TypeSym;
      s->type = t;
      (*m)[n] = s;
    };
    // All these names lead to one Type object. Byte and Int64 are therefore the same type to the
    // compiler, with no difference in width or range, and headings that mix them still match.
    for (const char* n : {"INTEGER", "INT64", "LONGINT", "CARDINAL", "WORD", "BYTE", "SMALLINT",
                          "SHORTINT", "LONGWORD", "NATIVEINT", "UINT64"})
      type(n, &b.integer);
    for (const char* n : {"FLOAT", "DOUBLE", "REAL", "EXTENDED", "SINGLE", "CURRENCY"})
      type(n, &b.float_);
    for (const char* n : {"TDATETIME", "DATETIME", "TDATE", "TTIME"}) type(n, &b.datetime);
    // Character types are the string type as well, so there is no separate one-character type.
    for (const char* n : {"STRING", "ANSISTRING", "WIDESTRING", "UNICODESTRING", "CHAR",
                          "ANSICHAR", "WIDECHAR", "SHORTSTRING"})
      type(n, &b.string);
    type("BOOLEAN", &b.boolean);
    type("VARIANT", &b.variant);
    type("OLEVARIANT", &b.variant);
    type("COMVARIANT", &b.variant);  // COM automation is not available; the names stay valid
    type("COMVARIANTARRAY", &b.variant);
    const RootClasses& r = Roots();
    for (const ClassInfo* c : {r.tobject, r.exception, r.econvert, r.edivbyzero, r.erange})
      type(text::AnsiUpperCase(c->name).c_str(), c->type);
    type("TCLASS", r.tobject->ref_type);
    auto cst = [&](const char* n, Value v, const Type* t) {
      auto s = std::make_shared<Symbol>();
      s->kind = Symbol::Const;
      s->value = std::move(v);
      s->type = t;
      (*m)[n] = s;
    };
    cst("TRUE", Value(true), &b.boolean);
    cst("FALSE", Value(false), &b.boolean);
    cst("NULL", Value::Null(), &b.variant);
    cst("UNASSIGNED", Value(), &b.variant);
    cst("MAXINT", Value(int64_t{2147483647}), &b.integer);
    cst("PI", Value(3.14159265358979323846), &b.float_);
    cst("RFREPLACEALL", Value(int64_t{0}), &b.integer);
    cst("RFIGNORECASE", Value(int64_t{1}), &b.integer);
    return m;
  }();
  return *map;
}

// The program owns the nodes, so the raw pointers that New returns stay valid as long as
// prog_.nodes holds them, and a compile that stops halfway leaks none.
void Compiler::nodes_push(std::unique_ptr<Node> n) { prog_.nodes.push_back(std::move(n)); }

bool Compiler::IsReserved(const std::string& upper) const {
  for (const char* r : kReserved)
    if (upper == r) return true;
  return false;
}

// Records the message and throws CompileStop, which Compile catches. Since this never returns,
// code after a failed check can rely on the condition it tested.
void Compiler::ErrorAt(const std::string& msg, const Token& t) const {
  CompileMessage m;
  m.kind = CompileMessage::kError;
  m.text = msg;
  m.line = t.line;
  m.col = t.col;
  // Index 0 is not looked up and leaves the file name at its default; an index outside files_ is
  // ignored in the same way.
  if (t.file > 0 && t.file < static_cast<int>(files_.size())) m.file = files_[t.file];
  prog_.messages.push_back(std::move(m));
  throw CompileStop{};
}

// Unlike ErrorAt this only records the message and returns, so it suits hints that must not stop
// the compile.
void Compiler::Note(CompileMessage::Kind kind, const std::string& msg, int line, int col, int file) {
  CompileMessage m;
  m.kind = kind;
  m.text = msg;
  m.line = line;
  m.col = col;
  if (file > 0 && file < static_cast<int>(files_.size())) m.file = files_[file];
  prog_.messages.push_back(std::move(m));
}

bool Compiler::AcceptKw(const char* upper) {
  if (!IsKw(upper)) return false;
  ++p_;
  return true;
}

void Compiler::ExpectKw(const char* upper) {
  if (!AcceptKw(upper)) {
    std::string w = upper;
    std::transform(w.begin(), w.end(), w.begin(), [](char c) { return std::tolower(c); });
    Error("\"" + w + "\" expected");
  }
}

bool Compiler::Accept(Tok k) {
  if (Cur().kind != k) return false;
  ++p_;
  return true;
}

void Compiler::Expect(Tok k, const char* what) {
  if (!Accept(k)) Error(std::string("\"") + what + "\" expected");
}

std::string Compiler::ExpectIdent() {
  if (Cur().kind != Tok::Ident || IsReserved(Cur().upper)) Error("Identifier expected");
  // Returns the spelling used in the source, not the upper-case form, so callers convert it before
  // looking it up.
  return toks_[p_++].text;
}

// The search order decides what hides what: the script's own globals, then the registered units,
// the system names and last the builtin functions. A script can thus redeclare a builtin's name.
// Null means the name is unknown.
std::shared_ptr<Symbol> Compiler::LookupGlobal(const std::string& upper) const {
  if (auto it = prog_.globals.find(upper); it != prog_.globals.end()) return it->second;
  // If two units define the same name, the earlier one in unit_maps wins.
  for (const SymbolMap* m : prog_.unit_maps)
    if (auto it = m->find(upper); it != m->end()) return it->second;
  const SymbolMap& sys = SystemSymbols();
  if (auto it = sys.find(upper); it != sys.end()) return it->second;
  if (const BuiltinFunc* b = FindBuiltin(upper)) {
    // A new symbol is made at each lookup, so nothing written to it is seen by the next one.
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::Builtin;
    s->builtin = b;
    return s;
  }
  return nullptr;
}

std::shared_ptr<Symbol> Compiler::Lookup(const std::string& upper) const {
  // Searched from the innermost scope outwards, so a local hides an outer name.
  for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it)
    if (auto f = it->find(upper); f != it->end()) return f->second;
  return LookupGlobal(upper);
}

void Compiler::Declare(const std::string& name, std::shared_ptr<Symbol> sym, const Token& at) {
  std::string u = text::AnsiUpperCase(name);
  // Only the innermost scope is checked for duplicates, which lets a routine reuse a global name.
  // With no scope open, the name goes to the program's globals.
  SymbolMap& m = scopes_.empty() ? prog_.globals : scopes_.back();
  if (m.count(u)) ErrorAt("Name \"" + name + "\" already declared", at);
  // The position and original spelling are kept for later messages, such as the hint about an
  // unused variable.
  sym->line = at.line;
  sym->name = name;
  sym->col = at.col;
  m[u] = std::move(sym);
}

// The slot number is the index in global_types, so entries must not be removed or reordered once
// handed out.
int Compiler::NewGlobalSlot(const Type* t) {
  prog_.global_types.push_back(t);
  return static_cast<int>(prog_.global_types.size()) - 1;
}

// Needs a current routine. Self or the frame link, the parameters and the result already have
// their slots, so in a function with two parameters the first variable gets slot 4.
int Compiler::NewLocalSlot(const Type* t) {
  cur_fn_->slot_types.push_back(t);
  return static_cast<int>(cur_fn_->slot_types.size()) - 1;
}

std::shared_ptr<Symbol> Compiler::NewVariable(const std::string& name, const Type* t, const Token& at) {
  auto s = std::make_shared<Symbol>();
  s->kind = Symbol::Var;
  s->type = t;
  if (InRoutine()) {
    s->global = false;
    // The level records which routine owns the variable, so that a nested routine's use of it can
    // be told from a use of its own local.
    s->level = cur_fn_->level;
    s->slot = NewLocalSlot(t);
  } else {
    s->slot = NewGlobalSlot(t);
  }
  Declare(name, s, at);
  return s;
}

// Tokenizes the whole text, parses root items until the End token, then checks that each declared
// routine got a body.
bool Compiler::Compile(const std::string& text) {
  Lexer lexer(include_, prog_.messages);
  toks_ = lexer.Tokenize(text);
  files_ = lexer.file_names();
  // Lexer errors are found by looking through the messages. This happens before parsing, so no
  // syntax tree is built from a text that failed here.
  for (const auto& m : prog_.messages)
    if (m.kind == CompileMessage::kError) return false;
  // Relies on the lexer giving at least one token, even for an empty text.
  prog_.main = New<BlockStmt>(toks_[0]);
  try {
    while (Cur().kind != Tok::End) ParseRootItem(prog_.main);
    CheckUnsatisfied();
  } catch (const CompileStop&) {
    return false;
  }
  return true;
}

// Statements and the initializers of root variables go into the same main block in source order,
// so an initializer runs at the point where its var section stands.
void Compiler::ParseRootItem(BlockStmt* main) {
  if (AcceptKw("USES")) return ParseUses();
  if (AcceptKw("TYPE")) return ParseTypeSection();
  if (AcceptKw("CONST")) return ParseConstSection();
  if (AcceptKw("VAR")) return ParseVarSection(main);
  if (IsKw("PROCEDURE") || IsKw("FUNCTION") || IsKw("CONSTRUCTOR") || IsKw("DESTRUCTOR") ||
      (IsKw("CLASS") && (Peek().upper == "FUNCTION" || Peek().upper == "PROCEDURE")))
    return ParseRoutine();
  if (IsKw("PROGRAM") || IsKw("UNIT")) {
    ++p_;
    ExpectIdent();
    Expect(Tok::Semicolon, ";");
    return;
  }
  if (Accept(Tok::Semicolon)) return;
  Stmt* s = ParseStatement();
  if (s) main->body.push_back(s);
  // Parsing does not end at the dot: control returns to Compile, which goes on with whatever
  // tokens follow.
  if (Cur().kind == Tok::Dot) {  // a closing "end." is accepted
    ++p_;
    return;
  }
  // The last statement of the text may leave out its semicolon.
  if (Cur().kind != Tok::End) Expect(Tok::Semicolon, ";");
}

void Compiler::ParseUses() {
  // Every registered unit is visible anyway; the names are only checked for form.
  do {
    ExpectIdent();
  } while (Accept(Tok::Comma));
  Expect(Tok::Semicolon, ";");
}

void Compiler::ParseTypeSection() {
  // Two tokens decide whether the section goes on: a name followed by "=". Anything else is left
  // unread and becomes the next root item or routine declaration.
  while (Cur().kind == Tok::Ident && !IsReserved(Cur().upper) && Peek().kind == Tok::Eq) {
    Token at = Cur();
    std::string name = ExpectIdent();
    Expect(Tok::Eq, "=");
    // ParseClassType declares the name itself, before the members. Other types are declared only
    // after they are parsed, so a record's fields cannot refer to the record being declared.
    if (IsKw("CLASS")) {
      ParseClassType(name, at);
    } else {
      const Type* t = ParseType(name);
      auto s = std::make_shared<Symbol>();
      s->kind = Symbol::TypeSym;
      s->type = t;
      Declare(name, s, at);
    }
    Expect(Tok::Semicolon, ";");
  }
}

const Type* Compiler::ParseTypeName() {
  Token at = Cur();
  // Tested before the lookup, so in a type position this word means the builtin string type even
  // if a script declares the same name. It is not a reserved word, so ExpectIdent would accept it.
  if (AcceptKw("STRING")) return &Builtin().string;
  std::string name = ExpectIdent();
  auto s = Lookup(text::AnsiUpperCase(name));
  if (!s || s->kind != Symbol::TypeSym) ErrorAt("Unknown type \"" + name + "\"", at);
  return s->type;
}

// A name passed in is given to a newly made record, enumeration or array type. An existing type
// reached by name keeps its own. The guard counts nesting, so deeply nested types end in an error
// instead of exhausting the stack.
const Type* Compiler::ParseType(const std::string& name_for_new) {
  Nested depth(*this, "Type nested too deeply");
  Token at = Cur();
  if (IsKw("RECORD")) return ParseRecordType(name_for_new);
  if (Cur().kind == Tok::LParen) return ParseEnumType(name_for_new);
  if (IsKw("ARRAY")) {
    const Type* t = ParseArrayType();
    // The cast is sound because ParseArrayType returns a type it has just created, not a shared
    // builtin one.
    if (!name_for_new.empty() && t->name.empty()) const_cast<Type*>(t)->name = name_for_new;
    return t;
  }
  if (IsKw("SET")) ErrorAt("Set types are not supported", at);
  if (IsKw("PROCEDURE") || IsKw("FUNCTION")) ErrorAt("Procedural types are not supported", at);
  if (IsKw("CLASS")) ErrorAt("Class types are declared in a type section", at);
  return ParseTypeName();
}

const Type* Compiler::ParseRecordType(const std::string& name) {
  ExpectKw("RECORD");
  Type* t = prog_.arena.NewType(TK::Record, name);
  while (!AcceptKw("END")) {
    if (AcceptKw("PUBLIC") || AcceptKw("PRIVATE") || AcceptKw("PUBLISHED")) continue;
    std::vector<std::pair<Token, std::string>> names;
    do {
      Token at = Cur();
      names.push_back({at, ExpectIdent()});
    } while (Accept(Tok::Comma));
    Expect(Tok::Colon, ":");
    const Type* ft = ParseType();
    for (auto& [at, n] : names) {
      // Each field is added before the next is checked, so "A, A: Integer" is refused as well.
      if (t->FieldIndex(n) >= 0) ErrorAt("Field \"" + n + "\" already declared", at);
      t->fields.push_back({n, ft});
    }
    // The semicolon after the last field is optional when "end" follows directly.
    if (!Accept(Tok::Semicolon) && !IsKw("END")) Error("\";\" expected");
  }
  return t;
}

const Type* Compiler::ParseEnumType(const std::string& name) {
  Expect(Tok::LParen, "(");
  Type* t = prog_.arena.NewType(TK::Enum, name);
  do {
    Token at = Cur();
    std::string e = ExpectIdent();
    // The ordinal is the number of names read so far: (Red, Green, Blue) gives 0, 1 and 2.
    int64_t ord = static_cast<int64_t>(t->enum_names.size());
    if (Accept(Tok::Eq)) ErrorAt("Enumeration values with explicit ordinals are not supported", at);
    t->enum_names.push_back(e);
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::Const;
    s->type = t;
    s->value = Value(ord);
    // Values are declared in the surrounding scope rather than inside the type, so two
    // enumerations in one scope cannot share a value name.
    Declare(e, s, at);
  } while (Accept(Tok::Comma));
  Expect(Tok::RParen, ")");
  return t;
}

const Type* Compiler::ParseArrayType() {
  ExpectKw("ARRAY");
  if (AcceptKw("OF")) {
    Type* t = prog_.arena.NewType(TK::DynArray);
    // "array of const" becomes a dynamic array of variants.
    if (AcceptKw("CONST")) t->elem = &Builtin().variant;
    else t->elem = ParseType();
    return t;
  }
  Expect(Tok::LBracket, "[");
  std::vector<std::pair<int64_t, int64_t>> dims;
  do {
    Token at = Cur();
    Expr* lo = ParseSimple();
    if (Accept(Tok::DotDot)) {
      Expr* hi = ParseSimple();
      int64_t l = EvalConstInt(lo, at), h = EvalConstInt(hi, at);
      // Differences taken unsigned: bounds near the ends of the range must not overflow.
      const bool bad =
          h < l ? uint64_t(l) - uint64_t(h) != 1 : uint64_t(h) - uint64_t(l) > 10000000;
      // Bounds 1..0 differ by exactly one and are allowed as an empty array, while 5..3 is
      // refused. Upwards the difference may reach 10000000, so 0..10000000 passes and 0..10000001
      // does not.
      if (bad) ErrorAt("Invalid array bounds", at);
      dims.push_back({l, h});
    } else if (auto* c = dynamic_cast<ConstExpr*>(lo); c && c->type && c->type->kind == TK::Enum) {
      // A dimension given by a single enumeration constant covers the whole enumeration: three
      // names give the bounds 0..2.
      dims.push_back({0, static_cast<int64_t>(c->type->enum_names.size()) - 1});
    } else {
      ErrorAt("\"..\" expected", Cur());
    }
  } while (Accept(Tok::Comma));
  Expect(Tok::RBracket, "]");
  ExpectKw("OF");
  const Type* elem = ParseType();
  // Built from the last dimension inwards out: array[0..1, 0..4] of T first makes 0..4 of T, then
  // 0..1 of that, so the first index selects the outer array.
  for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
    Type* t = prog_.arena.NewType(TK::StaticArray);
    t->elem = elem;
    t->low = it->first;
    t->high = it->second;
    elem = t;
  }
  return elem;
}

void Compiler::ParseConstSection() {
  while (Cur().kind == Tok::Ident && !IsReserved(Cur().upper) &&
         (Peek().kind == Tok::Eq || Peek().kind == Tok::Colon)) {
    Token at = Cur();
    std::string name = ExpectIdent();
    if (Accept(Tok::Colon)) {
      // A typed constant: a read-only variable that holds its value from the program's start.
      const Type* t = ParseType();
      Expect(Tok::Eq, "=");
      Expr* init = ParseTypedConst(t);
      auto s = std::make_shared<Symbol>();
      s->kind = Symbol::Var;
      s->type = t;
      s->read_only = true;
      if (InRoutine()) {
        // Inside a routine the value is a constant of the routine, made fresh at each use.
        s->kind = Symbol::Const;
        s->value = EvalConst(init, at);
      } else {
        s->slot = NewGlobalSlot(t);
        prog_.global_inits.push_back({s->slot, init});
      }
      Declare(name, s, at);
    } else {
      Expect(Tok::Eq, "=");
      Expr* e = ParseExpr();
      auto s = std::make_shared<Symbol>();
      s->kind = Symbol::Const;
      s->type = e->type;
      // The value is evaluated before the name is declared, so inside a routine "N = N + 1" uses
      // the outer N.
      s->value = EvalConst(e, at);
      Declare(name, s, at);
    }
    Expect(Tok::Semicolon, ";");
  }
}

// Follows the type recursively: arrays take a list in parentheses or brackets, records take named
// fields in parentheses, and other values are constant expressions. An array or record written
// this way becomes an ArrayConstExpr whose items are built by the same method.
Expr* Compiler::ParseTypedConst(const Type* t) {
  Token at = Cur();
  if ((t->kind == TK::StaticArray || t->kind == TK::DynArray) &&
      (Cur().kind == Tok::LParen || Cur().kind == Tok::LBracket)) {
    // The closing token must match the opening one, so "(1, 2]" is an error.
    Tok close = Cur().kind == Tok::LParen ? Tok::RParen : Tok::RBracket;
    ++p_;
    auto* a = New<ArrayConstExpr>(at);
    a->type = t;
    if (Cur().kind != close) {
      do {
        a->items.push_back(ParseTypedConst(t->elem));
      } while (Accept(Tok::Comma));
    }
    Expect(close, close == Tok::RParen ? ")" : "]");
    // Bounds 1..3 need 3 - 1 + 1 = 3 values, and the empty array 1..0 needs none, so "()" is
    // accepted for it. A dynamic array takes any number.
    if (t->kind == TK::StaticArray && static_cast<int64_t>(a->items.size()) != t->high - t->low + 1)
      ErrorAt("Array constant has " + std::to_string(a->items.size()) + " elements, " +
                  std::to_string(t->high - t->low + 1) + " expected", at);
    return a;
  }
  if (t->kind == TK::Record && Cur().kind == Tok::LParen) {
    ++p_;
    auto* a = New<ArrayConstExpr>(at);
    a->type = t;
    // Items are kept in the order of the type's fields, whatever order the source uses. Null marks
    // a field that has not been given a value yet.
    a->items.assign(t->fields.size(), nullptr);
    while (Cur().kind != Tok::RParen) {
      Token ft = Cur();
      std::string f = ExpectIdent();
      int i = t->FieldIndex(f);
      if (i < 0) ErrorAt("Unknown field \"" + f + "\"", ft);
      Expect(Tok::Colon, ":");
      a->items[i] = ParseTypedConst(t->fields[i].second);
      if (!Accept(Tok::Semicolon)) break;
    }
    Expect(Tok::RParen, ")");
    // Fields left out get the default value of their type, so no null item remains in the finished
    // node.
    for (size_t i = 0; i < a->items.size(); ++i)
      if (!a->items[i]) a->items[i] = ConstNode(DefaultValue(t->fields[i].second), t->fields[i].second, at);
    return a;
  }
  Expr* e = Coerce(ParseExpr(), t, at);
  // The converted value is folded into a single constant node, so an expression that is not
  // constant is refused here, at compile time.
  return ConstNode(EvalConst(e, at), t, at);
}

void Compiler::ParseVarSection(BlockStmt* init) {
  bool first = true;
  // The section goes on while a name is followed by ":" or ","; "x := 1" after it is a statement.
  while (Cur().kind == Tok::Ident && !IsReserved(Cur().upper) &&
         (Peek().kind == Tok::Colon || Peek().kind == Tok::Comma ||
          (first && (Peek().kind == Tok::Assign || Peek().kind == Tok::Eq)))) {
    // Only the entry right after "var" may leave out its type, because a later "x := 1" could not
    // be told from an assignment.
    first = false;
    std::vector<std::pair<Token, std::string>> names;
    do {
      Token at = Cur();
      names.push_back({at, ExpectIdent()});
    } while (Accept(Tok::Comma));
    const Type* t = nullptr;
    Expr* value = nullptr;
    Token at = Cur();
    if (Accept(Tok::Colon)) t = ParseType();
    if (Cur().kind == Tok::Eq || Cur().kind == Tok::Assign) {
      ++p_;
      if (names.size() != 1) Error("Only one variable can be initialized");
      // Parsed before the variable is declared, so in a routine "var X := X" reads the outer X.
      value = ParseExpr();
      if (!t) {
        t = value->type;
        // Nil fits many types, so it gives nothing to infer a variable's type from.
        if (t->kind == TK::Nil) ErrorAt("The type of the variable cannot be inferred", at);
      }
      value = Coerce(value, t, at);
    }
    if (!t) Error("\":\" expected");
    // A value implies exactly one name, as checked above, so the expression node is placed in the
    // tree only once.
    for (auto& [tok, n] : names) {
      auto s = NewVariable(n, t, tok);
      if (value) {
        if (!init) ErrorAt("Initialized variables are not supported here", tok);
        // The initializer becomes an ordinary assignment, run each time the block that receives it
        // runs.
        init->body.push_back(NewAssign(VariableExpr(*s, tok), value, tok));
      }
    }
    Expect(Tok::Semicolon, ";");
  }
}

// A missing list and "()" both give an empty result. Names in one group share their type, their
// passing mode and any default.
std::vector<Param> Compiler::ParseParams() {
  std::vector<Param> out;
  if (!Accept(Tok::LParen)) return out;
  if (Accept(Tok::RParen)) return out;
  do {
    bool is_var = false, is_const = false;
    // "out" is handled exactly like "var"; nothing keeps the two apart afterwards.
    if (AcceptKw("VAR") || AcceptKw("OUT")) is_var = true;
    else if (AcceptKw("CONST")) is_const = true;
    std::vector<std::string> names;
    do {
      names.push_back(ExpectIdent());
    } while (Accept(Tok::Comma));
    Expect(Tok::Colon, ":");
    const Type* t;
    if (IsKw("ARRAY")) t = ParseArrayType();
    else t = ParseTypeName();
    Value def;
    bool has_def = false;
    if (Cur().kind == Tok::Eq) {
      Token at = Cur();
      ++p_;
      if (is_var) ErrorAt("A var parameter cannot have a default", at);
      // The default is converted to the parameter's type and evaluated once, at compile time, not
      // at each call.
      def = EvalConst(Coerce(ParseExpr(), t, at), at);
      has_def = true;
    }
    for (auto& n : names) {
      Param p;
      p.name = n;
      p.type = t;
      p.is_var = is_var;
      p.is_const = is_const;
      p.has_default = has_def;
      p.def = def;
      out.push_back(std::move(p));
    }
  } while (Accept(Tok::Semicolon));
  Expect(Tok::RParen, ")");
  // Once one parameter has a default, those after it need one too: (A: Integer = 1; B: Integer) is
  // refused. Arguments can therefore only be left out from the end of a call.
  bool seen_default = false;
  for (auto& p : out) {
    if (p.has_default) seen_default = true;
    else if (seen_default) Error("Parameter \"" + p.name + "\" needs a default value");
  }
  return out;
}

// Reads directives for as long as they come, each closed by its own semicolon. The in_class flag
// separates the words for methods in a class body from "forward", which belongs to routines
// outside one.
void Compiler::ParseDirectives(FuncDecl* fn, bool in_class) {
  for (;;) {
    if (Cur().kind != Tok::Ident) return;
    const std::string& u = Cur().upper;
    if (u == "FORWARD" && !in_class) fn->forward = true;
    else if (u == "VIRTUAL" && in_class) fn->is_virtual = true;
    else if (u == "DYNAMIC" && in_class) fn->is_virtual = true;
    else if (u == "OVERRIDE" && in_class) fn->is_override = true;
    else if (u == "ABSTRACT" && in_class) fn->is_abstract = true;
    else if (u == "REINTRODUCE" && in_class) fn->is_reintroduce = true;
    else if (u == "OVERLOAD" || u == "STDCALL" || u == "REGISTER" || u == "CDECL" || u == "INLINE") {
    } else {
      // The word is left unread, because it may begin the next member, declaration or statement.
      return;
    }
    ++p_;
    Expect(Tok::Semicolon, ";");
  }
}

// Finds or creates the FuncDecl for a heading, then parses the body unless the heading is only a
// forward declaration. Method bodies fill a FuncDecl made by ParseClassBody; other routines reuse
// one from a forward declaration or get a new one.
void Compiler::ParseRoutine() {
  Nested depth(*this, "Routine nested too deeply");
  Token at = Cur();
  bool is_class_method = AcceptKw("CLASS");
  FuncKind kind = IsKw("FUNCTION") ? FuncKind::Function
                  : IsKw("CONSTRUCTOR") ? FuncKind::Constructor
                  : IsKw("DESTRUCTOR") ? FuncKind::Destructor : FuncKind::Procedure;
  ++p_;
  bool nested = InRoutine();
  if (nested && (kind == FuncKind::Constructor || kind == FuncKind::Destructor || is_class_method))
    ErrorAt("Only procedures and functions can be nested", at);
  Token name_tok = Cur();
  std::string name = ExpectIdent();
  FuncDecl* fn = nullptr;
  ClassInfo* cls = nullptr;
  if (nested && Cur().kind == Tok::Dot) ErrorAt("Method bodies cannot be nested", name_tok);
  if (Accept(Tok::Dot)) {
    // A method body: Class.Method
    auto s = Lookup(text::AnsiUpperCase(name));
    if (!s || s->kind != Symbol::TypeSym || s->type->kind != TK::Class || s->type->cls->is_host)
      ErrorAt("Unknown class \"" + name + "\"", name_tok);
    cls = s->type->cls;
    Token mt = Cur();
    std::string mname = ExpectIdent();
    // Only methods declared in this class are searched; an inherited method must be declared again
    // before it can have a body here.
    for (auto* m : cls->methods)
      if (text::AnsiSameText(m->name, mname)) fn = m;
    if (!fn) ErrorAt("Method \"" + mname + "\" is not declared in " + cls->name, mt);
    if (fn->defined) ErrorAt("Method \"" + mname + "\" already implemented", mt);
    if (fn->is_abstract) ErrorAt("Abstract method \"" + mname + "\" cannot have a body", mt);
    if (fn->kind != kind || fn->is_class_method != is_class_method)
      ErrorAt("Method \"" + mname + "\" does not match its declaration", mt);
    // The body's heading may leave out the parameter list. If present it must agree in count, type
    // and var mode, but its names are dropped: the body is bound to the names in the class
    // declaration.
    if (Cur().kind == Tok::LParen) {
      std::vector<Param> ps = ParseParams();
      if (ps.size() != fn->params.size()) ErrorAt("Parameters differ from the declaration", mt);
      for (size_t i = 0; i < ps.size(); ++i)
        if (ps[i].type != fn->params[i].type || ps[i].is_var != fn->params[i].is_var)
          ErrorAt("Parameters differ from the declaration", mt);
    }
    if (Accept(Tok::Colon)) {
      const Type* rt = ParseTypeName();
      // Types are compared by address. A procedure has a null result, so giving one here is an
      // error as well.
      if (rt != fn->result) ErrorAt("Result type differs from the declaration", mt);
    }
  } else {
    std::string u = text::AnsiUpperCase(name);
    // A forward declaration is completed only in the scope that holds it; a routine of the same
    // name further out is hidden, not completed.
    SymbolMap& home = scopes_.empty() ? prog_.globals : scopes_.back();
    auto prev = home.find(u);
    std::vector<Param> ps = ParseParams();
    const Type* rt = nullptr;
    if (kind == FuncKind::Function) {
      Expect(Tok::Colon, ":");
      rt = ParseTypeName();
    }
    // If the earlier routine already has a body, the other branch is taken and Declare reports the
    // duplicate name.
    if (prev != home.end() && prev->second->kind == Symbol::Func &&
        !prev->second->fn->defined) {
      fn = prev->second->fn;  // the body of a forward declaration
      // The list may be left out here too. The parameters stored with the forward declaration stay
      // in force, and the ones just parsed serve only for this count.
      if (fn->params.size() != ps.size() && !ps.empty())
        ErrorAt("Parameters differ from the forward declaration", name_tok);
    } else {
      if (kind == FuncKind::Constructor || kind == FuncKind::Destructor || is_class_method)
        ErrorAt("Class name expected", name_tok);
      fn = prog_.arena.NewFunc();
      fn->name = name;
      fn->kind = kind;
      // A root routine has level 0, and each step of nesting adds one.
      fn->level = nested ? cur_fn_->level + 1 : 0;
      fn->params = std::move(ps);
      fn->result = rt;
      fn->line = name_tok.line;
      fn->col = name_tok.col;
      // Slot 0 is reserved even where there is no Self, so parameters start at slot 1 in methods
      // and plain routines alike.
      fn->slot_types.push_back(&Builtin().variant);
      for (auto& p : fn->params) fn->slot_types.push_back(p.type);
      if (rt) {
        fn->result_slot = static_cast<int>(fn->slot_types.size());
        fn->slot_types.push_back(rt);
      }
      auto s = std::make_shared<Symbol>();
      s->kind = Symbol::Func;
      s->fn = fn;
      // Declared before the body is parsed, so that the body can find the routine by name and call
      // it.
      Declare(name, s, name_tok);
    }
  }
  Expect(Tok::Semicolon, ";");
  ParseDirectives(fn, false);
  // The flag is cleared because the later body reuses this same FuncDecl; if it stayed set, that
  // body's heading would return here too. CheckUnsatisfied watches the entry until a body marks it
  // as defined.
  if (fn->forward && !fn->defined && !cls) {
    declared_.push_back(fn);
    fn->forward = false;
    return;
  }
  // The enclosing method's class is put back afterwards, so the rest of that method still compiles
  // with its own Self.
  ClassInfo* outer_class = cur_class_;
  cur_class_ = cls;  // a nested routine has no Self of its own
  ParseRoutineBody(fn);
  cur_class_ = outer_class;
}

void Compiler::ParseRoutineBody(FuncDecl* fn) {
  // A nested routine sees the names of the routines around it and reaches their variables
  // through the frame link in its slot 0.
  struct Reset {
    Compiler& c;
    FuncDecl* fn;
    size_t scopes, base;
    int loops;
    // Runs on normal return and when an error throws, so the enclosing routine gets its state
    // back. Shrinking scopes_ also drops scopes opened inside the body.
    ~Reset() {
      c.cur_fn_ = fn;
      c.scopes_.resize(scopes);
      c.fn_scope_base_ = base;
      c.loop_depth_ = loops;
    }
  } reset{*this, cur_fn_, scopes_.size(), fn_scope_base_, loop_depth_};
  cur_fn_ = fn;
  // Taken before the new scope is added, so it is that scope's index; the search for unused
  // variables below depends on this.
  fn_scope_base_ = scopes_.size();
  // Loops of the enclosing routine do not count as loops of a nested one.
  loop_depth_ = 0;
  scopes_.emplace_back();
  Token at = Cur();
  if (cur_class_) {
    // Entered before the parameters and without Declare, so a parameter named Self is then refused
    // as a duplicate.
    auto self = std::make_shared<Symbol>();
    self->kind = Symbol::Var;
    self->global = false;
    self->level = fn->level;
    self->slot = 0;
    self->type = fn->is_class_method ? cur_class_->ref_type : cur_class_->type;
    scopes_.back()["SELF"] = self;
    fn->slot_types[0] = self->type;
  }
  for (size_t i = 0; i < fn->params.size(); ++i) {
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::Var;
    s->global = false;
    s->level = fn->level;
    // Matches the order in which the slot types were added with the heading: the first parameter
    // is slot 1.
    s->slot = 1 + static_cast<int>(i);
    s->type = fn->params[i].type;
    s->by_ref = fn->params[i].is_var;
    s->read_only = fn->params[i].is_const;
    Declare(fn->params[i].name, s, at);
  }
  if (fn->result) {
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::Var;
    s->global = false;
    s->level = fn->level;
    s->slot = fn->result_slot;
    s->type = fn->result;
    // The result is an ordinary local under this name, so a local declaration of Result in the
    // body is refused as a duplicate.
    scopes_.back()["RESULT"] = s;
  }
  // Collects variable initializers while the declarations are read, because the body's own block
  // does not exist yet.
  auto* init = New<BlockStmt>(at);
  for (;;) {
    if (AcceptKw("VAR")) ParseVarSection(init);
    else if (AcceptKw("CONST")) ParseConstSection();
    else if (AcceptKw("TYPE")) ParseTypeSection();
    else if (IsKw("PROCEDURE") || IsKw("FUNCTION")) ParseRoutine();
    else break;
  }
  fn->defined = true;  // from here on the routine may call itself
  BlockStmt* body = ParseCompound();
  Expect(Tok::Semicolon, ";");
  if (!init->body.empty()) {
    // Initializers go in front, so each variable has its value before the first statement of the
    // body runs.
    init->body.insert(init->body.end(), body->body.begin(), body->body.end());
    body = init;
  }
  fn->body = body;
  fn->Seal();
  // Must follow the assignment of fn->body, since the check answers false for a routine without
  // one.
  fn->shares_value_params = WritesOnlyOwnLocals(*fn);
  // Looks only at the routine's outermost scope. Slots up to the parameter count are Self, the
  // frame link and parameters, which get no hint, and neither does the result.
  for (const auto& [n, s] : scopes_[fn_scope_base_])
    if (s->kind == Symbol::Var && !s->global && !s->used && s->slot > static_cast<int>(fn->params.size()) &&
        s->slot != fn->result_slot && n != "SELF")
      Note(CompileMessage::kHint, "Variable \"" + s->name + "\" declared but never used", s->line, s->col, at.file);
}

// Runs after the last root item, so a body may come anywhere later in the text than its
// declaration. Abstract and native routines need none. The first one missing, in order of
// declaration, stops the compile.
void Compiler::CheckUnsatisfied() {
  for (FuncDecl* f : declared_)
    if (!f->defined && !f->is_abstract && !f->native) {
      CompileMessage m;
      m.kind = CompileMessage::kError;
      m.line = f->line;
      m.col = f->col;
      m.text = f->owner ? "Method \"" + f->owner->name + "." + f->name + "\" is not implemented"
                        : "Unsatisfied forward declaration \"" + f->name + "\"";
      prog_.messages.push_back(m);
      throw CompileStop{};
    }
}

}  // namespace se
