#pragma once
// The supported-event list (the text file SUPPORTEVENT): for task events and for system events,
// each event's name and description and its handler functions with declaration, description
// and parameters. Read once per process; the script managers answer from it which events exist,
// the parameters of a handler (for firing by position) and the stub of a new event script.
#include <string>
#include <vector>

namespace tw::script {

struct TEventParam {
  std::string Name, Type;
  bool IsVar = false;
};

struct TChildScriptEventInfo {
  std::string Name, Declaration, Description;
  std::vector<TEventParam> Params;
};

struct TScriptEventInfo {
  std::string Name, Description;
  std::vector<TChildScriptEventInfo> Functions;
};

class TScriptSupportEvent {
 public:
  // Reads the file; a missing file leaves both sections empty, and a failure while reading
  // keeps what was read before it.
  void LoadFromFile(const std::string& fileName);
  void LoadFromText(const std::string& text);

  // By name, any case; none when the section has no such event.
  const TScriptEventInfo* FindSysEvent(const std::string& name) const;
  const TScriptEventInfo* FindTaskEvent(const std::string& name) const;
  int SysEventCount() const { return static_cast<int>(SysEvents_.size()); }
  int TaskEventCount() const { return static_cast<int>(TaskEvents_.size()); }
  const TScriptEventInfo& SysEvent(int index) const { return SysEvents_.at(index); }
  const TScriptEventInfo& TaskEvent(int index) const { return TaskEvents_.at(index); }

 private:
  std::vector<TScriptEventInfo> TaskEvents_, SysEvents_;
};

// The process-wide list, loaded on first use from "_script\SUPPORTEVENT" beside the control's
// own module, else from the installation folder's copy.
const TScriptSupportEvent& GetSupportEvents();
// Frees the list (program unload); the next GetSupportEvents reads the file again.
void ReleaseSupportEvents();

// The function of that name (any case) of an event; none.
const TChildScriptEventInfo* FindEventFunction(const TScriptEventInfo& event,
                                               const std::string& function);
// The starting text of a new event script: the description in braces, then one commented-out
// handler per function.
std::string GenerateEventStub(const TScriptEventInfo& event);
// The starting text of a new command script.
std::string CommandScriptTemplate();

}  // namespace tw::script
