#pragma once
// The task as the period object (TRpBbq) sees it: the period kind, the task's options as its
// properties and formulas evaluated in the information table's context. The period object is
// owned by the task, so the adapter never outlives it.
#include <string>

#include "model/defs/report_period.h"

namespace tw::model {

class TTask;

class TTaskPeriodAdapter : public PeriodTask {
 public:
  explicit TTaskPeriodAdapter(TTask& task) : Task_(&task) {}
  int BbqKind() const override;
  std::string Property(const std::string& name) const override;
  std::string CalcExpression(const std::string& compiledExp) const override;

 private:
  TTask* Task_;
};

}  // namespace tw::model
