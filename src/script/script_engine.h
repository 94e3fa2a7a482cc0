#pragma once
// TScriptEngine: one compiled script program over our interpreter, with every registered script
// unit, compile logging and timing, and cached handlers (TScriptMethod) through which the rest
// of the system calls a script function with named parameters. An engine is never shared
// between scripts. UI thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>

#include "core/ref.h"
#include "platform/scriptengine/value.h"

namespace se {
class Engine;
class FunctionCall;
class Program;
}  // namespace se

namespace reach {
class Guard;
}

namespace tw::core {
class ILoger;
}

namespace tw::script {

// The unqualified name of a program class ("TRpCellWraper" for tw::model::TRpCellWraper).
std::string ClassNameOf(const std::type_info& type);

// The handler of one script function: parameters set by name, the call, var parameters read
// back. Valid until the engine compiles again or is freed.
class TScriptMethod {
 public:
  // name: the function's name as it was asked for (failures name it so).
  TScriptMethod(std::unique_ptr<se::FunctionCall> call, std::string name);
  ~TScriptMethod();
  // Raises when the function has no such parameter, except for the name "option".
  void SetParam(const std::string& name, const se::Value& value);
  // A script object of the class (a synonym the units declare is followed) over the program
  // object; nothing for no object. An unknown class raises
  // "Unable to register external object of type "<name>". Class not found".
  void SetObjectParam(const std::string& name, void* object, const std::string& className);
  // The same for a typed object, whose own class serves when no class name is given (its
  // dynamic type's name, which the units' synonyms lead to a script class).
  template <class T>
  void SetObjectParam(const std::string& name, T* object, const std::string& className = {}) {
    if (!object) return;
    SetObjectParam(name, static_cast<void*>(object), className.empty() ? ClassNameOf(typeid(*object)) : className);
  }
  // Raises when the function has no such parameter.
  se::Value GetParam(const std::string& name) const;
  bool HasParam(const std::string& name) const;
  // Calls the function. A failure whose message is neither empty nor "cancel" raises
  // core::Exception "运行脚本事件(<function>)出现异常：\r\n<message>"; those two end quietly
  // with an unassigned result.
  se::Value RunScriptEvent();
  // Whether the last run ended by "cancel" or an empty failure: what it left in its var
  // parameters was never meant to be taken.
  bool Cancelled() const { return Cancelled_; }

 private:
  std::unique_ptr<se::FunctionCall> Call_;
  std::string Name_;
  bool Cancelled_ = false;
};

class TScriptEngine {
 public:
  TScriptEngine();
  ~TScriptEngine();
  TScriptEngine(const TScriptEngine&) = delete;
  TScriptEngine& operator=(const TScriptEngine&) = delete;

  // Replaces the program; true when it compiled without errors. The compile lines go to
  // LogOutput when one is attached.
  bool Compile(const std::string& text);
  // Runs the main block once; nothing without a program.
  void Run();
  // The handler of a script function (any case); none without a program or such a function.
  // Answers, misses included, are cached until the next compile.
  TScriptMethod* GetMethod(const std::string& name);
  // The object scripts reach as their context (the task for task scripts).
  void SetContext(void* context);
  void* Context() const { return Context_; }
  void SetReachGuard(std::shared_ptr<reach::Guard> guard);
  void Log(const std::string& text);
  // The messages of the last compile and run.
  std::string MessagesText() const;

  core::Ref<core::ILoger> LogOutput;
  // Receives Print and PrintLn.
  core::Ref<core::ILoger> PrintOutput;
  // Answers an include directive: true with the text filled when the unit exists.
  std::function<bool(const std::string& name, std::string& text)> OnInclude;

 private:
  void EndProgramIfRunning();
  void ClearMethods();

  std::unique_ptr<se::Engine> Engine_;
  std::unique_ptr<se::Program> Program_;
  std::map<std::string, std::unique_ptr<TScriptMethod>> Methods_;
  void* Context_ = nullptr;
  std::shared_ptr<reach::Guard> Guard_;
};

}  // namespace tw::script
