#pragma once
// Compile-time descriptions: types, classes, routines and properties. They are made once (by the
// compiler for script declarations, by a unit for host declarations) and read at run time
// through direct pointers, so no name is looked up while a script runs.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/scriptengine/value.h"

namespace se {

class CallContext;
struct Stmt;
struct BlockStmt;
struct FuncDecl;

enum class TK : uint8_t {
  Void, Integer, Float, String, Boolean, Variant, Record, Enum, StaticArray, DynArray, Class,
  ClassRef, Nil, Set
};

struct Type {
  TK kind = TK::Void;
  std::string name;
  bool is_datetime = false;                                // a Float named TDateTime
  std::vector<std::string> enum_names;                     // Enum
  std::vector<std::pair<std::string, const Type*>> fields; // Record
  const Type* elem = nullptr;                              // arrays, sets
  int64_t low = 0, high = -1;                              // static arrays
  ClassInfo* cls = nullptr;                                // Class, ClassRef

  int FieldIndex(const std::string& field) const;  // -1 when missing (case-insensitive)
  bool IsOrdinal() const { return kind == TK::Integer || kind == TK::Enum || kind == TK::Boolean; }
};

// The value a variable of the type holds before anything is assigned.
Value DefaultValue(const Type* t);

// Built-in types shared by every program.
struct BuiltinTypes {
  Type integer, float_, datetime, string, boolean, variant, void_, nil, variant_array;
};
const BuiltinTypes& Builtin();

struct Param {
  std::string name;
  const Type* type = nullptr;
  bool is_var = false;
  bool is_const = false;
  bool has_default = false;
  Value def;
};

enum class FuncKind : uint8_t { Procedure, Function, Constructor, Destructor };

using NativeHandler = std::function<void(CallContext&)>;

struct FuncDecl {
  std::string name;
  FuncKind kind = FuncKind::Procedure;
  const Type* result = nullptr;  // null for procedures
  std::vector<Param> params;
  ClassInfo* owner = nullptr;
  bool is_class_method = false;
  bool is_virtual = false, is_override = false, is_abstract = false, is_reintroduce = false;
  int vindex = -1;
  // 0 for routines and methods; a routine nested in a routine of level n has level n + 1, and
  // its slot 0 holds the frame of the routine around it instead of Self.
  int level = 0;
  // Script routines: slot 0 is Self, then the parameters, then Result, then locals.
  BlockStmt* body = nullptr;
  bool defined = false;
  bool forward = false;
  int result_slot = -1;
  std::vector<const Type*> slot_types;
  NativeHandler native;
  int line = 0, col = 0;

  // Set by Seal once the body is compiled: when every slot after the parameters is an Integer,
  // Float or Boolean, calls start them as zeros of these kinds without a look at their types.
  bool plain_locals = false;
  int first_local = 0;
  std::vector<VK> local_kinds;
  // Record and static-array value parameters share the caller's value instead of a copy
  // (see WritesOnlyOwnLocals).
  bool shares_value_params = false;

  int ParamIndex(const std::string& pname) const;  // -1 when missing (case-insensitive)
  int frame_size() const { return static_cast<int>(slot_types.size()); }
  void Seal();
};

struct FieldInfo {
  std::string name;
  const Type* type = nullptr;
  int index = 0;
};

struct PropInfo {
  std::string name;
  const Type* type = nullptr;
  std::string read_name, write_name;  // as declared; resolved below
  int read_field = -1, write_field = -1;
  FuncDecl* getter = nullptr;
  FuncDecl* setter = nullptr;
  std::vector<Param> index_params;
  bool is_default = false;
  // "index N": the accessors take N after the array indexes (before the value for writes)
  bool has_index = false;
  int64_t index_value = 0;
};

struct ClassInfo {
  std::string name;
  ClassInfo* parent = nullptr;
  Type* type = nullptr;      // the class type
  Type* ref_type = nullptr;  // "class of" this class
  std::vector<FieldInfo> fields;  // own fields; indexes continue the parent's
  int field_count = 0;
  std::vector<FuncDecl*> methods;  // own methods, constructors and destructors
  std::vector<PropInfo> props;
  std::vector<FuncDecl*> vtable;
  bool is_host = false;
  bool is_forward = false;  // declared "class;" and not defined yet

  const FieldInfo* FindField(const std::string& n) const;
  FuncDecl* FindMethod(const std::string& n) const;
  const PropInfo* FindProp(const std::string& n) const;
  const PropInfo* DefaultProp() const;
  bool InheritsFrom(const ClassInfo* other) const;
};

// The built-in classes TObject and Exception, shared by every program.
struct RootClasses {
  ClassInfo* tobject;
  ClassInfo* exception;
  ClassInfo* econvert;
  ClassInfo* edivbyzero;
  ClassInfo* erange;
  FieldInfo message_field;
};
const RootClasses& Roots();

// Makes an object of cls with default fields.
Value NewObject(const ClassInfo* cls);

// An Exception-family object carrying message, of the named root class (Exception when unknown).
Value NewExceptionObject(const std::string& cls_name, const std::string& message);

// Owner of compile-time descriptions of one program or unit.
struct DeclArena {
  std::vector<std::unique_ptr<Type>> types;
  std::vector<std::unique_ptr<ClassInfo>> classes;
  std::vector<std::unique_ptr<FuncDecl>> funcs;
  Type* NewType(TK k, std::string name = {});
  ClassInfo* NewClass(const std::string& name, ClassInfo* parent);
  FuncDecl* NewFunc();
};

// Completes a class after its members were added: field indexes and the virtual table.
// Returns an error text or "".
std::string FinishClass(ClassInfo* c);

std::string TypeName(const Type* t);

// A value converted to a declared type as an assignment from a Variant converts it; raises a
// script exception where it does not fit.
Value ConvertToType(const Value& v, const Type* t);

}  // namespace se
