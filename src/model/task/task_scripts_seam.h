#pragma once
// The task scripts as the model fires their events. The scripting layer registers the maker of
// a task's script manager (SetTaskScriptsCreator); a task makes its manager on first use and
// frees it with itself. Without a maker no event exists and nothing runs. Each event gets named values; the texts and flags a handler changed come back in the
// same record.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tw::ui {
class TCanvas;
}

namespace tw::model {

class TCell;
class TReport;
class TTask;

struct TScriptEventArgs {
  std::vector<std::pair<std::string, std::string>> Texts;
  std::vector<std::pair<std::string, bool>> Flags;
  std::vector<std::pair<std::string, int>> Numbers;
  TReport* Report = nullptr;    // "rpt": the report's script object
  TCell* Cell = nullptr;        // "cl": the cell's script object
  ui::TCanvas* Canvas = nullptr;  // "canvas"
  // Set by the run: the handler ended by "cancel" (or a failure without a message). What it
  // left in the values above came back all the same; a caller that must not take them on a
  // cancel keeps its own.
  bool Cancelled = false;

  // The value of a name, added empty (false) when absent.
  std::string& Text(const std::string& name);
  bool& Flag(const std::string& name);
};

class ITaskScripts {
 public:
  virtual ~ITaskScripts() = default;
  // The scripts define the object with the event.
  virtual bool HasEvent(const std::string& object, const std::string& event) = 0;
  // Runs the event; a handler's exception passes to the caller.
  virtual void Run(const std::string& object, const std::string& event,
                   TScriptEventArgs& args) = 0;
  // Calls "event.function" of the scripts without arguments, as the supported-event list
  // declares it; nothing when the list or the scripts lack it.
  virtual void CallEvent(const std::string& eventAndFunction) { (void)eventAndFunction; }
};

using TTaskScriptsCreator = std::function<std::unique_ptr<ITaskScripts>(TTask& task)>;
// Installs the maker of task script managers (an empty one: tasks have no scripts).
void SetTaskScriptsCreator(TTaskScriptsCreator creator);
const TTaskScriptsCreator& TaskScriptsCreator();

}  // namespace tw::model
