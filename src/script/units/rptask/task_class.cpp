// TTask: the loaded task, over its wrapper TRpTaskWraper. Every method is one ITask call.
#include "model/defs/task_reg_info.h"
#include "model/task/task.h"
#include "model/wrappers/report_wraper.h"
#include "model/wrappers/task_wraper.h"
#include "model/wrappers/userid_format.h"
#include "script/units/native_access.h"
#include "script/units/rptask/code_objects.h"
#include "script/units/rptask/model_objects.h"
#include "script/units/rptask/rptask_classes.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// The script object's native is the wrapper itself, kept alive by the count that NewCountedObject
// holds. That is why the reference is still valid after the task is closed, when the call raises
// the wrapper's error instead.
model::TRpTaskWraper& Task(const CallContext& call) { return SelfNative<model::TRpTaskWraper>(call); }

// Narrows without a range check; index limits are left to the wrapper.
int IntParam(const CallContext& call, const char* name) { return static_cast<int>(call.ParamInt(name)); }

// An empty reference becomes nil, so the report getters below need no test of their own and a
// script can compare their result with nil.
Value Report(const CallContext& call, const core::Ref<model::IReport>& report) {
  return NewModelObject<model::TRpReportWraper>(call, report, "TReport");
}

// The task's property file map: it belongs to the task, so the script object reads as freed
// once the task is closed.
Value PropertyMap(const CallContext& call) {
  // The map is a part of TTask and has no reference count that could keep it alive, so it can't go
  // through NewModelObject like the reports do. Instead the owner data carries the task's life
  // anchor, and watched tells the engine to look at it.
  model::TTask& task = *Task(call).GetTaskObject();
  se::ObjectData owner;
  owner.alive = task.LifeWatch().Anchor();
  owner.watched = true;
  return NewExternalObjectValue(call, &task.getPropertys(), "TStringMap", &owner);
}

// The cast goes from the interface to its implementing class, since the script object's native has
// to be the concrete type that the TUseridFormat handlers expect. If there is no format, or it is
// of another class, the cast gives null and the script gets nil.
Value UseridFormat(const CallContext& call) {
  core::Ref<model::IUseridFormat> format = Task(call).getUseridFormat();
  // The format lives as long as its script object: the model keeps none of its own.
  return NewCountedObject(call, dynamic_cast<model::TRpUseridFormat*>(format.get()), format,
                          "TUseridFormat");
}

}  // namespace

// Registers the handlers once for the class; they capture nothing and find their task through the
// call context, so the same set serves each TTask object. Argument names in the handlers must
// match those in the declarations.
void AddTaskMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function getTaskDatasetMgr():TTaskDataSetMgr;", [](CallContext& c) { c.SetResult(Value::Object(nullptr)); });
  method("function isTaskAdjust():boolean;", [](CallContext& c) { c.SetResult(Task(c).isTaskAdjust()); });
  method("function getUseridFormat(): TUseridFormat;", [](CallContext& c) { c.SetResult(UseridFormat(c)); });
  method("function  isTaskAdmin(const id,pw :string):boolean;", [](CallContext& c) {
    c.SetResult(Task(c).isTaskAdmin(c.ParamStr("id"), c.ParamStr("pw")));
  });
  method("procedure setTaskAdmin(const value :string);", [](CallContext& c) { Task(c).setTaskAdmin(c.ParamStr("value")); });
  method("procedure setPasswordProtected(isprotected:boolean);", [](CallContext& c) {
    Task(c).setPasswordProtected(c.ParamBool("isprotected"));
  });
  method("procedure setRegType(const value :TTaskRegType);", [](CallContext& c) {
    // Only 1 selects rtBase; 0 and any value outside the enumeration, such as 5, become stHz. This
    // way a stray integer can't reach the model as an invalid enumerator.
    Task(c).setRegType(c.ParamInt("value") == 1 ? model::TTaskRegType::rtBase : model::TTaskRegType::stHz);
  });
  method("procedure setRegName(const value :string);", [](CallContext& c) { Task(c).setRegName(c.ParamStr("value")); });
  method("procedure setRegId(const value :string);", [](CallContext& c) { Task(c).setRegId(c.ParamStr("value")); });
  method("procedure setRegUpid(const value :string);", [](CallContext& c) { Task(c).setRegUpid(c.ParamStr("value")); });
  method("function  getTaskAdmin:string;", [](CallContext& c) { c.SetResult(Task(c).getTaskAdmin()); });
  method("function  isPasswordProtected:boolean;", [](CallContext& c) { c.SetResult(Task(c).isPasswordProtected()); });
  method("function  getBbqDisplayText(const bbq :string):string;", [](CallContext& c) {
    c.SetResult(Task(c).getBbqDisplayText(c.ParamStr("bbq")));
  });
  // The three getters by name leave lookup and conversion to the wrapper. The Propertys map at the
  // end of this class gives a script the whole collection instead.
  method("function  getPropertyBool(const nm :string):boolean;", [](CallContext& c) {
    c.SetResult(Task(c).getPropertyBool(c.ParamStr("nm")));
  });
  method("function  getPropertyint(const nm :string):integer;", [](CallContext& c) {
    c.SetResult(Task(c).getPropertyint(c.ParamStr("nm")));
  });
  method("function  getProperty(const nm :string):string;", [](CallContext& c) {
    c.SetResult(Task(c).getProperty(c.ParamStr("nm")));
  });
  method("function  getCodeMgr():TCodeDictionary;", [](CallContext& c) {
    model::TRpTaskWraper& task = Task(c);
    // The manager is tested here because TScriptCodeRef::Dictionary() dereferences it without a
    // check; a task without one answers nil at once. The new object counts the wrapper itself, so
    // it stays usable after the script has let go of its TTask.
    c.SetResult(task.getCodeMgr() ? NewCodeDictionaryValue(c, core::Ref<model::ITask>(&task)) : Value::Object(nullptr));
  });
  method("function  getUserList():TUserList;", [](CallContext& c) { c.SetResult(Value::Object(nullptr)); });
  method("function  getReportByName(const nm :string):TReport;", [](CallContext& c) {
    c.SetResult(Report(c, Task(c).getReportByName(c.ParamStr("nm"))));
  });
  // The index goes to the wrapper unchecked, and an empty answer reaches the script as nil.
  method("function  getReportbyIndex(i :integer):TReport;", [](CallContext& c) {
    c.SetResult(Report(c, Task(c).getReportbyIndex(IntParam(c, "i"))));
  });
  method("function  getAnalysisReportbyIndex(i :integer):TReport;", [](CallContext& c) {
    c.SetResult(Report(c, Task(c).getAnalysisReportbyIndex(IntParam(c, "i"))));
  });
  method("function  getXxb:TReport;", [](CallContext& c) { c.SetResult(Report(c, Task(c).getXxb())); });
  method("function  getReportCount():integer;", [](CallContext& c) { c.SetResult(Task(c).getReportCount()); });
  method("function  getAnalysisReportCount():integer;", [](CallContext& c) { c.SetResult(Task(c).getAnalysisReportCount()); });
  method("procedure setCurrentBbq(const bbq :String);", [](CallContext& c) { Task(c).setCurrentBbq(c.ParamStr("bbq")); });
  method("function  getCurrentBbq():string;", [](CallContext& c) { c.SetResult(Task(c).getCurrentBbq()); });
  method("function  getBbq(index :integer):string;", [](CallContext& c) { c.SetResult(Task(c).getBbq(IntParam(c, "index"))); });
  method("function  getBbqCount:integer;", [](CallContext& c) { c.SetResult(Task(c).getBbqCount()); });
  method("function  nextBbh():boolean;", [](CallContext& c) { c.SetResult(Task(c).nextBbh()); });
  method("function  firstBbh():boolean;", [](CallContext& c) { c.SetResult(Task(c).firstBbh()); });
  method("function  seekBbh(const abbq, id, type_:string):boolean;", [](CallContext& c) {
    c.SetResult(Task(c).seekBbh(c.ParamStr("abbq"), c.ParamStr("id"), c.ParamStr("type_")));
  });
  // All five arguments are strings, so the compiler can't notice a swap. Here type_ comes before
  // name, while the record TBbh lists name before type_.
  method("procedure addBbh(const abbq, id, type_, name, aupid :string);", [](CallContext& c) {
    Task(c).addBbh(c.ParamStr("abbq"), c.ParamStr("id"), c.ParamStr("type_"), c.ParamStr("name"), c.ParamStr("aupid"));
  });
  // The result is a record, so BbhToScript fills the fields of the Pascal variable Result in place
  // instead of calling SetResult. Tbbh and the declared TBbh are one type, as Pascal ignores case.
  method("function  getBbh:Tbbh;", [](CallContext& c) { BbhToScript(c, "Result", Task(c).getBbh()); });
  // Goes back as an ordinal that the script reads against TTaskRegType, where stHz is 0 and rtBase
  // is 1. The model's enumeration must keep the same values, or a script would read a different
  // type from the one it set.
  method("function  getRegType:TTaskRegType;", [](CallContext& c) { c.SetResult(static_cast<int>(Task(c).getRegType())); });
  method("function  getRegName:string;", [](CallContext& c) { c.SetResult(Task(c).getRegName()); });
  method("function  getRegId:string;", [](CallContext& c) { c.SetResult(Task(c).getRegId()); });
  method("function  getRegUpid:string;", [](CallContext& c) { c.SetResult(Task(c).getRegUpid()); });
  // Also an ordinal, read against the unit's TBBQType: a 1 shows in the script as Pro_Type_month.
  // A new period type has to be added at the same position on both sides.
  method("function  getBbqtype:TBbqType;", [](CallContext& c) { c.SetResult(static_cast<int>(Task(c).getBbqtype())); });
  method("function  getTaskdir:string;", [](CallContext& c) { c.SetResult(Task(c).getTaskdir()); });
  method("function  getName :string;", [](CallContext& c) { c.SetResult(Task(c).getName()); });
  method("function  getCaption:string;", [](CallContext& c) { c.SetResult(Task(c).getCaption()); });
  method("function  getMinorVersion:string;", [](CallContext& c) { c.SetResult(Task(c).getMinorVersion()); });
  method("function  getMajorVersion:string;", [](CallContext& c) { c.SetResult(Task(c).getMajorVersion()); });
  method("function  getGuid:string;", [](CallContext& c) { c.SetResult(Task(c).getGuid()); });
  method("function  getReport2UseView :boolean;", [](CallContext& c) { c.SetResult(Task(c).getReport2UseView()); });
  method("procedure setReport2UseView(const value:boolean);", [](CallContext& c) {
    Task(c).setReport2UseView(c.ParamBool("value"));
  });
  method("function  getRptParamValue(const nm :string):string;", [](CallContext& c) {
    c.SetResult(Task(c).getRptParamValue(c.ParamStr("nm")));
  });
  // Both arguments are strings, the name first and then the value; getRptParamValue above takes
  // the same name.
  method("procedure setRptParamValue(const nm, value :string);", [](CallContext& c) {
    Task(c).setRptParamValue(c.ParamStr("nm"), c.ParamStr("value"));
  });
  // Reading the property runs getPropertys, so each read goes through PropertyMap again and
  // reaches the task through its wrapper; on a closed task the wrapper gets its chance to raise
  // before the map is touched.
  AddScriptProperty(cls, "property  Propertys :TStringMap read getPropertys;");
  method("function getPropertys: TStringMap;", [](CallContext& c) { c.SetResult(PropertyMap(c)); });
}

}  // namespace tw::script
