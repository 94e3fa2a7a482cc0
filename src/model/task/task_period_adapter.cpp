/*
 * Answers the period object's questions by passing each call straight to the task, keeping no
 * state beyond the task pointer.
 */
#include "model/task/task_period_adapter.h"

#include "model/task/task.h"

namespace tw::model {

int TTaskPeriodAdapter::BbqKind() const { return Task_->BbqType; }

std::string TTaskPeriodAdapter::Property(const std::string& name) const {
  return Task_->GetOption(name);
}

std::string TTaskPeriodAdapter::CalcExpression(const std::string& compiledExp) const {
  return Task_->EvaluateXxbExp(compiledExp);
}

}  // namespace tw::model
