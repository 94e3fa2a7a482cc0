#pragma once
// The compiled program behind the public Program handle.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scriptengine/ast.h"
#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/symbols.h"
#include "platform/text/reach_gate.h"

namespace se {

class Unit;
class Program;

class ProgramImpl {
 public:
  std::vector<CompileMessage> messages;
  std::vector<std::unique_ptr<Node>> nodes;
  DeclArena arena;
  BlockStmt* main = nullptr;
  std::vector<const Type*> global_types;
  std::vector<std::pair<int, Expr*>> global_inits;  // typed constants, set when the program begins
  SymbolMap globals;
  std::vector<std::shared_ptr<Unit>> units;          // kept alive with the program
  std::vector<const SymbolMap*> unit_maps;           // in unit order
  std::unique_ptr<Exec> exec;                        // present while begun
  void* user_object = nullptr;
  // Installed around every host routine the program calls: what the call does on the machine
  // is asked of it.
  std::shared_ptr<reach::Guard> guard;
  std::function<void(const std::string&, bool)> print;
  Program* owner = nullptr;

  // Unit names first, then synonyms followed to their class.
  const ClassInfo* FindClass(const std::string& name) const;
  std::shared_ptr<Symbol> FindSymbol(const std::string& upper) const;
};

}  // namespace se
