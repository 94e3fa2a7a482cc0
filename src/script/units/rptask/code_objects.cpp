/*
 * Gives scripts a task's code dictionary and its groups through one small native that stores a
 * task reference and a group name, never a model pointer. Both factories end in NewCodeRefValue,
 * and the script class name decides which members the script sees.
 */
#include "script/units/rptask/code_objects.h"

#include "model/api/task_interfaces.h"
#include "model/defs/codes/code_dictionary.h"
#include "script/units/script_values.h"

namespace tw::script {

TScriptCodeRef::TScriptCodeRef(core::Ref<model::ITask> task, std::string group)
    : Task_(std::move(task)), Group_(std::move(group)) {}

TScriptCodeRef::~TScriptCodeRef() = default;

model::TCodeDictionary& TScriptCodeRef::Dictionary() const { return *Task_->getCodeMgr(); }

// Passing true makes a missing group raise, so the dereference never meets null.
model::TCode& TScriptCodeRef::Group() const { return *Dictionary().findCode(Group_, true); }

namespace {

se::Value NewCodeRefValue(const se::CallContext& call, core::Ref<model::ITask> task,
                          std::string group, const char* className) {
  // Looked up before the allocation: an unknown class raises here with nothing to leak.
  const se::ClassInfo* cls = FindScriptClass(call, className);
  auto* native = new TScriptCodeRef(std::move(task), std::move(group));
  return call.NewExternalObject(native, cls, [](void* p) { delete static_cast<TScriptCodeRef*>(p); });
}

}  // namespace

se::Value NewCodeDictionaryValue(const se::CallContext& call, core::Ref<model::ITask> task) {
  if (!task) return se::Value::Object(nullptr);
  return NewCodeRefValue(call, std::move(task), {}, "TCodeDictionary");
}

se::Value NewCodeValue(const se::CallContext& call, core::Ref<model::ITask> task,
                       const model::TCode* group) {
  if (!task || !group) return se::Value::Object(nullptr);
  return NewCodeRefValue(call, std::move(task), group->name(), "TCode");
}

}  // namespace tw::script
