// The script unit "Rpsystem": its types and the string map. TStringMap stands for a
// core::TStringMap the script object owns.
#include "script/units/system_unit.h"

#include <memory>

#include "core/string_map.h"
#include "platform/scriptengine/errors.h"
#include "platform/vcl/stream.h"
#include "script/units/native_access.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using core::TStringMap;
using se::CallContext;
using se::Value;

TStringMap& Map(const CallContext& call) { return SelfNative<TStringMap>(call); }

// For parameters that are not read from a declaration text; the var and default fields stay as
// ParamDecl sets them.
se::ParamDecl Param(const char* name, const char* type) {
  se::ParamDecl p;
  p.name = name;
  p.type = type;
  return p;
}

}  // namespace

// Registers the whole unit in one pass. The types come first because later declarations name them:
// TPrinterOrientation in the printer class, and TPrinter in turn as the result type of the
// function Printer.
TScriptUnit_SYSTEM::TScriptUnit_SYSTEM() : TScriptUnit("Rpsystem") {
  se::Unit& unit = Unit();
  // The declarations below use types that this unit does not add itself, such as TStream, TStrings
  // and TCanvas, so the units it builds on are named before anything else.
  unit.AddDependency("Classes");
  unit.AddDependency("Graphics");
  BuildTypes(unit);
  AddPrinterClass(unit);
  BuildStringMap(unit);
  AddPrinterFunction(unit);
  AddSystemFunctions(unit);
}

void TScriptUnit_SYSTEM::BuildTypes(se::Unit& unit) {
  AddScriptSynonym(unit, "Hkey", "integer");
  // The class itself is added only in BuildStringMap; until then the forward entry lets other
  // declarations use the name.
  unit.AddForward("TStringMap");
  AddScriptSynonym(unit, "TPrinterCanvas", "TCanvas");
  // The order is part of the contract with TPrinter, whose orientation accessors exchange plain
  // ordinals: poPortrait is 0 and poLandscape is 1.
  AddScriptEnumeration(unit, "TPrinterOrientation = (poPortrait, poLandscape);");
  AddScriptEnumeration(unit, "TPrintMode=(pmscale,pmFillScreen,pmAutofit);");
  AddScriptEnumeration(unit, "THjRowOption=(hOnone,hoxj,hohj);");
  // The adjacent literals join into one text, so each piece has to end with the semicolon that
  // closes its last field. The enumerations used as field types are the ones added just above.
  AddScriptRecord(unit,
                  "TPrintOption = record ColorPrint:Boolean; Margin:TRect;"
                  "VCenter,HCenter:boolean;Orientation:TPrinterOrientation;PrintMode:TPrintMode;"
                  "PrintRate:float;ViewRate :float;PrintZero:Boolean;NoPrintData:Boolean;"
                  "PageType:integer;PageSize:TSize;PrinterName:string;PlanarRowcount:integer;"
                  "PrintHeadcellperpage:integer;HjRowOption:THjRowOption;PageOption:String;"
                  "MultiPage:Boolean;FloatRowCount,FloatColCount:Integer;FixRowCount,FixColCount:Integer;"
                  "headerFontSizeRate :float;zoomHeaderFontSizeByViewRate :boolean;cellFontSizeRate :float;"
                  "zoomCellFontSizeByViewRate :boolean;needPageNum:boolean;noPrintRow:string;noPrintCol:string;"
                  "copyParColWidth,keepSelfRowHeight:boolean;"
                  "pageheader:string;pagetail:string;inplacePlanarRowCount:Integer;PageAlignOption:integer;end;");
}

// Each handler reads its arguments by the names in its declaration text, so a parameter has to be
// renamed in both places. Script integers are narrowed to int before they reach the map.
void TScriptUnit_SYSTEM::BuildStringMap(se::Unit& unit) {
  se::HostClassDecl& cls = unit.AddClass("TStringMap");
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("procedure saveToStream(stm :TStream);", [](CallContext& c) {
    Map(c).saveToStream(RequiredParamNative<vcl::TStream>(c, "stm"));
  });
  method("procedure loadFromStream(stm :TStream);", [](CallContext& c) {
    Map(c).loadFromStream(RequiredParamNative<vcl::TStream>(c, "stm"));
  });
  method("procedure saveToFile(const fn :string);", [](CallContext& c) {
    Map(c).saveToFile(c.ParamStr("fn"));
  });
  method("procedure loadFromFile(const fn :string);", [](CallContext& c) { Map(c).loadFromFile(c.ParamStr("fn")); });
  method("function count:integer;", [](CallContext& c) { c.SetResult(Map(c).count()); });
  method("procedure clear;", [](CallContext& c) { Map(c).clear(); });
  method("procedure mergeStr(const s  :string);", [](CallContext& c) { Map(c).mergeStr(c.ParamStr("s")); });
  method("procedure merge(map :TStringMap);", [](CallContext& c) {
    Map(c).merge(RequiredParamNative<TStringMap>(c, "map"));
  });
  method("function tostring:String;", [](CallContext& c) { c.SetResult(Map(c).tostring()); });
  method("function remove(const name :string):string;", [](CallContext& c) {
    c.SetResult(Map(c).remove(c.ParamStr("name")));
  });
  method("function setValue(const name :string; const value:string):string;", [](CallContext& c) {
    c.SetResult(Map(c).setValue(c.ParamStr("name"), c.ParamStr("value")));
  });
  method("function getValueDef(const name :string; const def :string='):String;", [](CallContext& c) {
    c.SetResult(Map(c).getValueDef(c.ParamStr("name"), c.ParamStr("def")));
  });
  // Takes a position, as getValueName does, where getValueDef looks an entry up by its name.
  method("function getValue(i :integer):string;", [](CallContext& c) {
    c.SetResult(Map(c).getValue(static_cast<int>(c.ParamInt("i"))));
  });
  method("function getValueName(i :integer):string;", [](CallContext& c) {
    c.SetResult(Map(c).getValueName(static_cast<int>(c.ParamInt("i"))));
  });
  method("function setbool(const name :string; const value :boolean):boolean;", [](CallContext& c) {
    c.SetResult(Map(c).setbool(c.ParamStr("name"), c.ParamBool("value")));
  });
  // The default is read from the text: "false" is not TRUE, so leaving out def passes false. In
  // getInt below, "0" is parsed as an integer in the same way.
  method("function getBool(const name :string; const def :boolean=false):boolean;", [](CallContext& c) {
    c.SetResult(Map(c).getBool(c.ParamStr("name"), c.ParamBool("def")));
  });
  method("function setInt(const name :string; const value :integer):integer;", [](CallContext& c) {
    c.SetResult(Map(c).setInt(c.ParamStr("name"), static_cast<int>(c.ParamInt("value"))));
  });
  method("function getInt(const name :string; const def :integer=0):integer;", [](CallContext& c) {
    c.SetResult(Map(c).getInt(c.ParamStr("name"), static_cast<int>(c.ParamInt("def"))));
  });
  // The cast hands the script a double whatever floating type the map returns.
  method("function setFlt(const name :string; const value :float):float;", [](CallContext& c) {
    c.SetResult(static_cast<double>(Map(c).setFlt(c.ParamStr("name"), c.ParamFloat("value"))));
  });
  // No default is declared here, unlike getBool and getInt, so a script has to pass def.
  method("function getFlt(const name :string; const def :float):float;", [](CallContext& c) {
    c.SetResult(static_cast<double>(Map(c).getFlt(c.ParamStr("name"), c.ParamFloat("def"))));
  });
  method("function exists(const name: string):boolean;", [](CallContext& c) {
    c.SetResult(Map(c).exists(c.ParamStr("name")));
  });
  // No handler is given, so destroy runs an empty one. The map's lifetime hangs on the shared
  // pointer that the constructor below hands over.
  AddScriptDestructor(cls);
  // Built by hand because AddScriptConstructor ignores default values. With it, Create(';', '=')
  // works with two arguments and sync arrives as false.
  se::ParamDecl sync = Param("sync", "boolean");
  sync.has_default = true;
  sync.def = Value(false);
  unit.AddConstructor(cls, {Param("ssep", "String"), Param("sequal", "String"), sync}, [](CallContext& c) {
    // Checked before the map is made, so a refused call leaves the script object without a native
    // map. Only this separator is checked; sequal is passed on as given, even when empty.
    const std::string itemSeparator = c.ParamStr("ssep");
    // A map without an item separator cannot tell one pair from the next.
    if (itemSeparator.empty()) throw se::ScriptException("TStringMap 的项分隔符不能为空");
    // The script object takes ownership through the shared pointer, in contrast to the printer's
    // objects, which scripts merely refer to.
    c.SetOwnedExternal(std::make_shared<TStringMap>(itemSeparator, c.ParamStr("sequal"), c.ParamBool("sync")));
  });
}

}  // namespace tw::script
