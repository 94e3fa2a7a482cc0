#pragma once
// TTaskCalcEngine: the engine's side of a task. It keeps the task's calculation order (read from
// and written to the task file as text, built when missing, bound to the loaded cells), owns the
// task's formula context, and wires every loaded report's formula manager to both.
#include <memory>
#include <string>
#include <vector>

#include "model/task/calc/task_engine.h"

namespace tw::model {
class TDataCell;
class TExpCalcSequence;
class TTask;
}  // namespace tw::model

namespace tw::engine {

class TTaskExpProvider;

class TTaskCalcEngine : public model::ITaskEngine {
 public:
  explicit TTaskCalcEngine(model::TTask& task);
  ~TTaskCalcEngine() override;

  void LoadCalcSequence(const std::string& text) override;
  std::string CalcSequenceText() override;
  // Builds the order when it has no entries (a cycle raises its message) and binds each entry.
  void PrepareCalcSequence() override;
  int CalcEntryCount() override;
  model::TCalcEntry GetCalcEntry(int index) override;
  int CalcEntryPosition(const std::string& name) override;
  void WireReport(model::TReport& report) override;
  void CopyXxbFromPrevPeriod(bool onlyEmpty) override;
  void PrefetchQsData() override;

  // Rebuilds the order from the loaded reports (a cycle raises, leaving the stored text).
  void BuildCalcSequence();
  model::TExpCalcSequence& Sequence() { return *Sequence_; }
  TTaskExpProvider& Provider() { return *Provider_; }

 private:
  void BindCells();

  model::TTask& Task_;
  std::unique_ptr<model::TExpCalcSequence> Sequence_;
  // The order's cells as last bound, in order, for walks of the whole order; dropped when the
  // order is replaced (only binding sets its entries' cells).
  std::vector<model::TDataCell*> Cells_;
  std::unique_ptr<TTaskExpProvider> Provider_;
};

// Registers the engine's report managers and task engine: every report and task made from now
// on calculates through the engine. The library's start-up calls it.
void RegisterCalcEngine();

}  // namespace tw::engine
