#include "server/plans/plan_classes.h"

#include "core/exception.h"
#include "platform/text/gbk.h"
#include "server/plans/codegroup_plan.h"
#include "server/plans/fixrows_plan.h"
#include "server/plans/init_data_plans.h"

namespace tw::server {

TinitplaDataPlanClasses& TinitplaDataPlanClasses::Instance() {
  static TinitplaDataPlanClasses classes;
  return classes;
}

void TinitplaDataPlanClasses::Register(TPlanClass kind) {
  if (FindClass(kind.TypeWord)) throw core::Exception(kind.ClassName + " already exists!");
  Classes_.push_back(std::move(kind));
}

const TPlanClass* TinitplaDataPlanClasses::FindClass(const std::string& typeWord) const {
  for (const TPlanClass& kind : Classes_)
    if (text::AnsiSameText(kind.TypeWord, typeWord)) return &kind;
  return nullptr;
}

namespace {

template <class Plan>
TPlanClass PlanClassOf() {
  return {Plan::kClassName, Plan::kTypeWord, [] { return std::make_unique<Plan>(); }};
}

}  // namespace

void RegisterInitDataPlans() {
  TinitplaDataPlanClasses& classes = TinitplaDataPlanClasses::Instance();
  if (!classes.FindClass(TinitplaDataPlan_CODEGROUP::kTypeWord)) {
    classes.Register(PlanClassOf<TinitplaDataPlan_CODEGROUP>());
    classes.Register(PlanClassOf<TinitplaDataPlan_FixRows>());
  }
  model::SetInitDataPlanSetCreator([] { return std::make_unique<TinitplaDataPlans>(); });
}

}  // namespace tw::server
