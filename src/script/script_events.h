#pragma once
// TScriptEvent: an event script of a manager, compiled once and kept with its begun program so
// that its global variables live as long as the manager. It hands out the handlers of its
// functions.
#include <memory>
#include <string>

namespace tw::script {

class TScriptEngine;
class TScriptMethod;
class TScriptMgr;

class TScriptEvent {
 public:
  // Compiles the text with the manager's context and include rule, logging the compile lines
  // to the process log; raises core::Exception "编译错误!" when it does not compile.
  TScriptEvent(const std::string& text, const std::string& name, const TScriptMgr& manager);
  ~TScriptEvent();
  const std::string& Name() const { return Name_; }
  // The handler of the named function; none when the script has no such function.
  TScriptMethod* RunEvent(const std::string& function);

 private:
  std::unique_ptr<TScriptEngine> Engine_;
  std::string Name_;
};

}  // namespace tw::script
