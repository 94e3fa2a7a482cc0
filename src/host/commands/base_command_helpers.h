#pragma once
// Small helpers the base commander's calculation, cell and audit groups share.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/exception.h"
#include "core/key_value.h"
#include "host/commander/base_commander.h"
#include "ui/dialogs/res_progress.h"
#include "view/workspace/workspace.h"

namespace tw::host {

// The value of a name found without regard to case ('' when absent), quotes removed.
inline std::string ParamOf(const std::string& params, const char* name) {
  std::string value;
  core::LoadParam(params, name, &value);
  return value;
}

// A command's parameter text "name=value;..." of the pairs in order. Every value is quoted as
// core::SetParam quotes it (when it holds ";" or "=" or starts with a double quote), so a value
// that comes from a unit, a file name or the server never ends its pair or adds another.
inline std::string ParamText(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs) {
  std::string text;
  for (const auto& [name, value] : pairs) core::SetParam(&text, name, value);
  return text;
}

// The commander's progress window shown with a caption for a scope, hidden when it ends.
class TShownProgressWindow {
 public:
  TShownProgressWindow(TRpBaseCommander& c, const std::string& caption) : window_(c.ProgressWindow()) {
    window_.SetCaption(caption);
    window_.Show();
  }
  ~TShownProgressWindow() { window_.Hide(); }
  TShownProgressWindow(const TShownProgressWindow&) = delete;
  TShownProgressWindow& operator=(const TShownProgressWindow&) = delete;
  ui::TResProgress& Window() { return window_; }

 private:
  ui::TResProgress& window_;
};

// The trimmed, non-empty names of a ","-separated list, in order (repeats kept).
std::vector<std::string> NameList(const std::string& text);

// Whether a command may write a data cell of a report of the open task for the current unit:
// the workspace lets the report be edited (read-only, report rights) and the task the cell
// (cell rights, edit conditions, both lock sources); evenHidden passes over its visibility.
bool CommandMayWriteCell(view::TRpWorkSpace& ws, const std::string& report, const std::string& cell,
                         bool evenHidden);

// The open task's workspace; raises "没有打开任务!" without a task.
inline view::TRpWorkSpace& TaskWorkspace(TRpBaseCommander& c) {
  if (!c.Workspace() || !c.Workspace()->HasTask()) throw core::Exception("没有打开任务!");
  return *c.Workspace();
}

// Runs a command text through the commander's own execution, as a nested command: its errors
// become its own "EXCEPTION " result and never stop the caller; the caller's command text
// stays what it was.
inline std::string RunNested(TRpBaseCommander& c, const std::string& command) {
  std::string result;
  c.Execute(c.SenderMenu(), command, result);
  return result;
}

// The commander's progress dialog for a scope (none when hidden is asked): caption and state
// shown, hidden again when the scope ends, also after an error.
class TCalcProgress {
 public:
  TCalcProgress(TRpBaseCommander& c, const std::string& state, bool show = true)
      : progress_(show ? &c.ProgressWindow() : nullptr) {
    if (!progress_) return;
    progress_->SetCaption("请稍等...");
    progress_->Show();
    progress_->ShowState(state);
  }
  ~TCalcProgress() {
    if (progress_) progress_->Hide();
  }
  TCalcProgress(const TCalcProgress&) = delete;
  TCalcProgress& operator=(const TCalcProgress&) = delete;
  core::IProgress* get() const { return progress_; }

 private:
  ui::TResProgress* progress_;
};

}  // namespace tw::host
