#pragma once
// The initial-data plans a report carries. They belong to the data-exchange layer: it installs
// a creator at start-up, and each report makes its set on the first "<initdata>" section.
#include <functional>
#include <memory>
#include <string>

namespace tw::model {

class TInitDataPlanSet {
 public:
  virtual ~TInitDataPlanSet();
  // Reads the text of one "<initdata>" section into a new plan. False when no plan kind takes
  // the text's "type"; raises the plan's message when the text does not load (nothing added).
  virtual bool AddSection(const std::string& text) = 0;
  virtual int SectionCount() const = 0;
  // The option text of plan i, written back into its section on save.
  virtual std::string SectionText(int i) const = 0;
};

using TInitDataPlanSetCreator = std::function<std::unique_ptr<TInitDataPlanSet>()>;
void SetInitDataPlanSetCreator(TInitDataPlanSetCreator creator);
// A new empty set; none while no creator is installed.
std::unique_ptr<TInitDataPlanSet> CreateInitDataPlanSet();

}  // namespace tw::model
