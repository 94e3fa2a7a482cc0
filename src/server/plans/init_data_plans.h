#pragma once
// TinitplaDataPlans: the initial-data plans of one report, in the order of its sections, and
// TinitplaDataPlanIterator, the plans of one occasion.
#include <memory>
#include <string>
#include <vector>

#include "core/interfaced_object.h"
#include "core/iterator.h"
#include "model/report/init_data_plan_set.h"

namespace tw::server {

class TinitplaDataPlan;

class TinitplaDataPlans : public model::TInitDataPlanSet {
 public:
  TinitplaDataPlans();
  ~TinitplaDataPlans() override;

  // A plan of the kind named by the text's "type" line, read from the text; none (nothing
  // added) when no kind has that word. SetText's errors go to the caller, nothing added.
  TinitplaDataPlan* AddFromText(const std::string& text);
  // An iterator (of TinitplaDataPlan*) over the plans whose occasions hold the bit.
  core::Ref<core::IIterator> GetIterator(int occasion) const;
  int Count() const { return static_cast<int>(Plans_.size()); }
  TinitplaDataPlan* GetItem(int index) const { return Plans_.at(index).get(); }

  bool AddSection(const std::string& text) override;
  int SectionCount() const override { return Count(); }
  std::string SectionText(int i) const override;

 private:
  std::vector<std::unique_ptr<TinitplaDataPlan>> Plans_;
};

class TinitplaDataPlanIterator : public core::TMyInterfacedObject, public core::IIterator {
 public:
  TinitplaDataPlanIterator(const TinitplaDataPlans& plans, int occasion);
  bool HasNext() override;
  void* Next() override;
  // Plans are not removed through an iterator: raises "Can not do this operation!".
  void Remove();

 private:
  std::vector<TinitplaDataPlan*> Plans_;
  size_t Position_ = 0;
};

}  // namespace tw::server
