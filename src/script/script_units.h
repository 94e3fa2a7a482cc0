#pragma once
// The script units every engine sees (classes, functions, constants a script may call beyond
// the language). Each unit registers a factory once at start-up; the first engine makes the
// units, and every engine adds the same units in registration order.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace se {
class Engine;
class Unit;
}  // namespace se

namespace tw::script {

// One script unit: owns the interpreter unit it fills with its declarations. Handlers are bound
// to the unit object, which lives as long as the registry.
class TScriptUnit {
 public:
  explicit TScriptUnit(const std::string& name);
  virtual ~TScriptUnit();
  TScriptUnit(const TScriptUnit&) = delete;
  TScriptUnit& operator=(const TScriptUnit&) = delete;
  // The unit to add to an engine.
  virtual std::shared_ptr<se::Unit> GetUnit() const { return Unit_; }

 protected:
  se::Unit& Unit() { return *Unit_; }

 private:
  std::shared_ptr<se::Unit> Unit_;
};

using TScriptUnitFactory = std::function<std::unique_ptr<TScriptUnit>()>;

class TScriptUnitMgr {
 public:
  void RegisterFactory(TScriptUnitFactory factory);
  // Makes the units on the first call (every factory in order), then adds them all.
  void AddUnitsTo(se::Engine& engine);
  int UnitCount() const { return static_cast<int>(Units_.size()); }

 private:
  std::vector<TScriptUnitFactory> Factories_;
  std::vector<std::unique_ptr<TScriptUnit>> Units_;
};

// The process-wide registry, made on first use.
TScriptUnitMgr& GetScriptUnitMgr();

}  // namespace tw::script
