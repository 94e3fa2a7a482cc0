/*
 * Turns an event named "Object.Function" into a call of a script function. GetScriptEvent reads
 * and compiles the object's script on first use and caches it. CallEvent then pairs the caller's
 * arguments with the declared parameters by position, sets them on the handler, runs it and writes
 * var parameters back into the caller's variables. Each TScriptEvent owns one engine, which takes
 * the manager's context and reach guard when it is built, so both must be set on the manager
 * beforehand. A missing script, declaration or function ends the call quietly with the result
 * unchanged.
 */
#include "script/script_events.h"

#include "core/exception.h"
#include "core/logger.h"
#include "platform/text/gbk.h"
#include "script/script_engine.h"
#include "script/script_mgr.h"
#include "script/support_events.h"

namespace tw::script {
namespace {

bool IsObjectType(const std::string& type) {
  // A type name starting with T is taken for a class, so "TCell" gives true and "string" false.
  // TCellDrawStage is the exception and is passed as a plain value.
  return !type.empty() && (type[0] == 'T' || type[0] == 't') &&
         !text::AnsiSameText(type, "TCellDrawStage");
}

[[noreturn]] void RaiseUnsupportedVar(const std::string& type) {
  throw core::Exception("不支持的脚本变参：" + type);
}

void SetVarParam(TScriptMethod& handler, const TEventParam& param, const TEventArg& arg) {
  const std::string type = text::AnsiLowerCase(param.Type);
  // The declared type and the pointer the caller filled must agree: an integer parameter without
  // IntVar falls through to the exception.
  if (type == "integer" && arg.IntVar)
    handler.SetParam(param.Name, *arg.IntVar);
  else if (type == "boolean" && arg.BoolVar)
    handler.SetParam(param.Name, *arg.BoolVar);
  else if (type == "string" && arg.TextVar)
    handler.SetParam(param.Name, *arg.TextVar);
  else
    RaiseUnsupportedVar(param.Type);
}

// The argument is const, but its pointers lead to the caller's own variables, and those are what
// is written here.
void ReadVarParam(const TScriptMethod& handler, const TEventParam& param, const TEventArg& arg) {
  const std::string type = text::AnsiLowerCase(param.Type);
  const se::Value value = handler.GetParam(param.Name);
  if (type == "integer" && arg.IntVar)
    *arg.IntVar = static_cast<int>(value.AsInt());
  else if (type == "boolean" && arg.BoolVar)
    *arg.BoolVar = value.AsBool();
  else if (type == "string" && arg.TextVar)
    *arg.TextVar = value.AsString();
  else
    RaiseUnsupportedVar(param.Type);
}

}  // namespace

// ---- TScriptEvent

TScriptEvent::TScriptEvent(const std::string& text, const std::string& name,
                           const TScriptMgr& manager)
    : Engine_(std::make_unique<TScriptEngine>()) {
  // Context, guard, log and include handler are set before Compile, which uses them while it
  // builds the program.
  Engine_->SetContext(manager.Context());
  Engine_->SetReachGuard(manager.ReachGuard());
  Engine_->LogOutput = core::Ref<core::ILoger>(core::GetLogger());
  // The include handler keeps a plain pointer, so the manager must outlive the event. Events made
  // by GetScriptEvent meet this, as they sit in the manager's own cache.
  const TScriptMgr* owner = &manager;
  Engine_->OnInclude = [owner](const std::string& unit, std::string& unitText) {
    return owner->IncludeUnit(unit, unitText);
  };
  // Throwing from the constructor means that no event exists without a compiled program.
  // GetScriptEvent catches this and logs it.
  if (!Engine_->Compile(text)) throw core::Exception("编译错误!");
  Name_ = name;
}

TScriptEvent::~TScriptEvent() = default;

TScriptMethod* TScriptEvent::RunEvent(const std::string& function) {
  return Engine_->GetMethod(function);
}

// ---- firing on a manager

TScriptEvent* TScriptMgr::GetScriptEvent(const std::string& name) {
  const std::string key = text::AnsiUpperCase(name);
  auto it = EventCache_.find(key);
  if (it != EventCache_.end()) return it->second.get();
  std::unique_ptr<TScriptEvent> event;
  std::string text;
  if (ReadEventScript(name, text)) {
    try {
      event = std::make_unique<TScriptEvent>(text, name, *this);
    } catch (const std::exception& e) {
      core::GetLogger()->WriteEntry("生成事件" + name + "出错：" + e.what());
    }
  }
  // A null is cached too, so a missing or broken script is not read and compiled again at each
  // firing.
  return EventCache_.emplace(key, std::move(event)).first->second.get();
}

void TScriptMgr::CallEvent(const std::string& data, std::vector<TEventArg>& args,
                           se::Value& result) {
  const size_t dot = data.find('.');
  // "Report.OnPrint" splits into "Report" and "OnPrint". Without a dot the whole text is the event
  // name and the function name is empty.
  const std::string eventName = data.substr(0, dot);
  const std::string function = dot == std::string::npos ? std::string() : data.substr(dot + 1);
  try {
    TScriptEvent* event = GetScriptEvent(eventName);
    if (!event) return;
    const std::vector<TEventParam>* params = GetEventParams(eventName, function);
    if (!params) return;
    TScriptMethod* handler = event->RunEvent(function);
    if (!handler) return;
    LogScriptRun(skEvent, eventName, function);
    // A caller may pass fewer arguments than declared: the rest keep their defaults.
    const size_t count = std::min(params->size(), args.size());
    for (size_t i = 0; i < count; ++i) {
      const TEventParam& param = (*params)[i];
      const TEventArg& arg = args[i];
      // The object test comes before the var test, so a var parameter of a class type is passed as
      // an object and is left out of the reading back below.
      if (IsObjectType(param.Type))
        handler->SetObjectParam(param.Name, arg.Object, arg.ClassName);
      else if (param.IsVar)
        SetVarParam(*handler, param, arg);
      else
        handler->SetParam(param.Name, arg.Value);
    }
    result = handler->RunScriptEvent();
    // The same count as above applies, so a declared parameter without an argument is not read and
    // args[i] stays in range.
    for (size_t i = 0; i < count; ++i) {
      const TEventParam& param = (*params)[i];
      if (param.IsVar && !IsObjectType(param.Type)) ReadVarParam(*handler, param, args[i]);
    }
  } catch (const std::exception& e) {
    const std::string message = e.what();
    if (message.find(function) == std::string::npos &&
        message.find(eventName) == std::string::npos)
      throw core::Exception("执行脚本事件:" + data + " 时出现异常:\r\n" + message);
  }
}

}  // namespace tw::script
