// TCode and TCodeDictionary: read-only views of the task's code groups.
#include <string>
#include <vector>

#include "model/defs/codes/code.h"
#include "model/api/task_interfaces.h"
#include "model/defs/codes/code_dictionary.h"
#include "platform/vcl/string_list.h"
#include "script/units/native_access.h"
#include "script/units/rptask/code_objects.h"
#include "script/units/rptask/rptask_classes.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;

// Looks the group up by name in the task's dictionary on each call, through
// TScriptCodeRef::Group(). Use the reference within one handler call only, since a reload of the
// dictionary frees the groups.
const model::TCode& Group(const CallContext& call) { return SelfNative<TScriptCodeRef>(call).Group(); }

// A plain narrowing cast with no range check; the model functions that receive the index have to
// deal with a bad one.
int IntParam(const CallContext& call, const char* name) { return static_cast<int>(call.ParamInt(name)); }

// Appends codes to the script's list (never clearing it first).
void Append(const CallContext& call, const char* list, const std::vector<std::string>& codes) {
  // The handlers run the model query first and reach this point with a finished vector, so an
  // error raised by the query leaves the script's list as it was.
  vcl::TStringList& items = RequiredParamNative<vcl::TStringList>(call, list);
  for (const std::string& code : codes) items.Add(code);
}

}  // namespace

// Each entry pairs a Pascal declaration with a handler that fetches its arguments by name. The
// names given to ParamStr, IntParam and ParamBool must therefore match the declaration text:
// rename a parameter in one place and the other has to follow.
void AddCodeMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function  isrootCode(const code :string):boolean;", [](CallContext& c) {
    c.SetResult(Group(c).isrootCode(c.ParamStr("code")));
  });
  method("procedure getRootNodes(items :TStrings);", [](CallContext& c) {
    // The model fills a std::vector, and Append then copies it into the script's TStrings, which
    // keeps the model call free of script list types.
    std::vector<std::string> codes;
    Group(c).getRootNodes(codes);
    Append(c, "items", codes);
  });
  method("function  IsLeafNode(const code:String):boolean;", [](CallContext& c) {
    c.SetResult(Group(c).IsLeafNode(c.ParamStr("code")));
  });
  method("procedure getChildren(const code:String;children :TStrings);", [](CallContext& c) {
    std::vector<std::string> codes;
    Group(c).getChildren(c.ParamStr("code"), codes);
    Append(c, "children", codes);
  });
  method("function  getCodeParent(const code:String):String;", [](CallContext& c) {
    c.SetResult(Group(c).getCodeParent(c.ParamStr("code")));
  });
  method("function  indexOf(const code :string):integer;", [](CallContext& c) {
    c.SetResult(Group(c).indexOf(c.ParamStr("code")));
  });
  // FieldNo may be left out by the script; the declaration's default then supplies 0, so the
  // handler can read it without testing whether it was passed.
  method("function  GetCodeTextByindex(i:integer;FieldNo:integer=0):String;", [](CallContext& c) {
    c.SetResult(Group(c).GetCodeTextByindex(IntParam(c, "i"), IntParam(c, "FieldNo")));
  });
  method("Function  GetCodeTextByname(const Code:String;Index:Integer=0):String;", [](CallContext& c) {
    c.SetResult(Group(c).GetCodeTextByname(c.ParamStr("Code"), IntParam(c, "Index")));
  });
  method("Function  GetCodeByText(const text :string; Index:Integer=0):String;", [](CallContext& c) {
    c.SetResult(Group(c).GetCodeByText(c.ParamStr("text"), IntParam(c, "Index")));
  });
  method("function  getCode(i :integer):string;", [](CallContext& c) { c.SetResult(Group(c).getCode(IntParam(c, "i"))); });
  method("Function  IsTreeCode:Boolean;", [](CallContext& c) { c.SetResult(Group(c).IsTreeCode()); });
  method("function  Length: integer;", [](CallContext& c) { c.SetResult(Group(c).Length()); });
  // The model answers 0 for a level outside the group's levels.
  method("function  getLevelLen(lv :integer):integer;", [](CallContext& c) {
    c.SetResult(Group(c).getLevelLen(IntParam(c, "lv")));
  });
  method("Function  Level:Integer;", [](CallContext& c) { c.SetResult(Group(c).Level()); });
  method("function  count :integer;", [](CallContext& c) { c.SetResult(Group(c).count()); });
  method("function  name :string;", [](CallContext& c) { c.SetResult(Group(c).name()); });
  // The spelling is part of the script interface and is also the model's own method name.
  // Correcting it here alone would break scripts that call it.
  method("function  getNextSilbing(i :integer):integer;", [](CallContext& c) {
    c.SetResult(Group(c).getNextSilbing(IntParam(c, "i")));
  });
  method("function  getPrevSilbing(i :integer):integer;", [](CallContext& c) {
    c.SetResult(Group(c).getPrevSilbing(IntParam(c, "i")));
  });
  // Takes and returns an integer position, whereas getCodeParent above works on the code text.
  method("function  getParent(i :integer):integer;", [](CallContext& c) { c.SetResult(Group(c).getParent(IntParam(c, "i"))); });
  method("function  getFirstChild(i :integer):integer;", [](CallContext& c) {
    c.SetResult(Group(c).getFirstChild(IntParam(c, "i")));
  });
  // When the script omits includeTop, true reaches the model. The model's argument order differs
  // from the declaration: the output vector stands before the flag.
  method("Procedure GetsubTreeNodes(const TopCode:String;SubNodes:TStrings;includeTop:Boolean=True);", [](CallContext& c) {
    std::vector<std::string> codes;
    Group(c).GetsubTreeNodes(c.ParamStr("TopCode"), codes, c.ParamBool("includeTop"));
    Append(c, "SubNodes", codes);
  });
}

// The native here is the same TScriptCodeRef type as for TCode, but made without a group name.
// Handlers of this class must stay with Dictionary() and Task() and leave Group() alone.
void AddCodeDictionaryMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function findCode(const CodeName:String; exceptionIfNotExist:boolean=false):TCode;", [](CallContext& c) {
    const TScriptCodeRef& codes = SelfNative<TScriptCodeRef>(c);
    // The new TCode gets its own counted task reference, so it doesn't depend on the dictionary
    // object it came from. With the flag false, a name that isn't found comes back as a null
    // group, which NewCodeValue turns into nil.
    c.SetResult(NewCodeValue(c, codes.Task(),
                             codes.Dictionary().findCode(c.ParamStr("CodeName"), c.ParamBool("exceptionIfNotExist"))));
  });
  // Also the read accessor of the Codes property that the unit adds to this class, so the name and
  // the single integer parameter have to stay in step with that declaration.
  method("function GetCodebyi(Index: Integer): TCode;", [](CallContext& c) {
    const TScriptCodeRef& codes = SelfNative<TScriptCodeRef>(c);
    c.SetResult(NewCodeValue(c, codes.Task(), codes.Dictionary().GetCodebyi(IntParam(c, "Index"))));
  });
  method("function count :integer;", [](CallContext& c) { c.SetResult(SelfNative<TScriptCodeRef>(c).Dictionary().count()); });
}

}  // namespace tw::script
