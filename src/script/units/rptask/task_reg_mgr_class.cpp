// TTaskRegMgr: the tasks installed on this computer, over the process's one TTaskRegMgr.
#include <string>

#include "core/exception.h"
#include "model/defs/task_reg_mgr.h"
#include "script/units/native_access.h"
#include "script/units/rptask/rptask_classes.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;

model::TTaskRegMgr& Tasks(const CallContext& call) { return SelfNative<model::TTaskRegMgr>(call); }

// After a fresh reading: the first entry whose GUID and major version equal the texts exactly.
int FindTask(model::TTaskRegMgr& tasks, const std::string& guid, const std::string& mainVersion) {
  const int count = tasks.Count();
  for (int i = 0; i < count; ++i) {
    const model::TTaskEntry* entry = tasks.GetEntry(i);
    if (entry && entry->guid == guid && entry->mainVersion == mainVersion) return i;
  }
  return -1;
}

}  // namespace

void AddTaskRegMgrMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function    Count:integer;", [](CallContext& c) { c.SetResult(Tasks(c).Count()); });
  method("Function    Find(Guid,MainVersion:String):Integer;", [](CallContext& c) {
    c.SetResult(FindTask(Tasks(c), c.ParamStr("Guid"), c.ParamStr("MainVersion")));
  });
  method("Function    GetTaskEntry(Index:Integer):TTaskEntry;", [](CallContext& c) {
    const int index = static_cast<int>(c.ParamInt("Index"));
    model::TTaskEntry entry;
    // The list has nothing to give outside its entries.
    if (!Tasks(c).CopyEntry(index, &entry)) throw core::Exception("任务列表中没有序号为" + std::to_string(index) + "的任务");
    c.SetMember("Result", "Caption", se::Value(entry.caption));
    c.SetMember("Result", "FileName", se::Value(entry.fileName));
    c.SetMember("Result", "Guid", se::Value(entry.guid));
    c.SetMember("Result", "majorVersion", se::Value(entry.mainVersion));
    c.SetMember("Result", "minorVersion", se::Value(entry.secondVersion));
  });
}

}  // namespace tw::script
