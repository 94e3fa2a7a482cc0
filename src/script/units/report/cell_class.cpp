// TCell: a cell of a report, over the cell wrapper the model keeps for it (TContextCell derives
// from it). Every method is one ICell call.
#include <string>

#include "model/wrappers/cell_wraper.h"
#include "script/units/report/report_classes.h"
#include "script/units/report/report_objects.h"
#include "script/units/unit_builders.h"

namespace tw::script {
namespace {

using se::CallContext;

model::TRpCellWraper& Cell(const CallContext& call) { return SelfCell(call); }

}  // namespace

void AddCellMembers(se::HostClassDecl& cls) {
  auto method = [&cls](const char* decl, se::NativeHandler handler) { AddScriptMethod(cls, decl, std::move(handler)); };
  method("function getPropertyBool(const nm :string):boolean;", [](CallContext& c) {
    c.SetResult(Cell(c).getPropertyBool(c.ParamStr("nm")));
  });
  method("function getPropertyInt(const nm :string):integer;", [](CallContext& c) {
    c.SetResult(Cell(c).getPropertyInt(c.ParamStr("nm")));
  });
  method("function getProperty(const nm :string):string;", [](CallContext& c) {
    c.SetResult(Cell(c).getProperty(c.ParamStr("nm")));
  });
  method("procedure setProperty(const nm :string;const value:string);", [](CallContext& c) {
    Cell(c).setProperty(c.ParamStr("nm"), c.ParamStr("value"));
  });
  method("function getFieldName :string;", [](CallContext& c) { c.SetResult(Cell(c).getFieldName()); });
  method("function getDbFieldName :string;", [](CallContext& c) { c.SetResult(Cell(c).getDbFieldName()); });
  method("function getUniqueId :integer;", [](CallContext& c) { c.SetResult(Cell(c).getUniqueId()); });
  // One character, the character 0 for a cell that holds no data.
  method("function getDataType :string;", [](CallContext& c) { c.SetResult(std::string(1, Cell(c).getDataType())); });
  method("function getDecLen :integer;", [](CallContext& c) { c.SetResult(Cell(c).getDecLen()); });
  method("function getDataLen:integer;", [](CallContext& c) { c.SetResult(Cell(c).getDataLen()); });
  method("function isCanNull :boolean;", [](CallContext& c) { c.SetResult(Cell(c).isCanNull()); });
  method("function isFixCell:boolean;", [](CallContext& c) { c.SetResult(Cell(c).isFixCell()); });
  method("function isDataCell:boolean;", [](CallContext& c) { c.SetResult(Cell(c).isDataCell()); });
  method("function isVirtual:boolean;", [](CallContext& c) { c.SetResult(Cell(c).isVirtual()); });
  method("function isHeader:boolean;", [](CallContext& c) { c.SetResult(Cell(c).isHeader()); });
  method("function getCaption :string;", [](CallContext& c) { c.SetResult(Cell(c).getCaption()); });
  method("function getname:string;", [](CallContext& c) { c.SetResult(Cell(c).getname()); });
  // The script object holds only a counted reference to the wrapper the model keeps for the
  // cell; freeing it drops that reference and never the wrapper.
  AddScriptDestructor(cls);
}

}  // namespace tw::script
