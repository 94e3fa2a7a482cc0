#pragma once
// How unit handlers reach the native objects behind script objects: Self's native (raising when
// a script object has none or it is gone), a parameter's native (nullptr for nil), and the
// nearest host class of a script object (a script class derived from a unit class answers the
// unit class).
#include <string>

#include "platform/scriptengine/errors.h"
#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/types.h"

namespace tw::script {

inline const se::ClassInfo* HostClassOf(const se::ObjectData* object) {
  const se::ClassInfo* cls = object ? object->cls : nullptr;
  while (cls && !cls->is_host) cls = cls->parent;
  return cls;
}

// Self's native object as T (the type the unit's constructors and getters store).
template <typename T>
T& SelfNative(const se::CallContext& call) {
  void* native = call.External();
  if (!native) {
    const se::ClassInfo* cls = HostClassOf(call.SelfObject());
    throw se::ScriptException("The " + (cls ? cls->name : std::string("object")) +
                              " has no native object (was its constructor called?)");
  }
  return *static_cast<T*>(native);
}

// A class-typed parameter's native object; nullptr for nil or a script-only object.
template <typename T>
T* ParamNative(const se::CallContext& call, const std::string& name) {
  return static_cast<T*>(call.ParamObject(name));
}

// The same, raising when the parameter is nil.
template <typename T>
T& RequiredParamNative(const se::CallContext& call, const std::string& name) {
  T* native = ParamNative<T>(call, name);
  if (!native) throw se::ScriptException("\"" + name + "\" is nil");
  return *native;
}

}  // namespace tw::script
