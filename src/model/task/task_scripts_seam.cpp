/*
 * Holds the process's single maker of script managers and finds an event's values by name, adding
 * a default entry for an absent one.
 */
#include "model/task/task_scripts_seam.h"

namespace tw::model {
namespace {

TTaskScriptsCreator& Creator() {
  static TTaskScriptsCreator creator;
  return creator;
}

// The reference points into the vector, so adding another name may invalidate it.
template <typename T>
T& ValueOf(std::vector<std::pair<std::string, T>>& list, const std::string& name) {
  for (auto& [key, value] : list)
    if (key == name) return value;
  return list.emplace_back(name, T()).second;
}

}  // namespace

std::string& TScriptEventArgs::Text(const std::string& name) { return ValueOf(Texts, name); }
bool& TScriptEventArgs::Flag(const std::string& name) { return ValueOf(Flags, name); }

void SetTaskScriptsCreator(TTaskScriptsCreator creator) { Creator() = std::move(creator); }
const TTaskScriptsCreator& TaskScriptsCreator() { return Creator(); }

}  // namespace tw::model
