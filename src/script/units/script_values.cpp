/*
 * Wraps program objects as script objects and copies program records into and out of script
 * variables, member by member and by name. Wrapping by class name looks the class up first and
 * raises for an unknown one. Flat print options run through one table whose entries pair a getter
 * with a setter, so both directions cover the same members. Margins and page size sit in nested
 * records and take a separate path through SetInnerMember and InnerMember.
 */
#include "script/units/script_values.h"

#include <functional>

#include "model/api/interface_types.h"
#include "model/defs/print_options.h"
#include "model/defs/task_vocabulary.h"
#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/types.h"

namespace tw::script {

// Turns a failed lookup into a script error, so callers can use the returned class without testing
// for null.
const se::ClassInfo* FindScriptClass(const se::CallContext& call, const std::string& className) {
  const se::ClassInfo* cls = call.FindClass(className);
  if (!cls)
    throw se::ScriptException("Unable to register external object of type \"" + className +
                              "\". Class not found");
  return cls;
}

se::Value NewExternalObjectValue(const se::CallContext& call, void* object,
                                 const std::string& className, const se::ObjectData* livesWith) {
  // The class is looked up before the object is considered, so an unknown class name raises even
  // when object is null.
  return NewExternalObjectValueOf(call, object, FindScriptClass(call, className), livesWith);
}

// For a caller that already holds the class, which saves the lookup by name. cls is passed on
// unchecked.
se::Value NewExternalObjectValueOf(const se::CallContext& call, void* object,
                                   const se::ClassInfo* cls, const se::ObjectData* livesWith) {
  return call.NewExternalObject(object, cls, {}, livesWith);
}

void RectToScript(se::CallContext& call, const std::string& var, const win::RECT& rect) {
  call.SetMember(var, "Left", se::Value(rect.left));
  call.SetMember(var, "Top", se::Value(rect.top));
  call.SetMember(var, "Right", se::Value(rect.right));
  call.SetMember(var, "Bottom", se::Value(rect.bottom));
}

win::RECT RectFromScript(const se::CallContext& call, const std::string& var) {
  // Script integers are narrowed to int here, so coordinates are expected to fit 32 bits.
  auto member = [&](const char* name) { return static_cast<int>(call.GetMember(var, name).AsInt()); };
  // A braced list is evaluated from left to right, so if several members are wrong, the error
  // names the first in this order.
  return win::RECT{member("Left"), member("Top"), member("Right"), member("Bottom")};
}

void BbhToScript(se::CallContext& call, const std::string& var, const model::TBbh& bbh) {
  call.SetMember(var, "id", se::Value(bbh.id));
  call.SetMember(var, "name", se::Value(bbh.name));
  call.SetMember(var, "type_", se::Value(bbh.type_));
  call.SetMember(var, "upid", se::Value(bbh.upid));
  call.SetMember(var, "bm", se::Value(bbh.bm));
}

// Reads back the five members BbhToScript writes. A member added to one function has to be added
// to the other, or it is lost on the way through a script.
model::TBbh BbhFromScript(const se::CallContext& call, const std::string& var) {
  model::TBbh bbh;
  bbh.id = call.GetMember(var, "id").AsString();
  bbh.name = call.GetMember(var, "name").AsString();
  bbh.type_ = call.GetMember(var, "type_").AsString();
  bbh.upid = call.GetMember(var, "upid").AsString();
  bbh.bm = static_cast<int>(call.GetMember(var, "bm").AsInt());
  return bbh;
}

void DataCellInfoToScript(se::CallContext& call, const std::string& var,
                          const model::TRpDataCellInfo& info) {
  call.SetMember(var, "id", se::Value(info.id));
  call.SetMember(var, "name", se::Value(info.name));
  // dataType is one character; it is made into a text of length 1, so 'C' reaches the script as
  // "C".
  call.SetMember(var, "type_", se::Value(std::string(1, info.dataType)));
  call.SetMember(var, "len", se::Value(info.dataLen));
  call.SetMember(var, "dec", se::Value(info.decLen));
}

namespace {

using Option = model::TrpfPrintOption;

// One moved member: its script name, and how it reads from and writes to the options.
struct MovedMember {
  // Not copied: the name must outlive the table, which string literals do.
  const char* name;
  std::function<se::Value(const Option&)> get;
  std::function<void(Option&, const se::Value&)> set;
};

// Builds an entry for a field that needs no special treatment. The field's type chooses the
// conversion: bool, text, or otherwise an integer cast to T, which cuts off what T cannot hold.
template <typename T>
MovedMember Plain(const char* name, T Option::*field) {
  // The lambdas capture the pointer to the member, not an options object, so one entry works on
  // whichever options are passed in.
  return {name, [field](const Option& o) { return se::Value(o.*field); },
          [field](Option& o, const se::Value& v) {
            // if constexpr is needed, not a plain if: for a std::string field the integer cast in
            // the last branch would not compile.
            if constexpr (std::is_same_v<T, bool>) o.*field = v.AsBool();
            else if constexpr (std::is_same_v<T, std::string>) o.*field = v.AsString();
            else o.*field = static_cast<T>(v.AsInt());
          }};
}

// Scripts get the rate as a double, so a long double that goes out and comes back may lose its
// last digits.
MovedMember Rate(const char* name, long double Option::*field) {
  return {name, [field](const Option& o) { return se::Value(static_cast<double>(o.*field)); },
          [field](Option& o, const se::Value& v) { o.*field = v.AsFloat(); }};
}

// In the order the record is moved; "PrintZero" twice, as the member list gives it.
const std::vector<MovedMember>& MovedMembers() {
  // Built once, on the first call, and then shared. The entries written out in full differ from
  // Plain: printMode and orient are cast to uint8_t, so 256 comes back as 0, and multiPage travels
  // as a boolean, so a stored 2 goes out as true and comes back as 1. The repeated "PrintZero"
  // moves the same value twice, which changes nothing.
  static const std::vector<MovedMember> members = {
      {"PrintMode", [](const Option& o) { return se::Value(static_cast<int>(o.printMode)); },
       [](Option& o, const se::Value& v) { o.printMode = static_cast<uint8_t>(v.AsInt()); }},
      {"Orientation", [](const Option& o) { return se::Value(static_cast<int>(o.orient)); },
       [](Option& o, const se::Value& v) { o.orient = static_cast<uint8_t>(v.AsInt()); }},
      Plain("PrintZero", &Option::printZero),
      Plain("PageType", &Option::pageType),
      Plain("VCenter", &Option::vCenter),
      Plain("HCenter", &Option::hCenter),
      Rate("ViewRate", &Option::previewRate),
      Rate("PrintRate", &Option::printRate),
      Plain("PrintZero", &Option::printZero),
      Plain("PlanarRowcount", &Option::rowsPerPage),
      Plain("PrintHeadcellperpage", &Option::alwaysHead),
      Plain("FloatRowCount", &Option::floatRowCount),
      Plain("FloatColCount", &Option::floatColCount),
      Plain("FixRowCount", &Option::fixRowCount),
      Plain("FixColCount", &Option::fixColCount),
      {"MultiPage", [](const Option& o) { return se::Value(o.multiPage != 0); },
       [](Option& o, const se::Value& v) { o.multiPage = v.AsBool() ? 1 : 0; }},
      Plain("inplacePlanarRowCount", &Option::inplacePlanarRowCount),
      Rate("headerFontSizeRate", &Option::headerFontSizeRate),
      Plain("zoomHeaderFontSizeByViewRate", &Option::zoomHeaderFontSizeByViewRate),
      Rate("cellFontSizeRate", &Option::cellFontSizeRate),
      Plain("zoomCellFontSizeByViewRate", &Option::zoomCellFontSizeByViewRate),
      Plain("needpageNum", &Option::needPageNum),
      Plain("noPrintRow", &Option::noPrintRow),
      Plain("noPrintCol", &Option::noPrintCol),
      Plain("pageHeader", &Option::pageHeader),
      Plain("pageTail", &Option::pageTail),
      Plain("PageAlignOption", &Option::pageAlignOption),
  };
  return members;
}

// A member of a record member ("Margin"."left"): the record value shares its storage with the
// variable, so writing its field writes the variable.
void SetInnerMember(const se::CallContext& call, const std::string& var, const char* member,
                    const char* inner, const se::Value& value) {
  se::Value record = call.GetMember(var, member);
  se::RecordData* data = record.record();
  // A member that is not a record gives null data, which ends in the same error as an unknown
  // field name.
  const int index = data ? data->type->FieldIndex(inner) : -1;
  if (index < 0)
    throw se::ScriptException("Record \"" + std::string(member) + "\" has no member \"" + inner + "\"");
  // Converted to the field's declared type first, so the record keeps the types its script
  // declaration promises.
  data->fields[index] = se::ConvertToType(value, data->type->fields[index].second);
}

// The reading side of SetInnerMember, with the same lookup and the same error. It returns the
// field's value and leaves the conversion to the caller.
se::Value InnerMember(const se::CallContext& call, const std::string& var, const char* member,
                      const char* inner) {
  se::Value record = call.GetMember(var, member);
  se::RecordData* data = record.record();
  const int index = data ? data->type->FieldIndex(inner) : -1;
  if (index < 0)
    throw se::ScriptException("Record \"" + std::string(member) + "\" has no member \"" + inner + "\"");
  return data->fields[index];
}

}  // namespace

void PrintOptionToScript(se::CallContext& call, const std::string& var, const Option& option) {
  for (const MovedMember& m : MovedMembers()) call.SetMember(var, m.name, m.get(option));
  // These six fields lie flat in the options but nested in the script record, so the table of name
  // and value cannot reach them.
  SetInnerMember(call, var, "Margin", "left", se::Value(option.marginLeft));
  SetInnerMember(call, var, "Margin", "Top", se::Value(option.marginTop));
  SetInnerMember(call, var, "Margin", "Right", se::Value(option.marginRight));
  SetInnerMember(call, var, "Margin", "Bottom", se::Value(option.marginBottom));
  SetInnerMember(call, var, "PageSize", "cx", se::Value(option.pageWidth));
  SetInnerMember(call, var, "PageSize", "cy", se::Value(option.pageHeight));
}

// Writes straight into option as it reads, so an error partway leaves the earlier members already
// changed. A caller that needs all or nothing should pass a copy.
void PrintOptionFromScript(const se::CallContext& call, const std::string& var, Option& option) {
  for (const MovedMember& m : MovedMembers()) m.set(option, call.GetMember(var, m.name));
  auto inner = [&](const char* member, const char* name) {
    return static_cast<int>(InnerMember(call, var, member, name).AsInt());
  };
  // The names must match those PrintOptionToScript uses, since nothing but the text ties the two
  // lists together.
  option.marginLeft = inner("Margin", "left");
  option.marginTop = inner("Margin", "Top");
  option.marginRight = inner("Margin", "Right");
  option.marginBottom = inner("Margin", "Bottom");
  option.pageWidth = inner("PageSize", "cx");
  option.pageHeight = inner("PageSize", "cy");
}

}  // namespace tw::script
