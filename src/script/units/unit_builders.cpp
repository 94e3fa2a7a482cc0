/*
 * Parses Pascal-like declaration texts into the interpreter's declaration structures and adds them
 * to a class or a unit. The text helpers cut out names, kinds, types and parameter lists, and
 * ParamsOf turns each list into parameter declarations for methods, functions, constructors and
 * property indexes alike. What differs between these callers is the rule for var parameters and
 * whether default values are read. Types and accessors are stored as plain text, so nothing here
 * checks that they exist.
 */
#include "script/units/unit_builders.h"

#include <vector>

#include "platform/text/gbk.h"
#include "script/decl_text.h"

namespace tw::script {
namespace {

// Chooses the test for var parameters: class methods, constructors and property indexes use
// NotVariant, unit-level functions use AnyVar.
enum class VarRule { NotVariant, AnyVar };

// Only String, Integer and boolean defaults are read here; other types keep their text for the
// engine's own conversion.
se::Value DefaultValueOf(const std::string& line) {
  // Type names are compared without regard to case, so "integer=0" takes the Integer branch and
  // gives the number 0, not the text "0".
  const std::string type = DefaultType(line);
  const std::string text = DefaultText(line);
  if (text::AnsiSameText(type, "Integer")) {
    int64_t value = 0;
    se::ParseIntegerText(text, value);
    return se::Value(value);
  }
  // Any text other than TRUE, in whatever case, counts as false.
  if (text::AnsiSameText(type, "boolean")) return se::Value(text::AnsiSameText(text, "TRUE"));
  return se::Value(text);
}

// Gives one declaration per line from the splitter, in the order of the text, which is the order
// of the arguments in a script call.
std::vector<se::ParamDecl> ParamsOf(const std::string& list, VarRule rule, bool withDefaults) {
  std::vector<std::string> lines;
  SplitParamList(list, lines);
  std::vector<se::ParamDecl> params;
  for (const std::string& line : lines) {
    se::ParamDecl p;
    p.name = ParamName(line);
    p.type = ParamType(line);
    p.is_var = rule == VarRule::AnyVar ? ParamLineIsVar(line) : ParamLineIsVarNotVariant(line);
    // With withDefaults off, a default in the text is dropped without notice and the parameter
    // becomes a required one.
    if (withDefaults && HasDefaultValue(line)) {
      p.has_default = true;
      p.def = DefaultValueOf(line);
    }
    params.push_back(std::move(p));
  }
  return params;
}

}  // namespace

// The returned reference points into the class's method list, so use it before adding another
// method, which may move the elements.
se::MethodDecl& AddScriptMethod(se::HostClassDecl& cls, const std::string& decl,
                                se::NativeHandler handler) {
  se::MethodDecl m;
  m.name = DeclName(decl);
  const std::string kind = DeclKind(decl);
  if (kind == "procedure") {
    m.kind = se::FuncKind::Procedure;
  } else if (kind == "function") {
    m.kind = se::FuncKind::Function;
    // Only a function has its result type read; for the other kinds the field keeps its initial
    // value.
    m.result = DeclResultType(decl);
  } else {
    m.kind = se::FuncKind::Destructor;
  }
  if (HasDirectives(decl)) m.attributes = DeclDirectives(decl);
  m.handler = std::move(handler);
  m.params = ParamsOf(DeclParams(decl), VarRule::NotVariant, true);
  cls.methods.push_back(std::move(m));
  return cls.methods.back();
}

void AddScriptFunction(se::Unit& unit, const std::string& decl, se::NativeHandler handler) {
  // A procedure is passed on with an empty result type; any other kind word has its result type
  // read from the text.
  const std::string result = DeclKind(decl) == "procedure" ? std::string() : DeclResultType(decl);
  unit.AddFunction(DeclName(decl), ParamsOf(DeclParams(decl), VarRule::AnyVar, true), result,
                   std::move(handler));
}

void AddScriptConstructor(se::Unit& unit, se::HostClassDecl& cls, const std::string& decl,
                          se::NativeHandler handler) {
  unit.AddConstructor(cls, ParamsOf(DeclParams(decl), VarRule::NotVariant, false),
                      std::move(handler));
}

se::PropertyDecl& AddScriptProperty(se::HostClassDecl& cls, const std::string& decl) {
  se::PropertyDecl p;
  p.name = PropName(decl);
  p.type = PropType(decl);
  p.read = PropReadAccess(decl);
  p.write = PropWriteAccess(decl);
  for (se::ParamDecl& index : ParamsOf(PropIndexParams(decl), VarRule::NotVariant, false)) {
    // An index is passed by value, even where its text says var.
    index.is_var = false;
    p.index.push_back(std::move(index));
  }
  cls.props.push_back(std::move(p));
  return cls.props.back();
}

se::PropertyDecl& AddDefaultIndexProperty(se::HostClassDecl& cls, const std::string& name,
                                          const std::string& type, const std::string& read,
                                          const std::string& write) {
  se::PropertyDecl p;
  p.name = name;
  p.type = type;
  p.read = read;
  p.write = write;
  p.is_default = true;
  se::ParamDecl index;
  index.name = "Index";
  index.type = "Integer";
  p.index.push_back(index);
  cls.props.push_back(std::move(p));
  return cls.props.back();
}

// Record fields are written like parameters, so the same splitter and readers serve both:
// "PrintRate:float" becomes the pair PrintRate and float.
void AddScriptRecord(se::Unit& unit, const std::string& decl) {
  std::vector<std::string> lines;
  SplitParamList(RecordBody(decl), lines);
  std::vector<std::pair<std::string, std::string>> members;
  for (const std::string& line : lines) members.emplace_back(ParamName(line), ParamType(line));
  unit.AddRecord(RecordName(decl), std::move(members));
}

void AddScriptEnumeration(se::Unit& unit, const std::string& decl) {
  unit.AddEnumeration(EnumName(decl), EnumElements(decl));
}

void AddScriptConstant(se::Unit& unit, const std::string& name, const std::string& type,
                       const se::Value& value) {
  unit.AddConstant(name, type, value);
}

void AddScriptSynonym(se::Unit& unit, const std::string& name, const std::string& type) {
  unit.AddSynonym(name, type);
}

void AddScriptDestructor(se::HostClassDecl& cls, se::NativeHandler handler) {
  se::MethodDecl m;
  m.name = "destroy";
  m.kind = se::FuncKind::Destructor;
  m.attributes = se::kOverride;
  // An empty handler is replaced by one that does nothing, so a call of destroy from a script
  // always finds something to run.
  m.handler = handler ? std::move(handler) : se::NativeHandler([](se::CallContext&) {});
  cls.methods.push_back(std::move(m));
}

}  // namespace tw::script
