#pragma once
// Small helpers the plug-in commander's command groups share.
#include <string>

#include "core/key_value.h"
#include "host/commands/base_command_helpers.h"
#include "host/commander/plugin_commander.h"
#include "server/rp_server.h"

namespace tw::host {

// The commander's progress shown for a scope, with the server's cancel request as its cancel
// handler; hidden again (handler removed) when the scope ends or Hide is called. A stoppable one
// shows its 取消 (Escape and Alt+C press it too): the request waiting is dropped, and a server
// job polled meanwhile is asked to stop by the next poll.
class TCommandProgress {
 public:
  explicit TCommandProgress(TRpPlugInCommander& c, const std::string& caption = {}, bool stoppable = false)
      : progress_(c.Progress()) {
    if (!progress_) return;
    // After the show: the window is made by its first show, its 取消 hidden.
    progress_->Show();
    if (!caption.empty()) progress_->SetCaption(caption);
    progress_->SetCancelHandler(stoppable, [&c] { c.Server().Cancel(); });
  }
  ~TCommandProgress() { Hide(); }
  TCommandProgress(const TCommandProgress&) = delete;
  TCommandProgress& operator=(const TCommandProgress&) = delete;
  void State(const std::string& text) {
    if (progress_) progress_->ShowState(text);
  }
  void Hide() {
    if (!progress_ || hidden_) return;
    hidden_ = true;
    progress_->SetCancelHandler(false, nullptr);
    progress_->Hide();
  }

 private:
  TPluginProgress* progress_;
  bool hidden_ = false;
};

// The progress of server work shown in one of the program's progress windows: its steps go to
// the commander's progress as before, and the window's 取消 and Escape stop the work (a server
// job it polls is asked to stop).
inline core::Ref<TShownWorkProgress> StoppableWork(TRpPlugInCommander& c, ui::TResProgress& window) {
  return core::MakeRef<TShownWorkProgress>(
      c.Progress() ? core::Ref<core::IProgress>(c.Progress()) : core::Ref<core::IProgress>(), window);
}

// The question before a road other than a download clears or drops figures not yet submitted.
inline constexpr char kAskBeforeDroppingFigures[] = "数据已改变尚未上报，继续后这些改变将丢失，是否继续?";

// Whether ClearData with the period given clears the figures of every unit the task holds
// (another period, or units not taken from the cache).
bool ClearDataDropsFigures(TRpPlugInCommander& c, const std::string& bbq);

}  // namespace tw::host
