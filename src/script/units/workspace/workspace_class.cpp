// TWorkSpace: the workspace that shows the task, over the view's IWorkSpace. Sheets handed out
// keep a counted reference to their sheet object, so a fresh sheet from getCurrentSheet lives
// exactly as long as its script object, and a sheet whose view is gone raises instead of crashing.
#include <string>

#include "core/key_value.h"
#include "model/task/task.h"
#include "model/wrappers/task_wraper.h"
#include "script/units/native_access.h"
#include "script/units/rptask/model_objects.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"
#include "script/units/workspace/workspace_classes.h"
#include "ui/dialogs/message_boxes.h"
#include "view/workspace/script_workspace.h"
#include "view/workspace/workspace.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// Finds the native workspace behind the script object at call time, so the handlers need no
// captured pointer.
view::TWorkSpace& Self(const CallContext& call) { return SelfNative<view::TWorkSpace>(call); }

// The braces fill the view's record by position, so this depends on the order in which TScriptBbh
// declares its fields. FromViewBbh assigns by name and shows the pairs: id with userid, name with
// username, type_ with btype.
view::TScriptBbh ToViewBbh(const model::TBbh& bbh) {
  return view::TScriptBbh{bbh.id, bbh.name, bbh.type_, bbh.upid};
}

// Overwrites the four shared fields and leaves the others of the target alone, bm among them. The
// target must therefore already hold the values that are to survive.
void FromViewBbh(const view::TScriptBbh& from, model::TBbh& to) {
  to.id = from.userid;
  to.name = from.username;
  to.type_ = from.btype;
  to.upid = from.upid;
}

// The script object needs the concrete sheet to call and the counted reference to keep it alive,
// so both are passed. For a null sheet the cast gives null as well.
Value SheetValue(const CallContext& call, const core::Ref<view::IReportSheet>& sheet) {
  auto* native = dynamic_cast<view::TReportSheet*>(sheet.get());
  return NewCountedObject(call, native, sheet, "TReportSheet");
}

// The commander reports a failing command in its answer; only an exception that still escapes
// lands here: shown unless the text after the parameter's first blank says ignoreErr=true.
void DoCommand(CallContext& call) {
  // Read outside the try block because the handler below needs it for its message.
  const std::string cmd = call.ParamStr("cmd");
  try {
    call.SetResult(Self(call).doCommand(cmd, call.ParamStr("param")));
  } catch (const std::exception& e) {
    // Read again, since the first reading was a temporary inside the try block.
    const std::string param = call.ParamStr("param");
    bool ignore = false;
    const size_t blank = param.find(' ');
    // With the parameter "abc ignoreErr=true" the blank is at 3 and the text searched is
    // "ignoreErr=true". Without a blank there are no options, and the error is shown. When the
    // option cannot be read, the flag is put back to false.
    if (blank != std::string::npos && !core::LoadBoolParam(param.substr(blank + 1), "ignoreErr", &ignore))
      ignore = false;
    if (!ignore) ui::ShowInformation(cmd + ":" + param + e.what());
    // The script gets an empty answer whether or not the message was shown, and it runs on.
    call.SetResult(std::string());
  }
}

// The unit record travels through the script variable both ways (bm stays as passed).
template <class Op>
void WithBbh(CallContext& call, const char* var, Op op) {
  // This record lives across the operation because the view's record has no place for bm. If the
  // operation throws, nothing is written back; if it leaves the view's record untouched, the
  // script variable gets its old values again.
  model::TBbh bbh = BbhFromScript(call, var);
  view::TScriptBbh viewBbh = ToViewBbh(bbh);
  op(viewBbh);
  FromViewBbh(viewBbh, bbh);
  BbhToScript(call, var, bbh);
}

}  // namespace

// The call's user object has to be the running TTask, as the static cast checks nothing. The
// interface is taken into a counted reference before it is wrapped, so the script object shares
// ownership as the sheets do.
se::Value WorkSpaceOfRunningTask(const se::CallContext& call) {
  auto* task = static_cast<model::TTask*>(call.UserObject());
  view::TRpWorkSpace* ws = view::TRpWorkSpace::ShowingTask(task);
  if (!ws) return Value::Object(nullptr);
  core::Ref<view::IWorkSpace> intf(&ws->GetWorkSpaceIntf());
  return NewCountedObject(call, dynamic_cast<view::TWorkSpace*>(intf.get()), intf, "TWorkSpace");
}

void AddWorkSpaceMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function doCommand(const cmd:string ;param:string=''):string;", DoCommand);
  method("procedure refresh();", [](CallContext& c) { Self(c).refresh(); });
  method("function locateBbh(const abbh :Tbbh):boolean;", [](CallContext& c) {
    // One way only: the record is a const parameter, so it is converted for the view and not
    // written back, unlike in the members that use WithBbh.
    c.SetResult(Self(c).locateBbh(ToViewBbh(BbhFromScript(c, "abbh"))));
  });
  method("procedure getSelectedBbh(i :integer; var abbh :Tbbh);", [](CallContext& c) {
    WithBbh(c, "abbh", [&](view::TScriptBbh& b) { Self(c).getSelectedBbh(static_cast<int>(c.ParamInt("i")), b); });
  });
  method("function getSelectedBbhBookmark(i :integer):integer;", [](CallContext& c) {
    c.SetResult(Self(c).getSelectedBbhBookmark(static_cast<int>(c.ParamInt("i"))));
  });
  method("function getSelectedBbhCount():integer;", [](CallContext& c) { c.SetResult(Self(c).getSelectedBbhCount()); });
  method("procedure setBbq(const value :string);", [](CallContext& c) { Self(c).setBbq(c.ParamStr("value")); });
  method("function getBbq():string;", [](CallContext& c) { c.SetResult(Self(c).getBbq()); });
  method("function getTask :TTask;", [](CallContext& c) {
    // The task is wrapped in its native wrapper class but appears to scripts as TTask; openTask
    // answers in the same form.
    c.SetResult(NewModelObject<model::TRpTaskWraper>(c, Self(c).getTask(), "TTask"));
  });
  method("procedure setCurrentSheet(const rptname :string);", [](CallContext& c) {
    Self(c).setCurrentSheet(c.ParamStr("rptname"));
  });
  method("function getCurrentSheet():TReportSheet;", [](CallContext& c) {
    c.SetResult(SheetValue(c, Self(c).getCurrentSheet()));
  });
  method("function getSheet(const rptname :string):TReportSheet;", [](CallContext& c) {
    c.SetResult(SheetValue(c, Self(c).getSheet(c.ParamStr("rptname"))));
  });
  method("function getCurrentBbh(var abbh :TBBh):boolean;", [](CallContext& c) {
    bool found = false;
    // The record is written back even when no unit is found, so scripts should go by the boolean
    // and not by the variable. The flag is captured by reference because WithBbh returns nothing.
    WithBbh(c, "abbh", [&](view::TScriptBbh& b) { found = Self(c).getCurrentBbh(b); });
    c.SetResult(found);
  });
  method("procedure getBbhByBookmark(bm :integer; var abbh :Tbbh);", [](CallContext& c) {
    // The parameter bm only selects the unit; the bm field of the script's record keeps the value
    // it came with.
    WithBbh(c, "abbh", [&](view::TScriptBbh& b) { Self(c).getBbhByBookmark(static_cast<int>(c.ParamInt("bm")), b); });
  });
  method("procedure closeTask(const dir :string);", [](CallContext& c) { Self(c).closeTask(c.ParamStr("dir")); });
  method("procedure showTask(const dir :string);", [](CallContext& c) { Self(c).showTask(c.ParamStr("dir")); });
  method("function openTask(const dir :string; showProgressForm :boolean) :TTask;", [](CallContext& c) {
    c.SetResult(NewModelObject<model::TRpTaskWraper>(
        c, Self(c).openTask(c.ParamStr("dir"), c.ParamBool("showProgressForm")), "TTask"));
  });
  method("procedure refreshTabset();", [](CallContext& c) { Self(c).refreshTabset(); });
  method("procedure setUserDisplayMode(const displayText:string);", [](CallContext& c) {
    Self(c).setUserDisplayMode(c.ParamStr("displayText"));
  });
  method("function getFocusSheet():TReportSheet;", [](CallContext& c) {
    c.SetResult(SheetValue(c, Self(c).getFocusSheet()));
  });
}

}  // namespace tw::script
