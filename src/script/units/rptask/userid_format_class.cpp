// TUseridFormat: the task's unit-code format and its checks, over TRpUseridFormat (which
// raises "单位代码段号超出范围:" for a segment outside 0..count-1).
#include <string>

#include "model/wrappers/userid_format.h"
#include "script/units/native_access.h"
#include "script/units/rptask/rptask_classes.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;

// Finds the program object behind the calling script object; the handlers below go through it on
// each call and keep no reference between calls.
model::TRpUseridFormat& Format(const CallContext& call) { return SelfNative<model::TRpUseridFormat>(call); }

// Reads the parameter by its literal name, so a declaration handled through this must call its
// segment parameter i. The number goes on as given; the range is left to the format.
int Segment(const CallContext& call) { return static_cast<int>(call.ParamInt("i")); }

using Check = bool (model::TRpUseridFormat::*)(const std::string&, const std::string&, const std::string&,
                                               const std::string&, std::string*);

// Runs a check with the script's errormsg and writes the message back.
se::NativeHandler CheckHandler(Check check) {
  // The member pointer is captured by value and the format is looked up again on each call, so one
  // body serves both checks.
  return [check](CallContext& c) {
    // Starting from the script's own text means a check that writes no message hands that text
    // back unchanged.
    std::string message = c.ParamStr("errormsg");
    const bool ok = (Format(c).*check)(c.ParamStr("userid"), c.ParamStr("btype"), c.ParamStr("username"),
                                       c.ParamStr("upid"), &message);
    c.SetResult(ok);
    // Written back whether the check passed or not; the result, not the text, tells the two apart.
    c.SetParam("errormsg", se::Value(message));
  };
}

}  // namespace

void AddUseridFormatMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function getUseridNote :string;", [](CallContext& c) { c.SetResult(Format(c).getUseridNote()); });
  method("function allowEditUpid :boolean;", [](CallContext& c) { c.SetResult(Format(c).allowEditUpid()); });
  method("procedure isBaseUser(const userid:string; var b :boolean);", [](CallContext& c) {
    // b goes in with the script's value and comes back through base, so it keeps that value if
    // isBaseUser leaves it alone.
    bool base = c.ParamBool("b");
    Format(c).isBaseUser(c.ParamStr("userid"), &base);
    c.SetParam("b", se::Value(base));
  });
  // CheckHandler reads these parameter names, so a renamed parameter here must be renamed there
  // too.
  method("function checkUpidValid(const userid, btype, username ,upid:string; var errormsg :string):boolean;",
         CheckHandler(&model::TRpUseridFormat::checkUpidValid));
  method("function checkUseridValid(const userid, btype, username ,upid:string; var errormsg :string):boolean;",
         CheckHandler(&model::TRpUseridFormat::checkUseridValid));
  method("function isIDc(i :integer):boolean;", [](CallContext& c) { c.SetResult(Format(c).isIDc(Segment(c))); });
  method("function getCode(i :integer):string;", [](CallContext& c) { c.SetResult(Format(c).getCode(Segment(c))); });
  method("function getLength(i :integer):integer;", [](CallContext& c) { c.SetResult(Format(c).getLength(Segment(c))); });
  method("function count:integer;", [](CallContext& c) { c.SetResult(Format(c).count()); });
}

}  // namespace tw::script
