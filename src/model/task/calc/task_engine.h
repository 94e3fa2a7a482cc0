#pragma once
// The task's share of the formula engine. The engine lives above the model: it registers a
// creator at start-up (SetTaskEngineCreator) and every task made afterwards asks it for its
// engine — the calculation order of the formula cells, the formula provider wired into each
// loaded report, the copy of a unit's information row from the previous period and the
// prefetch of data fetches. A task made without a creator gets the plain engine: the stored
// calculation order is kept as text and has no entries, nothing is wired, copied or fetched.
#include <functional>
#include <memory>
#include <string>

namespace tw::model {

class TDataCell;
class TReport;
class TTask;

struct TCalcEntry {
  TReport* report = nullptr;
  TDataCell* cell = nullptr;
};

class ITaskEngine {
 public:
  virtual ~ITaskEngine() = default;

  // The stored calculation order (the option "expCalcSequence", already unescaped) and back.
  virtual void LoadCalcSequence(const std::string& text) = 0;
  virtual std::string CalcSequenceText() = 0;
  // Builds the order when it is missing and binds each entry to its loaded data cell.
  virtual void PrepareCalcSequence() = 0;
  virtual int CalcEntryCount() = 0;
  // The cell of an entry and its report; both none when the entry has no loaded cell.
  virtual TCalcEntry GetCalcEntry(int index) = 0;
  // Position in the order of a "report->cell" name (any case); -1 when it has no entry.
  virtual int CalcEntryPosition(const std::string& name) {
    (void)name;
    return -1;
  }
  // A loaded report is handed over once: its expression manager gets the task's provider and
  // the summary-unit guard.
  virtual void WireReport(TReport& report) = 0;
  // Fills the current unit's information row from the previous period (only empty cells when
  // onlyEmpty).
  virtual void CopyXxbFromPrevPeriod(bool onlyEmpty) = 0;
  // Evaluates every formula of the task's reports that fetches data (QS) in collect-only mode
  // and sends the queued fetches at once.
  virtual void PrefetchQsData() = 0;
};

using TTaskEngineCreator = std::function<std::unique_ptr<ITaskEngine>(TTask& task)>;

// Installs the creator (empty: the plain engine); a later call replaces it.
void SetTaskEngineCreator(TTaskEngineCreator creator);
// The engine a new task gets.
std::unique_ptr<ITaskEngine> CreateTaskEngine(TTask& task);

}  // namespace tw::model
