/*
 * Keeps the script units of the process: factories queue up in registration order, and AddUnitsTo
 * turns each into a unit once and adds those same units to every engine passed to it.
 */
#include "script/script_units.h"

#include "platform/scriptengine/host_api.h"
#include "platform/scriptengine/program.h"

namespace tw::script {

TScriptUnit::TScriptUnit(const std::string& name) : Unit_(std::make_shared<se::Unit>(name)) {}
TScriptUnit::~TScriptUnit() = default;

void TScriptUnitMgr::RegisterFactory(TScriptUnitFactory factory) {
  Factories_.push_back(std::move(factory));
}

void TScriptUnitMgr::AddUnitsTo(se::Engine& engine) {
  // Units registered after the first engine join on the next call.
  while (Units_.size() < Factories_.size()) Units_.push_back(Factories_[Units_.size()]());
  // A null unit keeps its slot, so the index into Factories_ stays aligned, and is skipped here.
  for (const auto& unit : Units_)
    if (unit && unit->GetUnit()) engine.AddUnit(unit->GetUnit());
}

TScriptUnitMgr& GetScriptUnitMgr() {
  static TScriptUnitMgr manager;
  return manager;
}

}  // namespace tw::script
