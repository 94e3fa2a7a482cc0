/*
 * Owns a report's plans and builds each one from its section text: the type word selects a class,
 * which creates the plan that then reads the text. GetIterator gives a counted iterator over the
 * plans whose When holds the bit of an occasion.
 */
#include "server/plans/init_data_plans.h"

#include "core/exception.h"
#include "core/key_value.h"
#include "server/plans/init_data_plan.h"
#include "server/plans/plan_classes.h"

namespace tw::server {

TinitplaDataPlans::TinitplaDataPlans() = default;
TinitplaDataPlans::~TinitplaDataPlans() = default;

TinitplaDataPlan* TinitplaDataPlans::AddFromText(const std::string& text) {
  std::string type;
  core::loadValue(text, "type", &type);
  const TPlanClass* kind = TinitplaDataPlanClasses::Instance().FindClass(type);
  if (!kind) return nullptr;
  std::unique_ptr<TinitplaDataPlan> plan = kind->Create();
  // Reading comes before the plan joins the list, so if SetText throws, the unique_ptr frees the
  // plan and the list is unchanged.
  plan->SetText(text);
  Plans_.push_back(std::move(plan));
  return Plans_.back().get();
}

core::Ref<core::IIterator> TinitplaDataPlans::GetIterator(int occasion) const {
  return core::MakeRef<TinitplaDataPlanIterator>(*this, occasion);
}

bool TinitplaDataPlans::AddSection(const std::string& text) { return AddFromText(text); }

std::string TinitplaDataPlans::SectionText(int i) const { return GetItem(i)->GetText(); }

TinitplaDataPlanIterator::TinitplaDataPlanIterator(const TinitplaDataPlans& plans,
                                                   int occasion)
    : core::TMyInterfacedObject(true) {  // handed out counted: the last reference frees it
  // The iterator takes a snapshot of unowned pointers: plans added later are not seen, and the
  // TinitplaDataPlans object must outlive it.
  for (int i = 0; i < plans.Count(); ++i)
    if (plans.GetItem(i)->When & WhenBit(occasion)) Plans_.push_back(plans.GetItem(i));
}

bool TinitplaDataPlanIterator::HasNext() { return Position_ < Plans_.size(); }

void* TinitplaDataPlanIterator::Next() {
  // Past the end this answers null and does not move on.
  return Position_ < Plans_.size() ? Plans_[Position_++] : nullptr;
}

void TinitplaDataPlanIterator::Remove() {
  throw core::Exception("Can not do this operation!");
}

}  // namespace tw::server
