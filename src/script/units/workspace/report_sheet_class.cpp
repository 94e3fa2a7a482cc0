// TReportSheet: one report view of the workspace, over the view's IReportSheet. The sheet checks
// its view before every call, so a sheet kept past its task raises "Sheet不存在！".
#include <string>

#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "script/units/native_access.h"
#include "script/units/report/report_objects.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"
#include "script/units/workspace/workspace_classes.h"
#include "view/workspace/script_workspace.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// Each handler below calls this at the moment the script calls the member. No handler captures a
// sheet, because one class declaration serves all TReportSheet objects and the object meant is
// known only from the call.
view::TReportSheet& Sheet(const CallContext& call) { return SelfNative<view::TReportSheet>(call); }

// The name must be a parameter name written in the member's declaration text. Renaming a parameter
// there needs the same change in its handler, and the C++ compiler cannot notice a mismatch
// between the two strings.
std::string Str(const CallContext& call, const char* name) { return call.ParamStr(name); }

// Wraps a cell under the script class name that the declarations give as result type, so
// getSelectedCell and getFocusedCell hand out objects of one class.
Value ContextCell(const CallContext& call, const core::Ref<model::IContextCell>& cell) {
  return NewCellValue(call, cell, "TContextCell");
}

// Registers the members for the selection and for scrolling to a cell. Each entry pairs a Pascal
// declaration, which is what scripts see, with a handler that reads the parameters by name and
// sets the result. The helper lambda holds cls by reference and is used only during this call; the
// handlers themselves capture nothing, so they can outlive it.
void AddSelectionMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function  getDrawobj :TReportDraw;", [](CallContext& c) {
    // The draw object is reached through the report. The local reference holds the report until
    // its draw object is wrapped, and a sheet without a report passes a null draw object on
    // instead of dereferencing it.
    core::Ref<model::IReport> report = Sheet(c).getReport();
    c.SetResult(NewDrawValue(c, report ? report->getDraw() : nullptr, "TReportDraw"));
  });
  method("function  getReport :TReport;", [](CallContext& c) { c.SetResult(NewReportValue(c, Sheet(c).getReport())); });
  method("function  getSelectedCellText():String;", [](CallContext& c) { c.SetResult(Sheet(c).getSelectedCellText()); });
  method("procedure clearSelectList();", [](CallContext& c) { Sheet(c).clearSelectList(); });
  method("procedure selectAll();", [](CallContext& c) { Sheet(c).selectAll(); });
  method("function  getSelectedCell(i :integer):TContextCell;", [](CallContext& c) {
    // The index goes to the sheet unchanged, with no range check here; getSelectedCellCount is the
    // companion that tells how many cells are selected.
    c.SetResult(ContextCell(c, Sheet(c).getSelectedCell(IntArg(c, "i"))));
  });
  method("function  getSelectedCellCount:integer;", [](CallContext& c) { c.SetResult(Sheet(c).getSelectedCellCount()); });
  method("function isSelected(const clname :String):boolean;", [](CallContext& c) {
    c.SetResult(Sheet(c).isSelected(Str(c, "clname")));
  });
  method("procedure selectCell(const clname :String);", [](CallContext& c) { Sheet(c).selectCell(Str(c, "clname")); });
  method("Procedure EnsureVisibleName(const clname :string);", [](CallContext& c) {
    Sheet(c).EnsureVisibleName(Str(c, "clname"));
  });
  method("Procedure EnsureVisibleRect(const rect:TRect);", [](CallContext& c) {
    // The script's TRect is a record and not an object, so it is converted to a native rectangle
    // first. The neighbouring members reach the same kind of scrolling from a cell name and from a
    // cell object.
    Sheet(c).EnsureVisibleRect(RectFromScript(c, "rect"));
  });
  method("Procedure EnsureVisibleCell(cl:TContextCell);", [](CallContext& c) {
    Sheet(c).EnsureVisibleCell(CellParam(c, "cl"));
  });
}

// Registers zoom, fixed rows and columns, focus and repainting, in the same declaration and
// handler pairs as the selection members. Cells are named by text here, except that getFocusedCell
// answers a cell object.
void AddViewMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  // The rate is text and is handed on as written; no number is parsed from it here.
  method("procedure zoomTo(rates :string);", [](CallContext& c) { Sheet(c).zoomTo(Str(c, "rates")); });
  method("procedure zoomauto2();", [](CallContext& c) { Sheet(c).zoomauto2(); });
  method("procedure zoomauto();", [](CallContext& c) { Sheet(c).zoomauto(); });
  method("procedure zoomout();", [](CallContext& c) { Sheet(c).zoomout(); });
  method("procedure zoomin();", [](CallContext& c) { Sheet(c).zoomin(); });
  method("function hasFixRowcol:boolean;", [](CallContext& c) { c.SetResult(Sheet(c).hasFixRowcol()); });
  method("function getFixCol:integer;", [](CallContext& c) { c.SetResult(Sheet(c).getFixCol()); });
  method("function getFixRow:integer;", [](CallContext& c) { c.SetResult(Sheet(c).getFixRow()); });
  method("procedure setFixRowCol(arow,acol:integer);", [](CallContext& c) {
    // Row first, then column. Both are integers, so swapped arguments would still compile and fix
    // the wrong lines.
    Sheet(c).setFixRowCol(IntArg(c, "arow"), IntArg(c, "acol"));
  });
  method("procedure invalidateCell(const clname :string);", [](CallContext& c) { Sheet(c).invalidateCell(Str(c, "clname")); });
  method("function getFocusedCell():TContextCell;", [](CallContext& c) { c.SetResult(ContextCell(c, Sheet(c).getFocusedCell())); });
  method("procedure setFocusedCell(const clname :string);", [](CallContext& c) { Sheet(c).setFocusedCell(Str(c, "clname")); });
  method("procedure repaint();", [](CallContext& c) { Sheet(c).repaint(); });
  method("procedure refresh();", [](CallContext& c) { Sheet(c).refresh(); });
}

// Registers reading and writing of cell values, posting, and the state of the sheet's buttons,
// which are addressed by name.
void AddValueMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  // As typed by the user: the editor's checks apply and a refused cell keeps its value.
  method("procedure setCellValue(const cl , value :string);", [](CallContext& c) {
    // The closing false is fixed, as this declaration gives the script no switch for it;
    // SetRowCellValue is the member that takes skipChecks from the script.
    Sheet(c).setCellValue(Str(c, "cl"), Str(c, "value"), false);
  });
  // A value into a row of a variable-length report (bk above 0: that record), with the road's
  // own conversions; on a fixed report as setCellValue.
  method("procedure SetRowCellValue(const cl , value :string; skipChecks :Boolean; bk :Integer);", [](CallContext& c) {
    Sheet(c).SetRowCellValue(Str(c, "cl"), Str(c, "value"), c.ParamBool("skipChecks"), IntArg(c, "bk"));
  });
  method("function  getCellValue(const cl :string):string;", [](CallContext& c) { c.SetResult(Sheet(c).getCellValue(Str(c, "cl"))); });
  method("procedure  post()", [](CallContext& c) { Sheet(c).post(); });
  method("procedure  setButtonCaption(buttonName , caption :string);", [](CallContext& c) {
    Sheet(c).setButtonCaption(Str(c, "buttonName"), Str(c, "caption"));
  });
  method("procedure  setButtonState(buttonName :string;isVisible , isEnabled :Boolean);", [](CallContext& c) {
    // Sets both flags in one call, visible before enabled. The two members below change one flag
    // each, so a script that wants to leave the other alone uses those.
    Sheet(c).setButtonState(Str(c, "buttonName"), c.ParamBool("isVisible"), c.ParamBool("isEnabled"));
  });
  method("procedure  setButtonEnabled(buttonName :string; isEnabled :Boolean);", [](CallContext& c) {
    Sheet(c).setButtonEnabled(Str(c, "buttonName"), c.ParamBool("isEnabled"));
  });
  method("procedure  setButtonVisible(buttonName :string; isVisible :Boolean);", [](CallContext& c) {
    Sheet(c).setButtonVisible(Str(c, "buttonName"), c.ParamBool("isVisible"));
  });
}

// The grid members do nothing (or answer the empty value) on a sheet that shows no grid.
void AddGridMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function   getGridSelectedRowCol():TPoint;", [](CallContext& c) {
    // The point is fetched once, so both coordinates come from the same selection. TPoint is a
    // record, hence the result is filled member by member instead of through SetResult, and x and
    // y are passed over without a swap.
    const win::POINT p = Sheet(c).getGridSelectedRowCol();
    c.SetMember("Result", "x", Value(p.x));
    c.SetMember("Result", "y", Value(p.y));
  });
  method("procedure  setGridCellValue(row :Integer; col :Integer; value :string; needPost: Boolean);", [](CallContext& c) {
    // Row comes before column, as in getGridCellValue, so a script can write a cell and read it
    // back with the same pair of numbers.
    Sheet(c).setGridCellValue(IntArg(c, "row"), IntArg(c, "col"), Str(c, "value"), c.ParamBool("needPost"));
  });
  method("procedure  refreshGridRow(row :Integer);", [](CallContext& c) { Sheet(c).refreshGridRow(IntArg(c, "row")); });
  method("function  getGridCellValue(row: Integer; col: Integer): string;", [](CallContext& c) {
    c.SetResult(Sheet(c).getGridCellValue(IntArg(c, "row"), IntArg(c, "col")));
  });
  method("procedure  refreshGridCurPageData();", [](CallContext& c) { Sheet(c).refreshGridCurPageData(); });
  method("procedure  refreshGridDataBookMarkPre(bk :Integer);", [](CallContext& c) {
    // The bookmark is passed on as the script gave it, here and in the two members below; nothing
    // is looked up or checked on the way.
    Sheet(c).refreshGridDataBookMarkPre(IntArg(c, "bk"));
  });
  method("procedure  refreshGridDataBookMarkNext(bk :Integer);", [](CallContext& c) {
    Sheet(c).refreshGridDataBookMarkNext(IntArg(c, "bk"));
  });
  method("function   isRecordSelected(bk :Integer): boolean", [](CallContext& c) {
    c.SetResult(Sheet(c).isRecordSelected(IntArg(c, "bk")));
  });
}

}  // namespace

// Fills one class declaration from the four groups. No member name occurs in two groups, which a
// new member has to respect.
void AddReportSheetMembers(se::HostClassDecl& cls) {
  AddSelectionMembers(cls);
  AddViewMembers(cls);
  AddValueMembers(cls);
  AddGridMembers(cls);
}

}  // namespace tw::script
