#pragma once
// What every unit handler uses to hand program objects to scripts as script objects, and the
// converters between program records and script records (rectangle, reporting unit, data-cell
// description, print options). Record converters name a parameter or "Result" and raise the
// engine's error when it or a member does not exist.
#include <string>

#include "platform/scriptengine/value.h"
#include "platform/win/types.h"

namespace se {
class CallContext;
struct ClassInfo;
struct ObjectData;
}  // namespace se

namespace tw::model {
struct TBbh;
struct TRpDataCellInfo;
struct TrpfPrintOption;
}  // namespace tw::model

namespace tw::script {

// The script class of the name (a synonym followed to its class). Raises
// "Unable to register external object of type "<name>". Class not found".
const se::ClassInfo* FindScriptClass(const se::CallContext& call, const std::string& className);
// A new script object of the class over the program object, which the script never frees; nil
// for no object. livesWith: the object is part of that script object's native (it raises once
// that one is gone). An unknown class raises as FindScriptClass.
se::Value NewExternalObjectValue(const se::CallContext& call, void* object,
                                 const std::string& className,
                                 const se::ObjectData* livesWith = nullptr);
se::Value NewExternalObjectValueOf(const se::CallContext& call, void* object,
                                   const se::ClassInfo* cls,
                                   const se::ObjectData* livesWith = nullptr);

// "Left", "Top", "Right", "Bottom".
void RectToScript(se::CallContext& call, const std::string& var, const win::RECT& rect);
win::RECT RectFromScript(const se::CallContext& call, const std::string& var);
// "id", "name", "type_", "upid" and "bm".
void BbhToScript(se::CallContext& call, const std::string& var, const model::TBbh& bbh);
model::TBbh BbhFromScript(const se::CallContext& call, const std::string& var);
// "id", "name", "type_" (the type letter), "len", "dec".
void DataCellInfoToScript(se::CallContext& call, const std::string& var,
                          const model::TRpDataCellInfo& info);
// The members the print-option record shares with the report's options; "ColorPrint",
// "PrinterName", "HjRowOption", "PageOption", "copyParColWidth", "keepSelfRowHeight" and
// "NoPrintData" (which the report's options do not carry) are not moved either way.
void PrintOptionToScript(se::CallContext& call, const std::string& var,
                         const model::TrpfPrintOption& option);
// Writes into option, which the caller fills with the report's current options first: members
// the record does not move keep their values.
void PrintOptionFromScript(const se::CallContext& call, const std::string& var,
                           model::TrpfPrintOption& option);

}  // namespace tw::script
