// TReportBuilder: a new report designed by a script, over the model's builder. The builder
// works on its task, so the script object keeps the task's wrapper counted and checks it before
// every call: after the task is closed a call raises the wrappers' error.
#include <memory>
#include <string>

#include "core/exception.h"
#include "model/api/cell_interfaces.h"
#include "model/api/report_builder_interface.h"
#include "model/api/task_interfaces.h"
#include "model/report/report_builder.h"
#include "model/task/task.h"
#include "model/wrappers/task_wraper.h"
#include "script/units/native_access.h"
#include "script/units/report/report_classes.h"
#include "script/units/report/report_objects.h"
#include "script/units/rptask/rptask_classes.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;

// Ties the builder to the task it works on. The builder is private and reachable only through
// Builder(), so a handler cannot get at it without the closed-task check.
class TScriptReportBuilder {
 public:
  // The parameter has been moved from by the time the builder is made, so the initialiser reads
  // Task_ instead. A task that is already closed raises here, and no builder object comes into
  // being.
  explicit TScriptReportBuilder(core::Ref<model::ITask> task)
      : Task_(std::move(task)), Builder_(model::NewReportBuilder(Task_->GetTaskObject())) {}
  model::IReportBuilder& Builder() const {
    Task_->GetTaskObject();  // raises once the task is closed
    return *Builder_;
  }

 private:
  // Must stay declared before Builder_: members are initialised in this order, and Builder_ needs
  // the task. Destruction runs the other way, so the builder's reference is dropped while the
  // task's is still held.
  core::Ref<model::ITask> Task_;
  core::Ref<model::IReportBuilder> Builder_;
};

// The way into the builder for the handlers below. It can raise for two reasons: the script object
// has no native, because its constructor did not run or failed, or the task has been closed since.
// The reference is meant for the current call only; keeping it would bypass the check next time.
model::IReportBuilder& Builder(const CallContext& call) { return SelfNative<TScriptReportBuilder>(call).Builder(); }

// The parameter arrives as a plain pointer, nil included, so it is tested before being wrapped in
// a counted reference. That reference keeps the task's wrapper alive even if the script lets go of
// its own task object. The native is stored last, so a failure on the way leaves the script object
// without one.
void Create(CallContext& call) {
  auto* task = ParamNative<model::TRpTaskWraper>(call, "task");
  if (!task) throw core::Exception("报表构建器的任务不能为空");
  call.SetOwnedExternal(std::make_shared<TScriptReportBuilder>(core::Ref<model::ITask>(task)));
}

// The list's own error for a header index outside it.
void GetHeader(CallContext& call) {
  // Fetched first, so a closed task is reported as such and not as a bad index.
  model::IReportBuilder& builder = Builder(call);
  const int i = IntArg(call, "i");
  // The count is read on each call, as headers can be added and deleted between calls. With three
  // headers, 0 to 2 pass, while -1 and 3 raise, the latter as \"List index out of bounds (3)\".
  if (i < 0 || i >= builder.getHeaderCount())
    throw core::Exception("List index out of bounds (" + std::to_string(i) + ")");
  call.SetResult(builder.getHeader(i));
}

// Adds the members for the grid's size, position, formulas, rows and columns. Indexes go to the
// builder exactly as the script gave them; any range rule for them is the builder's.
void AddGridMembers(se::HostClassDecl& cls) {
  // Captures cls by reference, which is fine because it is used only until this function returns.
  // The handlers themselves outlive it and therefore capture nothing.
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function   getRowCount():integer;", [](CallContext& c) { c.SetResult(Builder(c).getRowCount()); });
  method("function   getColCount():integer;", [](CallContext& c) { c.SetResult(Builder(c).getColCount()); });
  method("function   getColWidth(col:integer):integer;", [](CallContext& c) {
    c.SetResult(Builder(c).getColWidth(IntArg(c, "col")));
  });
  method("procedure  setColWidth(col,w:integer);", [](CallContext& c) {
    Builder(c).setColWidth(IntArg(c, "col"), IntArg(c, "w"));
  });
  method("function   getPerfectWidth(col:integer):integer;", [](CallContext& c) {
    c.SetResult(Builder(c).getPerfectWidth(IntArg(c, "col")));
  });
  method("function   getPerfectHeight(row:integer):integer;", [](CallContext& c) {
    c.SetResult(Builder(c).getPerfectHeight(IntArg(c, "row")));
  });
  method("function   getRowHeight(row:integer):integer;", [](CallContext& c) {
    c.SetResult(Builder(c).getRowHeight(IntArg(c, "row")));
  });
  method("procedure  setRowHeight(row,h:integer);", [](CallContext& c) {
    Builder(c).setRowHeight(IntArg(c, "row"), IntArg(c, "h"));
  });
  method("procedure  setGridPos(x,y:integer);", [](CallContext& c) { Builder(c).setGridPos(IntArg(c, "x"), IntArg(c, "y")); });
  method("function   getGridX():integer;", [](CallContext& c) { c.SetResult(Builder(c).getGridX()); });
  method("function   getGridY():integer;", [](CallContext& c) { c.SetResult(Builder(c).getGridY()); });
  // The indexes i and j are passed in the declared order, the same in the getter and the setter,
  // so a formula is read back with the pair it was written with.
  method("function   getFormula(i,j:integer):string;", [](CallContext& c) {
    c.SetResult(Builder(c).getFormula(IntArg(c, "i"), IntArg(c, "j")));
  });
  method("procedure  setFormula(i,j:integer;const formula:string);", [](CallContext& c) {
    Builder(c).setFormula(IntArg(c, "i"), IntArg(c, "j"), c.ParamStr("formula"));
  });
  // The Boolean is the builder's own answer, handed to the script, which can test it before using
  // the new rows.
  method("function   addRow(Row,Cnt:integer):Boolean;", [](CallContext& c) {
    c.SetResult(Builder(c).addRow(IntArg(c, "Row"), IntArg(c, "Cnt")));
  });
  method("function   addCol(Col,Cnt:integer):Boolean;", [](CallContext& c) {
    c.SetResult(Builder(c).addCol(IntArg(c, "Col"), IntArg(c, "Cnt")));
  });
  method("procedure  deleteRow(rowNo,count:integer);", [](CallContext& c) {
    Builder(c).deleteRow(IntArg(c, "rowNo"), IntArg(c, "count"));
  });
  method("procedure  deleteCol(colNo,count:integer);", [](CallContext& c) {
    Builder(c).deleteCol(IntArg(c, "colNo"), IntArg(c, "count"));
  });
}

// Adds the members that work on single cells, on merged areas and on copies from existing reports.
// Single cells are addressed row first, then column; both are integers, so a swapped pair would
// compile without a warning.
void AddCellRecordMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("Procedure  setToDefault(row,col:integer);", [](CallContext& c) {
    Builder(c).setToDefault(IntArg(c, "row"), IntArg(c, "col"));
  });
  // The type is one character in the model and a string in the script. Building the string with an
  // explicit length of 1 keeps even the character 0, which a conversion from a C string would turn
  // into an empty text.
  method("function   getCellType(row,col:integer):string;", [](CallContext& c) {
    c.SetResult(std::string(1, Builder(c).getCellType(IntArg(c, "row"), IntArg(c, "col"))));
  });
  // The reverse of getCellType: ParamChar takes the single character from the script's string.
  method("procedure  setCellType(row,col:integer;typ:string);", [](CallContext& c) {
    Builder(c).setCellType(IntArg(c, "row"), IntArg(c, "col"), ParamChar(c, "typ"));
  });
  method("procedure  setCellProperty(row,col:integer;const pptName,ppt :string);", [](CallContext& c) {
    Builder(c).setCellProperty(IntArg(c, "row"), IntArg(c, "col"), c.ParamStr("pptName"), c.ParamStr("ppt"));
  });
  method("function   getCellProperty(row,col:integer;const pptName:string):string;", [](CallContext& c) {
    c.SetResult(Builder(c).getCellProperty(IntArg(c, "row"), IntArg(c, "col"), c.ParamStr("pptName")));
  });
  method("Procedure  setFixCell(row,col:integer;const Text,Align:string);", [](CallContext& c) {
    Builder(c).setFixCell(IntArg(c, "row"), IntArg(c, "col"), c.ParamStr("Text"), c.ParamStr("Align"));
  });
  method("Procedure  setDataCell(row,col:integer;typ:string;size,Dec:integer);", [](CallContext& c) {
    Builder(c).setDataCell(IntArg(c, "row"), IntArg(c, "col"), ParamChar(c, "typ"), IntArg(c, "size"), IntArg(c, "Dec"));
  });
  // The labels, count and direction are read and not kept: the builder keeps the kind only.
  method("Procedure  setToBiasCell(row,col:integer;Labels:string;BiasCount:integer;upordown:Boolean);",
         [](CallContext& c) { Builder(c).setToBiasCell(IntArg(c, "row"), IntArg(c, "col")); });
  // All four arguments are integers, so only their order tells them apart: FBR and TBR go first,
  // then FBC and TBC. The declaration, the handler and the builder's method have to agree on it.
  method("function   merge(FBR,TBR,FBC,TBC:integer):Boolean;", [](CallContext& c) {
    c.SetResult(Builder(c).merge(IntArg(c, "FBR"), IntArg(c, "TBR"), IntArg(c, "FBC"), IntArg(c, "TBC")));
  });
  method("function   unMerge(R,C:integer):Boolean;", [](CallContext& c) {
    c.SetResult(Builder(c).unMerge(IntArg(c, "R"), IntArg(c, "C")));
  });
  // The source is a script object, so ReportParam first turns it into the model's report; copyCell
  // and copyHeader do the same for cells through CellParam.
  method("procedure  cloneReport(src:TReport);", [](CallContext& c) { Builder(c).cloneReport(ReportParam(c, "src")); });
  method("procedure  copyCell(srcCell:TContextCell;row,col:integer);", [](CallContext& c) {
    Builder(c).copyCell(CellParam(c, "srcCell"), IntArg(c, "row"), IntArg(c, "col"));
  });
  method("procedure  copyHeader(srcCell:TContextCell);", [](CallContext& c) { Builder(c).copyHeader(CellParam(c, "srcCell")); });
  // The model's new report is wrapped by NewReportValue, so the script gets a TReport object and
  // not the bare interface.
  method("function   createReport():TReport;", [](CallContext& c) { c.SetResult(NewReportValue(c, Builder(c).createReport())); });
}

}  // namespace

// Puts the whole class together: the constructor, then the report-wide members, then the two
// groups added by the helpers, all on the same declaration. The constructor has to run before any
// other method is of use, since it alone stores the native that they look up.
void AddReportBuilderMembers(se::Unit& unit, se::HostClassDecl& cls) {
  AddScriptConstructor(unit, cls, "create(task :TTask)", Create);
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function   getType():string;", [](CallContext& c) { c.SetResult(Builder(c).getType()); });
  // Declared with a result that the builder never gives.
  method("function   setType(const typ:string):string;", [](CallContext& c) {
    Builder(c).setType(c.ParamStr("typ"));
    // Sets a defined value, so a script that reads the result gets an empty string.
    c.SetResult(std::string());
  });
  method("function   getName():string;", [](CallContext& c) { c.SetResult(Builder(c).getName()); });
  method("procedure  setName(const name:string);", [](CallContext& c) { Builder(c).setName(c.ParamStr("name")); });
  method("function   getCaption():string;", [](CallContext& c) { c.SetResult(Builder(c).getCaption()); });
  method("procedure  setCaption(const caption:string);", [](CallContext& c) { Builder(c).setCaption(c.ParamStr("caption")); });
  // The string result is whatever the builder returns for the new heading, passed on unchanged.
  method("function   addHead(const Text:String;const Align:String;fontName:string;fontSize:integer;const fontStyle:string):string;",
         [](CallContext& c) {
           c.SetResult(Builder(c).addHead(c.ParamStr("Text"), c.ParamStr("Align"), c.ParamStr("fontName"),
                                          IntArg(c, "fontSize"), c.ParamStr("fontStyle")));
         });
  method("procedure  setHeaderPos(const headerName:string;x,y:integer);", [](CallContext& c) {
    Builder(c).setHeaderPos(c.ParamStr("headerName"), IntArg(c, "x"), IntArg(c, "y"));
  });
  // Takes offsets, whereas moveHeaderTo below takes x and y; the two signatures are otherwise
  // alike, so check which one a script means.
  method("procedure  moveHeader(const headName:string;offsetX,offsetY:integer);", [](CallContext& c) {
    Builder(c).moveHeader(c.ParamStr("headName"), IntArg(c, "offsetX"), IntArg(c, "offsetY"));
  });
  method("procedure  moveHeaderTo(const headName:string;x,y:integer);", [](CallContext& c) {
    Builder(c).moveHeaderTo(c.ParamStr("headName"), IntArg(c, "x"), IntArg(c, "y"));
  });
  method("procedure  setFont(row,col:integer;const fontName:string;size:integer;const style:string);", [](CallContext& c) {
    Builder(c).setFont(IntArg(c, "row"), IntArg(c, "col"), c.ParamStr("fontName"), IntArg(c, "size"), c.ParamStr("style"));
  });
  method("function   getRateIndex():integer;", [](CallContext& c) { c.SetResult(Builder(c).getRateIndex()); });
  method("procedure  setRateIndex(rate:integer);", [](CallContext& c) { Builder(c).setRateIndex(IntArg(c, "rate")); });
  method("procedure  deleteDataHead(const nm:string);", [](CallContext& c) { Builder(c).deleteDataHead(c.ParamStr("nm")); });
  method("function   getHeaderCount():integer;", [](CallContext& c) { c.SetResult(Builder(c).getHeaderCount()); });
  // Uses a named handler because the index is tested before the builder is asked.
  method("function   getHeader(i:integer):string;", GetHeader);
  AddGridMembers(cls);
  AddCellRecordMembers(cls);
}

}  // namespace tw::script
