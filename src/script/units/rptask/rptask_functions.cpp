// The global functions of "RpTask": the running script's task and the workspace that shows it,
// the plug-in's server connection, period arithmetic, the organisation-code
// check character, the installed tasks.
#include <string>

#include "core/cell_code.h"
#include "model/defs/report_period.h"
#include "model/defs/task_reg_mgr.h"
#include "model/task/task.h"
#include "model/wrappers/task_wraper.h"
#include "script/units/report/report_classes.h"
#include "script/units/rptask/model_objects.h"
#include "script/units/rptask/rptask_classes.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"
#include "script/units/workspace/workspace_classes.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// Only a task's script manager gives its programs a context, and it gives its task.
model::TTask* RunningTask(const CallContext& call) { return static_cast<model::TTask*>(call.UserObject()); }

// Hands out the task's wrapper rather than the TTask itself, so a script that keeps the result
// past the closing of the task gets the wrapper's error. A program without a task context gets
// nil.
Value CurrentTask(const CallContext& call) {
  model::TTask* task = RunningTask(call);
  if (!task) return Value::Object(nullptr);
  return NewModelObject<model::TRpTaskWraper>(call, task->GetITask(false), "TTask");
}

}  // namespace

char ParamChar(const se::CallContext& call, const std::string& name) {
  const std::string text = call.ParamStr(name);
  // The cast matters where char is signed: a byte such as 0xB5 would read as -75 and be dropped as
  // a control character, but as unsigned it is 181 and passes. A tab (9) gives 0, a blank (32) is
  // kept.
  if (text.empty() || static_cast<unsigned char>(text[0]) < ' ') return '\0';
  return text[0];
}

// The result classes are named as text and must match names that the unit declares in
// BuildClasses.
void AddContextFunctions(se::Unit& unit) {
  unit.AddFunction("getCurrentTask", {}, "TTask", [](CallContext& c) { c.SetResult(CurrentTask(c)); });
  unit.AddFunction("getWorkSpace", {}, "TWorkSpace", [](CallContext& c) { c.SetResult(WorkSpaceOfRunningTask(c)); });
  AddPlugInServerFunction(unit);
}

void AddHelperFunctions(se::Unit& unit) {
  AddScriptFunction(unit, "Function OffsetBBQ(BaseBBQStr:String;BBQType:TBBQType;Offset:integer=1):String;",
                    [](CallContext& c) {
                      // The enumeration arrives as its ordinal, so Pro_Type_month is passed on as
                      // 1. Offset is 1 when the script leaves it out.
                      c.SetResult(model::OffsetBBQ(c.ParamStr("BaseBBQStr"), static_cast<int>(c.ParamInt("BBQType")),
                                                   static_cast<int>(c.ParamInt("Offset"))));
                    });
  AddScriptFunction(unit, "Function GetIdealBbqOf(BaseBbqStr: String; BbqType: TBBQType): String;",
                    [](CallContext& c) {
                      c.SetResult(model::GetIdealBbqOf(c.ParamStr("BaseBbqStr"), static_cast<int>(c.ParamInt("BbqType"))));
                    });
  AddScriptFunction(unit, "Function IDC(const CodeStr: String): String;", [](CallContext& c) {
    // Count first, then character: this builds a string of exactly one character.
    c.SetResult(std::string(1, core::OrgCodeCheckCharEx(c.ParamStr("CodeStr"))));
  });
  AddScriptFunction(unit, "function taskRegMgr:TTaskRegMgr;", [](CallContext& c) {
    // Passed by address without owner data, unlike the task's property map, so the registry must
    // outlive the scripts that hold it.
    c.SetResult(NewExternalObjectValue(c, &model::GetTaskRegMgr(), "TTaskRegMgr"));
  });
  AddScriptFunction(unit, "function SystemOption():TStringMap;", [](CallContext& c) { c.SetResult(Value::Object(nullptr)); });
}

}  // namespace tw::script
