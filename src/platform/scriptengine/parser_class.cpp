// Class declarations: fields, methods, properties, forward declarations and class references.
#include "platform/scriptengine/parser.h"
#include "platform/scriptengine/program_impl.h"
#include "platform/text/gbk.h"

namespace se {

// Handles "class of T", the forward form "class;" and a full declaration. The closing semicolon is
// left for ParseTypeSection in each case.
void Compiler::ParseClassType(const std::string& name, const Token& at) {
  ExpectKw("CLASS");
  std::string u = text::AnsiUpperCase(name);
  if (AcceptKw("OF")) {
    Token ct = Cur();
    const Type* t = ParseTypeName();
    if (t->kind != TK::Class) ErrorAt("Class type expected", ct);
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::TypeSym;
    s->type = t->cls->ref_type;
    Declare(name, s, at);
    return;
  }
  // A forward declaration made earlier is completed here.
  ClassInfo* c = nullptr;
  // Only a class still marked is_forward is picked up. For a finished class of the same name c
  // stays null, and at root level Declare then reports the duplicate.
  if (auto it = prog_.globals.find(u); it != prog_.globals.end() &&
      it->second->kind == Symbol::TypeSym && it->second->type->kind == TK::Class &&
      it->second->type->cls->is_forward) {
    c = it->second->type->cls;
  }
  if (Cur().kind == Tok::Semicolon) {
    if (c) ErrorAt("Class \"" + name + "\" already declared", at);
    // TObject is a provisional parent; the full declaration sets the real one on this same
    // ClassInfo, so types that already point to it see the completed class.
    c = prog_.arena.NewClass(name, const_cast<ClassInfo*>(Roots().tobject));
    c->is_forward = true;
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::TypeSym;
    s->type = c->type;
    Declare(name, s, at);
    return;
  }
  ClassInfo* parent = const_cast<ClassInfo*>(Roots().tobject);
  if (Accept(Tok::LParen)) {
    Token pt = Cur();
    const Type* pt_type = ParseTypeName();
    if (pt_type->kind != TK::Class) ErrorAt("Class type expected", pt);
    parent = pt_type->cls;
    // A forward class has no members to inherit yet. This also stops a forward-declared class from
    // naming itself as its parent, since its flag is cleared only further down.
    if (parent->is_forward) ErrorAt("Class \"" + parent->name + "\" is not yet completely defined", pt);
    Expect(Tok::RParen, ")");
  }
  // The name is declared before the body is parsed, so fields and methods can mention their own
  // class.
  if (!c) {
    c = prog_.arena.NewClass(name, parent);
    auto s = std::make_shared<Symbol>();
    s->kind = Symbol::TypeSym;
    s->type = c->type;
    Declare(name, s, at);
  }
  c->parent = parent;
  c->is_forward = false;
  if (Cur().kind == Tok::Semicolon) {  // class(TBase); with no members
    // An empty string means success; otherwise the text is reported at the class name.
    std::string err = FinishClass(c);
    if (!err.empty()) ErrorAt(err, at);
    return;
  }
  ParseClassBody(c);
  std::string err = FinishClass(c);
  if (!err.empty()) ErrorAt(err, at);
  // Property accessors may name members declared after the property.
  for (auto& p : c->props) {
    // Sets either the field index or the method for one accessor; an accessor that was not given
    // leaves both untouched.
    auto resolve = [&](const std::string& acc, bool write, int& field, FuncDecl*& fn) {
      if (acc.empty()) return;
      // A property with an index specifier skips fields, because only a method can receive the
      // index value.
      if (const FieldInfo* f = c->FindField(acc); f && !p.has_index) {
        if (f->type != p.type && !Assignable(f->type, p.type))
          ErrorAt("Field \"" + acc + "\" does not match the property type", at);
        field = f->index;
        return;
      }
      FuncDecl* m = c->FindMethod(acc);
      if (!m) ErrorAt("Unknown accessor \"" + acc + "\" of property " + p.name, at);
      // For Cells[X, Y: Integer] a getter needs two parameters and a setter three, the last for
      // the new value. An index specifier adds one to each.
      size_t want = p.index_params.size() + (p.has_index ? 1 : 0) + (write ? 1 : 0);
      if (m->params.size() != want || (!write && !m->result))
        ErrorAt("Accessor \"" + acc + "\" does not match property " + p.name, at);
      fn = m;
    };
    resolve(p.read_name, false, p.read_field, p.getter);
    resolve(p.write_name, true, p.write_field, p.setter);
  }
}

void Compiler::ParseClassBody(ClassInfo* c) {
  while (!AcceptKw("END")) {
    // Without this test a text that stops inside the class would be reported as a missing
    // identifier.
    if (Cur().kind == Tok::End) Error("\"end\" expected");
    // Visibility words are consumed and nothing about them is stored in the class.
    if (AcceptKw("PRIVATE") || AcceptKw("PROTECTED") || AcceptKw("PUBLIC") ||
        AcceptKw("PUBLISHED"))
      continue;
    if (IsKw("STRICT")) {
      ++p_;
      continue;
    }
    bool is_class = false;
    if (IsKw("CLASS") && (Peek().upper == "FUNCTION" || Peek().upper == "PROCEDURE")) {
      ++p_;
      is_class = true;
    }
    if (IsKw("PROCEDURE") || IsKw("FUNCTION") || IsKw("CONSTRUCTOR") || IsKw("DESTRUCTOR")) {
      FuncKind kind = IsKw("FUNCTION") ? FuncKind::Function
                      : IsKw("CONSTRUCTOR") ? FuncKind::Constructor
                      : IsKw("DESTRUCTOR") ? FuncKind::Destructor : FuncKind::Procedure;
      ++p_;
      Token nt = Cur();
      std::string name = ExpectIdent();
      // Only this class's own methods are compared, so an inherited name can be repeated, as an
      // override must. Within one class a name stands for a single method.
      for (auto* m : c->methods)
        if (text::AnsiSameText(m->name, name)) ErrorAt("Method \"" + name + "\" already declared", nt);
      if (c->FindField(name)) ErrorAt("Name \"" + name + "\" already declared", nt);
      FuncDecl* fn = prog_.arena.NewFunc();
      fn->name = name;
      fn->kind = kind;
      fn->is_class_method = is_class;
      fn->owner = c;
      fn->line = nt.line;
      fn->col = nt.col;
      fn->params = ParseParams();
      if (kind == FuncKind::Function) {
        Expect(Tok::Colon, ":");
        fn->result = ParseTypeName();
      }
      Expect(Tok::Semicolon, ";");
      ParseDirectives(fn, true);
      if (fn->is_override) {
        // The parent was set before the body is parsed, so inherited methods can be found here. A
        // negative vindex means the method is not virtual.
        FuncDecl* inh = c->parent ? c->parent->FindMethod(name) : nullptr;
        if (!inh || inh->vindex < 0)
          ErrorAt("No virtual method \"" + name + "\" to override", nt);
      }
      // The slot order is Self, parameters, result, and ParseRoutineBody relies on it when it
      // binds names. A function with two parameters has its result in slot 3.
      fn->slot_types.push_back(is_class ? c->ref_type : c->type);
      for (auto& p : fn->params) fn->slot_types.push_back(p.type);
      if (fn->result) {
        fn->result_slot = static_cast<int>(fn->slot_types.size());
        fn->slot_types.push_back(fn->result);
      }
      c->methods.push_back(fn);
      // Registered so that CheckUnsatisfied can report the method if no body follows by the end of
      // the text.
      declared_.push_back(fn);
      continue;
    }
    if (AcceptKw("PROPERTY")) {
      PropInfo p;
      Token nt = Cur();
      p.name = ExpectIdent();
      if (Accept(Tok::LBracket)) {
        // Groups are flattened in order: [X, Y: Integer; S: string] gives three index parameters,
        // the first two sharing a type.
        do {
          std::vector<std::string> names;
          AcceptKw("CONST");
          do {
            names.push_back(ExpectIdent());
          } while (Accept(Tok::Comma));
          Expect(Tok::Colon, ":");
          const Type* t = ParseTypeName();
          for (auto& n : names) {
            Param ip;
            ip.name = n;
            ip.type = t;
            p.index_params.push_back(ip);
          }
        } while (Accept(Tok::Semicolon));
        Expect(Tok::RBracket, "]");
      }
      Expect(Tok::Colon, ":");
      p.type = ParseTypeName();
      if (AcceptKw("INDEX")) {
        Token it = Cur();
        p.has_index = true;
        p.index_value = EvalConstInt(Coerce(ParseExpr(), &Builtin().integer, it), it);
      }
      // Only the accessor names are kept here; ParseClassType resolves them once all members are
      // known.
      if (AcceptKw("READ")) p.read_name = ExpectIdent();
      if (AcceptKw("WRITE")) p.write_name = ExpectIdent();
      if (p.read_name.empty() && p.write_name.empty())
        ErrorAt("Property \"" + p.name + "\" needs read or write access", nt);
      Expect(Tok::Semicolon, ";");
      if (AcceptKw("DEFAULT")) {
        if (p.index_params.empty()) ErrorAt("Only an indexed property can be the default", nt);
        p.is_default = true;
        Expect(Tok::Semicolon, ";");
      }
      c->props.push_back(std::move(p));
      continue;
    }
    // fields
    std::vector<std::pair<Token, std::string>> names;
    do {
      Token ft = Cur();
      names.push_back({ft, ExpectIdent()});
    } while (Accept(Tok::Comma));
    Expect(Tok::Colon, ":");
    const Type* t = ParseType();
    for (auto& [ft, n] : names) {
      // Fields are added one at a time, so a name repeated within the same list is caught too, and
      // the error points at the repeated name.
      for (auto& f : c->fields)
        if (text::AnsiSameText(f.name, n)) ErrorAt("Field \"" + n + "\" already declared", ft);
      c->fields.push_back({n, t, 0});
    }
    // Unlike in a record, the semicolon is required even before "end".
    Expect(Tok::Semicolon, ";");
  }
}

}  // namespace se
