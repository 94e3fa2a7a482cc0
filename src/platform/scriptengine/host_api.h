#pragma once
// What the host gives scripts: units of classes, routines, records, enumerations, constants and
// synonyms, each routine bound to a native handler; and the context a handler is called with.
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/scriptengine/types.h"

namespace se {

struct Exec;
class ProgramImpl;
class Program;
struct Symbol;

// The call of a native handler: parameters by name, the result, Self and the program.
class CallContext {
 public:
  CallContext(Exec& ex, const FuncDecl& fn, Value* frame) : ex_(ex), fn_(fn), frame_(frame) {}

  const std::string& name() const { return fn_.name; }
  // The value of a parameter (a var parameter's current value); raises when fn has none.
  const Value& Param(const std::string& name) const;
  int64_t ParamInt(const std::string& name) const { return Param(name).AsInt(); }
  double ParamFloat(const std::string& name) const { return Param(name).AsFloat(); }
  bool ParamBool(const std::string& name) const { return Param(name).AsBool(); }
  std::string ParamStr(const std::string& name) const { return Param(name).AsString(); }
  // The external object of an object parameter; nullptr for nil.
  void* ParamObject(const std::string& name) const;
  // Writes a var parameter (converted to its declared type).
  void SetParam(const std::string& name, const Value& v);

  // Record members of a parameter or of "Result".
  Value GetMember(const std::string& var, const std::string& member) const;
  void SetMember(const std::string& var, const std::string& member, const Value& v);

  void SetResult(const Value& v);
  const Value& Result() const;

  // Self: the script object (nullptr in unit routines and class methods) and its external.
  ObjectData* SelfObject() const;
  void* External() const;
  // Constructors: the new script object wraps obj; release, when given, frees it with the
  // script object.
  void SetExternal(void* obj, std::function<void(void*)> release = {});
  // Constructors: the new script object owns obj (freed when it is destroyed or the program
  // ends); objects made with NewExternalObject(..., livesWith = this object) raise once obj is
  // gone instead of touching it.
  void SetOwnedExternal(std::shared_ptr<void> obj);

  void* UserObject() const;
  Program& program() const;
  // The class of the name (a synonym followed to its class); nullptr when unknown.
  const ClassInfo* FindClass(const std::string& name) const;
  // A new script object of cls over obj; release, when given, makes the script own obj.
  // livesWith: obj is part of that object's external (a canvas's font): the new script object
  // raises once that one is gone. nil (Unassigned object) when obj or cls is missing.
  Value NewExternalObject(void* obj, const ClassInfo* cls, std::function<void(void*)> release = {},
                          const ObjectData* livesWith = nullptr) const;

  Exec& exec() const { return ex_; }

 private:
  Value* Slot(const std::string& name) const;
  Exec& ex_;
  const FuncDecl& fn_;
  Value* frame_;
};

struct ParamDecl {
  std::string name;
  std::string type;
  bool is_var = false;
  bool has_default = false;
  Value def;
};

// Method attribute bits.
enum MethodAttr { kVirtual = 1, kOverride = 2, kReintroduce = 4, kAbstract = 8 };

struct MethodDecl {
  std::string name;
  FuncKind kind = FuncKind::Procedure;
  int attributes = 0;
  std::vector<ParamDecl> params;
  std::string result;  // type name for functions
  NativeHandler handler;
  bool is_class_method = false;
};

struct PropertyDecl {
  std::string name;
  std::string type;
  std::string read, write;  // method or field names; empty: none
  std::vector<ParamDecl> index;
  bool is_default = false;
};

struct HostClassDecl {
  std::string name;
  std::string ancestor;  // empty: TObject
  std::vector<std::pair<std::string, std::string>> fields;  // name, type
  std::vector<MethodDecl> methods;
  std::vector<PropertyDecl> props;
};

// One unit of host declarations. Declarations are kept as written and resolved when the first
// program uses the unit, so their order inside the unit does not matter (forward use is fine).
class Unit {
 public:
  explicit Unit(std::string name);
  ~Unit();
  const std::string& name() const { return name_; }
  const std::vector<std::string>& dependencies() const { return deps_; }
  void AddDependency(const std::string& unit) { deps_.push_back(unit); }

  // A class; the returned declaration may be filled until the unit is first used.
  HostClassDecl& AddClass(const std::string& name, const std::string& ancestor = "");
  HostClassDecl* FindClassDecl(const std::string& name);
  // A forward declaration: names may be used before their class is added anyway; resolution
  // reports a forward class that is never added.
  void AddForward(const std::string& name) { forwards_.push_back(name); }
  // A constructor "Create" of the class.
  void AddConstructor(HostClassDecl& cls, std::vector<ParamDecl> params, NativeHandler handler);
  void AddFunction(const std::string& name, std::vector<ParamDecl> params, const std::string& result,
                   NativeHandler handler);
  void AddRecord(const std::string& name, std::vector<std::pair<std::string, std::string>> members);
  void AddEnumeration(const std::string& name, std::vector<std::string> elements);
  void AddConstant(const std::string& name, const std::string& type, const Value& value);
  void AddSynonym(const std::string& name, const std::string& type);

  // Resolution (done once, by the engine). Returns "" or an error text.
  std::string Resolve(const std::vector<Unit*>& deps);
  std::string ResolveOnce(const std::vector<Unit*>& deps);
  bool resolved() const { return resolved_; }
  const std::unordered_map<std::string, std::shared_ptr<Symbol>>& symbols() const { return symbols_; }

 private:
  struct Decl;
  std::string name_;
  std::vector<std::string> deps_;
  std::vector<Decl> decls_;
  std::vector<std::unique_ptr<HostClassDecl>> classes_;
  std::vector<std::string> forwards_;
  bool resolved_ = false;
  std::string error_;  // of the resolution, reported to every compile
  DeclArena arena_;
  std::unordered_map<std::string, std::shared_ptr<Symbol>> symbols_;
  friend class UnitResolver;
};

}  // namespace se
