#pragma once
// The natives of TCodeDictionary and TCode script objects: the task's wrapper, counted, and for a
// group its name. The dictionary and its groups belong to the task (and a reload of the
// dictionary frees its groups), so every call reaches them afresh through the wrapper: a closed
// task raises the wrappers' error, a group that is gone raises "没有找到代码组:".
#include <string>

#include "core/ref.h"
#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/value.h"

namespace tw::model {
class ITask;
class TCode;
class TCodeDictionary;
}  // namespace tw::model

namespace tw::script {

class TScriptCodeRef {
 public:
  TScriptCodeRef(core::Ref<model::ITask> task, std::string group);
  ~TScriptCodeRef();
  model::TCodeDictionary& Dictionary() const;
  model::TCode& Group() const;
  const core::Ref<model::ITask>& Task() const { return Task_; }

 private:
  core::Ref<model::ITask> Task_;
  std::string Group_;
};

// A TCodeDictionary script object over the task's dictionary.
se::Value NewCodeDictionaryValue(const se::CallContext& call, core::Ref<model::ITask> task);
// A TCode script object over a group of the task's dictionary; nil for none.
se::Value NewCodeValue(const se::CallContext& call, core::Ref<model::ITask> task,
                       const model::TCode* group);

}  // namespace tw::script
