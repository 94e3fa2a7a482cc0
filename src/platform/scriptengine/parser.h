#pragma once
// The compiler: a recursive-descent parser that resolves every name while it builds the tree.
// A text is root items in any order (uses, type, const, var, routines, method bodies and
// statements of the main block); the first error stops the compile.
#include <memory>
#include <string>
#include <vector>

#include "platform/scriptengine/ast.h"
#include "platform/scriptengine/lexer.h"
#include "platform/scriptengine/symbols.h"

namespace se {

class ProgramImpl;

constexpr int kMaxNesting = 256;

class Compiler {
 public:
  Compiler(ProgramImpl& prog, IncludeHandler include) : prog_(prog), include_(std::move(include)) {}
  // Fills the program; false when an error was reported.
  bool Compile(const std::string& text);

 private:
  // tokens
  const Token& Cur() const { return toks_[p_]; }
  const Token& Peek(int k = 1) const { return toks_[std::min(p_ + k, toks_.size() - 1)]; }
  bool IsKw(const char* upper) const { return Cur().kind == Tok::Ident && Cur().upper == upper; }
  bool AcceptKw(const char* upper);
  void ExpectKw(const char* upper);
  bool Accept(Tok k);
  void Expect(Tok k, const char* what);
  std::string ExpectIdent();
  bool IsReserved(const std::string& upper) const;
  [[noreturn]] void Error(const std::string& msg) const { ErrorAt(msg, Cur()); }
  [[noreturn]] void ErrorAt(const std::string& msg, const Token& t) const;
  void Note(CompileMessage::Kind kind, const std::string& msg, int line, int col, int file = 0);
  template <class T>
  T* New(const Token& at) {
    auto n = std::make_unique<T>();
    n->line = at.line;
    n->col = at.col;
    n->file = at.file;
    T* raw = n.get();
    nodes_push(std::move(n));
    return raw;
  }
  void nodes_push(std::unique_ptr<Node> n);

  // names
  std::shared_ptr<Symbol> Lookup(const std::string& upper) const;
  std::shared_ptr<Symbol> LookupGlobal(const std::string& upper) const;
  void Declare(const std::string& name, std::shared_ptr<Symbol> sym, const Token& at);
  int NewGlobalSlot(const Type* t);
  int NewLocalSlot(const Type* t);
  std::shared_ptr<Symbol> NewVariable(const std::string& name, const Type* t, const Token& at);
  bool InRoutine() const { return cur_fn_ != nullptr; }

  // declarations (parser_decl.cpp)
  void ParseRootItem(BlockStmt* main);
  void ParseUses();
  void ParseTypeSection();
  void ParseConstSection();
  void ParseVarSection(BlockStmt* init);
  const Type* ParseType(const std::string& name_for_new = "");
  const Type* ParseTypeName();
  const Type* ParseRecordType(const std::string& name);
  const Type* ParseEnumType(const std::string& name);
  const Type* ParseArrayType();
  void ParseClassType(const std::string& name, const Token& at);
  void ParseClassBody(ClassInfo* c);
  void ParseRoutine();
  std::vector<Param> ParseParams();
  void ParseDirectives(FuncDecl* fn, bool in_class);
  void ParseRoutineBody(FuncDecl* fn);
  Value ParseConstValue(const Type* t);
  Expr* ParseTypedConst(const Type* t);
  void CheckUnsatisfied();

  // expressions (parser_expr.cpp)
  Expr* ParseExpr();
  Expr* ParseSimple();
  Expr* ParseTerm();
  Expr* ParseFactor();
  Expr* ParsePrimary();
  Expr* ParsePostfix(Expr* e);
  Expr* ParseIdentifier();
  Expr* ParseMember(Expr* e, const Token& at);
  Expr* ParseClassMember(const ClassInfo* c, Expr* obj, bool implicit_self, bool is_class_ref,
                         const std::string& name, const Token& at);
  Expr* ParseTypeUse(const Type* t, const Token& at);
  Expr* ParseInherited();
  Expr* MakeCall(const FuncDecl* fn, Expr* self, bool implicit_self, bool dispatch, const Token& at);
  std::vector<Expr*> ParseArgs(const FuncDecl* fn, const Token& at, std::vector<int>* copy_out = nullptr);
  Expr* MakeBuiltin(const BuiltinFunc* b, const Token& at);
  Expr* MakeBinary(BinaryExpr::Op op, Expr* l, Expr* r, const Token& at);
  Expr* Fold(Expr* e);
  Value EvalConst(Expr* e, const Token& at);
  // The constant as an integer; a value out of the integer range is a compile error at `at`.
  int64_t EvalConstInt(Expr* e, const Token& at);
  Expr* Coerce(Expr* e, const Type* t, const Token& at);
  bool Assignable(const Type* from, const Type* to) const;
  Expr* ConstNode(const Value& v, const Type* t, const Token& at);

  // statements (parser_stmt.cpp)
  Stmt* ParseStatement();
  BlockStmt* ParseCompound();
  void ParseStatementList(std::vector<Stmt*>& out, std::initializer_list<const char*> ends);
  Stmt* ParseAssignOrCall();
  Stmt* MakeAppend(Expr* target, Expr* sum, const Token& at);
  AssignStmt* NewAssign(Expr* target, Expr* value, const Token& at);
  Expr* VariableExpr(const Symbol& s, const Token& at);
  Expr* OuterVarExpr(const Symbol& s, const Token& at);  // a variable of an enclosing routine
  Stmt* ParseIf();
  Stmt* ParseCase();
  Stmt* ParseFor();
  Stmt* ParseWhile();
  Stmt* ParseRepeat();
  Stmt* ParseTry();
  Stmt* ParseRaise();
  Stmt* ParseInlineVar();
  Stmt* ParseWith();

  ProgramImpl& prog_;
  IncludeHandler include_;
  std::vector<Token> toks_;
  size_t p_ = 0;
  std::vector<std::string> files_;
  std::vector<SymbolMap> scopes_;  // routine and handler scopes, innermost last
  FuncDecl* cur_fn_ = nullptr;
  ClassInfo* cur_class_ = nullptr;  // class of the method being compiled
  int loop_depth_ = 0;
  int nesting_ = 0;  // expression, statement and type nesting, bounded to protect the stack
  // One level of nesting for its scope; past kMaxNesting the compile stops with the message.
  struct Nested {
    Nested(Compiler& c, const char* message) : n(++c.nesting_) {
      if (n > kMaxNesting) {
        --n;
        c.Error(message);
      }
    }
    ~Nested() { --n; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;
    int& n;
  };
  size_t fn_scope_base_ = 0;  // first scope of the routine being compiled
  // "with" subjects, innermost last: the expression that names the object or record.
  struct WithSubject {
    Expr* subject;
    size_t scope_count;  // names declared in scopes from here on hide the subject's members
  };
  std::vector<WithSubject> with_;
  Expr* ResolveWithMember(const Token& at);
  std::vector<FuncDecl*> declared_;  // routines and methods that need a body
};

}  // namespace se
