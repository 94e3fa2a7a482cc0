#pragma once
// The script units every engine sees (classes, functions, constants a script may call beyond
// the language). Each unit module registers a factory once at start-up; the first engine makes
// the units, and every engine adds the same units in registration order.
#include <functional>
#include <memory>
#include <vector>

namespace se {
class Engine;
class Unit;
}  // namespace se

namespace tw::script {

using TScriptUnitFactory = std::function<std::shared_ptr<se::Unit>()>;

class TScriptUnitMgr {
 public:
  void RegisterFactory(TScriptUnitFactory factory);
  // Makes the units on the first call (every factory in order), then adds them all.
  void AddUnitsTo(se::Engine& engine);
  int UnitCount() const { return static_cast<int>(Units_.size()); }

 private:
  std::vector<TScriptUnitFactory> Factories_;
  std::vector<std::shared_ptr<se::Unit>> Units_;
};

// The process-wide registry, made on first use.
TScriptUnitMgr& GetScriptUnitMgr();

}  // namespace tw::script
