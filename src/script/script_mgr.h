#pragma once
// Script managers: one per script folder (the system scripts beside the host program, or the
// scripts of one task in its "_script" folder). A manager finds and reads script files by kind
// and name, keeps the compiled event scripts of its folder, resolves include directives and
// fires events; TScriptCmd runs a command script once. UI thread only.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/scriptengine/value.h"

namespace reach {
class Guard;
}

namespace tw::script {

class TScriptEngine;
class TScriptEvent;
struct TChildScriptEventInfo;
struct TEventParam;
struct TScriptEventInfo;

// Script kinds and their sub-folders.
enum TScriptKind { skEvent = 0, skCommand = 1, skUnit = 2 };

// One positional argument of TScriptMgr::CallEvent: a value, a program object with its script
// class, or the caller's variable for a var parameter of type integer, boolean or string.
struct TEventArg {
  se::Value Value;
  void* Object = nullptr;
  std::string ClassName;
  int* IntVar = nullptr;
  bool* BoolVar = nullptr;
  std::string* TextVar = nullptr;
};

class TScriptMgr {
 public:
  explicit TScriptMgr(std::string folder);
  virtual ~TScriptMgr();
  TScriptMgr(const TScriptMgr&) = delete;
  TScriptMgr& operator=(const TScriptMgr&) = delete;

  const std::string& Folder() const { return Folder_; }
  // The folder with its separator and the kind's sub-folder ("event\", "proc\", "unit\"; any
  // other kind gives "?error?").
  std::string GetKindFolder(int kind) const;
  std::string GetScriptFileName(int kind, const std::string& name) const;
  // The file of that kind and name exists; a name that would leave the kind's folder never does.
  virtual bool ScriptExists(int kind, const std::string& name) const;
  // The whole file (empty when unreadable) and true when it exists; text untouched otherwise.
  // Every script a manager compiles is read here.
  virtual bool ReadScriptOfKind(int kind, const std::string& name, std::string& text) const;
  bool ReadEventScript(const std::string& name, std::string& text) const;
  bool ReadScript(const std::string& name, std::string& text) const;
  bool ReadUnitScript(const std::string& name, std::string& text) const;
  // Include directives: the manager's "unit\" folder first, then the system manager's.
  bool IncludeUnit(const std::string& name, std::string& text) const;

  // The object handed to every engine the manager makes (the task for task scripts).
  void SetContext(void* context) { Context_ = context; }
  void* Context() const { return Context_; }
  // The guard every engine of this manager puts on its program (see platform/text/reach_gate.h).
  void SetReachGuard(std::shared_ptr<reach::Guard> guard) { Guard_ = std::move(guard); }
  const std::shared_ptr<reach::Guard>& ReachGuard() const { return Guard_; }

  // From the manager's section of the supported-event list: the parameters of a handler (none
  // when the list does not name it), whether an event is supported, the names of all events,
  // and the starting text of a new script of a kind.
  const std::vector<TEventParam>* GetEventParams(const std::string& event,
                                                 const std::string& function) const;
  bool IsSupportedEvent(const std::string& event) const;
  void ListEvents(std::vector<std::string>& names) const;
  std::string GetTemplate(int kind, const std::string& name) const;

  // The compiled event script of that name, compiled on first use; none when the file is
  // missing or does not compile (the failure is logged once). Misses are remembered.
  TScriptEvent* GetScriptEvent(const std::string& name);
  // Fires "event.function" with positional arguments as the supported-event list declares the
  // parameters; var parameters are written back to the caller's variables. A handler's own
  // failure ends the call quietly; see the failure handling of the script events.
  void CallEvent(const std::string& data, std::vector<TEventArg>& args, se::Value& result);
  void ClearEventCache();
  // Writes to the process log which script file and function runs: a command at every run, an
  // event handler at its first run in this manager (painting fires handlers per cell).
  void LogScriptRun(int kind, const std::string& name, const std::string& function);

 protected:
  virtual bool IsSystemMgr() const { return false; }
  // The manager's section of the supported-event list; none without one.
  virtual const TScriptEventInfo* FindEvent(const std::string& name) const = 0;
  virtual int EventCount() const = 0;
  virtual const TScriptEventInfo& EventAt(int index) const = 0;

 private:
  std::map<std::string, std::unique_ptr<TScriptEvent>> EventCache_;
  std::set<std::string> LoggedRuns_;
  void* Context_ = nullptr;
  std::shared_ptr<reach::Guard> Guard_;
  std::string Folder_;
};

// The scripts beside the host program; its events are the system events.
class TScriptSysMgr : public TScriptMgr {
 public:
  explicit TScriptSysMgr(std::string folder) : TScriptMgr(std::move(folder)) {}

 protected:
  bool IsSystemMgr() const override { return true; }
  const TScriptEventInfo* FindEvent(const std::string& name) const override;
  int EventCount() const override;
  const TScriptEventInfo& EventAt(int index) const override;
};

// The process-wide system manager over the host program's "_script" folder, made on first use.
TScriptMgr& GetScriptSysMgr();
// Frees it (program unload).
void ReleaseScriptSysMgr();

// A command script, compiled and run once; it keeps no state between runs.
class TScriptCmd {
 public:
  TScriptCmd(std::string text, TScriptMgr& manager);
  ~TScriptCmd();
  // Compiles; runs the main block when that succeeded.
  void Execute();

 private:
  std::string Text_;
  std::unique_ptr<TScriptEngine> Engine_;
};

// The RunScript command: its text is the script name, optionally a blank and the location word
// "sys" (any case, trimmed) for the system scripts; otherwise the open task's manager is used
// (nothing without an open task). A missing script runs nothing.
void RunScriptCommand(const std::string& param, TScriptMgr* taskMgr);

}  // namespace tw::script
