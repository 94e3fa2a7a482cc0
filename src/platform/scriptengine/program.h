#pragma once
// The program API: an engine compiles texts into programs; a program runs its main block or
// hands out calls of its functions with parameters set and read by name.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/lexer.h"
#include "platform/scriptengine/value.h"

namespace reach {
class Guard;
}

namespace se {

class Unit;
class Program;
class ProgramImpl;
struct FuncDecl;

// Holds the units every program of this engine sees and the include handler.
class Engine {
 public:
  Engine();
  ~Engine();
  // Units are resolved when the next program is compiled; a unit may be shared by engines.
  void AddUnit(std::shared_ptr<Unit> unit);
  void SetIncludeHandler(IncludeHandler h) { include_ = std::move(h); }
  // Always gives a program; check HasErrors() and messages().
  std::unique_ptr<Program> Compile(const std::string& text);

 private:
  std::vector<std::shared_ptr<Unit>> units_;
  IncludeHandler include_;
};

// One call of a script function: set parameters, call, read var parameters and the result.
class FunctionCall {
 public:
  FunctionCall(Program& prog, const FuncDecl& fn);
  ~FunctionCall();
  const std::string& name() const;
  bool HasParam(const std::string& name) const;
  // Raises ScriptException when the function has no such parameter; the value is converted
  // to the parameter's type.
  void SetParam(const std::string& name, const Value& v);
  // A script object of class class_name over obj (not owned) for the next call only: once that
  // call is over, the script object (kept in a global, say) raises instead of reaching obj.
  // Raises when the class is unknown.
  void SetObjectParam(const std::string& name, void* obj, const std::string& class_name);
  Value GetParam(const std::string& name) const;
  // The same by position, for callers that look a name up once (-1 when missing).
  int ParamIndexOf(const std::string& name) const;
  void SetParamAt(int index, const Value& v);
  const Value& GetParamAt(int index) const;
  // The external object of an object parameter (after the call: what the script left in a var
  // parameter); nullptr for nil or a script-only object.
  void* GetParamObject(const std::string& name) const;
  // Calls the function; a script exception that the script does not handle is raised as
  // ScriptException (native exceptions pass unchanged). Var parameters are read back after.
  Value Call();

 private:
  int Index(const std::string& name) const;
  Program& prog_;
  const FuncDecl& fn_;
  std::vector<Value> args_;
  std::shared_ptr<const void> handed_;  // the life of the objects handed to the next call
};

class Program {
 public:
  explicit Program(std::unique_ptr<ProgramImpl> impl);
  ~Program();
  const std::vector<CompileMessage>& messages() const;
  bool HasErrors() const;

  // Begin, run the main block, end. False when the run ended by an exception; its message and
  // position are added to messages() and kept in last_error().
  bool Execute();
  // Begin makes the globals (type defaults and typed constants) without running the main block.
  void Begin();
  bool RunMain();
  void End();
  bool running() const;
  const std::string& last_error() const { return last_error_; }

  void SetUserObject(void* obj);
  void* user_object() const;
  // The gate's guard of what the program's host calls do (none: not asked).
  void SetReachGuard(std::shared_ptr<reach::Guard> guard);
  // Receives Print (newline false) and PrintLn (newline true).
  void SetPrintOutput(std::function<void(const std::string&, bool)> out);

  // The function of that name (case-insensitive); nullptr when there is none or the program
  // has errors. Begins the program when needed.
  std::unique_ptr<FunctionCall> FindFunction(const std::string& name);
  // A global variable's value (Unassigned when unknown or not begun).
  Value GetGlobal(const std::string& name) const;

  ProgramImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<ProgramImpl> impl_;
  std::string last_error_;
};

}  // namespace se
