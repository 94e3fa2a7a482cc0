// TContextCell: a cell placed in a drawn report (a grid area or a header), over the cell
// wrapper the model keeps for it. Every method is one IContextCell call.
#include <memory>
#include <string>

#include "model/api/cell_interfaces.h"
#include "model/api/task_interfaces.h"
#include "model/defs/codes/code_dictionary.h"
#include "model/wrappers/cell_wraper.h"
#include "script/units/native_access.h"
#include "script/units/report/report_classes.h"
#include "script/units/report/report_objects.h"
#include "script/units/rptask/code_objects.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"
#include "ui/canvas.h"

namespace tw::script {
namespace {

using se::CallContext;
using se::Value;

// The handlers below look the cell up through this on each call and store no reference to it
// between calls.
model::TRpCellWraper& Cell(const CallContext& call) { return SelfCell(call); }

// The draw-state set has 19 members; higher bits of the script's integer are dropped.
constexpr int kDrawStateMask = (1 << 19) - 1;

// Both rectangle types hold edges, not a width and height, so the values carry over unchanged;
// GetRect does the reverse.
view::TRect ViewRect(const win::RECT& rect) { return {rect.left, rect.top, rect.right, rect.bottom}; }

// A nil canvas raises before anything is drawn. The mask keeps bits 0 to 18: a state of 524293
// (524288 + 5) reaches the cell as 5, and -1 becomes 524287, with all 19 members set. The border
// flag is not masked, so its default of -1 arrives as it is.
void AdvDraw(CallContext& call) {
  ui::TCanvas& canvas = RequiredParamNative<ui::TCanvas>(call, "canvas");
  const int state = IntArg(call, "state") & kDrawStateMask;
  Cell(call).advDraw(canvas, state, ViewRect(RectFromScript(call, "arect")), call.ParamStr("atext"),
                     IntArg(call, "bdrflag"));
}

// A rectangle is a record in the script, so it is written into the function's variable \"Result\"
// instead of being passed to SetResult.
void GetRect(CallContext& call) {
  const view::TRect rect = Cell(call).GetRect();
  RectToScript(call, "Result", win::RECT{rect.Left, rect.Top, rect.Right, rect.Bottom});
}

// A copy of the cell's font: the cell keeps its font in the report's shared styles, so the
// script's changes to this object do not reach the cell.
void GetFont(CallContext& call) {
  const model::TFontRec font = Cell(call).GetFont();
  auto state = std::make_unique<ui::TFontState>();
  state->Name = font.name;
  state->SetSize(font.size);
  state->Color = font.color;
  state->Style = font.style;
  // Ownership passes to the new script object here. The deleter gets an untyped pointer, so it
  // must cast to the same type that was allocated above.
  call.SetResult(call.NewExternalObject(state.release(), FindScriptClass(call, "TFont"),
                                        [](void* p) { delete static_cast<ui::TFontState*>(p); }));
}

// The code group of a cell that takes its values from one; nil otherwise.
void GetCode(CallContext& call) {
  // Each step yields null when the one before it did, so a cell without code input, a missing
  // task, a missing dictionary and an unknown code all end as nil. The report is asked for its
  // task only after isCodeInput has answered true. The counted reference keeps the task alive
  // while the group found in its dictionary is wrapped.
  model::TRpCellWraper& cell = Cell(call);
  core::Ref<model::ITask> task = cell.isCodeInput() ? cell.getReport()->getTask() : core::Ref<model::ITask>();
  model::TCodeDictionary* codes = task ? task->getCodeMgr() : nullptr;
  const model::TCode* group = codes ? codes->findCode(cell.getProperty("code"), false) : nullptr;
  call.SetResult(group ? NewCodeValue(call, task, group) : Value::Object(nullptr));
}

}  // namespace

// Each declaration text is the contract for its handler: parameters are fetched by name, so
// renaming one in the text means renaming it in the handler as well.
void AddContextCellMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function getRow:integer;", [](CallContext& c) { c.SetResult(Cell(c).getRow()); });
  method("function getCol:integer;", [](CallContext& c) { c.SetResult(Cell(c).getCol()); });
  method("function getRowSpan :integer;", [](CallContext& c) { c.SetResult(Cell(c).getRowSpan()); });
  method("function getColSpan :integer;", [](CallContext& c) { c.SetResult(Cell(c).getColSpan()); });
  method("function isEnumInput():boolean;", [](CallContext& c) { c.SetResult(Cell(c).isEnumInput()); });
  method("function isCodeInput():boolean;", [](CallContext& c) { c.SetResult(Cell(c).isCodeInput()); });
  method("function isHjCell : boolean;", [](CallContext& c) { c.SetResult(Cell(c).isHjCell()); });
  method("function isBottomHeader:boolean ;", [](CallContext& c) { c.SetResult(Cell(c).isBottomHeader()); });
  method("function isTopHeader :boolean;", [](CallContext& c) { c.SetResult(Cell(c).isTopHeader()); });
  method("function isLeftMost:boolean;", [](CallContext& c) { c.SetResult(Cell(c).isLeftMost()); });
  method("function isRightMost:boolean;", [](CallContext& c) { c.SetResult(Cell(c).isRightMost()); });
  method("function canEdit():boolean;", [](CallContext& c) { c.SetResult(Cell(c).canEdit()); });
  method("function  getDisplayText():String;", [](CallContext& c) { c.SetResult(Cell(c).getDisplayText()); });
  // The default in the declaration lets a script leave out bdrflag; the handler still reads it
  // like a passed argument.
  method("procedure advDraw(canvas : TCanvas; state:integer;const arect :TRect; const atext :String; bdrflag:integer=-1);",
         AdvDraw);
  // The canvas is resolved before draw is entered, so a nil one raises with nothing painted.
  method("procedure draw(canvas : TCanvas);", [](CallContext& c) { Cell(c).draw(RequiredParamNative<ui::TCanvas>(c, "canvas")); });
  method("function getReport:TReport;", [](CallContext& c) { c.SetResult(NewReportValue(c, Cell(c).getReport())); });
  // The class name passed here decides which script class the returned object shows to the script.
  method("function getReportDraw:TReportDraw;", [](CallContext& c) {
    c.SetResult(NewDrawValue(c, Cell(c).getReportDraw(), "TReportDraw"));
  });
  method("function  GetRect:TRect;", GetRect);
  method("function  GetFont:TFont;", GetFont);
  // The script receives the enumeration as its ordinal. Going through uint8_t first keeps it
  // within 0 to 255: a stored byte of 255 comes out as 255, not -1.
  method("function getHeaderHoriAlign:THoriAlignOption;", [](CallContext& c) {
    c.SetResult(static_cast<int>(static_cast<uint8_t>(Cell(c).getHeaderHoriAlign())));
  });
  method("function getCode:TCode;", GetCode);
  method("procedure setDetailName(const nm:string);", [](CallContext& c) { Cell(c).setDetailName(c.ParamStr("nm")); });
  method("function getDetailName():string;", [](CallContext& c) { c.SetResult(Cell(c).getDetailName()); });
}

}  // namespace tw::script
