#pragma once
// TinitplaDataPlanClasses: the registry of plan kinds, one for the program. The host fills it
// at start-up (RegisterInitDataPlans) and installs it as the maker of the reports' plan sets.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tw::core {
class TMemoGrid;
}
namespace tw::model {
class TTask;
}

namespace tw::server {

class TinitplaDataPlan;

// A plan kind: its class name, its "type" word and the maker of a plan made without option
// text (with the kind's default occasions).
struct TPlanClass {
  std::string ClassName;
  std::string TypeWord;
  std::function<std::unique_ptr<TinitplaDataPlan>()> Create;
};

// What an other-table plan asks its fetch handler for: the rows of a report of the task (or,
// with otherTask, of that related task) for a unit and period, the cells to read ("*" in front
// of a key cell) and the selection formula (converted for a local report).
struct TPlanFetch {
  model::TTask* task = nullptr;
  std::string otherTask, report, period, unitId, unitType;
  std::vector<std::string> cells;
  std::string selection;
};
// The fetch handler of the other-table kind; its plans copy it when they are made.
using TPlanFetchHandler = std::function<void(const TPlanFetch& fetch, core::TMemoGrid& grid)>;

class TinitplaDataPlanClasses {
 public:
  static TinitplaDataPlanClasses& Instance();

  // Adds the kind; raises class name + " already exists!" when its type word is registered.
  void Register(TPlanClass kind);
  // The kind whose type word equals the word without regard to case; none otherwise.
  const TPlanClass* FindClass(const std::string& typeWord) const;
  int Count() const { return static_cast<int>(Classes_.size()); }
  const TPlanClass& Item(int i) const { return Classes_.at(i); }
  void Clear() { Classes_.clear(); }

  TPlanFetchHandler FetchHandler;

 private:
  std::vector<TPlanClass> Classes_;
};

// Registers the kinds of this library in their fixed order (once; later calls do nothing) and
// makes the registry the maker of every report's plans.
void RegisterInitDataPlans();

}  // namespace tw::server
