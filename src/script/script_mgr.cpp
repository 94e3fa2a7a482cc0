/*
 * Finds script files by kind and name, reads and logs them, and runs command scripts. The named
 * readers all go through the virtual ReadScriptOfKind, so a subclass that overrides it changes
 * where events, commands and included units get their text. What is known about events comes from
 * the subclass through FindEvent, EventCount and EventAt. A command passes from RunScriptCommand,
 * which picks the manager, through ReadScript and LogScriptRun to a TScriptCmd that compiles and
 * runs with that manager's context, guard and include rule.
 */
#include "script/script_mgr.h"

#include "core/file_funcs.h"
#include "core/logger.h"
#include "core/system_functions.h"
#include "model/prop_text.h"
#include "platform/text/gbk.h"
#include "platform/text/win_path.h"
#include "platform/vcl/file_utils.h"
#include "script/script_engine.h"
#include "script/script_events.h"
#include "script/support_events.h"

namespace tw::script {
namespace {

std::unique_ptr<TScriptSysMgr> g_sysMgr;

}  // namespace

// ---- TScriptMgr

TScriptMgr::TScriptMgr(std::string folder) : Folder_(std::move(folder)) {}

// Defined here because the header only forward-declares TScriptEvent, and destroying the cached
// scripts needs the complete type. The body runs before the members go, so the scripts are
// destroyed while Context_ and Guard_ still exist.
TScriptMgr::~TScriptMgr() { ClearEventCache(); }

// LoggedRuns_ is kept, so a handler compiled again after clearing is not logged a second time.
void TScriptMgr::ClearEventCache() { EventCache_.clear(); }

void TScriptMgr::LogScriptRun(int kind, const std::string& name, const std::string& function) {
  std::string entry = "运行脚本:" + GetScriptFileName(kind, name);
  if (!function.empty()) entry += " " + function;
  // The upper-cased key makes names that differ only in case count as one handler. Commands stop
  // at the kind test and never enter the set.
  if (kind == skEvent && !LoggedRuns_.insert(text::AnsiUpperCase(entry)).second) return;
  core::GetLogger()->WriteEntry(entry);
}

std::string TScriptMgr::GetKindFolder(int kind) const {
  std::string folder = Folder_;
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  switch (kind) {
    case skEvent: return folder + "event\\";
    case skCommand: return folder + "proc\\";
    case skUnit: return folder + "unit\\";
    default: return folder + "?error?";
  }
}

std::string TScriptMgr::GetScriptFileName(int kind, const std::string& name) const {
  return GetKindFolder(kind) + name + ".spt";
}

bool TScriptMgr::ScriptExists(int kind, const std::string& name) const {
  // Rejects unknown kinds before GetKindFolder could answer with its "?error?" path.
  if (kind < skEvent || kind > skUnit) return false;
  const auto path = text::ConfineName(GetKindFolder(kind), name + ".spt");
  return path && vcl::FileExists(*path);
}

bool TScriptMgr::ReadScriptOfKind(int kind, const std::string& name, std::string& text) const {
  if (!ScriptExists(kind, name)) return false;
  try {
    // The dereference relies on ScriptExists having confined the same name successfully; an
    // override that accepts other names must override this method too.
    text = core::file2str(*text::ConfineName(GetKindFolder(kind), name + ".spt"));
  } catch (const std::exception&) {
    text.clear();  // an unreadable script is an empty one
  }
  return true;
}

bool TScriptMgr::ReadEventScript(const std::string& name, std::string& text) const {
  return ReadScriptOfKind(skEvent, name, text);
}

bool TScriptMgr::ReadScript(const std::string& name, std::string& text) const {
  return ReadScriptOfKind(skCommand, name, text);
}

bool TScriptMgr::ReadUnitScript(const std::string& name, std::string& text) const {
  return ReadScriptOfKind(skUnit, name, text);
}

bool TScriptMgr::IncludeUnit(const std::string& name, std::string& text) const {
  if (ReadUnitScript(name, text)) return true;
  // The system manager has already searched its own folder above, so it does not ask itself again.
  return !IsSystemMgr() && GetScriptSysMgr().ReadUnitScript(name, text);
}

// A handler declared without parameters gives an empty list, which differs from the null for an
// unknown event or function.
const std::vector<TEventParam>* TScriptMgr::GetEventParams(const std::string& event,
                                                           const std::string& function) const {
  const TScriptEventInfo* info = FindEvent(event);
  const TChildScriptEventInfo* child = info ? FindEventFunction(*info, function) : nullptr;
  return child ? &child->Params : nullptr;
}

bool TScriptMgr::IsSupportedEvent(const std::string& event) const {
  return FindEvent(event) != nullptr;
}

void TScriptMgr::ListEvents(std::vector<std::string>& names) const {
  for (int i = 0; i < EventCount(); ++i) names.push_back(EventAt(i).Name);
}

std::string TScriptMgr::GetTemplate(int kind, const std::string& name) const {
  if (kind == skCommand) return CommandScriptTemplate();
  if (kind == skEvent)
    if (const TScriptEventInfo* info = FindEvent(name)) return GenerateEventStub(*info);
  return {};
}

// ---- TScriptSysMgr

const TScriptEventInfo* TScriptSysMgr::FindEvent(const std::string& name) const {
  return GetSupportEvents().FindSysEvent(name);
}
int TScriptSysMgr::EventCount() const { return GetSupportEvents().SysEventCount(); }
const TScriptEventInfo& TScriptSysMgr::EventAt(int index) const {
  return GetSupportEvents().SysEvent(index);
}

TScriptMgr& GetScriptSysMgr() {
  if (!g_sysMgr) g_sysMgr = std::make_unique<TScriptSysMgr>(core::getExePath() + "_script");
  return *g_sysMgr;
}

void ReleaseScriptSysMgr() { g_sysMgr.reset(); }

// ---- TScriptCmd

TScriptCmd::TScriptCmd(std::string text, TScriptMgr& manager)
    : Text_(std::move(text)), Engine_(std::make_unique<TScriptEngine>()) {
  Engine_->SetContext(manager.Context());
  Engine_->SetReachGuard(manager.ReachGuard());
  // The callback keeps a bare pointer, so the manager must outlive this command.
  const TScriptMgr* owner = &manager;
  Engine_->OnInclude = [owner](const std::string& name, std::string& unitText) {
    return owner->IncludeUnit(name, unitText);
  };
}

TScriptCmd::~TScriptCmd() = default;

void TScriptCmd::Execute() {
  if (Engine_->Compile(Text_)) Engine_->Run();
}

// "Export sys" splits at the first blank into name "Export" and location "sys"; "Export" alone
// leaves the location empty and uses taskMgr. With "a b sys" the location is "b sys", which is not
// the system word, so script "a" is sought in the task.
void RunScriptCommand(const std::string& param, TScriptMgr* taskMgr) {
  std::string name = param, location;
  const size_t blank = param.find(' ');
  if (blank != std::string::npos) {
    name = param.substr(0, blank);
    location = param.substr(blank + 1);
  }
  TScriptMgr* manager =
      text::AnsiLowerCase(model::TrimText(location)) == "sys" ? &GetScriptSysMgr() : taskMgr;
  if (!manager) return;
  std::string text;
  if (!manager->ReadScript(name, text)) return;
  // Logged after the read and before compiling: a missing script leaves no entry, one that fails
  // to compile does.
  manager->LogScriptRun(skCommand, name, {});
  TScriptCmd(text, *manager).Execute();
}

}  // namespace tw::script
