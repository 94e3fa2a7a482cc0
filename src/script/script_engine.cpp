/*
 * Compiles one script program at a time and gives out handlers for its functions. Compile clears
 * the cached handlers, ends and frees the old program, builds the new one and passes it the stored
 * context, reach guard and print target. GetMethod looks a function up in that program and caches
 * the answer. The TScriptMethod it returns takes the parameters, makes the call and turns a
 * failure into either a quiet cancel or an exception that names the function.
 */
#include "script/script_engine.h"

#include <time.h>

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>

#include "core/exception.h"
#include "core/logger.h"
#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/program.h"
#include "platform/text/gbk.h"
#include "script/script_units.h"
#include "script/units/register_units.h"

namespace tw::script {
namespace {

double NowMs() {
  // The monotonic clock keeps a change of the system time out of the measured compile time.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1000.0 + static_cast<double>(ts.tv_nsec) / 1e6;
}

}  // namespace

std::string ClassNameOf(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle returns memory from malloc, so it is released with free and not with delete.
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : type.name();
  // Template arguments carry "::" of their own: the class's own name is the part before them.
  name = name.substr(0, name.find('<'));
  // "tw::model::TList<tw::core::X>" has become "tw::model::TList" by now, and the part after the
  // last "::" is "TList".
  const size_t scope = name.rfind("::");
  return scope == std::string::npos ? name : name.substr(scope + 2);
}

// ---- TScriptMethod

TScriptMethod::TScriptMethod(std::unique_ptr<se::FunctionCall> call, std::string name)
    : Call_(std::move(call)), Name_(std::move(name)) {}
// Defined here because the header just forward-declares se::FunctionCall, and unique_ptr needs the
// complete type to delete it.
TScriptMethod::~TScriptMethod() = default;

void TScriptMethod::SetParam(const std::string& name, const se::Value& value) {
  try {
    Call_->SetParam(name, value);
  } catch (const std::exception&) {
    // "option" is extra information a handler may leave out of its parameter list.
    if (name != "option") throw;
  }
}

void TScriptMethod::SetObjectParam(const std::string& name, void* object,
                                   const std::string& className) {
  if (!object) return;
  Call_->SetObjectParam(name, object, className);
}

se::Value TScriptMethod::GetParam(const std::string& name) const { return Call_->GetParam(name); }

bool TScriptMethod::HasParam(const std::string& name) const { return Call_->HasParam(name); }

se::Value TScriptMethod::RunScriptEvent() {
  // Reset for each run, so that an earlier cancel is not reported for this one.
  Cancelled_ = false;
  try {
    return Call_->Call();
  } catch (const std::exception& e) {
    const std::string message = e.what();
    if (message.empty() || message == "cancel") {
      Cancelled_ = true;
      return se::Value();
    }
    throw core::Exception("运行脚本事件(" + Name_ + ")出现异常：\r\n" + message);
  }
}

// ---- TScriptEngine

TScriptEngine::TScriptEngine() : Engine_(std::make_unique<se::Engine>()) {
  Engine_->SetIncludeHandler([this](const std::string& name, std::string& text) {
    // OnInclude is read when an include is met, so it may be assigned after construction, as long
    // as that happens before Compile.
    return OnInclude ? OnInclude(name, text) : false;
  });
  RegisterScriptUnits();
  GetScriptUnitMgr().AddUnitsTo(*Engine_);
}

TScriptEngine::~TScriptEngine() {
  // Handlers wrap calls into the program, so they go before it is ended. The members are then
  // destroyed in reverse order of declaration, which frees the program before the engine.
  ClearMethods();
  EndProgramIfRunning();
}

void TScriptEngine::EndProgramIfRunning() {
  if (Program_ && Program_->running()) Program_->End();
}

void TScriptEngine::ClearMethods() { Methods_.clear(); }

bool TScriptEngine::Compile(const std::string& text) {
  Log("开始编译...");
  ClearMethods();
  EndProgramIfRunning();
  Program_.reset();
  const double start = NowMs();
  Program_ = Engine_->Compile(text);
  const double elapsed = NowMs() - start;
  // A program with errors stays in Program_, so that its messages can be logged below and read
  // through MessagesText. It gets neither context nor guard.
  const bool ok = Program_ && !Program_->HasErrors();
  if (ok) {
    Program_->SetUserObject(Context_);
    Program_->SetReachGuard(Guard_);
  }
  if (Program_) {
    // The lambda holds its own reference to the logger, so assigning PrintOutput later takes
    // effect at the next compile.
    core::Ref<core::ILoger> print = PrintOutput;
    if (print)
      Program_->SetPrintOutput([print](const std::string& s, bool newline) {
        newline ? print->WriteLine(s) : print->Write(s);
      });
  }
  if (Program_)
    for (const se::CompileMessage& message : Program_->messages()) Log(message.Info());
  char timing[96];
  std::snprintf(timing, sizeof timing, "编译完成，耗时：%.3f 毫秒.", elapsed);
  Log(timing);
  return ok;
}

void TScriptEngine::Run() {
  if (!Program_) return;
  try {
    Program_->Execute();
  } catch (...) {
    // The program is ended on both paths, so a failing main block does not leave it running. The
    // caller gets the original exception.
    EndProgramIfRunning();
    throw;
  }
  EndProgramIfRunning();
}

TScriptMethod* TScriptEngine::GetMethod(const std::string& name) {
  if (!Program_) return nullptr;
  // Upper-casing lets "OnPrint" and "ONPRINT" share one handler, which keeps the spelling of the
  // first request for its error messages.
  const std::string key = text::AnsiUpperCase(name);
  auto it = Methods_.find(key);
  if (it != Methods_.end()) return it->second.get();
  std::unique_ptr<TScriptMethod> method;
  try {
    if (auto call = Program_->FindFunction(name)) method = std::make_unique<TScriptMethod>(std::move(call), name);
  } catch (const std::exception&) {
    // A program that cannot begin has no handlers.
  }
  // The map owns the handler, and callers get a plain pointer that dies when Compile clears the
  // map. A null is stored for a miss, so the lookup is not repeated.
  return Methods_.emplace(key, std::move(method)).first->second.get();
}

void TScriptEngine::SetContext(void* context) {
  Context_ = context;
  // A program already compiled gets the new context at once. Otherwise the stored pointer waits
  // for the next successful Compile.
  if (Program_) Program_->SetUserObject(context);
}

void TScriptEngine::SetReachGuard(std::shared_ptr<reach::Guard> guard) {
  Guard_ = std::move(guard);
  if (Program_) Program_->SetReachGuard(Guard_);
}

void TScriptEngine::Log(const std::string& text) {
  if (!LogOutput) return;
  try {
    LogOutput->WriteLine(text);
  } catch (const std::exception&) {
    // A log that refuses a line does not stop the compile.
  }
}

std::string TScriptEngine::MessagesText() const {
  std::string text;
  if (Program_)
    for (const se::CompileMessage& message : Program_->messages()) text += message.Info() + "\r\n";
  return text;
}

}  // namespace tw::script
