// TReportData and TReportData2: the rows of a report's record set, over the report's data
// wrapper. Calls go to the wrapper's own versions, so on a planar report's data (which getData
// also answers) seeks and appends act on the planar rows, total rows left out of the walk.
#include "model/api/report_data_interfaces.h"
#include "model/wrappers/report_data_wraper.h"
#include "script/units/report/report_classes.h"
#include "script/units/report/report_objects.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;

// Returns the wrapper class and not the interface, so the calls below are resolved among the
// wrapper's own methods first. seekBbh is the one handler that steps back to the interface.
model::TRpReportWraperData& Data(const CallContext& call) { return SelfData(call); }

}  // namespace

// The handlers store nothing between calls. Whatever lasts from one script call to the next, such
// as the position left by a seek or a value set on a row, is kept behind the wrapper, so the order
// in which a script calls these members matters.
void AddReportDataMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("procedure assignFields(source :TReportData);", [](CallContext& c) {
    // DataParam unwraps to the wrapper type shared by TReportData and TReportData2, so objects of
    // both classes can be the source. A nil source arrives as an empty reference.
    Data(c).assignFields(DataParam(c, "source"));
  });
  method("function  useMainTag():boolean;", [](CallContext& c) { c.SetResult(Data(c).useMainTag()); });
  method("function  useTreeTag():boolean;", [](CallContext& c) { c.SetResult(Data(c).useTreeTag()); });
  method("function  seekChildNext(const bbq,aupid :string):boolean;", [](CallContext& c) {
    // Names that share one type in the declaration are still separate parameters, each read by its
    // own name.
    c.SetResult(Data(c).seekChildNext(c.ParamStr("bbq"), c.ParamStr("aupid")));
  });
  method("function  seekChild(const bbq,aupid :string):boolean;", [](CallContext& c) {
    c.SetResult(Data(c).seekChild(c.ParamStr("bbq"), c.ParamStr("aupid")));
  });
  method("function  rawNext():boolean;", [](CallContext& c) { c.SetResult(Data(c).rawNext()); });
  method("function  rawFirst():boolean;", [](CallContext& c) { c.SetResult(Data(c).rawFirst()); });
  method("function  GetBookMark:integer;", [](CallContext& c) { c.SetResult(Data(c).GetBookMark()); });
  method("function  nextBbh(const abbq:String):boolean;", [](CallContext& c) {
    c.SetResult(Data(c).nextBbh(c.ParamStr("abbq")));
  });
  method("function  firstBbh(const abbq:String):boolean;", [](CallContext& c) {
    c.SetResult(Data(c).firstBbh(c.ParamStr("abbq")));
  });
  method("function  getBbq:String;", [](CallContext& c) { c.SetResult(Data(c).getBbq()); });
  method("procedure setBbq(const bbq :String);", [](CallContext& c) { Data(c).setBbq(c.ParamStr("bbq")); });
  method("function  getBtype:string;", [](CallContext& c) { c.SetResult(Data(c).getBtype()); });
  method("procedure setBtype(const abtype :string);", [](CallContext& c) { Data(c).setBtype(c.ParamStr("abtype")); });
  method("function  getUserid():string;", [](CallContext& c) { c.SetResult(Data(c).getUserid()); });
  method("procedure setAllReportShTag(const value :string);", [](CallContext& c) {
    Data(c).setAllReportShTag(c.ParamStr("value"));
  });
  method("function  getAllReportShTag():string;", [](CallContext& c) { c.SetResult(Data(c).getAllReportShTag()); });
  method("procedure setUserid(const auserid :string);", [](CallContext& c) { Data(c).setUserid(c.ParamStr("auserid")); });
  method("function  getUsername():string;", [](CallContext& c) { c.SetResult(Data(c).getUsername()); });
  method("procedure setUsername(const aUsername :string);", [](CallContext& c) {
    Data(c).setUsername(c.ParamStr("aUsername"));
  });
  method("function  getUpid():string;", [](CallContext& c) { c.SetResult(Data(c).getUpid()); });
  method("procedure setUpid(const aupid:string);", [](CallContext& c) { Data(c).setUpid(c.ParamStr("aupid")); });
  // The script class decides which version runs: planar data handed out as TReportData by getData
  // comes here, while the same data handed out as TReportData2 uses the override registered in
  // AddReportData2Members.
  method("function  RecordCount:integer;", [](CallContext& c) { c.SetResult(Data(c).RecordCount()); });
  // The wrapper's method has a trailing underscore because delete is a C++ keyword; scripts see
  // the plain name.
  method("procedure delete;", [](CallContext& c) { Data(c).delete_(); });
  // The script procedure has no parameter, so the wrapper's argument is fixed to true and a script
  // cannot choose otherwise.
  method("procedure post;", [](CallContext& c) { Data(c).post(true); });
  method("function  SeekNext(const Key:String):boolean;", [](CallContext& c) {
    c.SetResult(Data(c).SeekNext(c.ParamStr("Key")));
  });
  method("function  Seek(const Key:String):boolean;", [](CallContext& c) { c.SetResult(Data(c).Seek(c.ParamStr("Key"))); });
  method("function  seekBbh(const bbq,id,type_:string):boolean;", [](CallContext& c) {
    // Binding to IReportData makes the compiler look up seekBbh in the interface. Called on the
    // wrapper, the name would be searched in the wrapper class first, and a declaration found
    // there hides the inherited ones.
    model::IReportData& data = Data(c);
    // The underscore belongs to the parameter's name, type being a reserved word in Pascal, so
    // ParamStr has to ask for "type_" exactly.
    c.SetResult(data.seekBbh(c.ParamStr("bbq"), c.ParamStr("id"), c.ParamStr("type_")));
  });
  method("function  addBbh(const bbq,id,type_,name:string):boolean;", [](CallContext& c) {
    c.SetResult(Data(c).addBbh(c.ParamStr("bbq"), c.ParamStr("id"), c.ParamStr("type_"), c.ParamStr("name")));
  });
  method("function  gotoBookmark(bm :integer):boolean;", [](CallContext& c) {
    // Takes back the number a script got from GetBookMark; IntArg casts it to int on the way.
    c.SetResult(Data(c).gotoBookmark(IntArg(c, "bm")));
  });
  method("procedure setShTag(const value :string);", [](CallContext& c) { Data(c).setShTag(c.ParamStr("value")); });
  method("procedure setOption(const value :string);", [](CallContext& c) { Data(c).setOption(c.ParamStr("value")); });
  method("function  getShTag():String;", [](CallContext& c) { c.SetResult(Data(c).getShTag()); });
  method("function  getOption():string;", [](CallContext& c) { c.SetResult(Data(c).getOption()); });
  method("function  getFieldCount():integer;", [](CallContext& c) { c.SetResult(Data(c).getFieldCount()); });
  method("function  getCellValueByName(const cl:String):string;", [](CallContext& c) {
    c.SetResult(Data(c).getCellValueByName(c.ParamStr("cl")));
  });
  method("function  getCellValueByIndex(idx:integer):string;", [](CallContext& c) {
    c.SetResult(Data(c).getCellValueByIndex(IntArg(c, "idx")));
  });
  method("procedure setStringByIndex(idx:integer;const value:string);", [](CallContext& c) {
    Data(c).setStringByIndex(IntArg(c, "idx"), c.ParamStr("value"));
  });
  method("function  getStringByIndex(idx:integer):string;", [](CallContext& c) {
    c.SetResult(Data(c).getStringByIndex(IntArg(c, "idx")));
  });
  method("procedure setStringByName(const cl, value:String);", [](CallContext& c) {
    Data(c).setStringByName(c.ParamStr("cl"), c.ParamStr("value"));
  });
  method("function  getStringByName(const cl:String):string;", [](CallContext& c) {
    c.SetResult(Data(c).getStringByName(c.ParamStr("cl")));
  });
}

// These handlers go through SelfData2, not Data. On a TReportData2 object whose data is not
// planar, even a plain read such as getHjTag therefore raises "Interface not supported" instead of
// answering an empty value.
void AddReportData2Members(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("procedure clear;", [](CallContext& c) { SelfData2(c).clear(); });
  method("procedure setHjTag(const value:string);", [](CallContext& c) { SelfData2(c).setHjTag(c.ParamStr("value")); });
  method("function  getHjTag:string;", [](CallContext& c) { c.SetResult(SelfData2(c).getHjTag()); });
  // next and First are offered on this class alone; TReportData has rawNext and rawFirst in their
  // place.
  method("function  next:boolean;", [](CallContext& c) { c.SetResult(SelfData2(c).next()); });
  method("function  First:boolean;", [](CallContext& c) { c.SetResult(SelfData2(c).First()); });
  // Declared with override because TReportData already has a RecordCount. This one asks the planar
  // interface, so the two classes may count differently over the same data.
  method("function  RecordCount:integer;override;", [](CallContext& c) { c.SetResult(SelfData2(c).RecordCount()); });
  // With total rows: the walk visits every row of the unit.
  method("function  seekBbh(const bbq,id,type_:string):boolean;override;", [](CallContext& c) {
    // The script's parameters stay those of the TReportData version; the fixed fourth argument is
    // the whole difference. Dropping it would change which rows a script's search can land on.
    c.SetResult(SelfData2(c).seekBbh(c.ParamStr("bbq"), c.ParamStr("id"), c.ParamStr("type_"), true));
  });
}

}  // namespace tw::script
