/*
 * Passes a wrapper to the script engine as an external object whose release callback owns the
 * counted reference, so dropping the script object drops the count, not the wrapper directly.
 */
#include "script/units/rptask/model_objects.h"

#include "script/units/script_values.h"

namespace tw::script {

se::Value NewCountedObject(const se::CallContext& call, void* wrapper,
                           core::Ref<core::IInterface> keep, const std::string& className) {
  if (!wrapper || !keep) return se::Value::Object(nullptr);
  const se::ClassInfo* cls = FindScriptClass(call, className);
  // The reference goes with the script object.
  return call.NewExternalObject(wrapper, cls, [keep = std::move(keep)](void*) mutable { keep = nullptr; });
}

}  // namespace tw::script
