#pragma once
// The start form's last step: the reporting unit picked from the units the report server lists
// for the account (a tree, every summary unit above its units) and the period picked from the
// periods of the task's kind.
#include <string>
#include <vector>

namespace tw::host {

struct StartUnit {
  std::string id, name, type, upid;  // type "9": a summary unit
  int depth = 0;                     // 0: its parent is not listed
};

// The units in tree order: every unit below its parent, children in the order listed; a unit
// whose parent is not listed, or that only a loop of parents reaches, starts a tree of its own.
std::vector<StartUnit> UnitTree(const std::vector<StartUnit>& units);

// The periods offered for a task of the kind, newest first: latest (the due period of today
// when it is empty or no period of the kind) and the count - 1 periods before it.
std::vector<std::string> OfferedPeriods(int kind, const std::string& latest, int count = 12);

// Shows the form over the tree and the periods (display texts of the kind). On entry unit.id
// and period name what is selected first; on OK they hold the choice. False when cancelled.
bool ShowUnitPeriodForm(const std::string& caption, const std::vector<StartUnit>& tree,
                        const std::vector<std::string>& periods, int kind, StartUnit& unit,
                        std::string& period);

}  // namespace tw::host
