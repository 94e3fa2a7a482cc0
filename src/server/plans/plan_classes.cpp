/*
 * Keeps the list of plan kinds and fills it with the five kinds of this library. A kind is found
 * by its type word and makes its plans through its Create function. RegisterInitDataPlans also
 * sets the fetch handler, which has to be there before an other-table plan is made, since that
 * plan copies it.
 */
#include "server/plans/plan_classes.h"

#include "core/exception.h"
#include "platform/text/gbk.h"
#include "server/plans/codegroup_plan.h"
#include "server/plans/fixrows_plan.h"
#include "server/plans/init_data_plans.h"
#include "server/plans/other_table_fetch.h"
#include "server/plans/othertable_plan.h"
#include "server/plans/url_plans.h"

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
  // The pointer returned points into the vector, so a later Register or Clear can leave it
  // dangling.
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
  // This one type word stands for the whole group: if it is registered, the other kinds and the
  // handler are skipped too.
  if (!classes.FindClass(TinitplaDataPlan_CODEGROUP::kTypeWord)) {
    classes.Register(PlanClassOf<TinitplaDataPlan_CODEGROUP>());
    classes.Register(PlanClassOf<TinitplaDataPlan_FixRows>());
    classes.Register(PlanClassOf<TinitplaDataPlan_othertable>());
    classes.Register(PlanClassOf<TinitplaDataPlan_URL>());
    classes.Register(PlanClassOf<TinitBasicDataPlan_URL>());
    // The one gatherer of other-table rows; every other-table plan copies it when made.
    classes.FetchHandler = [](const TPlanFetch& fetch, core::TMemoGrid& grid) {
      TRpGetplanaroutCells().Fetch(fetch, grid);
    };
  }
  // Outside the check, so it is set again on each call.
  model::SetInitDataPlanSetCreator([] { return std::make_unique<TinitplaDataPlans>(); });
}

}  // namespace tw::server
