#include "unit_lists.h"

#include <algorithm>
#include <map>
#include <set>

#include "text_lines.h"

namespace report_server {

std::vector<ListedUnit> ParseUnitList(const std::string& list) {
  std::vector<ListedUnit> units;
  for (const std::string& line : Lines(list)) {
    std::vector<std::string> fields;
    for (size_t at = 0; at <= line.size();) {
      const size_t tab = std::min(line.find('\t', at), line.size());
      fields.push_back(line.substr(at, tab - at));
      at = tab + 1;
    }
    fields.resize(std::max<size_t>(fields.size(), 4));
    if (!fields[0].empty()) units.push_back({fields[0], fields[2], fields[3]});
  }
  return units;
}

std::vector<std::string> ReachedByList(const std::string& own,
                                       const std::function<void(const std::function<void(const std::string&)>&)>& forEachList) {
  std::vector<std::string> reached;
  std::set<std::string> summaries;
  for (const ListedUnit& unit : ParseUnitList(own)) {
    if (std::find(reached.begin(), reached.end(), unit.id) == reached.end()) reached.push_back(unit.id);
    if (unit.type == "9") summaries.insert(unit.id);
  }
  if (summaries.empty()) return reached;
  std::multimap<std::string, std::string> children;  // parent id -> unit id
  forEachList([&](const std::string& list) {
    for (const ListedUnit& unit : ParseUnitList(list))
      if (!unit.parent.empty() && unit.parent != unit.id) children.emplace(unit.parent, unit.id);
  });
  std::set<std::string> seen(reached.begin(), reached.end());
  std::vector<std::string> pending(summaries.begin(), summaries.end());
  while (!pending.empty()) {
    const std::string parent = pending.back();
    pending.pop_back();
    for (auto [it, end] = children.equal_range(parent); it != end; ++it)
      if (seen.insert(it->second).second) {
        reached.push_back(it->second);
        pending.push_back(it->second);
      }
  }
  return reached;
}

}  // namespace report_server
