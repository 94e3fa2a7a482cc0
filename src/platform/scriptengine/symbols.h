#pragma once
// Names the compiler resolves: variables, constants, types, routines and built-ins.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/scriptengine/types.h"

namespace se {

struct BuiltinFunc;

struct Symbol {
  enum Kind { Var, Const, TypeSym, Func, Builtin } kind = Var;
  const Type* type = nullptr;  // of the variable or constant; the type itself for TypeSym
  int slot = -1;
  bool global = true;
  int level = 0;           // locals: the nesting level of the routine that owns the slot
  bool by_ref = false;     // var parameter
  bool read_only = false;  // typed constants and const parameters
  Value value;             // constants
  FuncDecl* fn = nullptr;
  const BuiltinFunc* builtin = nullptr;
  bool used = false;  // referenced after its declaration (for the unused-variable hint)
  int line = 0, col = 0;
  std::string name;  // as declared
};

using SymbolMap = std::unordered_map<std::string, std::shared_ptr<Symbol>>;

// Built-in type names, root classes and constants (True, False, Null, ...), upper-cased.
const SymbolMap& SystemSymbols();

}  // namespace se
