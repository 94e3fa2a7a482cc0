// TReportDraw and TReportDraw2: the drawn layout of a report, over the report's drawing
// wrapper. Sizes, the origin and cell rectangles travel zoomed; header rectangles unzoomed.
#include <cstdint>

#include "model/api/cell_interfaces.h"
#include "model/wrappers/draw_wraper.h"
#include "script/units/report/report_classes.h"
#include "script/units/report/report_objects.h"
#include "script/units/script_values.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;

// Gives the wrapper type common to both drawing classes. Members that exist only for planar
// drawings go through SelfDraw2 instead, which checks for the planar interface.
model::TRpReportDrawWraper& Draw(const CallContext& call) { return SelfDraw(call); }

// Cells of a drawing have the same kind of native as those TReport hands out, but are shown to
// scripts as TContextCell. An empty reference becomes nil, so a script should test the result of a
// lookup by name or position.
se::Value Cell(const CallContext& call, const core::Ref<model::IContextCell>& cell) {
  return NewCellValue(call, cell, "TContextCell");
}

// win::RECT is used just because RectToScript takes that type. The four edges are copied as they
// are, so any zoom has to be applied by the wrapper before this point.
void RectResult(CallContext& call, const view::TRect& rect) {
  RectToScript(call, "Result", win::RECT{rect.Left, rect.Top, rect.Right, rect.Bottom});
}

void SetTopLeftPt(CallContext& call) {
  // A record parameter is read one member at a time. The casts are explicit because brace
  // initialisation rejects a narrowing conversion.
  const view::TPoint point{static_cast<int>(call.GetMember("Value", "x").AsInt()),
                           static_cast<int>(call.GetMember("Value", "y").AsInt())};
  Draw(call).SetTopLeftPt(point);
}

void GetTopLeftPt(CallContext& call) {
  const view::TPoint point = Draw(call).GetTopLeftPt();
  // The result record is filled member by member, under the same names "x" and "y" that
  // SetTopLeftPt reads, so a point can be read and handed back.
  call.SetMember("Result", "x", se::Value(point.X));
  call.SetMember("Result", "y", se::Value(point.Y));
}

void SetHeadRect(CallContext& call) {
  const win::RECT rect = RectFromScript(call, "rect");
  // The edges go on unscaled, matching getHeadRect, so a script can read a header rectangle,
  // change one edge and store it again without regard to the zoom.
  Draw(call).setHeadRect(IntArg(call, "index"), view::TRect{rect.left, rect.top, rect.right, rect.bottom});
}

// The drawing reads its header list unchecked: an index outside it answers 0 here.
void GetHeadAlignWithInt(CallContext& call) {
  model::TRpReportDrawWraper& draw = Draw(call);
  const int index = IntArg(call, "index");
  // The bounds are tested before the wrapper is asked. With three headers, indexes 0 to 2 go
  // through, while -1 and 3 give 0 without touching the list.
  call.SetResult(index >= 0 && index < draw.getHeaderCount() ? draw.getHeadAlignWithInt(index) : 0);
}

}  // namespace

// Handlers that fit in one call are written in place; those that take records apart or check an
// index are the named functions above. The names given to ParamStr, ParamFloat and IntArg must
// match the declaration beside them.
void AddReportDrawMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function getContextCellByName(clname :String):TContextCell;", [](CallContext& c) {
    c.SetResult(Cell(c, Draw(c).getContextCellByName(c.ParamStr("clname"))));
  });
  method("function getContextCellByDbFieldName(dbFieldName :String):TContextCell;", [](CallContext& c) {
    c.SetResult(Cell(c, Draw(c).getContextCellByDbFieldName(c.ParamStr("dbFieldName"))));
  });
  method("function getContextHeaderByPos(x,y:integer):TContextCell;", [](CallContext& c) {
    c.SetResult(Cell(c, Draw(c).getContextHeaderByPos(IntArg(c, "x"), IntArg(c, "y"))));
  });
  method("function getContextHeader(index :integer):TContextCell;", [](CallContext& c) {
    c.SetResult(Cell(c, Draw(c).getContextHeader(IntArg(c, "index"))));
  });
  method("function getHeaderCount():integer;", [](CallContext& c) { c.SetResult(Draw(c).getHeaderCount()); });
  method("function getContextCellByPos(x,y :integer):TContextCell;", [](CallContext& c) {
    c.SetResult(Cell(c, Draw(c).getContextCellByPos(IntArg(c, "x"), IntArg(c, "y"))));
  });
  method("function getContextCell(arow,acol :integer):TContextCell;", [](CallContext& c) {
    c.SetResult(Cell(c, Draw(c).getContextCell(IntArg(c, "arow"), IntArg(c, "acol"))));
  });
  // The cast keeps the low 16 bits as an unsigned number: counts from 0 to 65535 pass unchanged,
  // 70000 would arrive as 4464 and -1 as 65535. getColCount follows the same rule.
  method("function getRowCount: integer;", [](CallContext& c) { c.SetResult(static_cast<uint16_t>(Draw(c).getRowCount())); });
  method("function getColCount: integer;", [](CallContext& c) { c.SetResult(static_cast<uint16_t>(Draw(c).getColCount())); });
  method("function GetHeight : integer;", [](CallContext& c) { c.SetResult(Draw(c).GetHeight()); });
  method("function GetWidth : integer;", [](CallContext& c) { c.SetResult(Draw(c).GetWidth()); });
  method("function getZoomv():float;", [](CallContext& c) { c.SetResult(static_cast<double>(Draw(c).getZoomv())); });
  method("procedure setZoomv(const Value: float);", [](CallContext& c) {
    // Script floats are doubles and the zoom is narrowed to float here. A factor of 1.25 survives
    // exactly, but 1.1 becomes about 1.10000002, so scripts should not compare a zoom they read
    // back for equality.
    Draw(c).setZoomv(static_cast<float>(c.ParamFloat("Value")));
  });
  method("function getZoomh():float;", [](CallContext& c) { c.SetResult(static_cast<double>(Draw(c).getZoomh())); });
  method("procedure setZoomh(const Value: float);", [](CallContext& c) {
    Draw(c).setZoomh(static_cast<float>(c.ParamFloat("Value")));
  });
  method("procedure SetTopLeftPt (const Value : TPoint);", SetTopLeftPt);
  method("function GetTopLeftPt : TPoint;", GetTopLeftPt);
  method("procedure SetRowHeight(index : Integer;const Value : Integer);", [](CallContext& c) {
    Draw(c).SetRowHeight(IntArg(c, "index"), IntArg(c, "Value"));
  });
  method("function GetRowHeight(index : Integer) : Integer;", [](CallContext& c) {
    c.SetResult(Draw(c).GetRowHeight(IntArg(c, "index")));
  });
  method("procedure SetColWidth(index : Integer; const Value : Integer);", [](CallContext& c) {
    Draw(c).SetColWidth(IntArg(c, "index"), IntArg(c, "Value"));
  });
  method("function GetColWidth (index : Integer) : Integer;", [](CallContext& c) {
    c.SetResult(Draw(c).GetColWidth(IntArg(c, "index")));
  });
  method("function getHeadRect (index : Integer) : TRect;", [](CallContext& c) {
    RectResult(c, Draw(c).getHeadRect(IntArg(c, "index")));
  });
  method("procedure setHeadRect(const index : Integer; const rect : TRect);", SetHeadRect);
  method("function getHeadAlignWithInt (index : Integer) : Integer;", GetHeadAlignWithInt);
}

// Each of these goes through SelfDraw2, so calling one on a drawing without the planar interface
// raises "Interface not supported".
void AddReportDraw2Members(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function getDataRowRect():TRect;", [](CallContext& c) { RectResult(c, SelfDraw2(c).getDataRowRect()); });
  method("procedure setOneDataRowHeight(const value :integer);", [](CallContext& c) {
    SelfDraw2(c).setOneDataRowHeight(IntArg(c, "value"));
  });
  method("function getOneDataRowHeight :integer;", [](CallContext& c) { c.SetResult(SelfDraw2(c).getOneDataRowHeight()); });
  method("procedure setdatarowHeight(const value :integer);", [](CallContext& c) {
    // This spelling follows the wrapper's method, which C++ matches by case; Pascal names ignore
    // case. It is a different call from setOneDataRowHeight, so the two cannot be merged.
    SelfDraw2(c).setdatarowHeight(IntArg(c, "value"));
  });
  method("function getDataRowHeight:integer;", [](CallContext& c) { c.SetResult(SelfDraw2(c).getDataRowHeight()); });
  method("function getDataRow():integer;", [](CallContext& c) { c.SetResult(SelfDraw2(c).getDataRow()); });
}

}  // namespace tw::script
