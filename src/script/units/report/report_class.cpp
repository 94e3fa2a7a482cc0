// TReport: one report of the task, over its wrapper TRpReportWraper. Every method is one
// IReport call.
#include "model/api/cell_interfaces.h"
#include "model/api/report_data_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/wrappers/report_wraper.h"
#include "model/wrappers/task_wraper.h"
#include "platform/scriptengine/errors.h"
#include "script/units/report/report_classes.h"
#include "script/units/report/report_objects.h"
#include "script/units/rptask/model_objects.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// Self is looked up through SelfReport each time this is called, so a handler that needs the
// report more than once, such as SetPrintOption, keeps the reference in a local.
model::TRpReportWraper& Report(const CallContext& call) { return SelfReport(call); }

// Fixes the class name to "TCell". NewCellValue serves two script classes over the same kind of
// wrapper, so the name passed here decides which members the script sees. An empty cell reference
// becomes nil.
Value Cell(const CallContext& call, const core::Ref<model::IContextCell>& cell) {
  return NewCellValue(call, cell, "TCell");
}

// A record result is not passed to SetResult: PrintOptionToScript fills the function's own record,
// addressed by the name "Result".
void GetPrintOption(CallContext& call) { PrintOptionToScript(call, "Result", Report(call).getPrintOption()); }

// The record carries only some of the report's options: the rest keep their values.
void SetPrintOption(CallContext& call) {
  model::TRpReportWraper& report = Report(call);
  // Starts from the report's present options so that the script's record overwrites just the
  // fields it has. Starting from a fresh TrpfPrintOption would reset the others when the option is
  // stored.
  model::TrpfPrintOption option = report.getPrintOption();
  // "result" is the input here, because the declaration of setPrintOption gives its parameter that
  // name. It is not the "Result" that GetPrintOption fills.
  PrintOptionFromScript(call, "result", option);
  report.setPrintOption(option);
}

// The planar drawing; any other report cannot give one.
void GetDraw2(CallContext& call) {
  core::Ref<model::IReportDraw2> draw = Report(call).getDraw2();
  // Raises before NewDrawValue is reached, since that would turn the empty reference into nil and
  // the script would fail later, away from the cause.
  if (!draw) throw se::ScriptException("Interface not supported");
  call.SetResult(NewDrawValue(call, draw, "TReportDraw2"));
}

}  // namespace

// Each declaration is tied to its handler by parameter names: what ParamStr and IntArg ask for
// must be spelled as in the text beside it, so renaming "hzexp" means changing both. Handlers
// capture nothing and find their report through the call, so one registration works for different
// report objects.
void AddReportMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function calcHzExp(const hzexp :string):string;", [](CallContext& c) {
    c.SetResult(Report(c).calcHzExp(c.ParamStr("hzexp")));
  });
  method("function getPropertyBool(const nm :string):boolean;", [](CallContext& c) {
    c.SetResult(Report(c).getPropertyBool(c.ParamStr("nm")));
  });
  method("function getPropertyInt(const nm :string):integer;", [](CallContext& c) {
    c.SetResult(Report(c).getPropertyInt(c.ParamStr("nm")));
  });
  method("function getProperty(const nm :string):string;", [](CallContext& c) {
    c.SetResult(Report(c).getProperty(c.ParamStr("nm")));
  });
  method("function getDataICell(i :integer):TCell ;", [](CallContext& c) {
    c.SetResult(Cell(c, Report(c).getDataICell(IntArg(c, "i"))));
  });
  method("function getICellByName(const nm :string):TCell;", [](CallContext& c) {
    c.SetResult(Cell(c, Report(c).getICellByName(c.ParamStr("nm"))));
  });
  method("function getICellByRowCol(row:integer;col:integer):TCell;", [](CallContext& c) {
    c.SetResult(Cell(c, Report(c).getICellByRowCol(IntArg(c, "row"), IntArg(c, "col"))));
  });
  method("function getICellByIndex(i :integer):TCell;", [](CallContext& c) {
    c.SetResult(Cell(c, Report(c).getICellByIndex(IntArg(c, "i"))));
  });
  method("function getCellCount :integer;", [](CallContext& c) { c.SetResult(Report(c).getCellCount()); });
  method("function getDataCellInfoByName(const nm :string; var info :TDataCellInfo):boolean;", [](CallContext& c) {
    model::TRpDataCellInfo info;
    const bool found = Report(c).getDataCellInfoByName(c.ParamStr("nm"), &info);
    c.SetResult(found);
    // info is a var parameter and is written only on success. When the name is not found, the
    // script gets false and its record keeps what it held before the call.
    if (found) DataCellInfoToScript(c, "info", info);
  });
  method("function getDataCellInfoByIndex(i :integer):TDataCellInfo;", [](CallContext& c) {
    // There is no found flag in this variant, so the record is written whatever the wrapper
    // answers for the index.
    DataCellInfoToScript(c, "Result", Report(c).getDataCellInfoByIndex(IntArg(c, "i")));
  });
  method("function getDataCellCount:integer;", [](CallContext& c) { c.SetResult(Report(c).getDataCellCount()); });
  method("function  getStructureHash():string;", [](CallContext& c) { c.SetResult(Report(c).getStructureHash()); });
  // Data sets by name are not offered: nil whatever the name.
  method("function getData2ByDataset(const datasetname :string):TReportData2;",
         [](CallContext& c) { c.SetResult(Value::Object(nullptr)); });
  method("function getDataByDataset(const datasetname :string):TReportData;",
         [](CallContext& c) { c.SetResult(Value::Object(nullptr)); });
  method("function getData2:TReportData2;", [](CallContext& c) {
    // Unlike getDraw2, an empty answer raises nothing here: NewDataValue turns it into nil, which
    // the script has to test for.
    c.SetResult(NewDataValue(c, Report(c).getData2(), "TReportData2"));
  });
  method("function getData:TReportData;", [](CallContext& c) {
    c.SetResult(NewDataValue(c, Report(c).getData(), "TReportData"));
  });
  method("function isDataReport:boolean;", [](CallContext& c) { c.SetResult(Report(c).isDataReport()); });
  method("function isXxb():boolean;", [](CallContext& c) { c.SetResult(Report(c).isXxb()); });
  method("function isReport2():boolean;", [](CallContext& c) { c.SetResult(Report(c).isReport2()); });
  method("function  getType:String;", [](CallContext& c) { c.SetResult(Report(c).getType()); });
  method("function  getAlias:String;", [](CallContext& c) { c.SetResult(Report(c).getAlias()); });
  method("function  getCaption:String;", [](CallContext& c) { c.SetResult(Report(c).getCaption()); });
  method("function  getName:String;", [](CallContext& c) { c.SetResult(Report(c).getName()); });
  method("function  getTask :TTask;", [](CallContext& c) {
    // Tasks have no helper of their own in report_objects.h, so the wrapper type is named here. It
    // has to stay the type that the TTask handlers expect as their native.
    c.SetResult(NewModelObject<model::TRpTaskWraper>(c, Report(c).getTask(), "TTask"));
  });
  method("function  getDraw :TReportDraw;", [](CallContext& c) {
    c.SetResult(NewDrawValue(c, Report(c).getDraw(), "TReportDraw"));
  });
  method("function  getDraw2 :TReportDraw2;", GetDraw2);
  method("function  getCodeCell :String;", [](CallContext& c) {
    model::TRpReportWraper& report = Report(c);
    // The property is read only when isReport2 answers true. For other reports the script gets an
    // empty string and no error, so an empty result does not tell the two cases apart.
    c.SetResult(report.isReport2() ? report.getProperty("CodeCell") : std::string());
  });
  method("function  getPrintOption :TPrintOption;", GetPrintOption);
  method("procedure setPrintOption (const result:TPrintOption);", SetPrintOption);
  method("procedure setPlanarDataDisplayCondition (const zzexp:String);", [](CallContext& c) {
    Report(c).setPlanarDataDisplayCondition(c.ParamStr("zzexp"));
  });
  method("function  exeCommand(const cmd: String; const param: String): String", [](CallContext& c) {
    c.SetResult(Report(c).exeCommand(c.ParamStr("cmd"), c.ParamStr("param")));
  });
}

}  // namespace tw::script
