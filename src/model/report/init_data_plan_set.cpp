/*
 * Holds one process-wide creator that makes each plan set; installing another affects later sets
 * only.
 */
#include "model/report/init_data_plan_set.h"

namespace tw::model {

namespace {

TInitDataPlanSetCreator& PlanSetCreator() {
  // Built on first use, so installing works even during static initialization.
  static TInitDataPlanSetCreator creator;
  return creator;
}

}  // namespace

TInitDataPlanSet::~TInitDataPlanSet() = default;

void SetInitDataPlanSetCreator(TInitDataPlanSetCreator creator) {
  PlanSetCreator() = std::move(creator);
}

std::unique_ptr<TInitDataPlanSet> CreateInitDataPlanSet() {
  return PlanSetCreator() ? PlanSetCreator()() : nullptr;
}

}  // namespace tw::model
