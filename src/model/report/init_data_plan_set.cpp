#include "model/report/init_data_plan_set.h"

namespace tw::model {

namespace {

TInitDataPlanSetCreator& Creator() {
  static TInitDataPlanSetCreator creator;
  return creator;
}

}  // namespace

TInitDataPlanSet::~TInitDataPlanSet() = default;

void SetInitDataPlanSetCreator(TInitDataPlanSetCreator creator) {
  Creator() = std::move(creator);
}

std::unique_ptr<TInitDataPlanSet> CreateInitDataPlanSet() {
  return Creator() ? Creator()() : nullptr;
}

}  // namespace tw::model
