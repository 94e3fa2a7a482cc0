#pragma once
// The packages a control sent whose outcome it never heard (the upload failed after the package
// may have gone out), each unit and period apart: the server may hold any of them, and then it
// is this control's own, not someone else's. A package is remembered until the server confirms
// one of its unit (then the unit's latest is known) whatever fails meanwhile, for that unit or
// another.
#include <map>
#include <set>
#include <string>

namespace tw::host {

class TUnconfirmedPackages {
 public:
  // The package of the unit (period, id, type) by its mark (SeenDataMark).
  void Add(const std::string& bbq, const std::string& id, const std::string& type, const std::string& mark) {
    if (!mark.empty()) byUnit_[Key(bbq, id, type)].insert(mark);
  }
  // Whether the mark is one of the unit's packages sent without an answer.
  bool Holds(const std::string& bbq, const std::string& id, const std::string& type, const std::string& mark) const {
    const auto unit = byUnit_.find(Key(bbq, id, type));
    return unit != byUnit_.end() && unit->second.count(mark) > 0;
  }
  // The server confirmed a package of the unit: the unit's earlier ones are settled.
  void Settle(const std::string& bbq, const std::string& id, const std::string& type) {
    byUnit_.erase(Key(bbq, id, type));
  }

 private:
  static std::string Key(const std::string& bbq, const std::string& id, const std::string& type) {
    return bbq + "\t" + id + "\t" + type;
  }
  std::map<std::string, std::set<std::string>> byUnit_;
};

}  // namespace tw::host
