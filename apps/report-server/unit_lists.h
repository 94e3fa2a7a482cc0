#pragma once
// The unit lists of a task (units/<task>/<account>.txt): one unit a line, its id, name, type
// and parent id joined by TAB.
#include <functional>
#include <string>
#include <vector>

namespace report_server {

struct ListedUnit {
  std::string id, type, parent;
};
std::vector<ListedUnit> ParseUnitList(const std::string& list);

// The units an account's list gives it: the ones it names, and below each summary unit (type
// "9") it names every unit whose parent chain in the task's lists leads there. forEachList hands
// the text of each of the task's lists; it is asked only when the account names a summary unit.
std::vector<std::string> ReachedByList(const std::string& own,
                                       const std::function<void(const std::function<void(const std::string&)>&)>& forEachList);

}  // namespace report_server
