#include "model/task/calc/task_engine.h"

namespace tw::model {
namespace {

// The engine of a task made without the formula engine: the stored order is kept as text so
// that a task file saves back unchanged; there is nothing to calculate.
class TPlainTaskEngine : public ITaskEngine {
 public:
  void LoadCalcSequence(const std::string& text) override { Text_ = text; }
  std::string CalcSequenceText() override { return Text_; }
  void PrepareCalcSequence() override {}
  int CalcEntryCount() override { return 0; }
  TCalcEntry GetCalcEntry(int) override { return {}; }
  void WireReport(TReport&) override {}
  void CopyXxbFromPrevPeriod(bool) override {}
  void PrefetchQsData() override {}

 private:
  std::string Text_;
};

TTaskEngineCreator& Creator() {
  static TTaskEngineCreator creator;
  return creator;
}

}  // namespace

void SetTaskEngineCreator(TTaskEngineCreator creator) { Creator() = std::move(creator); }

std::unique_ptr<ITaskEngine> CreateTaskEngine(TTask& task) {
  if (Creator())
    if (std::unique_ptr<ITaskEngine> engine = Creator()(task)) return engine;
  return std::make_unique<TPlainTaskEngine>();
}

}  // namespace tw::model
